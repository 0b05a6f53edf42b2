// The receiving side of a file exchange between services of the suite: the
// folder each received file-folder report writes into, the check of the
// files that replace the suite's own files against the sender's manifest,
// and the writer of the received bytes.
//
// Names in a report come from another service: each becomes a path part only
// through the checked relative-path join, so no file lands outside the
// folder its report names.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/errors/error_list.h"

class CVOKInfoBlock;
class CZIBVOKFileFolderAssociated;
class CZIBVOKFileFolderReport;

// TRUE for the report types whose files replace the suite's own files
// (help, product files, resources): they are taken only from the master and
// only when the manifest lists their hashes.
BOOL VOKFileExchangeTypeNeedsManifest(DWORD type);

// The folder the files of a report of the type are written into, from the
// application's folders (with a trailing backslash): 1 help, 2 product
// files, 4 and 6 external, 5 resources. Type 6 goes below the external
// folder into the sender key's folder and then the report's relative path;
// both must be non-empty (16000128) and stay below it (16000115). Any other
// type fails with 16000128; an application folder that cannot be read or
// is empty fails with 16000115.
BOOL VOKFileExchangeTargetFolder(CVOKErrors& errors, DWORD type, const CString& senderKey,
                                 const CString& relativePathFromShare, CString& out);

// The hashes of the files a sender sends: for each file, its report type,
// its path relative to the report's root ("sub\name.ext") and the 32-byte
// generic hash (BLAKE2b) of its bytes.
//
// Text form, one line per file, lines ending with LF:
//   <type>|<relative path>|<64 lower-case hex digits>
// A paths' case is ignored when files are looked up.
class CVOKFileExchangeManifest {
 public:
  static constexpr size_t kHashBytes = 32;
  // A bound on the entries a manifest may list when it is read.
  static constexpr size_t kMaxEntries = 100000;
  using Hash = std::array<BYTE, kHashBytes>;

  static Hash HashBytes(const BYTE* data, size_t size);

  // Adds or replaces the entry of the file with the hash of its bytes.
  void Add(DWORD type, std::u16string_view relativePath, const BYTE* data, size_t size);
  // Reads the text form; FALSE, leaving the manifest empty, for any line that
  // is not an entry (a bad type, an empty or unsafe path, a bad hash), for a
  // path listed twice, or for more than kMaxEntries entries.
  BOOL LoadFromText(std::u16string_view text);
  std::u16string SaveToText() const;
  // TRUE when the manifest lists the file of the type with the hash of
  // the bytes.
  BOOL Matches(DWORD type, std::u16string_view relativePath, const BYTE* data, size_t size) const;
  size_t GetCount() const { return m_entries.size(); }
  void Clear() { m_entries.clear(); }

 private:
  static std::u16string Key(DWORD type, std::u16string_view relativePath);
  std::map<std::u16string, Hash> m_entries;
};

// What WriteReceivedFiles did: files written, entries skipped because the
// local file is as new or newer or their bytes lie outside the data, and
// entries refused (an unsafe name, or a manifest that does not list them).
struct VOKReceivedFilesCount {
  INT written = 0;
  INT skipped = 0;
  INT refused = 0;
};

// Writes the file entries of one report folder (not its subfolders) into
// the target folder: an entry with both times valid and a name is written
// as target + name from its bytes (its "Size" bytes from its "ExtraData"
// offset) and given its times, unless a local file of that name has a
// last-write time as late or later, or the bytes lie outside the data.
// With a manifest, an entry is written only when the manifest lists it
// (type and relativeBase + name) with the hash of its bytes. A missing
// folder or an empty target fails with 16000115, as does a target folder
// that cannot be made; a failed write takes over the file system's errors.
BOOL VOKFileExchangeWriteReceivedFiles(CVOKErrors& errors, const CVOKBinary& data, CZIBVOKFileFolderAssociated* folder,
                                       const CString& target, const CVOKFileExchangeManifest* manifest, DWORD type,
                                       const CString& relativeBase, VOKReceivedFilesCount& count);

// Writes a whole report tree: its root folder into the target, each
// subfolder into the target's subfolder of the same name (a name that is
// not one plain path part is refused with 16000115).
BOOL VOKFileExchangeWriteReport(CVOKErrors& errors, const CVOKBinary& data, CZIBVOKFileFolderReport* report,
                                const CString& target, const CVOKFileExchangeManifest* manifest,
                                VOKReceivedFilesCount& count);
