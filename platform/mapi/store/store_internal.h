// What the two store backends share: their result codes, the Maildir names
// (unique names, flags, folder names), the side database and the new-mail
// watcher thread, and a fault switch for tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/store/store_backend.h"

namespace platform::store {

constexpr HRESULT kNoSupport = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x8004010Fu);
constexpr HRESULT kNetworkError = static_cast<HRESULT>(0x80040115u);
constexpr HRESULT kDiskError = static_cast<HRESULT>(0x80040116u);
constexpr HRESULT kTimeout = static_cast<HRESULT>(0x80040401u);
constexpr HRESULT kLogonFailed = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT kCorruptData = static_cast<HRESULT>(0x8004011Bu);
constexpr HRESULT kCorruptStore = static_cast<HRESULT>(0x80040600u);
constexpr HRESULT kCollision = static_cast<HRESULT>(0x80040604u);
constexpr HRESULT kHasFolders = static_cast<HRESULT>(0x80040609u);
constexpr HRESULT kHasMessages = static_cast<HRESULT>(0x8004060Au);
constexpr HRESULT kFolderCycle = static_cast<HRESULT>(0x8004060Bu);
constexpr HRESULT kNoAccess = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT kNotEnoughMemory = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT kInvalidParameter = static_cast<HRESULT>(0x80070057u);

// --- The hand-over to the mail transfer agent

// The message as handed over: its header block without the Bcc field (its
// folded lines with it), every other byte as it stands; the body (after the
// first empty line) is never looked into.
std::string WithoutBccHeader(std::string_view bytes);

// --- Names

// A new unique name: "<seconds>.M<microseconds>P<pid>Q<counter>R<random>.<host>"
// from the clock seam, with the host's "/" and ":" written as "\057" and
// "\072" as Maildir asks. Counter and microseconds are zero-padded, so names
// made by one process sort in the order they were made.
std::string NewUniqueName();
// The time a unique name was made (its leading seconds and, when present, a
// "M<microseconds>" field of its middle part) as a FILETIME; 0 when it has
// no leading time.
ULONGLONG UniqueNameTime(std::string_view unique_name);
// TRUE for a unique name a store may use as a file name: not empty, at most
// 200 bytes, printable ASCII without "/" or ":", not starting with ".".
bool IsValidUniqueName(std::string_view unique_name);

// A file name of cur/ or new/ split into its unique name and flags (the
// letters after ":2,"; empty for none). FALSE for a name that is no message
// (dot files, invalid unique names).
bool SplitMessageFileName(std::string_view file_name, std::string* unique_name, std::string* flags);
// The flags in canonical form (letters sorted, each once); FALSE for a
// letter outside "DFPRST" and "a" to "z".
bool NormaliseFlags(std::string_view flags, std::string* normalised);

// A folder name as one component of a Maildir++ folder path, as the IMAP
// server serving the tree (Dovecot's Maildir++ layout with its escape
// character) stores it: IMAP's modified UTF-7, then "." and "/", the escape
// character "\" and a leading "~" written as "\" and two hex digits
// ("Release 1.2" is "Release 1\2e2"), so every name opens there under
// itself and never splits the path. FALSE for a name that cannot be a
// folder name (empty, a control character, an unpaired surrogate).
bool EncodeFolderComponent(std::u16string_view name, std::string* component);
// The folder name of one component: the escapes undone, then modified
// UTF-7. Components written before the escapes ("." and "/" in the encoded
// form of modified UTF-7, a "\" as itself) read as the same names. FALSE
// for a component that is not valid modified UTF-7.
bool DecodeFolderComponent(std::string_view component, std::u16string* name);
// TRUE when the names are equal ignoring ASCII case.
bool SameFolderName(std::u16string_view a, std::u16string_view b);

// The code for an errno value of a failed file call.
HRESULT CodeOfErrno(int error);

// FILETIME of seconds and nanoseconds since 1970.
ULONGLONG FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

// --- Faults for tests: the nth next time (from 1) that the step is reached
// the operation fails there as the file system or database would. Steps:
// "write" (a message's bytes), "flush", "rename" (a message into place or a
// folder), "remove" (a message file), "database" (a side-database change).
void InjectStoreFault(const char* step, int nth);
void ClearStoreFaults();
// TRUE when the step must fail now (and counts the call).
bool StoreFaultHit(const char* step);

// --- The side database (one SQLite file) with the tables both store kinds
// share: meta, side properties and named properties.
class SideDb {
 public:
  // Opens the file; with `create` makes it when missing, with the common
  // tables, the tables of `schema` and the meta value "format" = `format`.
  // `wal`: the write-ahead journal (several processes on one Maildir), else
  // the rollback journal (an archive stays one file). MAPI_E_NOT_FOUND when
  // the file is missing and not to be created, MAPI_E_CORRUPT_STORE when it
  // is not a database or not one of this format.
  static HRESULT Open(const std::string& path, bool create, bool wal, const char* format, const char* schema,
                      std::unique_ptr<SideDb>* db);
  ~SideDb();
  SideDb(const SideDb&) = delete;
  SideDb& operator=(const SideDb&) = delete;

  sqlite3* Handle() const { return db_; }
  // Runs SQL without parameters; FALSE on failure.
  bool Exec(const char* sql);
  HRESULT Begin();
  HRESULT Commit();
  void Rollback();

  // The store's GUID from the meta table, made and kept when missing.
  HRESULT LoadOrMakeGuid(GUID* guid);
  // A meta value; MAPI_E_NOT_FOUND when missing.
  HRESULT GetMeta(const char* key, std::string* value);
  HRESULT SetMeta(const char* key, std::string_view value);

  HRESULT GetProperties(FolderId folder, std::string_view unique_name, std::vector<SideProperty>* properties);
  HRESULT SetProperties(FolderId folder, std::string_view unique_name, const std::vector<SideProperty>& properties);
  HRESULT DeleteProperties(FolderId folder, std::string_view unique_name, const std::vector<ULONG>& tags);
  // Every property of the message (or with an empty name: of the folder and
  // all its messages).
  HRESULT DeleteOwner(FolderId folder, std::string_view unique_name);

  HRESULT NamedPropertyId(const PropertyName& name, bool create, USHORT* id);
  HRESULT NamedPropertyName(USHORT id, PropertyName* name);

  // The code for an SQLite result: MAPI_E_CORRUPT_DATA for a damaged file,
  // MAPI_E_NOT_ENOUGH_MEMORY, else MAPI_E_DISK_ERROR.
  static HRESULT CodeOf(int result);

 private:
  explicit SideDb(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// A prepared statement: binds by position (from 1), steps, reads columns.
class SideStatement {
 public:
  SideStatement(SideDb& db, const char* sql);
  ~SideStatement();
  SideStatement(const SideStatement&) = delete;
  SideStatement& operator=(const SideStatement&) = delete;

  SideStatement& Bind(int index, std::int64_t value);
  SideStatement& BindText(int index, std::string_view text);
  SideStatement& BindBlob(int index, std::string_view bytes);
  // TRUE for a row; FALSE when done or failed (Result() tells).
  bool Step();
  // Steps to the end; S_OK or the code of the failure.
  HRESULT Run();
  // Makes the statement ready to run again with new bindings.
  SideStatement& Reset();
  // S_OK while nothing failed, else the code of the failure.
  HRESULT Code() const;

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int result_ = SQLITE_OK;
};

// What a copy or move takes from the source: the message's bytes, flags and
// side properties, named properties mapped to the target store's ids.
HRESULT ReadMessageForCopy(StoreBackend& source, FolderId folder, std::string_view unique_name, StoreBackend& target,
                           std::string* bytes, std::string* flags, std::vector<SideProperty>* properties);

// A move under way, as its intent record in the source's side database.
struct MoveIntent {
  std::int64_t id = 0;
  FolderId folder = kNoFolder;
  std::string unique_name;
  StoreKind target_kind = StoreKind::kMailbox;
  std::string target_location;  // empty: a folder of this store
  FolderId target_folder = kNoFolder;
  std::string target_name;
};

// --- What both store kinds answer alike from their side database, under
// the store's one lock: the side properties of an owner that is there, the
// named-property ids, and moves with their intent records.
class SideDbStore : public StoreBackend {
 public:
  HRESULT GetProperties(const PropertyOwner& owner, std::vector<SideProperty>* properties) override;
  HRESULT SetProperties(const PropertyOwner& owner, const std::vector<SideProperty>& properties) override;
  HRESULT DeleteProperties(const PropertyOwner& owner, const std::vector<ULONG>& tags) override;
  HRESULT NamedPropertyId(const PropertyName& name, bool create, USHORT* id) override;
  HRESULT NamedPropertyName(USHORT id, PropertyName* name) override;
  HRESULT MoveMessage(FolderId folder, std::string_view unique_name, StoreBackend& target, FolderId target_folder,
                      std::string* target_unique_name) override;

  // Finishes or undoes the moves out of this store whose process has ended
  // (killed part-way): a copy that is whole in the target completes the move
  // (the message goes here), else the message stays here and the record
  // goes. Records of a process still running are left to it. Called by the
  // opening functions before they hand the store out; records that cannot
  // be settled now (the target cannot be read) wait for a later open.
  void ResolveMoves();

 protected:
  explicit SideDbStore(std::unique_ptr<SideDb> db) : db_(std::move(db)) {}
  // S_OK when the store, folder or message the owner names is there; called
  // with mutex_ held.
  virtual HRESULT CheckOwner(const PropertyOwner& owner) = 0;
  // Moves the message to another folder of this store in one step, keeping
  // its unique name; MAPI_E_COLLISION when the target folder has that name.
  // Not called with mutex_ held.
  virtual HRESULT MoveWithin(FolderId folder, std::string_view unique_name, FolderId target_folder) = 0;

  // With mutex_ held: records the intent (its id in intent->id) and, with
  // `move_properties`, moves the message's side records to the target
  // folder, in one transaction.
  HRESULT RecordMove(MoveIntent* intent, bool move_properties);
  // With mutex_ held: clears the intent and, with `restore_properties`,
  // takes the side records back to the source folder, in one transaction.
  HRESULT ForgetMove(const MoveIntent& intent, bool restore_properties);
  // With mutex_ held: moves the message's side records between folders
  // (no transaction of its own).
  HRESULT MoveSideRecords(FolderId from, FolderId to, std::string_view unique_name);
  // With mutex_ held: replaces the message's side records by `properties`
  // (no transaction of its own).
  HRESULT ReplaceSideRecords(FolderId folder, std::string_view unique_name,
                             const std::vector<SideProperty>& properties);

  std::mutex mutex_;
  std::unique_ptr<SideDb> db_;
};

// --- The new-mail watcher: one inotify descriptor and one thread for the
// process, started with the first watch and ended with the last.

// Watches `new_folder` (a Linux path) for messages moved or written into it.
HRESULT AddNewMailWatch(const std::string& new_folder, FolderId folder, NewMailCallback callback, ULONG* connection);
// MAPI_E_NOT_FOUND for an unknown connection. Waits until the callback is
// not running (unless called from the watcher thread).
HRESULT RemoveNewMailWatch(ULONG connection);

}  // namespace platform::store
