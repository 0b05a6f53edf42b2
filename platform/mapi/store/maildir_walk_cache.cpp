// The Maildir++ store's walk cache: the header values a contents-table walk
// read, kept in the side database by message and checked against each file's
// name, size and modification time.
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

HRESULT MaildirStore::ReadWalkRows(FolderId folder, const std::vector<std::string>& unique_names,
                                   const std::vector<WalkStamp>& listed, std::vector<WalkRow>* rows) {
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
    MessageFile file;
    row.present = StampNow(*entry, fds, name, seen, &file, &row.stamp);
    side.Reset().Bind(1, entry->id).BindText(2, name);
    cached.Reset().Bind(1, entry->id).BindText(2, name);
    if (!row.present) {
      if (cached.Step()) gone.push_back(name);
      continue;
    }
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

bool MaildirStore::StampNow(const Folder& entry, const FolderFds& fds, const std::string& name, const WalkStamp* seen,
                            MessageFile* file, WalkStamp* stamp) {
  struct stat data {};
  bool present = false;
  for (int attempt = 0; attempt < 2 && !present; ++attempt) {
    if (Lookup(entry, name, attempt > 0, file) != S_OK) break;
    if (attempt == 0 && seen != nullptr && seen->file == file->file) {
      *stamp = *seen;
      return true;
    }
    seen = nullptr;
    present = fds.Stat(*file, &data) && S_ISREG(data.st_mode);
  }
  if (present) *stamp = StampOf(*file, data);
  return present;
}

HRESULT MaildirStore::DeleteWalkRows(FolderId folder, const std::vector<std::string>& names) {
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

HRESULT MaildirStore::WriteWalkColumns(FolderId folder, const std::vector<WalkColumns>& columns) {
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

HRESULT MaildirStore::WriteWalkBatch(FolderId folder, const std::vector<WalkColumns>& columns) {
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

HRESULT MaildirStore::PruneWalkColumns(FolderId folder, const std::vector<MessageInfo>& messages) {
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
      if (!std::binary_search(present.begin(), present.end(), std::string_view(name))) gone.push_back(std::move(name));
    }
    if (select.Code() != S_OK) return select.Code();
  }
  return DeleteWalkRows(folder, gone);
}

}  // namespace platform::store::maildir
