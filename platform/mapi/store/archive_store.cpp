// The archive store: one SQLite file per archive path, with folders,
// messages (MIME bytes, flags and times) and the side tables every store
// has. Each change is one transaction, so a failure leaves the file as it
// was.
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "platform/win32/ascii.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/security/secrets.h"
#include "platform/win32/clock.h"

namespace platform::store {

namespace {

// Keeps a mail store in one SQLite database and answers folder, message, move and watch calls on
// it. OpenArchive opens the database, checks the top folder, settles the GUID and only then hands
// out an ArchiveStore; CheckPassword opens the database on its own for a logon. Public methods
// that touch the database or the watch list lock mutex_ and then call private helpers, which take
// no lock themselves. Changes of several statements run between Begin and Commit and roll back at
// the first error. Where a row is looked up, a step without one means kNotFound unless the
// statement's Code() holds an error.
constexpr const char* kArchiveFormat = "archive-1";
// Names are kept twice: `name` as given and `fold` with ASCII case folded, so UNIQUE(parent, fold)
// keeps "Mail" and "MAIL" from being siblings. A message name is unique only within its folder,
// which is why moves and imports look for a clash in the target. AUTOINCREMENT keeps the id of a
// deleted folder from being given to a new one.
constexpr const char* kArchiveSchema =
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name BLOB NOT "
    "NULL,"
    " fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "INSERT OR IGNORE INTO folders(id, parent, name, fold) VALUES(1, 0, x'', x'');"
    "CREATE TABLE IF NOT EXISTS messages(folder INTEGER NOT NULL, unique_name TEXT NOT NULL, flags TEXT NOT NULL,"
    " created INTEGER NOT NULL, modified INTEGER NOT NULL, size INTEGER NOT NULL, bytes BLOB NOT NULL,"
    " UNIQUE(folder, unique_name));";
// Must match the id in the schema's INSERT and in OpenArchive's check of the top folder.
constexpr FolderId kArchiveTop = 1;

// Copies the code units as they lie in memory, two bytes each and without a terminator, so "ab"
// becomes 4 bytes. Stored names and folds, and the lookups by fold, must all go through here to
// compare equal.
std::string Utf16Bytes(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// The reverse of Utf16Bytes. An odd last byte is dropped: 5 bytes give 5 / 2 = 2 characters, and 4
// bytes are copied.
std::u16string Utf16FromBytes(const std::string& bytes) {
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::copy(bytes.data(), bytes.data() + text.size() * 2, reinterpret_cast<char*>(text.data()));
  return text;
}

// A store whose folders are rows linked by their parent's id, with the messages held as blobs
// beside them. mutex_ is a std::mutex and cannot be locked twice by one thread, so a locked method
// must call the unlocked private helpers and not another public method that locks.
class ArchiveStore final : public SideDbStore {
 public:
  ArchiveStore(std::unique_ptr<SideDb> db, GUID guid, std::string path)
      : SideDbStore(std::move(db)), guid_(guid), path_(std::move(path)) {}

  GUID StoreGuid() const override { return guid_; }
  StoreKind Kind() const override { return StoreKind::kArchive; }
  FolderId TopFolder() const override { return kArchiveTop; }
  // An archive has no inbox of its own, so the top folder stands in for it.
  FolderId InboxFolder() const override { return kArchiveTop; }

  HRESULT GetFolder(FolderId folder, FolderInfo* info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    SideStatement select(*db_, "SELECT id, parent, name FROM folders WHERE id = ?");
    select.Bind(1, folder);
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
    return FillInfo(select, info);
  }

  // The result is cleared first and filled only at the end, so after an error the caller holds an
  // empty list and not half of one.
  HRESULT ListFolders(FolderId parent, std::vector<FolderInfo>* folders) override {
    folders->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(parent);
    if (code != S_OK) return code;
    SideStatement select(*db_, "SELECT id, parent, name FROM folders WHERE parent = ? AND id <> parent");
    select.Bind(1, parent);
    std::vector<FolderInfo> list;
    while (select.Step()) {
      FolderInfo info;
      code = FillInfo(select, &info);
      if (code != S_OK) return code;
      list.push_back(std::move(info));
    }
    if (select.Code() != S_OK) return select.Code();
    // Sorted by plain code unit, not by language or case: "Zoo" comes before "apple".
    std::sort(list.begin(), list.end(), [](const FolderInfo& a, const FolderInfo& b) { return a.name < b.name; });
    *folders = std::move(list);
    return S_OK;
  }

  HRESULT FindFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(parent);
    if (code != S_OK) return code;
    return ChildNamed(parent, name, folder);
  }

  // A name already taken under the parent, ASCII case aside, gives kCollision and still sets
  // `folder` to the existing child, so the caller can go on with that one.
  HRESULT CreateFolder(FolderId parent, std::u16string_view name, FolderId* folder) override {
    std::string component;
    // The encoded component is not stored; the call serves here only to refuse names that cannot
    // be encoded.
    if (!EncodeFolderComponent(name, &component)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(parent);
    if (code != S_OK) return code;
    FolderId existing = kNoFolder;
    code = ChildNamed(parent, name, &existing);
    if (code == S_OK) {
      *folder = existing;
      return kCollision;
    }
    if (code != kNotFound) return code;
    if (StoreFaultHit("database")) return kDiskError;
    SideStatement insert(*db_, "INSERT INTO folders(parent, name, fold) VALUES(?, ?, ?)");
    insert.Bind(1, parent).BindBlob(2, Utf16Bytes(name)).BindBlob(3, Utf16Bytes(platform::FoldedAscii(name)));
    code = insert.Run();
    if (code != S_OK) return code;
    *folder = static_cast<FolderId>(sqlite3_last_insert_rowid(db_->Handle()));
    return S_OK;
  }

  // Moves, renames or does both with one UPDATE; kNoFolder as the new parent means that the folder
  // stays where it is. Messages and subfolders need no change, as they refer to the folder by its
  // id, which stays the same.
  HRESULT RenameFolder(FolderId folder, FolderId new_parent, std::u16string_view new_name) override {
    std::string component;
    if (!EncodeFolderComponent(new_name, &component)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder == kArchiveTop) return kNoSupport;
    FolderId parent = kNoFolder;
    HRESULT code = ParentOf(folder, &parent);
    if (code != S_OK) return code;
    if (new_parent == kNoFolder) new_parent = parent;
    code = Exists(new_parent);
    if (code != S_OK) return code;
    // Walks from the new parent up to the top. Meeting the folder itself on the way means it would
    // end up below itself: with 3 inside 2, moving 2 under 3 visits 3, then its parent 2, and is
    // refused. Without this the two would form a ring cut off from the top, and later walks
    // upwards would not end.
    for (FolderId up = new_parent; up != kNoFolder && up != kArchiveTop;) {
      if (up == folder) return kFolderCycle;
      code = ParentOf(up, &up);
      if (code != S_OK) return code;
    }
    if (new_parent == folder) return kFolderCycle;
    FolderId existing = kNoFolder;
    code = ChildNamed(new_parent, new_name, &existing);
    // Finding the folder itself is no clash, which lets a rename change only the case, such as
    // "Mail" to "MAIL".
    if (code == S_OK && existing != folder) return kCollision;
    if (code != S_OK && code != kNotFound) return code;
    if (StoreFaultHit("database")) return kDiskError;
    SideStatement update(*db_, "UPDATE folders SET parent = ?, name = ?, fold = ? WHERE id = ?");
    update.Bind(1, new_parent)
        .BindBlob(2, Utf16Bytes(new_name))
        .BindBlob(3, Utf16Bytes(platform::FoldedAscii(new_name)))
        .Bind(4, folder);
    return update.Run();
  }

  // Gathers the folder and its whole subtree first, then deletes the rows in one transaction.
  // Without `recursive` it refuses a folder that has subfolders or messages, and the subfolders
  // are tested first.
  HRESULT DeleteFolder(FolderId folder, bool recursive) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder == kArchiveTop) return kNoSupport;
    HRESULT code = Exists(folder);
    if (code != S_OK) return code;
    std::vector<FolderId> doomed = {folder};
    // The list grows while it is walked, so each folder found has its own children looked up in
    // turn. If 2 holds 3 and 4, and 3 holds 5, it goes from {2} to {2, 3, 4} and then gains 5. An
    // index is used because push_back may move the elements and would invalidate iterators.
    for (size_t i = 0; i < doomed.size(); ++i) {
      SideStatement children(*db_, "SELECT id FROM folders WHERE parent = ? AND id <> parent");
      children.Bind(1, doomed[i]);
      while (children.Step()) doomed.push_back(static_cast<FolderId>(children.Int(0)));
      if (children.Code() != S_OK) return children.Code();
    }
    if (!recursive) {
      if (doomed.size() > 1) return kHasFolders;
      SideStatement count(*db_, "SELECT count(*) FROM messages WHERE folder = ?");
      count.Bind(1, folder);
      if (!count.Step()) return count.Code() != S_OK ? count.Code() : kDiskError;
      if (count.Int(0) > 0) return kHasMessages;
    }
    code = db_->Begin();
    if (code != S_OK) return code;
    for (FolderId id : doomed) {
      // The props rows are deleted by folder alone, which takes the folder's own records and those
      // of its messages together.
      for (const char* sql : {"DELETE FROM messages WHERE folder = ?", "DELETE FROM props WHERE folder = ?",
                              "DELETE FROM folders WHERE id = ?"}) {
        SideStatement remove(*db_, sql);
        remove.Bind(1, id);
        code = remove.Run();
        if (code != S_OK) {
          db_->Rollback();
          return code;
        }
      }
    }
    return db_->Commit();
  }

  HRESULT ListMessages(FolderId folder, std::vector<MessageInfo>* messages) override {
    messages->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(folder);
    if (code != S_OK) return code;
    // The column order is the one InfoOf reads by position, as in GetMessageInfo. unique_name
    // breaks ties between equal creation times, so the order is the same from call to call.
    SideStatement select(*db_,
                         "SELECT unique_name, size, flags, created, modified FROM messages WHERE folder = ?"
                         " ORDER BY created, unique_name");
    select.Bind(1, folder);
    std::vector<MessageInfo> list;
    while (select.Step()) list.push_back(InfoOf(select));
    if (select.Code() != S_OK) return select.Code();
    *messages = std::move(list);
    return S_OK;
  }

  HRESULT GetMessageInfo(FolderId folder, std::string_view unique_name, MessageInfo* info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    SideStatement select(*db_,
                         "SELECT unique_name, size, flags, created, modified FROM messages"
                         " WHERE folder = ? AND unique_name = ?");
    select.Bind(1, folder).BindText(2, unique_name);
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
    *info = InfoOf(select);
    return S_OK;
  }

  HRESULT ReadMessage(FolderId folder, std::string_view unique_name, std::string* bytes) override {
    bytes->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    SideStatement select(*db_, "SELECT bytes FROM messages WHERE folder = ? AND unique_name = ?");
    select.Bind(1, folder).BindText(2, unique_name);
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
    *bytes = select.Blob(0);
    return S_OK;
  }

  // With an empty `replace` it stores a new message under a fresh name; otherwise it overwrites
  // the message of that name and answers the same name. `unique_name` is set only on success.
  HRESULT WriteMessage(FolderId folder, std::string_view bytes, std::string_view flags, std::string_view replace,
                       std::string* unique_name) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(folder);
    if (code != S_OK) return code;
    const ULONGLONG now = CurrentClock().UtcFileTime();
    if (StoreFaultHit("write")) return kDiskError;
    // Replacing keeps the creation time and the side records, and changes the bytes, size, flags
    // and modification time.
    if (!replace.empty()) {
      SideStatement update(*db_,
                           "UPDATE messages SET bytes = ?, size = ?, flags = ?, modified = ?"
                           " WHERE folder = ? AND unique_name = ?");
      update.BindBlob(1, bytes)
          .Bind(2, static_cast<std::int64_t>(bytes.size()))
          .BindText(3, normalised)
          .Bind(4, static_cast<std::int64_t>(now))
          .Bind(5, folder)
          .BindText(6, replace);
      code = update.Run();
      if (code != S_OK) return code;
      // An UPDATE that matches no row still succeeds in SQLite, so the count of changed rows is
      // what tells that the message is missing.
      if (sqlite3_changes(db_->Handle()) == 0) return kNotFound;
      *unique_name = std::string(replace);
      return S_OK;
    }
    const std::string name = NewUniqueName();
    // The creation time is taken from the name itself, so that the two agree; the clock's time is
    // used where the name yields 0.
    const ULONGLONG created = UniqueNameTime(name);
    SideStatement insert(*db_,
                         "INSERT INTO messages(folder, unique_name, flags, created, modified, size, bytes)"
                         " VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, folder)
        .BindText(2, name)
        .BindText(3, normalised)
        .Bind(4, static_cast<std::int64_t>(created ? created : now))
        .Bind(5, static_cast<std::int64_t>(now))
        .Bind(6, static_cast<std::int64_t>(bytes.size()))
        .BindBlob(7, bytes);
    code = insert.Run();
    if (code != S_OK) return code;
    *unique_name = name;
    return S_OK;
  }

  // Replaces the whole set of flags and leaves the modification time as it was.
  HRESULT SetFlags(FolderId folder, std::string_view unique_name, std::string_view flags) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    if (StoreFaultHit("database")) return kDiskError;
    SideStatement update(*db_, "UPDATE messages SET flags = ? WHERE folder = ? AND unique_name = ?");
    update.BindText(1, normalised).Bind(2, folder).BindText(3, unique_name);
    HRESULT code = update.Run();
    if (code != S_OK) return code;
    // SQLite counts a matched row even when the new value equals the old one, so setting the same
    // flags again is S_OK and not kNotFound.
    return sqlite3_changes(db_->Handle()) == 0 ? kNotFound : S_OK;
  }

  // Deletes the message together with its props rows, so that no records stay behind for a later
  // message of the same name.
  HRESULT DeleteMessage(FolderId folder, std::string_view unique_name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (StoreFaultHit("remove")) return kDiskError;
    HRESULT code = db_->Begin();
    if (code != S_OK) return code;
    SideStatement remove(*db_, "DELETE FROM messages WHERE folder = ? AND unique_name = ?");
    remove.Bind(1, folder).BindText(2, unique_name);
    code = remove.Run();
    // Must be read before the next statement runs, because sqlite3_changes speaks of the latest
    // change only. A message without props would otherwise look as if it were missing.
    if (code == S_OK && sqlite3_changes(db_->Handle()) == 0) code = kNotFound;
    if (code == S_OK) {
      SideStatement props(*db_, "DELETE FROM props WHERE folder = ? AND unique_name = ?");
      props.Bind(1, folder).BindText(2, unique_name);
      code = props.Run();
    }
    if (code != S_OK) {
      db_->Rollback();
      return code;
    }
    return db_->Commit();
  }

  std::string Location() const override { return path_; }

  // Stores a message under the name it already has, where WriteMessage makes a new one, and
  // replaces its side records with the given ones. The name must be valid and still free in the
  // folder; nothing is overwritten.
  HRESULT ImportMessage(FolderId folder, std::string_view unique_name, std::string_view bytes, std::string_view flags,
                        const std::vector<SideProperty>& properties) override {
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised)) return kInvalidParameter;
    if (!IsValidUniqueName(unique_name)) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(folder);
    if (code != S_OK) return code;
    if (StoreFaultHit("write")) return kDiskError;
    // The message and its side records in one transaction.
    code = db_->Begin();
    if (code != S_OK) return code;
    {
      SideStatement clash(*db_, "SELECT 1 FROM messages WHERE folder = ? AND unique_name = ?");
      clash.Bind(1, folder).BindText(2, unique_name);
      // A row found is a clash. Without one, Code() tells an empty result, S_OK, from a failed
      // query, and the insert runs only after the former.
      if (clash.Step()) code = kCollision;
      if (code == S_OK) code = clash.Code();
    }
    if (code == S_OK) {
      const ULONGLONG now = CurrentClock().UtcFileTime();
      // The creation time comes from the name, so an imported message keeps its place in
      // ListMessages' order; the modification time is that of the import.
      const ULONGLONG created = UniqueNameTime(unique_name);
      SideStatement insert(*db_,
                           "INSERT INTO messages(folder, unique_name, flags, created, modified, size, bytes)"
                           " VALUES(?, ?, ?, ?, ?, ?, ?)");
      insert.Bind(1, folder)
          .BindText(2, unique_name)
          .BindText(3, normalised)
          .Bind(4, static_cast<std::int64_t>(created ? created : now))
          .Bind(5, static_cast<std::int64_t>(now))
          .Bind(6, static_cast<std::int64_t>(bytes.size()))
          .BindBlob(7, bytes);
      code = insert.Run();
    }
    if (code == S_OK) code = ReplaceSideRecords(folder, unique_name, properties);
    if (code != S_OK) {
      db_->Rollback();
      return code;
    }
    return db_->Commit();
  }

  // Nothing delivers into an archive: the watch is kept and never called.
  HRESULT Watch(FolderId folder, NewMailCallback callback, ULONG* connection) override {
    if (!callback || !connection) return kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(folder);
    if (code != S_OK) return code;
    *connection = ++last_connection_;
    connections_.push_back(*connection);
    return S_OK;
  }

  // Answers kNotFound for a number that was not given out or was already released, so a second
  // Unwatch of the same number fails.
  HRESULT Unwatch(ULONG connection) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return kNotFound;
    connections_.erase(found);
    return S_OK;
  }

 protected:
  // The message and its side records change folder in one transaction.
  HRESULT MoveWithin(FolderId folder, std::string_view unique_name, FolderId target_folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    HRESULT code = Exists(target_folder);
    if (code != S_OK) return code;
    // Moving onto itself changes nothing but must still report a missing message. Going on would
    // find the message itself in the target and answer kCollision.
    if (folder == target_folder) {
      SideStatement select(*db_, "SELECT 1 FROM messages WHERE folder = ? AND unique_name = ?");
      select.Bind(1, folder).BindText(2, unique_name);
      if (select.Step()) return S_OK;
      return select.Code() != S_OK ? select.Code() : kNotFound;
    }
    code = db_->Begin();
    if (code != S_OK) return code;
    {
      // Looked up ahead so that a taken name is reported as kCollision; the UPDATE alone would
      // break UNIQUE(folder, unique_name) and come back as a database error.
      SideStatement clash(*db_, "SELECT 1 FROM messages WHERE folder = ? AND unique_name = ?");
      clash.Bind(1, target_folder).BindText(2, unique_name);
      if (clash.Step()) code = kCollision;
      if (code == S_OK) code = clash.Code();
    }
    if (code == S_OK) {
      SideStatement update(*db_, "UPDATE messages SET folder = ? WHERE folder = ? AND unique_name = ?");
      update.Bind(1, target_folder).Bind(2, folder).BindText(3, unique_name);
      code = update.Run();
      if (code == S_OK && sqlite3_changes(db_->Handle()) == 0) code = kNotFound;
    }
    // Runs only once the message row has moved, and inside the same transaction, so a failure here
    // also takes the message back to its old folder.
    if (code == S_OK) code = MoveSideRecords(folder, target_folder, unique_name);
    if (code != S_OK) {
      db_->Rollback();
      return code;
    }
    return db_->Commit();
  }

 private:
  // Like the other private helpers, it expects the caller to hold mutex_. S_OK means the folder is
  // there, kNotFound that it is not, and any other code that the query failed.
  HRESULT Exists(FolderId folder) {
    SideStatement select(*db_, "SELECT 1 FROM folders WHERE id = ?");
    select.Bind(1, folder);
    if (select.Step()) return S_OK;
    return select.Code() != S_OK ? select.Code() : kNotFound;
  }

  HRESULT ParentOf(FolderId folder, FolderId* parent) {
    SideStatement select(*db_, "SELECT parent FROM folders WHERE id = ?");
    select.Bind(1, folder);
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
    *parent = static_cast<FolderId>(select.Int(0));
    return S_OK;
  }

  // Looks up by the folded name, so "INBOX" finds "Inbox"; only ASCII letters are folded. `folder`
  // is left untouched unless a child is found.
  HRESULT ChildNamed(FolderId parent, std::u16string_view name, FolderId* folder) {
    SideStatement select(*db_, "SELECT id FROM folders WHERE parent = ? AND fold = ? AND id <> parent");
    select.Bind(1, parent).BindBlob(2, Utf16Bytes(platform::FoldedAscii(name)));
    if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
    *folder = static_cast<FolderId>(select.Int(0));
    return S_OK;
  }

  // From a row of (id, parent, name): the folder with its counts.
  HRESULT FillInfo(const SideStatement& row, FolderInfo* info) {
    info->id = static_cast<FolderId>(row.Int(0));
    // The top folder's row holds 0 as its parent; callers are given kNoFolder instead.
    info->parent = info->id == kArchiveTop ? kNoFolder : static_cast<FolderId>(row.Int(1));
    info->name = Utf16FromBytes(row.Blob(2));
    // A message is unread when its flags lack "S": for the flags "", "S" and "RS" the comparison
    // gives 1, 0 and 0, so 1 of 3 is unread. The sum over no rows is NULL in SQL, which coalesce
    // turns into 0 for an empty folder.
    SideStatement counts(*db_,
                         "SELECT count(*), coalesce(sum(instr(flags, 'S') = 0), 0) FROM messages WHERE folder = ?");
    counts.Bind(1, info->id);
    if (!counts.Step()) return counts.Code() != S_OK ? counts.Code() : kDiskError;
    info->message_count = static_cast<std::uint64_t>(counts.Int(0));
    info->unread_count = static_cast<std::uint64_t>(counts.Int(1));
    SideStatement children(*db_, "SELECT count(*) FROM folders WHERE parent = ? AND id <> parent");
    children.Bind(1, info->id);
    if (!children.Step()) return children.Code() != S_OK ? children.Code() : kDiskError;
    info->subfolder_count = static_cast<std::uint32_t>(children.Int(0));
    return S_OK;
  }

  // Reads by position, so each query passed here must select unique_name, size, flags, created and
  // modified in that order.
  static MessageInfo InfoOf(const SideStatement& row) {
    MessageInfo info;
    info.unique_name = row.Text(0);
    info.size = static_cast<std::uint64_t>(row.Int(1));
    info.flags = row.Text(2);
    info.created_filetime = static_cast<ULONGLONG>(row.Int(3));
    info.modified_filetime = static_cast<ULONGLONG>(row.Int(4));
    return info;
  }

  // The owner of a property is one of three: the store itself (no folder, no name), a folder (no
  // name), or a message (both). A name without a folder is none of them and is refused.
  HRESULT CheckOwner(const PropertyOwner& owner) override {
    if (owner.folder == kNoFolder) return owner.unique_name.empty() ? S_OK : kInvalidParameter;
    if (owner.unique_name.empty()) return Exists(owner.folder);
    SideStatement select(*db_, "SELECT 1 FROM messages WHERE folder = ? AND unique_name = ?");
    select.Bind(1, owner.folder).BindText(2, owner.unique_name);
    if (select.Step()) return S_OK;
    return select.Code() != S_OK ? select.Code() : kNotFound;
  }

  const GUID guid_;
  const std::string path_;
  // The numbers of the watches still open. Only the numbers are kept, not the folder or the
  // callback.
  std::vector<ULONG> connections_;
  // Raised before use, so the first watch gets 1.
  ULONG last_connection_ = 0;
};

// `store` is emptied at the start and filled only after every check has passed, so a caller that
// gets an error holds no store.
HRESULT OpenArchive(const std::string& path, bool create, std::unique_ptr<StoreBackend>* store) {
  store->reset();
  if (path.empty()) return kInvalidParameter;
  std::unique_ptr<SideDb> db;
  HRESULT code = SideDb::Open(path, create, false, kArchiveFormat, kArchiveSchema, &db);
  if (code != S_OK) return code;
  // The top folder is part of every archive.
  {
    SideStatement top(*db, "SELECT 1 FROM folders WHERE id = 1");
    if (!top.Step()) return kCorruptStore;
  }
  GUID guid{};
  code = db->LoadOrMakeGuid(&guid);
  // A GUID that cannot be read as one means a damaged archive to the caller; other errors go
  // through as they are.
  if (code != S_OK) return code == kCorruptData ? kCorruptStore : code;
  auto opened = std::make_unique<ArchiveStore>(std::move(db), guid, path);
  // Runs before the store is handed over, so no caller works with it ahead of this step.
  opened->ResolveMoves();
  *store = std::move(opened);
  return S_OK;
}

// The archive keeps a hash of its password (never the password) in its meta
// value "password", set when a logon with a password creates it.
HRESULT CheckPassword(const std::string& path, bool create, const std::u16string& password) {
  if (path.empty()) return kInvalidParameter;
  struct stat status {};
  // Has to be asked before the open below, which may create the file; afterwards a new archive
  // could not be told from an old one.
  const bool existed = ::stat(path.c_str(), &status) == 0;
  std::unique_ptr<SideDb> db;
  HRESULT code = SideDb::Open(path, create, false, kArchiveFormat, kArchiveSchema, &db);
  if (code != S_OK) return code;
  std::string hash;
  code = db->GetMeta("password", &hash);
  if (code == S_OK) {
    // Once a hash is stored, an empty password fails without being compared.
    return !password.empty() && VerifyPassword(hash, password.c_str()) ? S_OK : kLogonFailed;
  }
  if (code != kNotFound) return code;
  // Only the call that brings the file into being stores a password. An archive that was there
  // before without a hash is left as it is, and so is a new one opened with an empty password.
  if (existed || password.empty()) return S_OK;
  if (!HashPassword(password.c_str(), hash)) return kDiskError;
  return db->SetMeta("password", hash);
}

}  // namespace

}  // namespace platform::store

namespace platform {

// Makes OpenArchive, which is local to this source, callable from outside; CheckArchivePassword
// does the same for CheckPassword.
HRESULT OpenArchiveStore(const std::string& path, bool create, std::unique_ptr<StoreBackend>* store) {
  return platform::store::OpenArchive(path, create, store);
}

HRESULT CheckArchivePassword(const std::string& path, bool create, const std::u16string& password) {
  return platform::store::CheckPassword(path, create, password);
}

}  // namespace platform
