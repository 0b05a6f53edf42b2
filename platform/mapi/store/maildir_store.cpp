// The Maildir++ store: a mailbox's or an organisation's public folders as
// one Maildir++ tree, the side database in its root.
//
// Layout: the root holds cur/ new/ tmp/ (the Inbox of a mailbox, the top
// folder of public folders) and one folder per ".A.B" directory (Maildir++
// keeps the tree flat; each component is a folder name as the IMAP server
// serving the tree stores it, see EncodeFolderComponent).
// In a mailbox the top folder is virtual (no directory): the Inbox and the
// ".Name" folders are its children, and ".INBOX.Name" folders are the
// Inbox's children. Folder ids are kept in the side database by directory
// name, so they last as long as the folder.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/clock.h"
#include "platform/win32/folder_flush.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"

namespace platform::store {

namespace {

constexpr const char* kSideFileName = "store-side.sqlite";
constexpr const char* kSideFormat = "maildir-side-1";
constexpr const char* kSideSchema =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, path BLOB NOT NULL UNIQUE);";
// The mailbox's virtual top folder: never a directory name.
constexpr const char* kTopPath = "/";
// A change of a folder of cur/ or new/ within this many seconds of a scan may
// hide behind the same modification time; such a listing is not trusted.
constexpr time_t kMtimeTrustSeconds = 2;
// A file left in tmp/ this long is a killed writer's: Maildir readers remove
// it when they open the folder (36 hours, as FILETIME units).
constexpr ULONGLONG kStaleTemporaryAge = 36ull * 3600ull * 10000000ull;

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

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string RandomHex() {
  std::uint64_t random = 0;
  FillRandomBytes(&random, sizeof random);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random));
  return text;
}

// rename(2) that never replaces an existing target.
int RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

bool SyncFolder(const std::string& path) { return platform::FlushFolder(path); }

// Removes a folder and everything in it (links are removed, not followed).
void RemoveTree(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat info {};
      if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        RemoveTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// Removes what killed writers left in the folder's tmp/: files (and this
// store's own staging folders) neither written nor read for 36 hours by the
// clock.
void RemoveStaleTemporaries(const std::string& folder) {
  const std::string tmp = folder + "/tmp";
  DIR* dir = ::opendir(tmp.c_str());
  if (!dir) return;
  const ULONGLONG now = CurrentClock().UtcFileTime();
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = tmp + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    const ULONGLONG written = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    const ULONGLONG read = FileTimeFromUnix(info.st_atim.tv_sec, info.st_atim.tv_nsec);
    const ULONGLONG last = std::max(written, read);
    if (last + kStaleTemporaryAge > now) continue;
    if (S_ISDIR(info.st_mode)) {
      if (name.rfind("folder-", 0) == 0 || name.rfind("deleted-", 0) == 0) RemoveTree(path);
    } else {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

// Makes a Maildir's cur/ new/ tmp/ inside `path` (which must exist).
bool MakeMaildirFolders(const std::string& path) {
  for (const char* sub : {"/cur", "/new", "/tmp"}) {
    if (::mkdir((path + sub).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

HRESULT WriteWholeFile(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (StoreFaultHit("write")) return kDiskError;
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC ? kDiskError : CodeOfErrno(errno);
    }
    done += static_cast<size_t>(written);
  }
  if (bytes.empty() && StoreFaultHit("write")) return kDiskError;
  // The bytes before the rename that puts them in place: a power cut after
  // the rename must find the whole message, never an empty file where the
  // old one was.
  if (StoreFaultHit("flush") || ::fsync(fd) != 0) return kDiskError;
  return S_OK;
}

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

  ~MaildirStore() override {
    std::vector<ULONG> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections.swap(connections_);
    }
    for (ULONG connection : connections) RemoveNewMailWatch(connection);
  }

  HRESULT Initialise() {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = S_OK;
    if (kind_ == StoreKind::kMailbox) {
      code = FolderIdOf(kTopPath, &top_);
      if (code == S_OK) code = FolderIdOf("", &inbox_);
    } else {
      code = FolderIdOf("", &top_);
      inbox_ = top_;
    }
    if (code == S_OK) code = ScanFolders();
    return code;
  }

  GUID StoreGuid() const override { return guid_; }
  StoreKind Kind() const override { return kind_; }
  FolderId TopFolder() const override { return top_; }
  FolderId InboxFolder() const override { return inbox_; }

  HRESULT GetFolder(FolderId folder, FolderInfo* info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    auto found = folders_.find(folder);
    if (found == folders_.end()) return kNotFound;
    return InfoOf(found->second, info);
  }

  HRESULT ListFolders(FolderId parent, std::vector<FolderInfo>* folders) override {
    folders->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    if (!folders_.count(parent)) return kNotFound;
    std::vector<FolderInfo> list;
    for (const auto& [id, entry] : folders_) {
      if (entry.parent != parent || id == parent) continue;
      FolderInfo info;
      code = InfoOf(entry, &info);
      if (code != S_OK) return code;
      list.push_back(std::move(info));
    }
    std::sort(list.begin(), list.end(), [](const FolderInfo& a, const FolderInfo& b) { return a.name < b.name; });
    *folders = std::move(list);
    return S_OK;
  }

  HRESULT FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    if (!folders_.count(parent)) return kNotFound;
    const Folder* child = ChildNamed(parent, name, kNoFolder);
    if (!child) return kNotFound;
    *folder = child->id;
    return S_OK;
  }

  HRESULT CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    if (!folders_.count(parent)) return kNotFound;
    std::string path;
    if (!ChildPath(parent, name, &path)) return kInvalidParameter;
    if (const Folder* existing = ChildNamed(parent, name, kNoFolder)) {
      *folder = existing->id;
      return kCollision;
    }
    // The folder is made whole under tmp/ and renamed into place.
    const std::string staging = root_ + "/tmp/folder-" + RandomHex();
    if (::mkdir(staging.c_str(), 0700) != 0) return CodeOfErrno(errno);
    const int marker = ::open((staging + "/maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
    if (marker < 0 || !MakeMaildirFolders(staging)) {
      const HRESULT failed = CodeOfErrno(errno);
      RemoveTree(staging);
      return failed;
    }
    if (StoreFaultHit("rename") || RenameNoReplace(staging, root_ + "/" + path) != 0) {
      const HRESULT failed = errno == EEXIST || errno == ENOTEMPTY ? kCollision : CodeOfErrno(errno);
      RemoveTree(staging);
      return failed == S_OK ? kDiskError : failed;
    }
    SyncFolder(root_);
    FolderId id = kNoFolder;
    code = FolderIdOf(path, &id);
    if (code != S_OK) {
      RemoveTree(root_ + "/" + path);
      return code;
    }
    code = ScanFolders();
    if (code != S_OK) return code;
    *folder = id;
    return S_OK;
  }

  HRESULT RenameFolder(FolderId folder, FolderId new_parent, std::u16string_view new_name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    auto found = folders_.find(folder);
    if (found == folders_.end()) return kNotFound;
    if (folder == top_ || folder == inbox_) return kNoSupport;
    const Folder moving = found->second;
    if (new_parent == kNoFolder) new_parent = moving.parent;
    if (!folders_.count(new_parent)) return kNotFound;
    for (FolderId up = new_parent; up != kNoFolder; up = folders_[up].parent) {
      if (up == folder) return kFolderCycle;
      if (up == folders_[up].parent) break;
    }
    std::string new_path;
    if (!ChildPath(new_parent, new_name, &new_path)) return kInvalidParameter;
    if (ChildNamed(new_parent, new_name, folder)) return kCollision;
    if (new_path == moving.path) return S_OK;

    // The folder and each folder below it (each its own directory).
    std::vector<std::pair<std::string, std::string>> moves;  // old path, new path
    moves.emplace_back(moving.path, new_path);
    for (const auto& [id, entry] : folders_) {
      if (entry.path.size() > moving.path.size() && entry.path.compare(0, moving.path.size(), moving.path) == 0 &&
          entry.path[moving.path.size()] == '.') {
        moves.emplace_back(entry.path, new_path + entry.path.substr(moving.path.size()));
      }
    }
    size_t done = 0;
    for (; done < moves.size(); ++done) {
      if (StoreFaultHit("rename") ||
          RenameNoReplace(root_ + "/" + moves[done].first, root_ + "/" + moves[done].second) != 0) {
        code = errno == EEXIST || errno == ENOTEMPTY ? kCollision : CodeOfErrno(errno);
        if (code == S_OK) code = kDiskError;
        break;
      }
    }
    if (code == S_OK) {
      code = db_->Begin();
      for (size_t i = 0; code == S_OK && i < moves.size(); ++i) {
        SideStatement update(*db_, "UPDATE folders SET path = ? WHERE path = ?");
        update.BindBlob(1, moves[i].second).BindBlob(2, moves[i].first);
        code = update.Run();
      }
      if (code == S_OK) {
        code = db_->Commit();
      } else {
        db_->Rollback();
      }
    }
    if (code != S_OK) {
      while (done > 0) {
        --done;
        ::rename((root_ + "/" + moves[done].second).c_str(), (root_ + "/" + moves[done].first).c_str());
      }
    }
    SyncFolder(root_);
    caches_.clear();
    const HRESULT scanned = ScanFolders();
    return code != S_OK ? code : scanned;
  }

  HRESULT DeleteFolder(FolderId folder, bool recursive) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = ScanFolders();
    if (code != S_OK) return code;
    auto found = folders_.find(folder);
    if (found == folders_.end()) return kNotFound;
    if (folder == top_ || folder == inbox_) return kNoSupport;
    std::vector<FolderId> doomed = {folder};
    for (size_t i = 0; i < doomed.size(); ++i) {
      for (const auto& [id, entry] : folders_) {
        if (entry.parent == doomed[i] && id != doomed[i]) doomed.push_back(id);
      }
    }
    if (!recursive) {
      if (doomed.size() > 1) return kHasFolders;
      FolderCache* cache = nullptr;
      code = Listing(found->second, &cache);
      if (code != S_OK) return code;
      if (!cache->files.empty()) return kHasMessages;
    }
    // Each directory leaves the tree by one rename into a trash folder under
    // tmp/, so a failure part-way puts back what moved and nothing is lost.
    const std::string trash = root_ + "/tmp/deleted-" + RandomHex();
    if (::mkdir(trash.c_str(), 0700) != 0) return CodeOfErrno(errno);
    size_t done = 0;
    for (; done < doomed.size(); ++done) {
      const std::string& path = folders_[doomed[done]].path;
      if (StoreFaultHit("rename") || ::rename((root_ + "/" + path).c_str(), (trash + "/" + path).c_str()) != 0) {
        code = CodeOfErrno(errno);
        if (code == S_OK) code = kDiskError;
        break;
      }
    }
    if (code == S_OK) {
      code = db_->Begin();
      for (size_t i = 0; code == S_OK && i < doomed.size(); ++i) {
        SideStatement remove(*db_, "DELETE FROM folders WHERE id = ?");
        remove.Bind(1, doomed[i]);
        code = remove.Run();
        if (code == S_OK) {
          SideStatement props(*db_, "DELETE FROM props WHERE folder = ?");
          props.Bind(1, doomed[i]);
          code = props.Run();
        }
      }
      if (code == S_OK) {
        code = db_->Commit();
      } else {
        db_->Rollback();
      }
    }
    if (code != S_OK) {
      while (done > 0) {
        --done;
        const std::string& path = folders_[doomed[done]].path;
        ::rename((trash + "/" + path).c_str(), (root_ + "/" + path).c_str());
      }
    }
    RemoveTree(trash);
    SyncFolder(root_);
    for (FolderId id : doomed) caches_.erase(id);
    const HRESULT scanned = ScanFolders();
    return code != S_OK ? code : scanned;
  }

  HRESULT ListMessages(FolderId folder, std::vector<MessageInfo>* messages) override {
    messages->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code == kNoSupport) return S_OK;  // the virtual top holds none
    if (code != S_OK) return code;
    FolderCache* cache = nullptr;
    code = Listing(*entry, &cache);
    if (code != S_OK) return code;
    const FolderFds fds(FolderDir(*entry));
    std::vector<MessageInfo> list;
    list.reserve(cache->files.size());
    for (const auto& [unique, file] : cache->files) {
      MessageInfo info;
      // A file gone since the listing (moved by another program) is left out.
      struct stat data {};
      if (fds.Stat(file, &data) && S_ISREG(data.st_mode)) {
        InfoOfFile(unique, file, data, &info);
        info.listed = StampOf(file, data);
        list.push_back(std::move(info));
      }
    }
    std::sort(list.begin(), list.end(), [](const MessageInfo& a, const MessageInfo& b) {
      return a.created_filetime != b.created_filetime ? a.created_filetime < b.created_filetime
                                                      : a.unique_name < b.unique_name;
    });
    *messages = std::move(list);
    return S_OK;
  }

  HRESULT GetMessageInfo(FolderId folder, std::string_view unique_name, MessageInfo* info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    for (int attempt = 0; attempt < 2; ++attempt) {
      MessageFile file;
      code = Lookup(*entry, unique_name, attempt > 0, &file);
      if (code != S_OK) return code;
      code = StatMessage(FolderDir(*entry), std::string(unique_name), file, info);
      if (code != kNotFound) return code;
    }
    return kNotFound;
  }

  HRESULT ReadMessage(FolderId folder, std::string_view unique_name, std::string* bytes) override {
    bytes->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    for (int attempt = 0; attempt < 2; ++attempt) {
      MessageFile file;
      code = Lookup(*entry, unique_name, attempt > 0, &file);
      if (code != S_OK) return code;
      const int fd = ::open((FolderDir(*entry) + "/" + file.file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) {
        if (errno == ENOENT) continue;
        return CodeOfErrno(errno);
      }
      code = ReadWhole(fd, bytes);
      ::close(fd);
      return code;
    }
    return kNotFound;
  }

  HRESULT WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags, std::string_view replace,
                       std::string* unique_name) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code;
    const std::string dir = FolderDir(*entry);
    FolderCache& cache = caches_[entry->id];

    MessageFile old;
    std::string name;
    if (!replace.empty()) {
      code = Lookup(*entry, replace, false, &old);
      if (code == S_OK && ::access((dir + "/" + old.file).c_str(), F_OK) != 0) {
        code = Lookup(*entry, replace, true, &old);
      }
      if (code != S_OK) return code;
      name = std::string(replace);
    } else {
      name = NewUniqueName();
    }
    const std::string temporary = dir + "/tmp/" + name + (replace.empty() ? "" : "." + RandomHex());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return CodeOfErrno(errno) == kCollision ? kDiskError : CodeOfErrno(errno);
    code = WriteWholeFile(fd, bytes);
    if (::close(fd) != 0 && code == S_OK) code = kDiskError;
    if (code != S_OK) {
      ::unlink(temporary.c_str());
      return code;
    }

    MessageFile written;
    if (replace.empty()) {
      written = {"cur/" + name + ":2," + normalised, normalised, false};
      if (StoreFaultHit("rename") || RenameNoReplace(temporary, dir + "/" + written.file) != 0) {
        code = CodeOfErrno(errno);
        ::unlink(temporary.c_str());
        return code == S_OK ? kDiskError : code;
      }
    } else {
      // The old file first takes its new flags (one rename), then the new
      // bytes take its place (another); a failure of the second puts the
      // flags back, so the message is either as it was or wholly new.
      written = {"cur/" + name + ":2," + normalised, normalised, false};
      const std::string old_path = dir + "/" + old.file;
      const std::string new_path = dir + "/" + written.file;
      const bool reflag = written.file != old.file;
      if (reflag && (StoreFaultHit("rename") || ::rename(old_path.c_str(), new_path.c_str()) != 0)) {
        code = CodeOfErrno(errno);
        ::unlink(temporary.c_str());
        return code == S_OK || code == kNotFound ? kDiskError : code;
      }
      if (StoreFaultHit("rename") || ::rename(temporary.c_str(), new_path.c_str()) != 0) {
        code = CodeOfErrno(errno);
        ::unlink(temporary.c_str());
        if (reflag) ::rename(new_path.c_str(), old_path.c_str());
        return code == S_OK ? kDiskError : code;
      }
    }
    if (replace.empty() || old.in_new) {
      // A new message lasts past a power cut once its name does: whoever
      // delivers it may drop its own copy as soon as this returns. A message
      // taken out of new/ has its only name in cur/: cur/ goes first.
      SyncFolder(dir + "/cur");
      if (old.in_new) SyncFolder(dir + "/new");
    } else {
      // A replaced message is durable in its bytes already (flushed before
      // the rename); a power cut before its folder is flushed brings back
      // the old bytes whole, never a mix or nothing. Inside a batch (a walk
      // over the folder's messages) the flush waits for the batch's end or
      // for the run's record of the work done, whichever comes first: one
      // flush of cur/ for every message the walk replaced.
      platform::FlushFolderOrDefer(dir + "/cur");
    }
    cache.files[name] = written;
    cache.trusted = false;
    *unique_name = name;
    return S_OK;
  }

  HRESULT SetFlags(FolderId folder, std::string_view unique_name, std::string_view flags) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    const std::string dir = FolderDir(*entry);
    for (int attempt = 0; attempt < 2; ++attempt) {
      MessageFile file;
      code = Lookup(*entry, unique_name, attempt > 0, &file);
      if (code != S_OK) return code;
      const MessageFile flagged{"cur/" + std::string(unique_name) + ":2," + normalised, normalised, false};
      if (flagged.file == file.file) return S_OK;
      if (StoreFaultHit("rename")) return kDiskError;
      if (::rename((dir + "/" + file.file).c_str(), (dir + "/" + flagged.file).c_str()) != 0) {
        if (errno == ENOENT) continue;
        return CodeOfErrno(errno);
      }
      FolderCache& cache = caches_[entry->id];
      cache.files[std::string(unique_name)] = flagged;
      cache.trusted = false;
      return S_OK;
    }
    return kNotFound;
  }

  HRESULT DeleteMessage(FolderId folder, std::string_view unique_name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    const std::string dir = FolderDir(*entry);
    for (int attempt = 0; attempt < 2; ++attempt) {
      MessageFile file;
      code = Lookup(*entry, unique_name, attempt > 0, &file);
      if (code != S_OK) return code;
      if (StoreFaultHit("remove")) return kDiskError;
      if (::unlink((dir + "/" + file.file).c_str()) != 0) {
        if (errno == ENOENT) continue;
        return CodeOfErrno(errno);
      }
      FolderCache& cache = caches_[entry->id];
      cache.files.erase(std::string(unique_name));
      cache.trusted = false;
      // The message is gone; side properties left behind by a failure here
      // belong to a name that is never made again.
      db_->DeleteOwner(entry->id, unique_name);
      return S_OK;
    }
    return kNotFound;
  }

  HRESULT ReadWalkRows(FolderId folder, const std::vector<std::string>& unique_names,
                       const std::vector<WalkStamp>& listed, std::vector<WalkRow>* rows) override {
    rows->clear();
    if (!listed.empty() && listed.size() != unique_names.size()) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    const std::string dir = FolderDir(*entry);
    const FolderFds fds(dir);
    // One read of the database for the batch.
    const bool reading = db_->Exec("BEGIN");
    // Most folders keep no side property of any message: then none is
    // looked for message by message.
    bool anySide = true;
    {
      SideStatement any(*db_, "SELECT EXISTS(SELECT 1 FROM props WHERE folder = ? AND unique_name != '')");
      any.Bind(1, entry->id);
      if (any.Step()) anySide = any.Int(0) != 0;
    }
    SideStatement side(*db_, "SELECT tag, value FROM props WHERE folder = ? AND unique_name = ? ORDER BY tag");
    SideStatement cached(
        *db_, "SELECT file, size, mtime, ino, ctime, columns FROM walk_columns WHERE folder = ? AND unique_name = ?");
    std::vector<std::string> gone;
    rows->resize(unique_names.size());
    for (size_t i = 0; i < unique_names.size(); ++i) {
      const std::string& name = unique_names[i];
      WalkRow& row = (*rows)[i];
      // The file as it is now: from the listing, read again once when it
      // moved since. Where this walk's listing read the status of that very
      // file (the same name in this folder), the status it read serves.
      const WalkStamp* seen = listed.empty() || listed[i].file.empty() ? nullptr : &listed[i];
      struct stat data {};
      MessageFile file;
      for (int attempt = 0; attempt < 2 && !row.present; ++attempt) {
        if (Lookup(*entry, name, attempt > 0, &file) != S_OK) break;
        if (attempt == 0 && seen != nullptr && seen->file == file.file) {
          row.stamp = *seen;
          row.present = true;
          break;
        }
        seen = nullptr;
        row.present = fds.Stat(file, &data) && S_ISREG(data.st_mode);
      }
      side.Reset().Bind(1, entry->id).BindText(2, name);
      cached.Reset().Bind(1, entry->id).BindText(2, name);
      if (!row.present) {
        if (cached.Step()) gone.push_back(name);
        continue;
      }
      if (seen == nullptr) row.stamp = StampOf(file, data);
      row.flags = file.flags;
      row.created = UniqueNameTime(name);
      if (row.created == 0) row.created = row.stamp.mtime;
      while (anySide && side.Step()) row.side.push_back({static_cast<ULONG>(side.Int(0)), side.Blob(1)});
      if (side.Code() != S_OK) {
        if (reading) db_->Rollback();
        return side.Code();
      }
      if (cached.Step()) {
        WalkStamp kept;
        kept.file = cached.Text(0);
        kept.size = static_cast<std::uint64_t>(cached.Int(1));
        kept.mtime = static_cast<ULONGLONG>(cached.Int(2));
        kept.inode = static_cast<std::uint64_t>(cached.Int(3));
        kept.ctime = cached.Int(4);
        row.cached = kept == row.stamp;
        if (row.cached) row.columns = cached.Blob(5);
      }
      if (cached.Code() != S_OK) {
        if (reading) db_->Rollback();
        return cached.Code();
      }
    }
    side.Reset();
    cached.Reset();
    if (reading) db_->Exec("COMMIT");
    // The rows of files that are gone go (a failure here leaves them for the
    // next walk: they are never answered).
    DeleteWalkRows(entry->id, gone);
    return S_OK;
  }

  // Removes the walk-cache rows of the named messages in one transaction:
  // all of them or, on a failure, none.
  HRESULT DeleteWalkRows(FolderId folder, const std::vector<std::string>& names) {
    if (names.empty()) return S_OK;
    HRESULT code = db_->Begin();
    if (code != S_OK) return code;
    SideStatement remove(*db_, "DELETE FROM walk_columns WHERE folder = ? AND unique_name = ?");
    for (const std::string& name : names) {
      code = remove.Reset().Bind(1, folder).BindText(2, name).Run();
      if (code != S_OK) {
        db_->Rollback();
        return code;
      }
    }
    return db_->Commit();
  }

  HRESULT WriteWalkColumns(FolderId folder, const std::vector<WalkColumns>& columns) override {
    if (columns.empty()) return S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    // A cache batch needs no flush of its own: the write-ahead journal keeps
    // the database whole whatever ends the process, and a batch lost with
    // the machine is read from the files again.
    db_->Exec("PRAGMA synchronous=NORMAL");
    HRESULT code = WriteWalkBatch(folder, columns);
    db_->Exec("PRAGMA synchronous=FULL");
    return code;
  }

  HRESULT WriteWalkBatch(FolderId folder, const std::vector<WalkColumns>& columns) {
    HRESULT code = db_->Begin();
    if (code != S_OK) return code;
    SideStatement insert(*db_,
                         "INSERT OR REPLACE INTO walk_columns(folder, unique_name, file, size, mtime, ino, ctime,"
                         " columns) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    for (const WalkColumns& row : columns) {
      code = insert.Reset()
                 .Bind(1, folder)
                 .BindText(2, row.unique_name)
                 .BindText(3, row.stamp.file)
                 .Bind(4, static_cast<std::int64_t>(row.stamp.size))
                 .Bind(5, static_cast<std::int64_t>(row.stamp.mtime))
                 .Bind(6, static_cast<std::int64_t>(row.stamp.inode))
                 .Bind(7, row.stamp.ctime)
                 .BindBlob(8, row.columns)
                 .Run();
      if (code != S_OK) {
        db_->Rollback();
        return code;
      }
    }
    return db_->Commit();
  }

  HRESULT PruneWalkColumns(FolderId folder, const std::vector<MessageInfo>& messages) override {
    std::vector<std::string_view> present;
    present.reserve(messages.size());
    for (const MessageInfo& info : messages) present.push_back(info.unique_name);
    std::sort(present.begin(), present.end());
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> gone;
    {
      SideStatement select(*db_, "SELECT unique_name FROM walk_columns WHERE folder = ?");
      select.Bind(1, folder);
      while (select.Step()) {
        std::string name = select.Text(0);
        if (!std::binary_search(present.begin(), present.end(), std::string_view(name)))
          gone.push_back(std::move(name));
      }
      if (select.Code() != S_OK) return select.Code();
    }
    return DeleteWalkRows(folder, gone);
  }

  std::string Location() const override { return root_; }

  HRESULT ImportMessage(FolderId folder, std::string_view unique_name, std::string_view bytes, std::string_view flags,
                        const std::vector<SideProperty>& properties) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    if (!IsValidUniqueName(unique_name)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* found = nullptr;
    HRESULT code = MessageFolder(folder, &found);
    if (code != S_OK) return code;
    const Folder entry = *found;
    FolderCache* listing = nullptr;
    code = Listing(entry, &listing);
    if (code != S_OK) return code;
    if (listing->files.count(std::string(unique_name))) return kCollision;
    const std::string dir = FolderDir(entry);
    const std::string name(unique_name);
    const std::string temporary = dir + "/tmp/" + name + "." + RandomHex();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return CodeOfErrno(errno) == kCollision ? kDiskError : CodeOfErrno(errno);
    code = WriteWholeFile(fd, bytes);
    if (::close(fd) != 0 && code == S_OK) code = kDiskError;
    // The side records first: they count only once the file is in place.
    if (code == S_OK) {
      code = db_->Begin();
      if (code == S_OK) {
        code = ReplaceSideRecords(entry.id, name, properties);
        if (code == S_OK) {
          code = db_->Commit();
        } else {
          db_->Rollback();
        }
      }
    }
    if (code != S_OK) {
      ::unlink(temporary.c_str());
      return code;
    }
    const MessageFile written{"cur/" + name + ":2," + normalised, normalised, false};
    if (StoreFaultHit("rename") || RenameNoReplace(temporary, dir + "/" + written.file) != 0) {
      code = CodeOfErrno(errno);
      ::unlink(temporary.c_str());
      db_->DeleteOwner(entry.id, name);
      return code == S_OK ? kDiskError : code;
    }
    SyncFolder(dir + "/cur");
    FolderCache& cache = caches_[entry.id];
    cache.files[name] = written;
    cache.trusted = false;
    return S_OK;
  }

  HRESULT Watch(FolderId folder, NewMailCallback callback, ULONG* connection) override {
    std::string new_folder;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const Folder* entry = nullptr;
      HRESULT code = MessageFolder(folder, &entry);
      if (code != S_OK) return code;
      new_folder = FolderDir(*entry) + "/new";
    }
    HRESULT code = AddNewMailWatch(new_folder, folder, std::move(callback), connection);
    if (code != S_OK) return code;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(*connection);
    return S_OK;
  }

  HRESULT Unwatch(ULONG connection) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = std::find(connections_.begin(), connections_.end(), connection);
      if (found == connections_.end()) return kNotFound;
      connections_.erase(found);
    }
    return RemoveNewMailWatch(connection);
  }

 protected:
  HRESULT MoveWithin(FolderId folder, std::string_view unique_name, FolderId target_folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const Folder* found = nullptr;
    HRESULT code = MessageFolder(folder, &found);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    const Folder source = *found;
    code = MessageFolder(target_folder, &found);
    if (code != S_OK) return code;
    const Folder target = *found;
    MessageFile file;
    code = Lookup(source, unique_name, false, &file);
    if (code == S_OK && ::access((FolderDir(source) + "/" + file.file).c_str(), F_OK) != 0) {
      code = Lookup(source, unique_name, true, &file);
    }
    if (code != S_OK) return code;
    if (source.id == target.id) return S_OK;
    FolderCache* target_cache = nullptr;
    code = Listing(target, &target_cache);
    if (code != S_OK) return code;
    if (target_cache->files.count(std::string(unique_name))) return kCollision;

    // The file keeps its unique name and flags and lands in cur/ (a message
    // filed away is no new delivery): one rename, with the side records
    // moved in the intent's transaction before it and the intent cleared
    // after it.
    MoveIntent intent;
    intent.folder = source.id;
    intent.unique_name = std::string(unique_name);
    intent.target_folder = target.id;
    intent.target_name = intent.unique_name;
    code = RecordMove(&intent, true);
    if (code != S_OK) return code;
    const MessageFile moved{"cur/" + intent.unique_name + ":2," + file.flags, file.flags, false};
    const std::string from = FolderDir(source) + "/" + file.file;
    const std::string to = FolderDir(target) + "/" + moved.file;
    if (StoreFaultHit("rename") || RenameNoReplace(from, to) != 0) {
      code = CodeOfErrno(errno);
      if (code == S_OK) code = kDiskError;
      ForgetMove(intent, true);
      return code;
    }
    SyncFolder(FolderDir(target) + "/cur");
    SyncFolder(FolderDir(source) + (file.in_new ? "/new" : "/cur"));
    // A record left by a failure here is settled by the next open.
    ForgetMove(intent, false);
    FolderCache& from_cache = caches_[source.id];
    from_cache.files.erase(intent.unique_name);
    from_cache.trusted = false;
    FolderCache& to_cache = caches_[target.id];
    to_cache.files[intent.unique_name] = moved;
    to_cache.trusted = false;
    return S_OK;
  }

 private:
  // The id of a folder path, made when the path is new.
  HRESULT FolderIdOf(const std::string& path, FolderId* id) {
    {
      SideStatement select(*db_, "SELECT id FROM folders WHERE path = ?");
      select.BindBlob(1, path);
      if (select.Step()) {
        *id = static_cast<FolderId>(select.Int(0));
        return S_OK;
      }
      if (select.Code() != S_OK) return select.Code();
    }
    if (StoreFaultHit("database")) return kDiskError;
    SideStatement insert(*db_, "INSERT OR IGNORE INTO folders(path) VALUES(?)");
    insert.BindBlob(1, path);
    HRESULT code = insert.Run();
    if (code != S_OK) return code;
    SideStatement select(*db_, "SELECT id FROM folders WHERE path = ?");
    select.BindBlob(1, path);
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kDiskError;
    *id = static_cast<FolderId>(select.Int(0));
    return S_OK;
  }

  // Reads the root's folders afresh into folders_.
  HRESULT ScanFolders() {
    std::set<std::string> paths;
    DIR* dir = ::opendir(root_.c_str());
    if (!dir) return CodeOfErrno(errno);
    while (dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      if (name.size() < 2 || name[0] != '.' || name == "..") continue;
      if (name.back() == '.' || name.find("..") != std::string::npos) continue;
      if (kind_ == StoreKind::kMailbox && IsInboxPath(name)) continue;
      if (!IsDirectory(root_ + "/" + name)) continue;
      paths.insert(name);
    }
    ::closedir(dir);

    std::map<std::string, FolderId> ids;
    {
      SideStatement select(*db_, "SELECT id, path FROM folders");
      while (select.Step()) ids[select.Blob(1)] = static_cast<FolderId>(select.Int(0));
      if (select.Code() != S_OK) return select.Code();
    }
    std::map<FolderId, Folder> folders;
    if (kind_ == StoreKind::kMailbox) {
      folders[top_] = Folder{top_, kTopPath, kNoFolder, u""};
      folders[inbox_] = Folder{inbox_, "", top_, u"Inbox"};
    } else {
      folders[top_] = Folder{top_, "", kNoFolder, u""};
    }
    for (const std::string& path : paths) {
      FolderId id = kNoFolder;
      auto known = ids.find(path);
      if (known != ids.end()) {
        id = known->second;
      } else {
        HRESULT code = FolderIdOf(path, &id);
        if (code != S_OK) return code;
        ids[path] = id;
      }
      Folder entry{id, path, kNoFolder, u""};
      const size_t last = path.rfind('.');
      const std::string component = path.substr(last + 1);
      if (!DecodeFolderComponent(component, &entry.name)) entry.name = DecodeUtf8(component);
      // The parent: the nearest ancestor directory that exists.
      std::string up = path.substr(0, last);
      for (;;) {
        if (up.empty()) {
          entry.parent = top_;
          break;
        }
        if (kind_ == StoreKind::kMailbox && IsInboxPath(up)) {
          entry.parent = inbox_;
          break;
        }
        if (paths.count(up)) {
          entry.parent = ids[up];
          break;
        }
        up = up.substr(0, up.rfind('.'));
      }
      folders[id] = std::move(entry);
    }
    folders_ = std::move(folders);
    return S_OK;
  }

  static bool IsInboxPath(std::string_view path) {
    return path.size() == 6 && SameFolderName(DecodeUtf8(path), u".inbox");
  }

  // The child `name` of `parent`, other than `except`, ignoring ASCII case.
  const Folder* ChildNamed(FolderId parent, std::u16string_view name, FolderId except) const {
    for (const auto& [id, entry] : folders_) {
      if (entry.parent == parent && id != except && id != parent && SameFolderName(entry.name, name)) return &entry;
    }
    return nullptr;
  }

  bool ChildPath(FolderId parent, std::u16string_view name, std::string* path) const {
    std::string component;
    if (!EncodeFolderComponent(name, &component)) return false;
    const Folder& up = folders_.at(parent);
    std::string prefix;
    if (kind_ == StoreKind::kMailbox && parent == top_) {
      prefix = "";
    } else if (kind_ == StoreKind::kMailbox && parent == inbox_) {
      prefix = ".INBOX";
    } else {
      prefix = up.path;
    }
    *path = prefix + "." + component;
    return path->size() <= 255;
  }

  std::string FolderDir(const Folder& entry) const { return entry.path.empty() ? root_ : root_ + "/" + entry.path; }

  // The folder of messages; MAPI_E_NO_SUPPORT for the mailbox's virtual top.
  HRESULT MessageFolder(FolderId folder, const Folder** entry) {
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
      HRESULT code = ScanFolders();
      if (code != S_OK) return code;
      found = folders_.find(folder);
      if (found == folders_.end()) return kNotFound;
    }
    if (found->second.path == kTopPath) return kNoSupport;
    if (!IsDirectory(FolderDir(found->second))) {
      // Removed by another program: forget it.
      ScanFolders();
      return kNotFound;
    }
    if (swept_.insert(folder).second) RemoveStaleTemporaries(FolderDir(found->second));
    *entry = &found->second;
    return S_OK;
  }

  HRESULT InfoOf(const Folder& entry, FolderInfo* info) {
    info->id = entry.id;
    info->parent = entry.parent;
    info->name = entry.name;
    info->message_count = 0;
    info->unread_count = 0;
    info->subfolder_count = 0;
    for (const auto& [id, other] : folders_) {
      if (other.parent == entry.id && id != entry.id) ++info->subfolder_count;
    }
    if (entry.path == kTopPath) return S_OK;
    FolderCache* cache = nullptr;
    HRESULT code = Listing(entry, &cache);
    if (code != S_OK) return code;
    info->message_count = cache->files.size();
    for (const auto& [unique, file] : cache->files) {
      if (file.flags.find('S') == std::string::npos) ++info->unread_count;
    }
    return S_OK;
  }

  // Reads cur/ and new/ of the folder into its cache.
  HRESULT Rescan(const Folder& entry, FolderCache* cache) {
    const std::string dir = FolderDir(entry);
    struct stat cur_info {};
    struct stat new_info {};
    if (::stat((dir + "/cur").c_str(), &cur_info) != 0 || ::stat((dir + "/new").c_str(), &new_info) != 0) {
      if (errno != ENOENT) return CodeOfErrno(errno);
      // A Maildir another program made without all three: make them.
      if (!MakeMaildirFolders(dir)) return CodeOfErrno(errno);
      ::stat((dir + "/cur").c_str(), &cur_info);
      ::stat((dir + "/new").c_str(), &new_info);
    }
    std::map<std::string, MessageFile> files;
    for (const char* sub : {"new", "cur"}) {
      DIR* listing = ::opendir((dir + "/" + sub).c_str());
      if (!listing) return CodeOfErrno(errno);
      while (dirent* item = ::readdir(listing)) {
        std::string unique;
        std::string flags;
        if (item->d_type == DT_DIR) continue;
        if (!SplitMessageFileName(item->d_name, &unique, &flags)) continue;
        const bool in_new = sub[0] == 'n';
        // A name in both: the one in cur/ (a delivery already looked at).
        files[unique] = MessageFile{std::string(sub) + "/" + item->d_name, in_new ? std::string() : flags, in_new};
      }
      ::closedir(listing);
    }
    cache->files = std::move(files);
    cache->cur_mtime = cur_info.st_mtim;
    cache->new_mtime = new_info.st_mtim;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // File-system times are coarse: a change made in the same tick as this
    // scan would leave them as they are, so a recent folder is read again.
    cache->trusted = cur_info.st_mtim.tv_sec + kMtimeTrustSeconds < now.tv_sec &&
                     new_info.st_mtim.tv_sec + kMtimeTrustSeconds < now.tv_sec;
    return S_OK;
  }

  // The folder's messages as they are now.
  HRESULT Listing(const Folder& entry, FolderCache** out) {
    FolderCache& cache = caches_[entry.id];
    if (cache.trusted) {
      const std::string dir = FolderDir(entry);
      struct stat cur_info {};
      struct stat new_info {};
      if (::stat((dir + "/cur").c_str(), &cur_info) != 0 || ::stat((dir + "/new").c_str(), &new_info) != 0 ||
          !SameTime(cur_info.st_mtim, cache.cur_mtime) || !SameTime(new_info.st_mtim, cache.new_mtime)) {
        cache.trusted = false;
      }
    }
    if (!cache.trusted) {
      HRESULT code = Rescan(entry, &cache);
      if (code != S_OK) return code;
    }
    *out = &cache;
    return S_OK;
  }

  // The file of a message: from the cache (the caller finds out whether it
  // is still there and asks again with `fresh`), else from a new scan.
  HRESULT Lookup(const Folder& entry, std::string_view unique_name, bool fresh, MessageFile* file) {
    if (!IsValidUniqueName(unique_name)) return kNotFound;
    FolderCache& cache = caches_[entry.id];
    const std::string key(unique_name);
    if (!fresh) {
      auto found = cache.files.find(key);
      if (found != cache.files.end()) {
        *file = found->second;
        return S_OK;
      }
    }
    HRESULT code = Rescan(entry, &cache);
    if (code != S_OK) return code;
    auto found = cache.files.find(key);
    if (found == cache.files.end()) return kNotFound;
    *file = found->second;
    return S_OK;
  }

  HRESULT StatMessage(const std::string& dir, const std::string& unique, const MessageFile& file,
                      MessageInfo* info) const {
    struct stat data {};
    if (::stat((dir + "/" + file.file).c_str(), &data) != 0) return CodeOfErrno(errno);
    if (!S_ISREG(data.st_mode)) return kNotFound;
    InfoOfFile(unique, file, data, info);
    return S_OK;
  }

  // The file as the walk cache checks it.
  static WalkStamp StampOf(const MessageFile& file, const struct stat& data) {
    WalkStamp stamp;
    stamp.file = file.file;
    stamp.size = static_cast<std::uint64_t>(data.st_size);
    stamp.mtime = FileTimeFromUnix(data.st_mtim.tv_sec, data.st_mtim.tv_nsec);
    stamp.inode = static_cast<std::uint64_t>(data.st_ino);
    stamp.ctime = static_cast<std::int64_t>(data.st_ctim.tv_sec) * 1000000000 + data.st_ctim.tv_nsec;
    return stamp;
  }

  static void InfoOfFile(const std::string& unique, const MessageFile& file, const struct stat& data,
                         MessageInfo* info) {
    info->unique_name = unique;
    info->size = static_cast<std::uint64_t>(data.st_size);
    info->flags = file.flags;
    info->is_new = file.in_new;
    info->modified_filetime = FileTimeFromUnix(data.st_mtim.tv_sec, data.st_mtim.tv_nsec);
    info->created_filetime = UniqueNameTime(unique);
    if (info->created_filetime == 0) info->created_filetime = info->modified_filetime;
  }

  static HRESULT ReadWhole(int fd, std::string* bytes) {
    struct stat data {};
    if (::fstat(fd, &data) != 0) return CodeOfErrno(errno);
    if (!S_ISREG(data.st_mode)) return kCorruptData;
    std::string content;
    content.reserve(static_cast<size_t>(data.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return CodeOfErrno(errno);
      }
      if (got == 0) break;
      content.append(buffer, static_cast<size_t>(got));
    }
    *bytes = std::move(content);
    return S_OK;
  }

  HRESULT CheckOwner(const PropertyOwner& owner) override {
    if (owner.folder == kNoFolder) return owner.unique_name.empty() ? S_OK : kInvalidParameter;
    if (owner.unique_name.empty()) {
      HRESULT code = S_OK;
      if (!folders_.count(owner.folder)) code = ScanFolders();
      if (code != S_OK) return code;
      return folders_.count(owner.folder) ? S_OK : kNotFound;
    }
    const Folder* entry = nullptr;
    HRESULT code = MessageFolder(owner.folder, &entry);
    if (code != S_OK) return code == kNoSupport ? kNotFound : code;
    MessageFile file;
    code = Lookup(*entry, owner.unique_name, false, &file);
    if (code == S_OK && ::access((FolderDir(*entry) + "/" + file.file).c_str(), F_OK) != 0) {
      code = Lookup(*entry, owner.unique_name, true, &file);
    }
    return code;
  }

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

HRESULT OpenMaildir(const std::string& folder, StoreKind kind, bool create, std::unique_ptr<StoreBackend>* store) {
  store->reset();
  if (folder.empty() || kind == StoreKind::kArchive) return kInvalidParameter;
  const std::string root = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  if (!IsDirectory(root + "/cur")) {
    if (!create) return kNotFound;
    // Every missing folder on the way, then the Maildir's own three.
    for (size_t slash = root.find('/', 1);; slash = root.find('/', slash + 1)) {
      const std::string part = slash == std::string::npos ? root : root.substr(0, slash);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return CodeOfErrno(errno);
      if (slash == std::string::npos) break;
    }
    if (!MakeMaildirFolders(root)) return CodeOfErrno(errno);
  } else if (!MakeMaildirFolders(root)) {
    return CodeOfErrno(errno);
  }
  std::unique_ptr<SideDb> db;
  HRESULT code = SideDb::Open(root + "/" + kSideFileName, true, true, kSideFormat, kSideSchema, &db);
  if (code != S_OK) return code;
  // Room for a large folder's walk-cache rows between walks (pages are
  // taken as they are read, up to this many KiB).
  db->Exec("PRAGMA cache_size=-16384");
  const char* kind_text = kind == StoreKind::kMailbox ? "mailbox" : "public";
  std::string stored;
  code = db->GetMeta("kind", &stored);
  if (code == kNotFound) {
    code = db->SetMeta("kind", kind_text);
    stored = kind_text;
  }
  if (code != S_OK) return code;
  if (stored != kind_text) return kInvalidParameter;
  GUID guid{};
  code = db->LoadOrMakeGuid(&guid);
  if (code != S_OK) return code;
  auto opened = std::make_unique<MaildirStore>(root, kind, std::move(db), guid);
  code = opened->Initialise();
  if (code != S_OK) return code;
  opened->ResolveMoves();
  *store = std::move(opened);
  return S_OK;
}

}  // namespace

}  // namespace platform::store

namespace platform {

HRESULT OpenMaildirStore(const std::string& folder, StoreKind kind, bool create, std::unique_ptr<StoreBackend>* store) {
  return platform::store::OpenMaildir(folder, kind, create, store);
}

}  // namespace platform
