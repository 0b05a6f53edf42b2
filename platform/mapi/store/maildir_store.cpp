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

#include "platform/mapi/store/maildir_internal.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/clock.h"
#include "platform/win32/folder_flush.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"

namespace platform::store::maildir {

namespace {

constexpr const char* kSideFileName = "store-side.sqlite";
constexpr const char* kSideFormat = "maildir-side-1";
constexpr const char* kSideSchema =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, path BLOB NOT NULL UNIQUE);";
// A file left in tmp/ this long is a killed writer's: Maildir readers remove
// it when they open the folder (36 hours, as FILETIME units).
constexpr ULONGLONG kStaleTemporaryAge = 36ull * 3600ull * 10000000ull;

}  // namespace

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

int RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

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

MaildirStore::~MaildirStore() {
  std::vector<ULONG> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (ULONG connection : connections) RemoveNewMailWatch(connection);
}

HRESULT MaildirStore::Initialise() {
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

HRESULT MaildirStore::Watch(FolderId folder, NewMailCallback callback, ULONG* connection) {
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

HRESULT MaildirStore::Unwatch(ULONG connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return kNotFound;
    connections_.erase(found);
  }
  return RemoveNewMailWatch(connection);
}

HRESULT MaildirStore::CheckOwner(const PropertyOwner& owner) {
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

}  // namespace platform::store::maildir

namespace platform {

HRESULT OpenMaildirStore(const std::string& folder, StoreKind kind, bool create, std::unique_ptr<StoreBackend>* store) {
  return platform::store::maildir::OpenMaildir(folder, kind, create, store);
}

}  // namespace platform
