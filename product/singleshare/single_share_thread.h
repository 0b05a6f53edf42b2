// The single-share service's side of storage by request: the request record
// a move sends, the communications processor that takes the requests and
// the thread that stores one attachment.
//
// The attachment travels beside its request: the sender writes its bytes
// into the service's request folder ("In") as the record's file name with
// ".att"; the thread stores that file in the single share (one copy per
// identical content), grants the owners read access, counts the file in the
// usage data and answers the stored file's full path.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/binary/binary.h"
#include "core/binary/binary_set.h"
#include "core/lock.h"
#include "core/strings/literal.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_processor.h"
#include "config/files/file_blocks.h"
#include "system/shares/share_blocks.h"
#include "system/shares/single_share.h"

// The request of one attachment to store.
class CZIBQJSingleShareThreadInfo : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBQJSingleShareThreadInfo)

 public:
  static constexpr DWORD kClassID = 23000157;
  explicit CZIBQJSingleShareThreadInfo(DWORD classId = kClassID);
  ~CZIBQJSingleShareThreadInfo() override;

  const CVOKStringLiteral& GetInFilename() const { return m_inFilename; }
  void SetInFilename(const CString& name) { m_inFilename = name; }
  CVOKArraySID& GetInSIDs() { return m_inSIDs; }
  const CVOKStringLiteral& GetOutFullPath() const { return m_outFullPath; }
  void SetOutFullPath(const CString& path) { m_outFullPath = path; }
  const CVOKStringLiteral& GetInExchangeMailboxStoreDN() const { return m_inStoreDN; }
  void SetInExchangeMailboxStoreDN(const CString& dn) { m_inStoreDN = dn; }
  // The size and generic hash (BLAKE2b, 32 bytes) of the attachment's bytes,
  // sealed with the request: the service stores the file beside it only
  // when its bytes match both. A request from a sender that sets neither is
  // refused.
  mSIZE& GetInFileSize() { return m_inFileSize; }
  CVOKBinary& GetInFileHash() { return m_inFileHash; }
  // Sets both from the bytes.
  void SetInFileBytes(const BYTE* data, size_t size);
  // TRUE when the bytes have the size and hash the request names.
  BOOL MatchesInFileBytes(const BYTE* data, size_t size) const;

 private:
  CVOKStringLiteral m_inFilename;
  CVOKArraySID m_inSIDs;
  CVOKStringLiteral m_outFullPath;
  CVOKStringLiteral m_inStoreDN;
  mSIZE m_inFileSize;
  CVOKBinary m_inFileHash;
};

// The key a request is stored under: the extension of its file name (the
// text after the last "." that follows the last "\"); empty without one.
CString VOKSingleShareRequestKey(const CString& fileName);
// The key of names without extension, which no extension can be (the store
// keeps such files in a folder of their own).
inline constexpr char16_t kSingleShareNoExtensionKey[] = u".";
// The key a request is admitted and stored under: the extension of the name
// as it is stored (VOKAttachmentFileNameMakeSafe), in ASCII lower case;
// kSingleShareNoExtensionKey when that name has none; empty when there is
// no name.
CString VOKSingleShareStoreKey(const CString& fileName);

class CZPQJSingleShareThread : public CZPVOKCommunicationsProcessorThread {
  DECLARE_DYNCREATE(CZPQJSingleShareThread)

 public:
  static constexpr DWORD kClassID = 22000062;
  explicit CZPQJSingleShareThread(DWORD classId = kClassID);
  ~CZPQJSingleShareThread() override;

  // The admission of a request: a store request is taken when no running
  // thread of the processor stores one of the same store key, and at once
  // when its name has no key (it is then answered as failed); other records
  // when they are valid.
  BOOL CanRun(CVOKObject* object) override;
  // A store request runs the store step; other kinds as every service's.
  BOOL HandleRequest(CZIBVOKCommunicationsInfo* record) override;

  // Stores the request's attachment file and answers its "OutFullPath".
  BOOL StoreAttachment(CZIBQJSingleShareThreadInfo* record);
  // Counts one stored (unique) or found (consolidated) file of the size
  // for the mailbox store of the request, in today's entry.
  BOOL RecordUsage(CZIBQJSingleShareThreadInfo* record, DWORD64 size, BOOL unique);

  CZAVOKFileObjectAccessAdd& GetAccessAdd() { return m_accessAdd; }

 private:
  CZAVOKFileObjectAccessAdd m_accessAdd;
};

class CZPQJSingleShareCommunicationsProcessor : public CZPVOKCommunicationsProcessor {
  DECLARE_DYNCREATE(CZPQJSingleShareCommunicationsProcessor)

 public:
  static constexpr DWORD kClassID = 22000063;
  explicit CZPQJSingleShareCommunicationsProcessor(DWORD classId = kClassID);
  ~CZPQJSingleShareCommunicationsProcessor() override;

  // Resolves the single share from the server's location, then runs as
  // every communications processor.
  BOOL RunProcess(CVOKObject* object) override;

  // The folder of the single share itself ("FileFolderSingleShare").
  CZIBVOKFileFolder& GetFolderSingleShare() { return m_folderSingleShare; }

  // The single-share copy action of a store key, made on first use and
  // kept, so that its list of storage folders is built once and not by
  // every request; used while holding its mutex. The keys come from mail:
  // at most kCopiesKept are kept (the least recently used goes first, once
  // no request uses it), and a key longer than kKeyMaxLength gets a copy
  // action of its own that is not kept.
  static constexpr size_t kCopiesKept = 64;
  static constexpr int kKeyMaxLength = 32;
  struct CopyOfKey {
    // Held while the copy action runs for one store.
    CVOKLock mutex{kVOKLockComponent, "CopyOfKey::mutex"};
    CZAVOKFileCopySingleShare action;
  };
  std::shared_ptr<CopyOfKey> GetCopyOfKey(const CString& key);
  size_t GetCopiesKeptCount();

 private:
  CZIBVOKFileFolder m_folderSingleShare;
  CVOKLock m_copiesMutex{kVOKLockTable, "CZPQJSingleShareCommunicationsProcessor::m_copiesMutex"};
  // The kept copy actions, the most recently used first.
  std::list<std::pair<std::u16string, std::shared_ptr<CopyOfKey>>> m_copies VOK_GUARDED_BY(m_copiesMutex);
};
