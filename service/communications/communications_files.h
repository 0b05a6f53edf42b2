// The files of a request between services: the names that identify request
// files, and the sealed form in which every request and response record is
// written and read.
//
// A sealed record is the record's configuration document (UTF-8, as every
// configuration file) followed by one trailer line, an XML processing
// instruction (which the configuration reader skips, as it skips the
// declaration):
//     <?vok-seal expiry="<expiry>" mac="<mac>"?>
// <expiry> is the UTC time (100-ns units since 1601, decimal without
// leading zeros) after which the record is no longer obeyed, <mac> the 64
// lower-case hexadecimal digits of the libsodium crypto_auth tag, under the
// installation key, of: "VOKCOMM1", the kind ("request" or "response"), the
// record's file name (its exact UTF-8 form; a name without one cannot be
// sealed), the expiry, each followed by a line feed, then the document's
// bytes. The trailer ends in one CR LF. A reader accepts only this one text
// of a seal. A reader that knows nothing of the seal reads the document as
// it always did.
//
// Each file is written whole to a temporary file and renamed into place; a
// request file takes its name exclusively (an existing name is never
// replaced), so two senders never overwrite each other's requests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/win32/files.h"
#include "platform/win32/types.h"

class CVOKInfoBlock;
class CZIBVOKCommunicationsInfo;

// The name of the block (in a files record's "ExtraData") and of the request
// e-mail attachment that carry the bytes of the files a files record lists.
inline constexpr const char16_t* kVOKCommunicationsFileData = u"FileData.dat";

// The kinds of sealed records.
constexpr int kVOKCommunicationsSealRequest = 1;
constexpr int kVOKCommunicationsSealResponse = 2;
// The life of a sealed record when the writer gives none, and the clock
// difference between two hosts that a reader allows.
constexpr DWORD kVOKCommunicationsDefaultLifeSeconds = 15 * 60;
constexpr DWORD kVOKCommunicationsClockSkewSeconds = 120;
// The longest life a record may have: a writer that asks for more seals it
// with this one, and a reader refuses a seal whose expiry lies further ahead
// than this and the clock difference (kTooLong), so that a sender's clock
// far ahead cannot make a record last for ever.
constexpr DWORD kVOKCommunicationsMaxLifeSeconds = 24 * 60 * 60;
// Records are written whole through a rename, but not flushed to disk: a
// record's bytes lost to a power cut are refused by its reader (its seal
// does not hold) or never found, so the exchange ends in an error or a
// time-out, never in a success.
inline constexpr platform::FileDurability kVOKCommunicationsRecordDurability = platform::FileDurability::kProcessEnd;

// What a reader found in a file.
enum class VOKCommunicationsSeal {
  kValid,       // the seal holds: the document is the sender's
  kMissing,     // no seal at all
  kForged,      // a seal that does not match the bytes, the name or the key
  kExpired,     // a valid seal past its expiry
  kTooLong,     // a valid seal whose expiry lies beyond the longest life
  kUnreadable,  // the file could not be read
};

// A new "ConfigID" for a record, 1 to 99,999,999, from the strong random
// source.
DWORD VOKCommunicationsNewConfigID();

// The parts of a request file's name: ".dat" at the end (any case), the
// record's class ID in the first 8 characters (all digits), then at least 8
// more characters: the "ConfigID" (8 characters read as a decimal number; 0
// when they are not all digits) and the sender key (the rest, may be
// empty). FALSE for any other name.
BOOL VOKCommunicationsParseRequestName(std::u16string_view fileName, DWORD& classId, DWORD& configId,
                                       CString& senderKey);

// Seals the document bytes for the file name.
std::string VOKCommunicationsSealDocument(std::string_view document, std::u16string_view fileName, int kind,
                                          const std::vector<BYTE>& key, ULONGLONG expiryUtc);
// Opens a sealed content: the document's bytes in `document` when the seal
// holds at the time `nowUtc`, and its expiry in `expiryUtc` (when given).
VOKCommunicationsSeal VOKCommunicationsOpenSeal(std::string_view content, std::u16string_view fileName, int kind,
                                                const std::vector<BYTE>& key, ULONGLONG nowUtc,
                                                std::string_view& document, ULONGLONG* expiryUtc = nullptr);

// Writes the record as "<folder><record's file name>.dat", sealed, living
// lifeSeconds (0: the default life). With exclusive an existing file of the
// name is left alone: FALSE with nameTaken set. Errors go to the record.
BOOL VOKCommunicationsWriteRecord(CZIBVOKCommunicationsInfo* record, const CString& folder, int kind,
                                  const std::vector<BYTE>& key, DWORD lifeSeconds, BOOL exclusive, BOOL& nameTaken);
// Reads the record from "<folder><record's file name>.dat" when its seal
// holds (seal kValid); for any other seal the record is left as it was and
// the answer is FALSE, with the reason on the record.
// The seal's expiry goes to `expiryUtc`, the file's length in bytes to
// `sizeBytes` (each when given).
BOOL VOKCommunicationsReadRecord(CZIBVOKCommunicationsInfo* record, const CString& folder, int kind,
                                 const std::vector<BYTE>& key, VOKCommunicationsSeal& seal,
                                 ULONGLONG* expiryUtc = nullptr, ULONGLONG* sizeBytes = nullptr);

// The record's sealed form for the file name (as the files above hold it),
// living lifeSeconds (0: the default life; at most the longest life); FALSE
// with the errors on the record.
BOOL VOKCommunicationsSealRecord(CZIBVOKCommunicationsInfo* record, std::u16string_view fileName, int kind,
                                 const std::vector<BYTE>& key, DWORD lifeSeconds, std::string& sealed);
// Loads the record from a sealed content that came by another way than a
// file (a request e-mail's attachment) when its seal for the file name
// holds, as VOKCommunicationsReadRecord does; the record keeps the
// "ConfigID" and sender key its document gives.
BOOL VOKCommunicationsLoadSealedRecord(CZIBVOKCommunicationsInfo* record, std::string_view content,
                                       std::u16string_view fileName, int kind, const std::vector<BYTE>& key,
                                       VOKCommunicationsSeal& seal, ULONGLONG* expiryUtc = nullptr);

// Makes every text that a read gave the record and its sub-blocks, and that
// is not literal yet, literal: received text never expands.
void VOKCommunicationsMakeTextsLiteral(CVOKInfoBlock* block);

// A text from outside made fit for a log line: a space after every "<" that
// opens a placeholder ("<%" becomes "< %"), so nothing in it can expand.
CString VOKCommunicationsDefused(const CString& text);

// The path "<folder><name>" through the checked relative-path join: FALSE
// when the name would leave the folder (separators, "..", a dot-only name).
BOOL VOKCommunicationsJoin(const CString& folder, const CString& name, CString& path);
