// The Maildir++ store's messages: the files of cur/ and new/ as a cached
// listing, reading, writing, flags, deleting, importing and moving them.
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

// A change of a folder of cur/ or new/ within this many seconds of a scan may
// hide behind the same modification time; such a listing is not trusted.
constexpr time_t kMtimeTrustSeconds = 2;

}  // namespace

HRESULT MaildirStore::ListMessages(FolderId folder, std::vector<MessageInfo>* messages) {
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

HRESULT MaildirStore::GetMessageInfo(FolderId folder, std::string_view unique_name, MessageInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WithMessageFile(folder, unique_name,
                         [&](const Folder&, const std::string& dir, const MessageFile& file, bool* gone) {
                           const HRESULT code = StatMessage(dir, std::string(unique_name), file, info);
                           *gone = code == kNotFound;
                           return code;
                         });
}

HRESULT MaildirStore::ReadMessage(FolderId folder, std::string_view unique_name, std::string* bytes) {
  bytes->clear();
  std::lock_guard<std::mutex> lock(mutex_);
  return WithMessageFile(folder, unique_name,
                         [&](const Folder&, const std::string& dir, const MessageFile& file, bool* gone) -> HRESULT {
                           const int fd = ::open((dir + "/" + file.file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                           if (fd < 0) {
                             *gone = errno == ENOENT;
                             return CodeOfErrno(errno);
                           }
                           const HRESULT code = ReadWhole(fd, bytes);
                           ::close(fd);
                           return code;
                         });
}

HRESULT MaildirStore::WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags,
                                   std::string_view replace, std::string* unique_name) {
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

  const MessageFile written{"cur/" + name + ":2," + normalised, normalised, false};
  // Another program may rename the message's file (its flags, new/ to cur/)
  // between the look-up and the rename: the file is looked up again, as
  // SetFlags does, and only a message gone from the folder fails.
  bool gone = false;
  code = PlaceWritten(dir, temporary, !replace.empty(), old, written, &gone);
  for (int attempt = 0; gone && attempt < 2; ++attempt) {
    gone = false;
    code = Lookup(*entry, replace, true, &old);
    if (code == S_OK) code = PlaceWritten(dir, temporary, true, old, written, &gone);
  }
  if (gone) code = kNotFound;
  if (code != S_OK) {
    ::unlink(temporary.c_str());
    return code;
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

HRESULT MaildirStore::PlaceWritten(const std::string& dir, const std::string& temporary, bool replacing,
                                   const MessageFile& old, const MessageFile& written, bool* gone) {
  HRESULT code = S_OK;
  *gone = false;
  if (!replacing) {
    if (StoreFaultHit("rename") || RenameNoReplace(temporary, dir + "/" + written.file) != 0) {
      code = CodeOfErrno(errno);
      ::unlink(temporary.c_str());
      return code == S_OK ? kDiskError : code;
    }
    return S_OK;
  }
  // The old file first takes its new flags (one rename), then the new
  // bytes take its place (another); a failure of the second puts the
  // flags back, so the message is either as it was or wholly new.
  const std::string old_path = dir + "/" + old.file;
  const std::string new_path = dir + "/" + written.file;
  const bool reflag = written.file != old.file;
  if (reflag && (StoreFaultHit("rename") || ::rename(old_path.c_str(), new_path.c_str()) != 0)) {
    code = CodeOfErrno(errno);
    if (errno == ENOENT) {
      *gone = true;
      return kNotFound;
    }
    ::unlink(temporary.c_str());
    return code == S_OK || code == kNotFound ? kDiskError : code;
  }
  if (StoreFaultHit("rename") || ::rename(temporary.c_str(), new_path.c_str()) != 0) {
    code = CodeOfErrno(errno);
    ::unlink(temporary.c_str());
    if (reflag) ::rename(new_path.c_str(), old_path.c_str());
    return code == S_OK ? kDiskError : code;
  }
  return S_OK;
}

HRESULT MaildirStore::SetFlags(FolderId folder, std::string_view unique_name, std::string_view flags) {
  std::string normalised;
  if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  return WithMessageFile(
      folder, unique_name,
      [&](const Folder& entry, const std::string& dir, const MessageFile& file, bool* gone) -> HRESULT {
        const MessageFile flagged{"cur/" + std::string(unique_name) + ":2," + normalised, normalised, false};
        if (flagged.file == file.file) return S_OK;
        if (StoreFaultHit("rename")) return kDiskError;
        if (::rename((dir + "/" + file.file).c_str(), (dir + "/" + flagged.file).c_str()) != 0) {
          *gone = errno == ENOENT;
          return CodeOfErrno(errno);
        }
        FolderCache& cache = caches_[entry.id];
        cache.files[std::string(unique_name)] = flagged;
        cache.trusted = false;
        return S_OK;
      });
}

HRESULT MaildirStore::DeleteMessage(FolderId folder, std::string_view unique_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WithMessageFile(
      folder, unique_name,
      [&](const Folder& entry, const std::string& dir, const MessageFile& file, bool* gone) -> HRESULT {
        if (StoreFaultHit("remove")) return kDiskError;
        if (::unlink((dir + "/" + file.file).c_str()) != 0) {
          *gone = errno == ENOENT;
          return CodeOfErrno(errno);
        }
        FolderCache& cache = caches_[entry.id];
        cache.files.erase(std::string(unique_name));
        cache.trusted = false;
        // The message is gone; side properties left behind by a failure here
        // belong to a name that is never made again.
        db_->DeleteOwner(entry.id, unique_name);
        return S_OK;
      });
}

HRESULT MaildirStore::WithMessageFile(FolderId folder, std::string_view unique_name, const FileStep& step) {
  const Folder* entry = nullptr;
  HRESULT code = MessageFolder(folder, &entry);
  if (code != S_OK) return code == kNoSupport ? kNotFound : code;
  const std::string dir = FolderDir(*entry);
  for (int attempt = 0; attempt < 2; ++attempt) {
    MessageFile file;
    code = Lookup(*entry, unique_name, attempt > 0, &file);
    if (code != S_OK) return code;
    bool gone = false;
    code = step(*entry, dir, file, &gone);
    if (!gone) return code;
  }
  return kNotFound;
}

HRESULT MaildirStore::ImportMessage(FolderId folder, std::string_view unique_name, std::string_view bytes,
                                    std::string_view flags, const std::vector<SideProperty>& properties) {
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

HRESULT MaildirStore::MoveWithin(FolderId folder, std::string_view unique_name, FolderId target_folder) {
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

HRESULT MaildirStore::Rescan(const Folder& entry, FolderCache* cache) {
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

HRESULT MaildirStore::Listing(const Folder& entry, FolderCache** out) {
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

HRESULT MaildirStore::Lookup(const Folder& entry, std::string_view unique_name, bool fresh, MessageFile* file) {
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

HRESULT MaildirStore::StatMessage(const std::string& dir, const std::string& unique, const MessageFile& file,
                                  MessageInfo* info) const {
  struct stat data {};
  if (::stat((dir + "/" + file.file).c_str(), &data) != 0) return CodeOfErrno(errno);
  if (!S_ISREG(data.st_mode)) return kNotFound;
  InfoOfFile(unique, file, data, info);
  return S_OK;
}

WalkStamp MaildirStore::StampOf(const MessageFile& file, const struct stat& data) {
  WalkStamp stamp;
  stamp.file = file.file;
  stamp.size = static_cast<std::uint64_t>(data.st_size);
  stamp.mtime = FileTimeFromUnix(data.st_mtim.tv_sec, data.st_mtim.tv_nsec);
  stamp.inode = static_cast<std::uint64_t>(data.st_ino);
  stamp.ctime = static_cast<std::int64_t>(data.st_ctim.tv_sec) * 1000000000 + data.st_ctim.tv_nsec;
  return stamp;
}

void MaildirStore::InfoOfFile(const std::string& unique, const MessageFile& file, const struct stat& data,
                              MessageInfo* info) {
  info->unique_name = unique;
  info->size = static_cast<std::uint64_t>(data.st_size);
  info->flags = file.flags;
  info->is_new = file.in_new;
  info->modified_filetime = FileTimeFromUnix(data.st_mtim.tv_sec, data.st_mtim.tv_nsec);
  info->created_filetime = UniqueNameTime(unique);
  if (info->created_filetime == 0) info->created_filetime = info->modified_filetime;
}

HRESULT MaildirStore::ReadWhole(int fd, std::string* bytes) {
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

}  // namespace platform::store::maildir
