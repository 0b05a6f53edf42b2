// The Maildir++ store's class and records, shared by its files: the store
// itself (opening, watching), its folders, its messages and its walk cache.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/folder_flush.h"
#include "platform/win32/utf8.h"

namespace platform::store::maildir {

// The mailbox's virtual top folder: never a directory name.
constexpr const char* kTopPath = "/";

struct Folder {
  FolderId id = kNoFolder;
  std::string path;  // "" the root, ".A.B" a folder, kTopPath the virtual top
  FolderId parent = kNoFolder;
  std::u16string name;
};

struct MessageFile {
  std::string file;  // "cur/<name>:2,<flags>" or "new/<name>"
  std::string flags;
  bool in_new = false;
};

struct FolderCache {
  bool trusted = false;
  timespec cur_mtime{};
  timespec new_mtime{};
  std::map<std::string, MessageFile> files;  // by unique name
};

inline bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsDirectory(const std::string& path);

std::string RandomHex();

// rename(2) that never replaces an existing target.
int RenameNoReplace(const std::string& from, const std::string& to);

inline bool SyncFolder(const std::string& path) { return platform::FlushFolder(path); }

// Removes a folder and everything in it (links are removed, not followed).
void RemoveTree(const std::string& path);

// Removes what killed writers left in the folder's tmp/: files (and this
// store's own staging folders) neither written nor read for 36 hours by the
// clock.
void RemoveStaleTemporaries(const std::string& folder);

// Makes a Maildir's cur/ new/ tmp/ inside `path` (which must exist).
bool MakeMaildirFolders(const std::string& path);

// Writes all of `bytes` to the file and flushes them to the disk.
HRESULT WriteWholeFile(int fd, std::string_view bytes);

// The cur/ and new/ folders of a Maildir folder, open for stats relative to
// them (one path component to look up per message instead of the whole
// path).
class FolderFds {
 public:
  explicit FolderFds(const std::string& dir)
      : cur_(::open((dir + "/cur").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        new_(::open((dir + "/new").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderFds() {
    if (cur_ >= 0) ::close(cur_);
    if (new_ >= 0) ::close(new_);
  }
  FolderFds(const FolderFds&) = delete;
  FolderFds& operator=(const FolderFds&) = delete;

  // stat(2) of the message's file ("cur/..." or "new/...").
  bool Stat(const MessageFile& file, struct stat* data) const {
    const int fd = file.in_new ? new_ : cur_;
    if (fd < 0 || file.file.size() < 4) return false;
    return ::fstatat(fd, file.file.c_str() + 4, data, 0) == 0;
  }

 private:
  int cur_;
  int new_;
};

class MaildirStore final : public SideDbStore {
 public:
  MaildirStore(std::string root, StoreKind kind, std::unique_ptr<SideDb> db, GUID guid)
      : SideDbStore(std::move(db)), root_(std::move(root)), kind_(kind), guid_(guid) {}

  ~MaildirStore() override;

  HRESULT Initialise();

  GUID StoreGuid() const override { return guid_; }
  StoreKind Kind() const override { return kind_; }
  FolderId TopFolder() const override { return top_; }
  FolderId InboxFolder() const override { return inbox_; }

  HRESULT GetFolder(FolderId folder, FolderInfo* info) override;

  HRESULT ListFolders(FolderId parent, std::vector<FolderInfo>* folders) override;

  HRESULT FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) override;

  HRESULT CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) override;

  HRESULT RenameFolder(FolderId folder, FolderId new_parent, std::u16string_view new_name) override;

  HRESULT DeleteFolder(FolderId folder, bool recursive) override;

  HRESULT ListMessages(FolderId folder, std::vector<MessageInfo>* messages) override;

  HRESULT GetMessageInfo(FolderId folder, std::string_view unique_name, MessageInfo* info) override;

  HRESULT ReadMessage(FolderId folder, std::string_view unique_name, std::string* bytes) override;

  HRESULT WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags, std::string_view replace,
                       std::string* unique_name) override;

  HRESULT SetFlags(FolderId folder, std::string_view unique_name, std::string_view flags) override;

  HRESULT DeleteMessage(FolderId folder, std::string_view unique_name) override;

  HRESULT ReadWalkRows(FolderId folder, const std::vector<std::string>& unique_names,
                       const std::vector<WalkStamp>& listed, std::vector<WalkRow>* rows) override;

  // Removes the walk-cache rows of the named messages in one transaction:
  // all of them or, on a failure, none.
  HRESULT DeleteWalkRows(FolderId folder, const std::vector<std::string>& names);

  HRESULT WriteWalkColumns(FolderId folder, const std::vector<WalkColumns>& columns) override;

  HRESULT WriteWalkBatch(FolderId folder, const std::vector<WalkColumns>& columns);

  HRESULT PruneWalkColumns(FolderId folder, const std::vector<MessageInfo>& messages) override;

  std::string Location() const override { return root_; }

  HRESULT ImportMessage(FolderId folder, std::string_view unique_name, std::string_view bytes, std::string_view flags,
                        const std::vector<SideProperty>& properties) override;

  HRESULT Watch(FolderId folder, NewMailCallback callback, ULONG* connection) override;

  HRESULT Unwatch(ULONG connection) override;

 protected:
  HRESULT MoveWithin(FolderId folder, std::string_view unique_name, FolderId target_folder) override;

 private:
  // The id of a folder path, made when the path is new.
  HRESULT FolderIdOf(const std::string& path, FolderId* id);

  // Reads the root's folders afresh into folders_.
  HRESULT ScanFolders();

  static bool IsInboxPath(std::string_view path) {
    return path.size() == 6 && SameFolderName(DecodeUtf8(path), u".inbox");
  }

  // The child `name` of `parent`, other than `except`, ignoring ASCII case.
  const Folder* ChildNamed(FolderId parent, std::u16string_view name, FolderId except) const;

  bool ChildPath(FolderId parent, std::u16string_view name, std::string* path) const;

  std::string FolderDir(const Folder& entry) const { return entry.path.empty() ? root_ : root_ + "/" + entry.path; }

  // The folder of messages; MAPI_E_NO_SUPPORT for the mailbox's virtual top.
  HRESULT MessageFolder(FolderId folder, const Folder** entry);

  HRESULT InfoOf(const Folder& entry, FolderInfo* info);

  // Reads cur/ and new/ of the folder into its cache.
  HRESULT Rescan(const Folder& entry, FolderCache* cache);

  // The folder's messages as they are now.
  HRESULT Listing(const Folder& entry, FolderCache** out);

  // The file of a message: from the cache (the caller finds out whether it
  // is still there and asks again with `fresh`), else from a new scan.
  HRESULT Lookup(const Folder& entry, std::string_view unique_name, bool fresh, MessageFile* file);
  // Puts a written temporary file in the message's place: a new message
  // under its name; a replaced one over the old file, which keeps its bytes
  // on a failure. The temporary file goes on a failure, except when the old
  // file was no longer where `old` says (another writer renamed it): then
  // `gone` is set and the temporary file stays for another try.
  HRESULT PlaceWritten(const std::string& dir, const std::string& temporary, bool replacing, const MessageFile& old,
                       const MessageFile& written, bool* gone);
  // The message's file and its stamp now: from the listing, read again once
  // when it moved since. Where `seen` (the status this walk's listing read
  // of that very file) names the file found, it serves. False when the file
  // is gone.
  bool StampNow(const Folder& entry, const FolderFds& fds, const std::string& name, const WalkStamp* seen,
                MessageFile* file, WalkStamp* stamp);
  // Runs `step` on the file of a message (the mutex held). `step` sets
  // `gone` when the file went behind the cache: it is looked up afresh and
  // `step` runs once more. The mailbox's virtual top holds no messages.
  using FileStep =
      std::function<HRESULT(const Folder& entry, const std::string& dir, const MessageFile& file, bool* gone)>;
  HRESULT WithMessageFile(FolderId folder, std::string_view unique_name, const FileStep& step);
  // Runs `step` for each index below `count` in one transaction of the side
  // database: all of them or, on a failure, none.
  HRESULT EachInTransaction(size_t count, const std::function<HRESULT(size_t)>& step);

  HRESULT StatMessage(const std::string& dir, const std::string& unique, const MessageFile& file,
                      MessageInfo* info) const;

  // The file as the walk cache checks it.
  static WalkStamp StampOf(const MessageFile& file, const struct stat& data);

  static void InfoOfFile(const std::string& unique, const MessageFile& file, const struct stat& data,
                         MessageInfo* info);

  static HRESULT ReadWhole(int fd, std::string* bytes);

  HRESULT CheckOwner(const PropertyOwner& owner) override;

  const std::string root_;
  const StoreKind kind_;
  const GUID guid_;
  FolderId top_ = kNoFolder;
  FolderId inbox_ = kNoFolder;
  std::map<FolderId, Folder> folders_;
  std::map<FolderId, FolderCache> caches_;
  // Folders whose tmp/ this store has cleared of stale files.
  std::set<FolderId> swept_;
  std::vector<ULONG> connections_;
};

}  // namespace platform::store::maildir
