// The Maildir++ store's folders: the tree read from the root's ".A.B"
// directories, their ids in the side database, and making, renaming and
// deleting them.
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

// Renames each (from, to) pair in turn up to the first failure; the number
// renamed. With `no_replace` a target already there is a collision, never
// replaced.
size_t RenameEach(const std::vector<std::pair<std::string, std::string>>& renames, bool no_replace, HRESULT* code) {
  // On full success the result equals renames.size() and *code keeps the value it came with, so
  // callers pass in a code that is already S_OK. On failure the result is the index of the pair
  // that failed, which is also how many pairs RenameBack has to undo.
  size_t done = 0;
  for (; done < renames.size(); ++done) {
    const auto& [from, to] = renames[done];
    if (StoreFaultHit("rename") || (no_replace ? RenameNoReplace(from, to) : ::rename(from.c_str(), to.c_str())) != 0) {
      *code = no_replace && (errno == EEXIST || errno == ENOTEMPTY) ? kCollision : CodeOfErrno(errno);
      // A fault hit through StoreFaultHit need not set errno, so the code derived from it could
      // come out as S_OK; the caller would then take a half-done list for a finished one.
      if (*code == S_OK) *code = kDiskError;
      break;
    }
  }
  return done;
}

// Renames the first `count` pairs back, the last first.
void RenameBack(const std::vector<std::pair<std::string, std::string>>& renames, size_t count) {
  // With count 2 this undoes index 1 and then index 0, the exact reverse of RenameEach; the pair
  // that failed is not touched.
  while (count > 0) {
    --count;
    ::rename(renames[count].second.c_str(), renames[count].first.c_str());
  }
}

}  // namespace

// Runs step(0) to step(count - 1) between Begin and Commit and stops at the first step that fails.
// A failed Begin skips every step, and a failed Commit is returned like a failed step, so callers
// can undo their renames on any result but S_OK.
HRESULT MaildirStore::EachInTransaction(size_t count, const std::function<HRESULT(size_t)>& step) {
  HRESULT code = db_->Begin();
  for (size_t i = 0; code == S_OK && i < count; ++i) code = step(i);
  if (code == S_OK) {
    code = db_->Commit();
  } else {
    db_->Rollback();
  }
  return code;
}

HRESULT MaildirStore::GetFolder(FolderId folder, FolderInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The tree is read from disk again on each call, so folders that another program made or removed
  // are seen. ScanFolders takes no lock itself; mutex_ must already be held, as it replaces
  // folders_.
  HRESULT code = ScanFolders();
  if (code != S_OK) return code;
  auto found = folders_.find(folder);
  if (found == folders_.end()) return kNotFound;
  return InfoOf(found->second, info);
}

HRESULT MaildirStore::ListFolders(FolderId parent, std::vector<FolderInfo>* folders) {
  // Cleared before anything can fail, so on an error the caller gets an empty list, never a
  // partial one; the entries gather in a local list first.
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
  // Plain comparison of the names, so capitals sort ahead of small letters: "Zoo" comes before
  // "apple".
  std::sort(list.begin(), list.end(), [](const FolderInfo& a, const FolderInfo& b) { return a.name < b.name; });
  *folders = std::move(list);
  return S_OK;
}

HRESULT MaildirStore::FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = ScanFolders();
  if (code != S_OK) return code;
  if (!folders_.count(parent)) return kNotFound;
  const Folder* child = ChildNamed(parent, name, kNoFolder);
  if (!child) return kNotFound;
  *folder = child->id;
  return S_OK;
}

HRESULT MaildirStore::CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = ScanFolders();
  if (code != S_OK) return code;
  if (!folders_.count(parent)) return kNotFound;
  std::string path;
  if (!ChildPath(parent, name, &path)) return kInvalidParameter;
  // On a collision the caller still gets the id of the folder that already has the name.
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
  // ChildNamed only saw the tree as last scanned. The rename that refuses to replace also catches
  // a directory that appeared since then, and reports it as a collision.
  if (StoreFaultHit("rename") || RenameNoReplace(staging, root_ + "/" + path) != 0) {
    const HRESULT failed = errno == EEXIST || errno == ENOTEMPTY ? kCollision : CodeOfErrno(errno);
    RemoveTree(staging);
    return failed == S_OK ? kDiskError : failed;
  }
  SyncFolder(root_);
  FolderId id = kNoFolder;
  // The directory exists by now but has no id yet. If the database can't give one, the directory
  // is removed again, so a failed call leaves no new folder behind.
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

HRESULT MaildirStore::RenameFolder(FolderId folder, FolderId new_parent, std::u16string_view new_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = ScanFolders();
  if (code != S_OK) return code;
  auto found = folders_.find(folder);
  if (found == folders_.end()) return kNotFound;
  // The top and the inbox have fixed entries that ScanFolders fills in by itself, not from a
  // directory name, so there is no name to change.
  if (folder == top_ || folder == inbox_) return kNoSupport;
  const Folder moving = found->second;
  // kNoFolder as the new parent means the folder stays where it is and only its name changes.
  if (new_parent == kNoFolder) new_parent = moving.parent;
  if (!folders_.count(new_parent)) return kNotFound;
  // Walks from the new parent up to the top. Meeting the folder itself means it would be moved
  // below itself: moving A under A.B finds A on the second step.
  for (FolderId up = new_parent; up != kNoFolder; up = folders_[up].parent) {
    if (up == folder) return kFolderCycle;
    if (up == folders_[up].parent) break;
  }
  std::string new_path;
  if (!ChildPath(new_parent, new_name, &new_path)) return kInvalidParameter;
  // The folder itself is left out of the search, so a new name that still matches its old one is
  // no collision.
  if (ChildNamed(new_parent, new_name, folder)) return kCollision;
  if (new_path == moving.path) return S_OK;

  // The folder and each folder below it (each its own directory).
  std::vector<std::pair<std::string, std::string>> moves;  // old path, new path
  moves.emplace_back(moving.path, new_path);
  for (const auto& [id, entry] : folders_) {
    // The dot check keeps siblings with a common beginning out. Moving ".Work" to ".Old" takes
    // ".Work.2024" along as ".Old.2024", but ".Workshop" stays, since its character at index 5 is
    // "s".
    if (entry.path.size() > moving.path.size() && entry.path.compare(0, moving.path.size(), moving.path) == 0 &&
        entry.path[moving.path.size()] == '.') {
      moves.emplace_back(entry.path, new_path + entry.path.substr(moving.path.size()));
    }
  }
  std::vector<std::pair<std::string, std::string>> renames;
  for (const auto& [from, to] : moves) renames.emplace_back(root_ + "/" + from, root_ + "/" + to);
  const size_t done = RenameEach(renames, true, &code);
  if (code == S_OK) {
    // The rows keep their ids and only their paths change, so ids that callers hold stay good
    // after a rename. The directories move first; if the transaction fails, all of them are
    // renamed back.
    code = EachInTransaction(moves.size(), [&](size_t i) {
      SideStatement update(*db_, "UPDATE folders SET path = ? WHERE path = ?");
      update.BindBlob(1, moves[i].second).BindBlob(2, moves[i].first);
      return update.Run();
    });
  }
  if (code != S_OK) RenameBack(renames, done);
  SyncFolder(root_);
  caches_.clear();
  // Scanned after a failure too, so folders_ matches what is on disk; the first error is the one
  // returned.
  const HRESULT scanned = ScanFolders();
  return code != S_OK ? code : scanned;
}

HRESULT MaildirStore::DeleteFolder(FolderId folder, bool recursive) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = ScanFolders();
  if (code != S_OK) return code;
  auto found = folders_.find(folder);
  if (found == folders_.end()) return kNotFound;
  if (folder == top_ || folder == inbox_) return kNoSupport;
  std::vector<FolderId> doomed = {folder};
  // The list grows while it is walked, which is why it goes by index: push_back may move the
  // elements. Children found in one round are searched for their own children later, so the whole
  // subtree is gathered, parents first.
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
  std::vector<std::pair<std::string, std::string>> renames;
  for (FolderId id : doomed) {
    const std::string& path = folders_[id].path;
    renames.emplace_back(root_ + "/" + path, trash + "/" + path);
  }
  // The trash folder is new and has a random name, so there is nothing in it to replace. The
  // directories land in it side by side under their full paths, not nested.
  const size_t done = RenameEach(renames, false, &code);
  if (code == S_OK) {
    code = EachInTransaction(doomed.size(), [&](size_t i) {
      SideStatement remove(*db_, "DELETE FROM folders WHERE id = ?");
      remove.Bind(1, doomed[i]);
      HRESULT removed = remove.Run();
      if (removed == S_OK) {
        SideStatement props(*db_, "DELETE FROM props WHERE folder = ?");
        props.Bind(1, doomed[i]);
        removed = props.Run();
      }
      return removed;
    });
  }
  if (code != S_OK) RenameBack(renames, done);
  RemoveTree(trash);
  SyncFolder(root_);
  for (FolderId id : doomed) caches_.erase(id);
  const HRESULT scanned = ScanFolders();
  return code != S_OK ? code : scanned;
}

// Looks the path up and inserts a row only if there is none. The inner scope ends the first select
// before the insert runs.
HRESULT MaildirStore::FolderIdOf(const std::string& path, FolderId* id) {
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
  // Read back instead of taking the id from the insert: with OR IGNORE the insert may add nothing
  // because the row is already there, and the select finds the id in both cases.
  SideStatement select(*db_, "SELECT id FROM folders WHERE path = ?");
  select.BindBlob(1, path);
  // No row and no error would otherwise return S_OK with *id unset.
  if (!select.Step()) return select.Code() != S_OK ? select.Code() : kDiskError;
  *id = static_cast<FolderId>(select.Int(0));
  return S_OK;
}

// Builds the new tree in locals and replaces folders_ only at the end, so a failed scan leaves the
// old tree in place. After a successful one, pointers and iterators into the old folders_ are no
// longer valid.
HRESULT MaildirStore::ScanFolders() {
  std::set<std::string> paths;
  DIR* dir = ::opendir(root_.c_str());
  if (!dir) return CodeOfErrno(errno);
  while (dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name.size() < 2 || name[0] != '.' || name == "..") continue;
    // A trailing or doubled dot would give an empty component, as in ".A." or ".A..B", so such
    // directories are left out.
    if (name.back() == '.' || name.find("..") != std::string::npos) continue;
    if (kind_ == StoreKind::kMailbox && IsInboxPath(name)) continue;
    if (!IsDirectory(root_ + "/" + name)) continue;
    paths.insert(name);
  }
  ::closedir(dir);

  std::map<std::string, FolderId> ids;
  {
    // One query fetches all known ids, so FolderIdOf runs only for directories seen for the first
    // time. Rows whose directory is gone are ignored but kept; if the directory returns, it has
    // its old id.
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
    // Drops one component at a time. For ".A.B.C" without a ".A.B" directory, the parent is ".A";
    // if that is missing too, up becomes empty and the parent is the top. The folder's name is "C"
    // either way.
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
        // The set is sorted, so an ancestor comes before the longer paths below it and its id is
        // already in ids, even when it was new in this scan.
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

// The pointer leads into folders_ and lasts only until the next ScanFolders. Callers with no
// folder to leave out pass kNoFolder.
const Folder* MaildirStore::ChildNamed(FolderId parent, std::u16string_view name, FolderId except) const {
  for (const auto& [id, entry] : folders_) {
    if (entry.parent == parent && id != except && id != parent && SameFolderName(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool MaildirStore::ChildPath(FolderId parent, std::u16string_view name, std::string* path) const {
  std::string component;
  if (!EncodeFolderComponent(name, &component)) return false;
  // at() throws for an unknown parent, so callers check that it is in folders_ first.
  const Folder& up = folders_.at(parent);
  std::string prefix;
  if (kind_ == StoreKind::kMailbox && parent == top_) {
    prefix = "";
  } else if (kind_ == StoreKind::kMailbox && parent == inbox_) {
    // The inbox's own path is empty, so its children need this prefix to differ from those of the
    // top: a component "Work" gives ".INBOX.Work" here but ".Work" under the top.
    prefix = ".INBOX";
  } else {
    prefix = up.path;
  }
  *path = prefix + "." + component;
  // The limit covers the joined path, since the whole of it is one directory name: a parent path
  // of 200 bytes with a 60-byte component makes 261 and is refused.
  return path->size() <= 255;
}

// Unlike the calls that list or change folders, this one scans only when the id is unknown or the
// directory is gone. It takes no lock, and *entry points into folders_, so it is good only until
// the next scan.
HRESULT MaildirStore::MessageFolder(FolderId folder, const Folder** entry) {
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
  // insert reports true only the first time, so the cleanup of stale temporaries runs once per
  // folder for this store object.
  if (swept_.insert(folder).second) RemoveStaleTemporaries(FolderDir(found->second));
  *entry = &found->second;
  return S_OK;
}

HRESULT MaildirStore::InfoOf(const Folder& entry, FolderInfo* info) {
  info->id = entry.id;
  info->parent = entry.parent;
  info->name = entry.name;
  info->message_count = 0;
  info->unread_count = 0;
  info->subfolder_count = 0;
  // Counts direct children only; deeper folders count towards their own parents.
  for (const auto& [id, other] : folders_) {
    if (other.parent == entry.id && id != entry.id) ++info->subfolder_count;
  }
  // This entry stands for no directory of messages, so the counts stay zero and Listing is not
  // asked.
  if (entry.path == kTopPath) return S_OK;
  FolderCache* cache = nullptr;
  HRESULT code = Listing(entry, &cache);
  if (code != S_OK) return code;
  info->message_count = cache->files.size();
  for (const auto& [unique, file] : cache->files) {
    // "S" is the Maildir flag for a seen message; a file without it counts as unread.
    if (file.flags.find('S') == std::string::npos) ++info->unread_count;
  }
  return S_OK;
}

}  // namespace platform::store::maildir
