// Moves of messages between folders and stores, and the intent records that
// let the next open of a store finish or undo a move a killed process left.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/process.h"

namespace platform::store {

namespace {

// This process's start time, read for each record (a move writes files
// anyway): a child after a fork must record its own, or another process
// would take its moves under way for abandoned ones.
std::int64_t OwnStartTime() { return static_cast<std::int64_t>(ProcessStartTime(getpid())); }

// TRUE when the target of a move record names a store that is there: an
// absolute path without ".." parts, to a Maildir with its side file or to
// an archive file. Opening it then makes nothing new, whatever the record
// holds.
bool TargetStoreExists(const MoveIntent& intent) {
  const std::string& path = intent.target_location;
  if (intent.target_kind != StoreKind::kMailbox && intent.target_kind != StoreKind::kPublicFolders &&
      intent.target_kind != StoreKind::kArchive) {
    return false;
  }
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  if (path.find("/../") != std::string::npos || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0)) {
    return false;
  }
  struct stat info {};
  if (intent.target_kind == StoreKind::kArchive) return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  return ::stat((path + "/cur").c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::stat((path + "/store-side.sqlite").c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Resolving opens the targets of moves, which would resolve their own: only
// the outermost open of a thread resolves.
thread_local int g_resolving = 0;

}  // namespace

HRESULT SideDbStore::ReplaceSideRecords(FolderId folder, std::string_view unique_name,
                                        const std::vector<SideProperty>& properties) {
  SideStatement remove(*db_, "DELETE FROM props WHERE folder = ? AND unique_name = ?");
  remove.Bind(1, folder).BindText(2, unique_name);
  HRESULT code = remove.Run();
  for (size_t i = 0; code == S_OK && i < properties.size(); ++i) {
    SideStatement insert(*db_, "INSERT OR REPLACE INTO props(folder, unique_name, tag, value) VALUES(?, ?, ?, ?)");
    insert.Bind(1, folder).BindText(2, unique_name).Bind(3, properties[i].tag).BindBlob(4, properties[i].value);
    code = insert.Run();
  }
  return code;
}

HRESULT SideDbStore::MoveSideRecords(FolderId from, FolderId to, std::string_view unique_name) {
  // Records that an interrupted removal left under the name give way.
  SideStatement remove(*db_, "DELETE FROM props WHERE folder = ? AND unique_name = ?");
  remove.Bind(1, to).BindText(2, unique_name);
  HRESULT code = remove.Run();
  if (code != S_OK) return code;
  SideStatement update(*db_, "UPDATE props SET folder = ? WHERE folder = ? AND unique_name = ?");
  update.Bind(1, to).Bind(2, from).BindText(3, unique_name);
  return update.Run();
}

HRESULT SideDbStore::RecordMove(MoveIntent* intent, bool move_properties) {
  HRESULT code = db_->Begin();
  if (code != S_OK) return code;
  {
    SideStatement insert(*db_,
                         "INSERT INTO moves(folder, unique_name, target_kind, target_location, target_folder,"
                         " target_name, pid, started) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, intent->folder)
        .BindText(2, intent->unique_name)
        .Bind(3, static_cast<std::int64_t>(intent->target_kind))
        .BindBlob(4, intent->target_location)
        .Bind(5, intent->target_folder)
        .BindText(6, intent->target_name)
        .Bind(7, static_cast<std::int64_t>(getpid()))
        .Bind(8, OwnStartTime());
    code = insert.Run();
  }
  if (code == S_OK) intent->id = sqlite3_last_insert_rowid(db_->Handle());
  if (code == S_OK && move_properties)
    code = MoveSideRecords(intent->folder, intent->target_folder, intent->unique_name);
  if (code != S_OK) {
    db_->Rollback();
    return code;
  }
  return db_->Commit();
}

HRESULT SideDbStore::ForgetMove(const MoveIntent& intent, bool restore_properties) {
  HRESULT code = db_->Begin();
  if (code != S_OK) return code;
  if (restore_properties) code = MoveSideRecords(intent.target_folder, intent.folder, intent.unique_name);
  if (code == S_OK) {
    SideStatement remove(*db_, "DELETE FROM moves WHERE id = ?");
    remove.Bind(1, intent.id);
    code = remove.Run();
  }
  if (code != S_OK) {
    db_->Rollback();
    return code;
  }
  return db_->Commit();
}

HRESULT SideDbStore::MoveMessage(FolderId folder, std::string_view unique_name, StoreBackend& target,
                                 FolderId target_folder, std::string* target_unique_name) {
  const std::string location = Location();
  if (&target == this || (!location.empty() && target.Location() == location && target.Kind() == Kind())) {
    const HRESULT code = MoveWithin(folder, unique_name, target_folder);
    if (code == S_OK) *target_unique_name = std::string(unique_name);
    return code;
  }
  MoveIntent intent;
  intent.target_location = target.Location();
  if (location.empty() || intent.target_location.empty()) return kNoSupport;

  std::string bytes;
  std::string flags;
  std::vector<SideProperty> properties;
  HRESULT code = ReadMessageForCopy(*this, folder, unique_name, target, &bytes, &flags, &properties);
  if (code != S_OK) return code;
  intent.folder = folder;
  intent.unique_name = std::string(unique_name);
  intent.target_kind = target.Kind();
  intent.target_folder = target_folder;
  // The message keeps its name where the target folder does not have it.
  intent.target_name = intent.unique_name;
  MessageInfo existing;
  if (target.GetMessageInfo(target_folder, intent.target_name, &existing) != kNotFound) {
    intent.target_name = NewUniqueName();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    code = RecordMove(&intent, false);
  }
  if (code != S_OK) return code;
  code = target.ImportMessage(target_folder, intent.target_name, bytes, flags, properties);
  bool settled = true;
  if (code == S_OK) {
    code = DeleteMessage(folder, unique_name);
    // The copy goes again, so the message stays in one place; a copy that
    // cannot go keeps the record, and the next open finishes the move.
    if (code != S_OK) settled = target.DeleteMessage(target_folder, intent.target_name) == S_OK;
  }
  if (settled) {
    // A record left by a failure here is settled by the next open.
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetMove(intent, false);
  }
  if (code != S_OK) return code;
  *target_unique_name = intent.target_name;
  return S_OK;
}

void SideDbStore::ResolveMoves() {
  if (g_resolving > 0) return;
  ++g_resolving;
  struct Leave {
    ~Leave() { --g_resolving; }
  } leave;

  std::vector<MoveIntent> intents;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    SideStatement select(*db_,
                         "SELECT id, folder, unique_name, target_kind, target_location, target_folder, target_name,"
                         " pid, started FROM moves ORDER BY id");
    while (select.Step()) {
      // A move of a process still running is under way.
      const std::int64_t pid = select.Int(7);
      const std::int64_t started = select.Int(8);
      if (started != 0 && static_cast<std::int64_t>(ProcessStartTime(static_cast<long>(pid))) == started) continue;
      // A writer that could not read its own start time is taken as running
      // while its process is there: finishing its move under it would delete
      // the source it is still copying.
      if (started == 0 && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
      MoveIntent intent;
      intent.id = select.Int(0);
      intent.folder = static_cast<FolderId>(select.Int(1));
      intent.unique_name = select.Text(2);
      intent.target_kind = static_cast<StoreKind>(select.Int(3));
      intent.target_location = select.Blob(4);
      intent.target_folder = static_cast<FolderId>(select.Int(5));
      intent.target_name = select.Text(6);
      intents.push_back(std::move(intent));
    }
    if (select.Code() != S_OK) return;
  }
  for (const MoveIntent& intent : intents) {
    MessageInfo info;
    const HRESULT at_source = GetMessageInfo(intent.folder, intent.unique_name, &info);
    if (intent.target_location.empty()) {
      // Within this store: the rename happened or it did not.
      const HRESULT at_target = GetMessageInfo(intent.target_folder, intent.target_name, &info);
      std::lock_guard<std::mutex> lock(mutex_);
      if (at_target == S_OK) {
        ForgetMove(intent, false);
      } else if (at_source == S_OK) {
        ForgetMove(intent, true);
      } else if (at_source == kNotFound && at_target == kNotFound) {
        ForgetMove(intent, false);
      }
      continue;
    }
    if (at_source == kNotFound) {
      // Removed here: the move was complete.
      std::lock_guard<std::mutex> lock(mutex_);
      ForgetMove(intent, false);
      continue;
    }
    if (at_source != S_OK) continue;
    std::unique_ptr<StoreBackend> target;
    HRESULT opened = kNotFound;
    if (TargetStoreExists(intent)) {
      opened = intent.target_kind == StoreKind::kArchive
                   ? OpenArchiveStore(intent.target_location, false, &target)
                   : OpenMaildirStore(intent.target_location, intent.target_kind, false, &target);
    }
    HRESULT at_target = opened;
    if (opened == S_OK) at_target = target->GetMessageInfo(intent.target_folder, intent.target_name, &info);
    if (at_target == S_OK) {
      // The copy is whole: finish.
      const HRESULT removed = DeleteMessage(intent.folder, intent.unique_name);
      if (removed != S_OK && removed != kNotFound) continue;
    } else if (at_target != kNotFound) {
      continue;  // cannot tell now
    }
    // Finished, or undone: the copy never became whole.
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetMove(intent, false);
  }
}

}  // namespace platform::store
