// Message stores and their folders over the store backends, and the
// contents and hierarchy tables of a folder.
#include "platform/mapi/objects/mapi_store_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_prop_base.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/objects/walk_columns.h"
#include "platform/win32/ascii.h"
#include "platform/win32/paths.h"

namespace platform {

namespace {

// Asked through QueryInterface by a folder that is handed another folder:
// the target's store and id.
struct IFolderSite : IUnknown {
  // A private identity for telling this library's folders from others. CopyMessages and CopyFolder
  // query a destination for it, and an object that does not answer is refused with
  // MAPI_E_INVALID_PARAMETER. The value must differ from every other interface ID, or a foreign
  // object could answer and be used through the wrong vtable.
  static constexpr IID kIID = {0x6f0b1c52, 0x93a4, 0x4d2e, {0x8a, 0x11, 0x2b, 0x5c, 0x7e, 0x90, 0x31, 0x44}};
  using BaseInterface = IUnknown;
  // Returned as a shared pointer so that the caller can release the target folder and still use
  // its store. CopyMessages does this before its copy loop.
  virtual std::shared_ptr<StoreContext> Store() = 0;
  virtual FolderId Folder() = 0;

 protected:
  // Protected and not virtual, so nobody can delete an object through this interface. The lifetime
  // runs through Release alone.
  ~IFolderSite() = default;
};

SPropValue Long(ULONG tag, LONG value) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.l = value;
  return prop;
}

SPropValue Bool(ULONG tag, bool value) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.b = value ? 1 : 0;
  return prop;
}

SPropValue Binary(ULONG tag, const std::string& bytes) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.bin = EntryIdBinary(bytes);
  return prop;
}

// Borrows the bytes: the const_cast only fits the MAPI struct, and nothing is copied here. The
// source must stay alive until the value has been passed on, as the store GUID and provider bytes
// do in ComputedProp.
SPropValue Binary(ULONG tag, const BYTE* bytes, ULONG size) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.bin = {size, const_cast<LPBYTE>(bytes)};
  return prop;
}

// Keeps only the property ID of the given tag and forces the type to PT_UNICODE, so the tag agrees
// with the union member set below. The text is borrowed from the string, which has to outlive the
// value.
SPropValue Wide(ULONG tag, const std::u16string& text) {
  SPropValue prop{};
  prop.ulPropTag = PROP_TAG(PT_UNICODE, PROP_ID(tag));
  prop.Value.lpszW = const_cast<char16_t*>(text.c_str());
  return prop;
}

// Splits a 64-bit tick count into the two halves of a FILETIME. For example 0x01D9ABCD12345678
// gives low 0x12345678 and high 0x01D9ABCD; the first cast drops the upper half on purpose.
SPropValue Time(ULONG tag, ULONGLONG ticks) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.ft.dwLowDateTime = static_cast<DWORD>(ticks);
  prop.Value.ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return prop;
}

// Hands a value built on borrowed pointers to CopyPropValue with the caller's allocation chain.
// ComputedProp in both classes passes temporaries, so Put has to run in the same full expression
// that creates them; a value kept in a variable first would point at a destroyed string.
bool Put(const SPropValue& value, LPVOID chain, SPropValue* out) { return SUCCEEDED(CopyPropValue(out, value, chain)); }

// The Maildir flags as message flags.
ULONG MessageFlags(const MessageInfo& info) {
  ULONG flags = 0;
  // The letters are independent of each other: flags "DS" give MSGFLAG_READ and MSGFLAG_UNSENT
  // together, and flags with neither letter give 0. Other Maildir letters have no effect here.
  if (info.flags.find('S') != std::string::npos) flags |= MSGFLAG_READ;
  if (info.flags.find('D') != std::string::npos) flags |= MSGFLAG_UNSENT;
  return flags;
}

// A value of the message layer as a property value on the chain.
bool FromMime(const MimeProperty& mime, ULONG tag, LPVOID chain, SPropValue* out) {
  // Built first under the type the message layer reports; the type the caller asked for comes in
  // only at the conversion at the end.
  SPropValue value{};
  value.ulPropTag = mime.tag;
  // Declared outside the switch because the PT_MV_UNICODE case stores a pointer to its array in
  // the value. It must still exist when ConvertPropValue reads that value after the switch.
  std::vector<LPWSTR> texts;
  switch (PROP_TYPE(mime.tag)) {
    case PT_I2: value.Value.i = static_cast<SHORT>(mime.number); break;
    case PT_LONG: value.Value.l = static_cast<LONG>(mime.number); break;
    case PT_BOOLEAN: value.Value.b = mime.number != 0 ? 1 : 0; break;
    case PT_I8: value.Value.li.QuadPart = mime.number; break;
    case PT_SYSTIME: value = Time(mime.tag, static_cast<ULONGLONG>(mime.number)); break;
    case PT_UNICODE: value.Value.lpszW = const_cast<char16_t*>(mime.text.c_str()); break;
    case PT_STRING8: value.Value.lpszA = const_cast<char*>(mime.bytes.c_str()); break;
    case PT_BINARY: value.Value.bin = EntryIdBinary(mime.bytes); break;
    case PT_MV_UNICODE:
      for (const std::u16string& text : mime.texts) texts.push_back(const_cast<char16_t*>(text.c_str()));
      value.Value.MVszW = {static_cast<ULONG>(texts.size()), texts.data()};
      break;
    // A type without a case counts as not found, so GetRow goes on to its fallbacks and finally to
    // a not-found value for the column.
    default: return false;
  }
  return ConvertPropValue(value, tag, chain, out);
}

// The rows of a folder's messages, read when a row is asked for. The header
// values come from the store's walk cache where it keeps them for the file
// as it is now; a message without a fitting row is read and parsed, and its
// values are stored, a batch of rows in one transaction.
class ContentsSource : public MapiRowSource {
 public:
  ContentsSource(std::shared_ptr<StoreContext> store, FolderId folder, std::vector<MessageInfo> messages)
      : m_store(std::move(store)), m_folder(folder), m_messages(std::move(messages)) {
    m_folderId = MakeFolderEntryId(m_store->guid, folder);
  }
  // Writes the rows still waiting, since a table with fewer than kWalkWriteBatch newly parsed
  // messages does not reach the flush in ParseMessage. The store pointer is a member and so is
  // still valid while this body runs.
  ~ContentsSource() override { FlushWalkColumns(); }
  ContentsSource(const ContentsSource&) = delete;
  ContentsSource& operator=(const ContentsSource&) = delete;

  ULONG RowCount() override { return static_cast<ULONG>(m_messages.size()); }

  // Fills one value per requested tag. Each column tries its sources in order: IDs and listing
  // data, side properties written beside the message, the walk cache or the parsed MIME, and last
  // the listing's size and flags. The expensive sources are fetched when the first column needs
  // them and then shared by the later columns of the row, so a row of entry IDs alone touches
  // neither the cache nor the file.
  HRESULT GetRow(ULONG row, ULONG count, const ULONG* tags, LPVOID chain, SPropValue* values) override {
    // Rows index the listing taken when the table was opened. A message removed since then still
    // has its row; its file is simply not there to read.
    if (row >= m_messages.size()) return MAPI_E_NOT_FOUND;
    const MessageInfo& info = m_messages[row];
    const std::string entryId = MakeMessageEntryId(m_store->guid, m_folder, info.unique_name);
    std::unique_ptr<MimeMessage> message;
    bool parsed = false;
    std::vector<SideProperty> side;
    bool sideRead = false;
    // The walk-cache row, taken out of the source's batch under its lock:
    // the message is read and parsed outside it.
    std::optional<WalkRow> taken;
    WalkRow* walk = nullptr;
    // Limits the call to one take. TakeWalkRow moves the row out and marks it served, so asking
    // again for the next column would discard the loaded window and query the backend once more.
    bool walkAsked = false;
    for (ULONG column = 0; column < count; ++column) {
      const ULONG tag = tags[column];
      SPropValue* out = &values[column];
      bool found = false;
      switch (PROP_ID(tag)) {
        case PROP_ID(PR_ENTRYID):
        case PROP_ID(PR_INSTANCE_KEY):
        case PROP_ID(PR_RECORD_KEY):
          // One entry ID serves as instance key and record key too. The tag is rebuilt as
          // PT_BINARY because the bytes are binary, while the original tag still tells the
          // conversion which type the caller wants.
          found = ConvertPropValue(Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), entryId), tag, chain, out);
          break;
        case PROP_ID(PR_PARENT_ENTRYID):
          found = ConvertPropValue(Binary(PR_PARENT_ENTRYID, m_folderId), tag, chain, out);
          break;
        case PROP_ID(PR_STORE_ENTRYID):
          found = ConvertPropValue(Binary(PR_STORE_ENTRYID, m_store->entry_id), tag, chain, out);
          break;
        case PROP_ID(PR_OBJECT_TYPE):
          found = ConvertPropValue(Long(PR_OBJECT_TYPE, MAPI_MESSAGE), tag, chain, out);
          break;
        case PROP_ID(PR_CREATION_TIME):
          // Zero means that the listing has no time. The column then stays unfound and falls
          // through to the side properties and the message instead of showing the start of the
          // FILETIME epoch.
          found = info.created_filetime != 0 &&
                  ConvertPropValue(Time(PR_CREATION_TIME, info.created_filetime), tag, chain, out);
          break;
        case PROP_ID(PR_LAST_MODIFICATION_TIME):
          found = info.modified_filetime != 0 &&
                  ConvertPropValue(Time(PR_LAST_MODIFICATION_TIME, info.modified_filetime), tag, chain, out);
          break;
        default: break;
      }
      if (!found && !walkAsked) {
        walkAsked = true;
        taken = TakeWalkRow(row);
        if (taken.has_value()) walk = &*taken;
      }
      // What was written beside the message wins over what its MIME says, as
      // on the opened message.
      if (!found) {
        if (!sideRead) {
          sideRead = true;
          // A walk row already carries the side properties, which saves a backend query per
          // message. Without a row they are asked for directly; a failure there leaves the list as
          // the backend left it and the MIME values get their turn.
          if (walk != nullptr) {
            side = walk->side;
          } else {
            m_store->backend->GetProperties(PropertyOwner{m_folder, info.unique_name}, &side);
          }
        }
        for (const SideProperty& property : side) {
          // Compares property IDs without their types, so a value stored as one type can answer a
          // request for another through ConvertPropValue.
          if (PROP_ID(property.tag) != PROP_ID(tag)) continue;
          SPropValue stored{};
          if (SUCCEEDED(DecodePropValue(property.tag, property.value, chain, &stored))) {
            found = ConvertPropValue(stored, tag, chain, out);
          }
          // Only the first side property with this ID is considered. If it cannot be decoded or
          // converted, found stays false and the sources below are tried.
          break;
        }
      }
      // A header value the walk cache keeps (the size as PT_I8 is the
      // message's own reading).
      const bool cachedColumn = walk != nullptr && IsWalkColumn(tag) &&
                                !(PROP_ID(tag) == PROP_ID(PR_MESSAGE_SIZE) && PROP_TYPE(tag) == PT_I8);
      // Parses on a cache miss. ParseMessage fills walk->columns and sets walk->cached, so the
      // next branch answers this column, and later ones, from the same encoded form that a future
      // walk will read. If the file cannot be read, cached stays false and parsed prevents a
      // second attempt.
      if (!found && cachedColumn && !walk->cached && walk->present && !parsed) {
        parsed = true;
        message = ParseMessage(info, walk);
      }
      // A cached row is conclusive for its columns. When a header value is missing from it, the
      // message lacks that header, and the file is not opened to look again.
      if (!found && cachedColumn && walk->cached) {
        MimeProperty mime;
        if (FindWalkColumn(walk->columns, tag, &mime)) found = FromMime(mime, tag, chain, out);
      } else if (!found && !(cachedColumn && !walk->present)) {
        // The message may have been parsed already for an earlier column. A null message also
        // counts as parsed, so an unreadable file costs one read per row, not one per column.
        if (!parsed) {
          parsed = true;
          message = ParseMessage(info, walk);
        }
        MimeProperty mime;
        if (message != nullptr && message->GetProperty(tag, mime)) found = FromMime(mime, tag, chain, out);
      }
      // The listing's size is the last resort. PT_LONG is signed, so the 64-bit size is capped:
      // 3,000,000,000 bytes are reported as 0x7FFFFFFF instead of turning negative.
      if (!found && PROP_ID(tag) == PROP_ID(PR_MESSAGE_SIZE)) {
        found = ConvertPropValue(
            Long(PR_MESSAGE_SIZE, static_cast<LONG>(std::min<std::uint64_t>(info.size, 0x7FFFFFFF))), tag, chain, out);
      }
      // Used when neither the side properties nor the message gave flags, so read and unsent still
      // come from the Maildir letters of the listing.
      if (!found && PROP_ID(tag) == PROP_ID(PR_MESSAGE_FLAGS)) {
        found = ConvertPropValue(Long(PR_MESSAGE_FLAGS, static_cast<LONG>(MessageFlags(info))), tag, chain, out);
      }
      // A missing column does not fail the row: the slot gets a not-found value and GetRow still
      // returns S_OK, so callers have to check the type of each value.
      if (!found) *out = NotFoundValue(tag);
    }
    return S_OK;
  }

 private:
  // Rows read from the walk cache at a time, and rows written in one
  // transaction.
  static constexpr ULONG kWalkBatch = 100;
  static constexpr size_t kWalkWriteBatch = 1000;

  struct WalkEntry {
    WalkRow row;  // row.columns: the encoded columns, when row.cached
    // The row was answered once: its side properties may have been written
    // since, so a second visit reads it afresh.
    bool served = false;
  };

  // The walk cache's row of the message, taken out of the batch (a row is
  // answered once from it: a second visit reads it afresh); none when the
  // store keeps no walk cache (or cannot read it now).
  std::optional<WalkRow> TakeWalkRow(ULONG row) {
    const std::lock_guard<std::mutex> lock(m_walkMutex);
    WalkEntry* entry = WalkEntryOf(row);
    if (entry == nullptr) return std::nullopt;
    // Moving leaves an emptied row in the window. That is harmless only because WalkEntryOf has
    // set served, which forces a reload before this entry could be handed out again.
    return std::move(entry->row);
  }

  // The walk cache's row of the message, loading the batch from it on; null
  // when the store keeps no walk cache (or cannot read it now). Under the
  // walk lock.
  WalkEntry* WalkEntryOf(ULONG row) {
    if (!m_walkCache) return nullptr;
    // Rows m_windowFirst up to, but not including, m_windowFirst plus the window size are loaded.
    // With first 200 and 100 entries, rows 200 to 299 are inside, 300 continues the walk and 50 is
    // a jump.
    const bool inWindow = row >= m_windowFirst && row < m_windowFirst + m_window.size();
    if (!inWindow || m_window[row - m_windowFirst].served) {
      // A walk in the folder's order reads the rows after this one next; a
      // walk in another order (a sorted table) reads this row alone.
      const bool onward = !inWindow && (m_window.empty() || row == m_windowFirst + m_window.size());
      m_window.clear();
      m_windowFirst = row;
      // Loads a full batch when walking on and one row otherwise, cut at the end of the table. In
      // a table of 350 rows, going on at row 300 loads 300 to 349. After a jump the window holds
      // one row, so if the following row is asked for next, the walk is recognised as onward and
      // batches resume.
      const ULONG last = std::min<ULONG>(RowCount(), row + (onward ? kWalkBatch : 1));
      std::vector<std::string> names;
      // The file as the table's listing found it serves the row's first
      // read only: a later one sees the file as it is then.
      std::vector<WalkStamp> listed;
      for (ULONG i = row; i < last; ++i) {
        names.push_back(m_messages[i].unique_name);
        // Takes the listing's stamp and leaves an empty one behind, so it is passed to the backend
        // once per row. This changes m_messages and therefore belongs under the walk lock.
        listed.push_back(std::exchange(m_messages[i].listed, WalkStamp()));
      }
      std::vector<WalkRow> rows;
      const HRESULT hr = m_store->backend->ReadWalkRows(m_folder, names, listed, &rows);
      // The lack of support is permanent, so this source stops asking. Other failures leave
      // m_walkCache set, and the next row tries the cache again.
      if (hr == MAPI_E_NO_SUPPORT) m_walkCache = false;
      // A result of the wrong length cannot be matched to names by position and is treated as a
      // failure. The window is empty at this point, so no stale entry can be served; the caller
      // falls back to reading the message itself.
      if (FAILED(hr) || rows.size() != names.size()) return nullptr;
      m_window.resize(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        WalkEntry& entry = m_window[i];
        entry.row = std::move(rows[i]);
        // A row that does not read is read from the file again.
        if (entry.row.cached && !WalkColumnsReadable(entry.row.columns)) entry.row.cached = false;
      }
    }
    WalkEntry* entry = &m_window[row - m_windowFirst];
    // Set before the entry is returned, because TakeWalkRow moves the contents away straight
    // after.
    entry->served = true;
    return entry;
  }

  // The message read from its file; with a walk row, as the row found the
  // file, and its header values stored for the next walk.
  std::unique_ptr<MimeMessage> ParseMessage(const MessageInfo& info, WalkRow* walk) {
    // Runs without the walk lock, so a slow read does not block other rows. It must not be called
    // with the lock held: it takes m_walkMutex itself further down, and a std::mutex is not
    // recursive.
    std::string bytes;
    // Nothing is queued for the cache when the read fails, so the message gets another chance on a
    // later visit.
    if (FAILED(m_store->backend->ReadMessage(m_folder, info.unique_name, &bytes))) return nullptr;
    MimeFileInfo file;
    file.maildirFlags = info.flags;
    file.deliveryTime = info.created_filetime;
    file.modificationTime = info.modified_filetime;
    if (walk != nullptr && walk->present) {
      // The values go under the stamp the file had before these bytes were
      // read: a file changed since has another stamp and is read again.
      file.maildirFlags = walk->flags;
      file.deliveryTime = walk->created;
      file.modificationTime = walk->stamp.mtime;
    }
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes, file);
    // Stores values only for a row that has a stamp to file them under and no columns yet. A row
    // with good columns can still come here for a value outside the cache, and then nothing is
    // rewritten.
    if (walk != nullptr && walk->present && !walk->cached) {
      // A message that does not parse is stored with an empty column list. Its row then counts as
      // cached, so later walks skip the parse for as long as the row fits the file.
      walk->columns = EncodeWalkColumns(message != nullptr ? WalkColumnsOf(*message) : std::vector<MimeProperty>());
      walk->cached = true;
      const std::lock_guard<std::mutex> lock(m_walkMutex);
      // The columns are copied, not moved, because GetRow answers the current row from
      // walk->columns right after this call.
      m_pending.push_back({info.unique_name, walk->stamp, walk->columns});
      if (m_pending.size() >= kWalkWriteBatch) FlushWalkColumnsLocked();
    }
    return message;
  }

  // Stores the rows read since the last batch (a failure leaves them to be
  // read from their files again).
  void FlushWalkColumns() {
    const std::lock_guard<std::mutex> lock(m_walkMutex);
    FlushWalkColumnsLocked();
  }
  void FlushWalkColumnsLocked() {
    if (m_pending.empty()) return;
    // The result is ignored and the batch is dropped either way. The cache only saves work, so a
    // lost batch costs another parse later but does not change what the table shows.
    m_store->backend->WriteWalkColumns(m_folder, m_pending);
    m_pending.clear();
  }

  std::shared_ptr<StoreContext> m_store;
  FolderId m_folder;
  // Fixed after construction except for the listed stamps, which WalkEntryOf takes out under the
  // walk lock. Names, sizes and flags can therefore be read without it.
  std::vector<MessageInfo> m_messages;
  std::string m_folderId;
  // Guards the window, m_walkCache, m_pending and the listed stamps. File reads and parsing are
  // kept outside it.
  std::mutex m_walkMutex;
  bool m_walkCache = true;
  ULONG m_windowFirst = 0;
  std::vector<WalkEntry> m_window;
  std::vector<WalkColumns> m_pending;
};

class CFolder;

// Declared ahead of the class because CFolder::CreateFolder calls it, while its definition needs
// the complete class.
HRESULT NewFolder(const std::shared_ptr<StoreContext>& store, FolderId folder, LPMAPIFOLDER* out);

// A folder's display name: the store's top folder has the name of the
// personal folder tree.
std::u16string FolderName(const StoreContext& store, const FolderInfo& info) {
  if (info.id == store.backend->TopFolder()) {
    // A public store's top folder gets this name whatever name is stored for it. For the other
    // kinds the fixed name is used only when the folder has none of its own.
    if (store.backend->Kind() == StoreKind::kPublicFolders) return u"Public Folders";
    if (info.name.empty()) return u"Top of Information Store";
  }
  return info.name;
}

// Appends one row per direct subfolder and, when deep is set, that subfolder's own children right
// after it, so the list is in depth-first order. With A holding A1, and B beside A, the rows are A
// (depth 1), A1 (depth 2), B (depth 1). An error at any level ends the whole walk, leaving the
// rows added so far in the list.
HRESULT AddFolderRows(StoreContext& store, FolderId parent, bool deep, LONG depth, MapiRowList* rows) {
  std::vector<FolderInfo> folders;
  HRESULT hr = store.backend->ListFolders(parent, &folders);
  if (FAILED(hr)) return hr;
  const std::string parentId = MakeFolderEntryId(store.guid, parent);
  for (const FolderInfo& info : folders) {
    const std::string id = MakeFolderEntryId(store.guid, info.id);
    const std::u16string name = FolderName(store, info);
    std::vector<SideProperty> side;
    // The result is not checked: a folder whose side properties cannot be read is still listed,
    // with the default container class.
    store.backend->GetProperties(PropertyOwner{info.id, ""}, &side);
    std::u16string containerClass = u"IPF.Note";
    for (const SideProperty& property : side) {
      if (PROP_ID(property.tag) == PROP_ID(PR_CONTAINER_CLASS) && PROP_TYPE(property.tag) == PT_UNICODE) {
        LPVOID chain = nullptr;
        // The one-byte buffer serves only as the head of an allocation chain for DecodePropValue,
        // so a single MAPIFreeBuffer releases whatever was allocated on it.
        if (SUCCEEDED(MAPIAllocateBuffer(1, &chain))) {
          SPropValue value{};
          if (SUCCEEDED(DecodePropValue(property.tag, property.value, chain, &value))) {
            // Copies the text into the string before the chain is freed below; keeping the pointer
            // would leave the row with freed memory.
            containerClass = value.Value.lpszW;
          }
          MAPIFreeBuffer(chain);
        }
      }
    }
    // Several entries borrow from id, parentId, name and containerClass. These locals must stay
    // unchanged and alive until AddRow has returned.
    const SPropValue values[] = {
        Binary(PR_ENTRYID, id),
        Binary(PR_INSTANCE_KEY, id),
        Binary(PR_RECORD_KEY, id),
        Binary(PR_PARENT_ENTRYID, parentId),
        Binary(PR_STORE_ENTRYID, store.entry_id),
        Wide(PR_DISPLAY_NAME_W, name),
        Long(PR_CONTENT_COUNT, static_cast<LONG>(std::min<std::uint64_t>(info.message_count, 0x7FFFFFFF))),
        Long(PR_CONTENT_UNREAD, static_cast<LONG>(std::min<std::uint64_t>(info.unread_count, 0x7FFFFFFF))),
        Bool(PR_SUBFOLDERS, info.subfolder_count > 0),
        Long(PR_FOLDER_CHILD_COUNT, static_cast<LONG>(info.subfolder_count)),
        Long(PR_DEPTH, depth),
        Long(PR_FOLDER_TYPE, FOLDER_GENERIC),
        Long(PR_OBJECT_TYPE, MAPI_FOLDER),
        Wide(PR_CONTAINER_CLASS_W, containerClass),
    };
    hr = rows->AddRow(static_cast<ULONG>(std::size(values)), values);
    if (FAILED(hr)) return hr;
    // The child count spares a listing call for folders without subfolders.
    if (deep && info.subfolder_count > 0) {
      hr = AddFolderRows(store, info.id, deep, depth + 1, rows);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// A message entry list's messages of one folder, or MAPI_E_INVALID_ENTRYID.
HRESULT MessagesOf(const StoreContext& store, FolderId folder, LPENTRYLIST list, std::vector<std::string>* names) {
  // Works as a check before any change: a single ID that is malformed, not a message, or from
  // another store or folder rejects the whole list, so callers return before touching the first
  // message. An empty list succeeds with no names, while a null list is an error here;
  // SetReadFlags handles null before calling.
  names->clear();
  if (list == nullptr) return MAPI_E_INVALID_PARAMETER;
  for (ULONG i = 0; i < list->cValues; ++i) {
    EntryIdParts parts;
    if (!ParseEntryId(list->lpbin[i].lpb, list->lpbin[i].cb, &parts) || parts.kind != EntryKind::kMessage ||
        parts.store != store.guid || parts.folder != folder) {
      return MAPI_E_INVALID_ENTRYID;
    }
    names->push_back(parts.unique_name);
  }
  return S_OK;
}

// Accepted by GetHierarchyTable to list the whole subtree; without it only the direct subfolders
// appear.
constexpr ULONG kConvenientDepth = 0x00000001u;

// A folder object holds just the shared store context and a folder ID. Counts, names and listings
// are fetched from the backend on each call, so two objects for one folder show the same state,
// and an object can outlive its folder; calls then fail with whatever the backend reports.
class CFolder : public MapiPropObject<IMAPIFolder, IFolderSite> {
 public:
  CFolder(std::shared_ptr<StoreContext> store, FolderId folder) : m_store(std::move(store)), m_folder(folder) {}

  std::shared_ptr<StoreContext> Store() override { return m_store; }
  FolderId Folder() override { return m_folder; }

  HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~(MAPI_UNICODE | MAPI_DEFERRED_ERRORS | MAPI_ASSOCIATED)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    // Placed after the argument checks and before the first backend call, as in the other methods,
    // so an injected fault returns without having touched the store.
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::GetContentsTable"); fault != S_OK) return fault;
    std::vector<MessageInfo> messages;
    // Associated contents are not kept as messages here: the request yields a table without rows
    // rather than an error, and skips the pruning, since pruning against an empty list would treat
    // every message as gone.
    if ((ulFlags & MAPI_ASSOCIATED) == 0) {
      const HRESULT hr = m_store->backend->ListMessages(m_folder, &messages);
      if (FAILED(hr)) return hr;
      // The walk cache's rows of messages that are gone go (a store without
      // one says so; a failure leaves them, never to be answered).
      m_store->backend->PruneWalkColumns(m_folder, messages);
    }
    // The listing moves into the source, so any use of messages, such as the pruning above, has to
    // come first. The table then works on this snapshot and needs no reference to the folder
    // object.
    auto source = std::make_shared<ContentsSource>(m_store, m_folder, std::move(messages));
    const ULONG text = (ulFlags & MAPI_UNICODE) != 0 ? PT_UNICODE : PT_STRING8;
    SizedSPropTagArray(6, columns) = {6,
                                      {PR_ENTRYID, PR_INSTANCE_KEY, PROP_TAG(text, PROP_ID(PR_SUBJECT)),
                                       PR_MESSAGE_SIZE, PR_MESSAGE_FLAGS, PR_MESSAGE_DELIVERY_TIME}};
    return CreateMapiTable(source, reinterpret_cast<LPSPropTagArray>(&columns), lppTable);
  }

  HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~(MAPI_UNICODE | MAPI_DEFERRED_ERRORS | kConvenientDepth)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::GetHierarchyTable"); fault != S_OK) return fault;
    auto rows = std::make_shared<MapiRowList>();
    // All rows are collected now, unlike the contents table, whose rows are read on demand. The
    // depth starts at 1 for the direct subfolders.
    const HRESULT hr = AddFolderRows(*m_store, m_folder, (ulFlags & kConvenientDepth) != 0, 1, rows.get());
    if (FAILED(hr)) return hr;
    const ULONG text = (ulFlags & MAPI_UNICODE) != 0 ? PT_UNICODE : PT_STRING8;
    SizedSPropTagArray(5, columns) = {
        5, {PR_ENTRYID, PROP_TAG(text, PROP_ID(PR_DISPLAY_NAME)), PR_CONTENT_COUNT, PR_SUBFOLDERS, PR_DEPTH}};
    return CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), lppTable);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override {
    // The folder does not limit what can be opened: OpenStoreEntry checks the store only, so any
    // folder or message of the same store opens from here, and an empty ID gives the store's top
    // folder, not this one.
    return OpenStoreEntry(m_store, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
  }
  HRESULT SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetSearchCriteria(ULONG, LPSRestriction* lppRestriction, LPENTRYLIST* lppContainerList,
                            ULONG* lpulSearchState) override {
    // Clears the outputs even though the call is refused, so a caller that releases them without
    // looking at the result finds null.
    if (lppRestriction != nullptr) *lppRestriction = nullptr;
    if (lppContainerList != nullptr) *lppContainerList = nullptr;
    if (lpulSearchState != nullptr) *lpulSearchState = 0;
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) override {
    if (lppMessage == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppMessage = nullptr;
    if (lpInterface != nullptr && *lpInterface != IID_IMessage && *lpInterface != IID_IMAPIProp &&
        *lpInterface != IID_IUnknown) {
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    if ((ulFlags & ~(MAPI_DEFERRED_ERRORS | MAPI_ASSOCIATED)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::CreateMessage"); fault != S_OK) return fault;
    // Leaves unique_name unset. That is the difference from OpenStoreEntry, which fills it in to
    // name an existing message.
    StoreMessageSite site;
    site.store = m_store->backend;
    site.folder = m_folder;
    site.store_entry_id = m_store->entry_id;
    site.folder_entry_id = MakeFolderEntryId(m_store->guid, m_folder);
    return OpenStoreMessage(site, MAPI_MODIFY, lppMessage);
  }

  HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID, LPVOID lpDestFolder, ULONG_PTR, LPMAPIPROGRESS,
                       ULONG ulFlags) override {
    if (lpDestFolder == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(MESSAGE_MOVE | MESSAGE_DIALOG | MAPI_DECLINE_OK)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<std::string> names;
    // All IDs are checked before the first copy, so a bad ID cannot leave half of the messages
    // moved.
    HRESULT hr = MessagesOf(*m_store, m_folder, lpMsgList, &names);
    if (FAILED(hr)) return hr;
    IFolderSite* target = nullptr;
    // The cast requires lpDestFolder to be a real COM interface pointer, since it arrives as
    // void*. QueryInterface then decides whether it is one of this library's folders; a successful
    // answer carries a reference that is released below.
    if (FAILED(static_cast<IUnknown*>(lpDestFolder)
                   ->QueryInterface(IFolderSite::kIID, reinterpret_cast<void**>(&target)))) {
      return MAPI_E_INVALID_PARAMETER;  // not a folder of this library
    }
    // Both values are taken before Release. The shared pointer keeps the target's backend alive
    // during the loop even if the caller's folder goes away.
    const std::shared_ptr<StoreContext> targetStore = target->Store();
    const FolderId targetFolder = target->Folder();
    target->Release();
    const bool move = (ulFlags & MESSAGE_MOVE) != 0;
    bool partial = false;
    for (const std::string& name : names) {
      // Checked for each message, so a fault can strike in the middle of a list. Messages copied
      // before it stay copied.
      if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::CopyMessages"); fault != S_OK) return fault;
      std::string copied;
      hr = CopyStoreMessage(*m_store->backend, m_folder, name, *targetStore->backend, targetFolder, move, &copied);
      // A message that has vanished does not stop the rest: with three names and the second
      // missing, the first and third are copied and the result is MAPI_W_PARTIAL_COMPLETION. Any
      // other error returns at once, without undoing what is done.
      if (hr == MAPI_E_NOT_FOUND) {
        partial = true;
        continue;
      }
      if (FAILED(hr)) return hr;
    }
    return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  }

  HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override {
    if ((ulFlags & ~MESSAGE_DIALOG) != 0) return MAPI_E_UNKNOWN_FLAGS;
    std::vector<std::string> names;
    // The complete list is validated before the first deletion, which matters because deleted
    // messages are not restored on a later error.
    HRESULT hr = MessagesOf(*m_store, m_folder, lpMsgList, &names);
    if (FAILED(hr)) return hr;
    bool partial = false;
    for (const std::string& name : names) {
      if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::DeleteMessages"); fault != S_OK) return fault;
      hr = m_store->backend->DeleteMessage(m_folder, name);
      // Already gone counts as partial completion, and the loop goes on. Other failures end it
      // with the earlier messages deleted.
      if (hr == MAPI_E_NOT_FOUND) {
        partial = true;
        continue;
      }
      if (FAILED(hr)) return hr;
    }
    return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  }

  HRESULT CreateFolder(ULONG ulFolderType, LPTSTR lpszFolderName, LPTSTR, LPCIID lpInterface, ULONG ulFlags,
                       LPMAPIFOLDER* lppFolder) override {
    if (lppFolder == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppFolder = nullptr;
    if ((ulFlags & ~(MAPI_UNICODE | OPEN_IF_EXISTS | MAPI_DEFERRED_ERRORS)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (ulFolderType != FOLDER_GENERIC) return MAPI_E_NO_SUPPORT;
    if (lpInterface != nullptr && *lpInterface != IID_IMAPIFolder && *lpInterface != IID_IMAPIContainer &&
        *lpInterface != IID_IMAPIProp && *lpInterface != IID_IUnknown) {
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    const std::u16string name = MapiTextArg(lpszFolderName, ulFlags);
    // A null or empty name is refused here, before the backend sees it.
    if (name.empty()) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::CreateFolder"); fault != S_OK) return fault;
    FolderId folder = kNoFolder;
    const HRESULT hr = m_store->backend->CreateFolder(m_folder, name, &folder);
    // A collision is an error only without OPEN_IF_EXISTS. With it the code goes on to open the
    // folder, which depends on the backend having set the ID in folder even when it reports
    // MAPI_E_COLLISION.
    if (hr == MAPI_E_COLLISION && (ulFlags & OPEN_IF_EXISTS) == 0) return MAPI_E_COLLISION;
    if (FAILED(hr) && hr != MAPI_E_COLLISION) return hr;
    return NewFolder(m_store, folder, lppFolder);
  }

  HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID, LPVOID lpDestFolder, LPTSTR lpszNewFolderName,
                     ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override {
    if ((ulFlags & ~(MAPI_UNICODE | FOLDER_MOVE | FOLDER_DIALOG | MAPI_DECLINE_OK | 0x10u /* copy subfolders */)) !=
        0) {
      return MAPI_E_UNKNOWN_FLAGS;
    }
    // Only moving is offered; a plain copy is refused before the IDs are looked at.
    if ((ulFlags & FOLDER_MOVE) == 0) return MAPI_E_NO_SUPPORT;
    EntryIdParts parts;
    if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind != EntryKind::kFolder ||
        parts.store != m_store->guid) {
      return MAPI_E_INVALID_ENTRYID;
    }
    FolderInfo info;
    HRESULT hr = m_store->backend->GetFolder(parts.folder, &info);
    if (FAILED(hr)) return hr;
    // The folder must be a direct child of this one. An ID from elsewhere in the same store is
    // valid but is reported as not found.
    if (info.parent != m_folder) return MAPI_E_NOT_FOUND;
    IFolderSite* target = nullptr;
    if (lpDestFolder == nullptr || FAILED(static_cast<IUnknown*>(lpDestFolder)
                                              ->QueryInterface(IFolderSite::kIID, reinterpret_cast<void**>(&target)))) {
      return MAPI_E_INVALID_PARAMETER;
    }
    // The stores are compared by GUID, not by context pointer, so two separately opened contexts
    // of one store count as the same.
    const bool sameStore = target->Store()->guid == m_store->guid;
    const FolderId destination = target->Folder();
    target->Release();
    if (!sameStore) return MAPI_E_NO_SUPPORT;
    std::u16string name = MapiTextArg(lpszNewFolderName, ulFlags);
    // Without a new name the folder keeps its old one. The backend's rename takes parent and name
    // together, so it does the move and the renaming in one call.
    if (name.empty()) name = info.name;
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::CopyFolder"); fault != S_OK) return fault;
    return m_store->backend->RenameFolder(parts.folder, destination, name);
  }

  HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override {
    if ((ulFlags & ~(DEL_FOLDERS | DEL_MESSAGES | FOLDER_DIALOG)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    EntryIdParts parts;
    if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind != EntryKind::kFolder ||
        parts.store != m_store->guid) {
      return MAPI_E_INVALID_ENTRYID;
    }
    FolderInfo info;
    HRESULT hr = m_store->backend->GetFolder(parts.folder, &info);
    if (FAILED(hr)) return hr;
    if (info.parent != m_folder) return MAPI_E_NOT_FOUND;
    // Both flags are needed to skip the checks below. With one of them, only the matching kind of
    // content is permitted.
    const bool recursive = (ulFlags & (DEL_FOLDERS | DEL_MESSAGES)) == (DEL_FOLDERS | DEL_MESSAGES);
    if (!recursive) {
      // For a folder with 5 messages and no subfolders, no flags give MAPI_E_HAS_MESSAGES, while
      // DEL_MESSAGES alone passes both checks. The subfolder check runs first, so a folder with
      // both kinds and no flags reports its subfolders.
      if ((ulFlags & DEL_FOLDERS) == 0 && info.subfolder_count > 0) return MAPI_E_HAS_FOLDERS;
      if ((ulFlags & DEL_MESSAGES) == 0 && info.message_count > 0) return MAPI_E_HAS_MESSAGES;
    }
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::DeleteFolder"); fault != S_OK) return fault;
    // The last argument is true when both flags were given or the folder has content that the
    // checks above let through. A folder counted as empty and deleted without both flags is passed
    // with false.
    return m_store->backend->DeleteFolder(parts.folder,
                                          recursive || info.subfolder_count > 0 || info.message_count > 0);
  }

  HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override {
    if ((ulFlags & ~(SUPPRESS_RECEIPT | CLEAR_READ_FLAG | MAPI_DEFERRED_ERRORS | GENERATE_RECEIPT_ONLY |
                     CLEAR_RN_PENDING | CLEAR_NRN_PENDING)) != 0) {
      return MAPI_E_UNKNOWN_FLAGS;
    }
    std::vector<std::string> names;
    // A null list means every message of the folder, so it must be caught before MessagesOf, which
    // rejects null.
    if (lpMsgList == nullptr) {
      std::vector<MessageInfo> messages;
      const HRESULT hr = m_store->backend->ListMessages(m_folder, &messages);
      if (FAILED(hr)) return hr;
      for (const MessageInfo& info : messages) names.push_back(info.unique_name);
    } else {
      const HRESULT hr = MessagesOf(*m_store, m_folder, lpMsgList, &names);
      if (FAILED(hr)) return hr;
    }
    // This request concerns receipts only, so no read flag changes. It comes after the list is
    // resolved, so invalid IDs are still reported.
    if ((ulFlags & GENERATE_RECEIPT_ONLY) != 0) return S_OK;
    bool partial = false;
    for (const std::string& name : names) {
      MessageInfo info;
      // Reads the flags as they are now, because SetFlags replaces the whole string and letters
      // other than S must survive. Any failure here, not just a missing message, is counted as
      // partial and skipped; a failing SetFlags ends the call.
      HRESULT hr = m_store->backend->GetMessageInfo(m_folder, name, &info);
      if (FAILED(hr)) {
        partial = true;
        continue;
      }
      std::string flags = info.flags;
      const std::size_t seen = flags.find('S');
      if ((ulFlags & CLEAR_READ_FLAG) != 0) {
        if (seen != std::string::npos) flags.erase(seen, 1);
      } else if (seen == std::string::npos) {
        flags.push_back('S');
        // Maildir keeps flag letters in ASCII order, so the added letter has to be sorted in: "RT"
        // becomes "RTS" and then "RST". Erasing a letter, as above, keeps the order by itself.
        std::sort(flags.begin(), flags.end());
      }
      hr = m_store->backend->SetFlags(m_folder, name, flags);
      if (FAILED(hr)) return hr;
    }
    return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  }

  HRESULT GetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG, ULONG* lpulMessageStatus) override {
    if (lpulMessageStatus == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulMessageStatus = 0;
    EntryIdParts parts;
    if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind != EntryKind::kMessage ||
        parts.store != m_store->guid || parts.folder != m_folder) {
      return MAPI_E_INVALID_ENTRYID;
    }
    std::vector<SideProperty> side;
    const HRESULT hr = m_store->backend->GetProperties(PropertyOwner{m_folder, parts.unique_name}, &side);
    if (FAILED(hr)) return hr;
    for (const SideProperty& property : side) {
      // The exact size is required before the copy, so a stored value of another length is ignored
      // and not read past its end. A message without a stored status reports 0 with S_OK.
      if (property.tag == PR_MSG_STATUS && property.value.size() == sizeof(ULONG)) {
        std::memcpy(lpulMessageStatus, property.value.data(), sizeof(ULONG));
      }
    }
    return S_OK;
  }

  HRESULT SetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulNewStatus, ULONG ulNewStatusMask,
                           ULONG* lpulOldStatus) override {
    ULONG old = 0;
    // Reads the current status and at the same time validates the entry ID, which is why the parse
    // below needs no check of its own. The reading and the later write are separate backend calls,
    // not one atomic step.
    HRESULT hr = GetMessageStatus(cbEntryID, lpEntryID, 0, &old);
    if (FAILED(hr)) return hr;
    if (lpulOldStatus != nullptr) *lpulOldStatus = old;
    EntryIdParts parts;
    ParseEntryId(lpEntryID, cbEntryID, &parts);
    // Only bits in the mask change. With old status 5, mask 6 and new status 2, bit 0 is kept from
    // the old value and 2 comes from the new one, giving 3.
    const ULONG status = (old & ~ulNewStatusMask) | (ulNewStatus & ulNewStatusMask);
    SideProperty property;
    property.tag = PR_MSG_STATUS;
    // Stores the raw bytes of the ULONG, the same layout and size that GetMessageStatus checks and
    // copies back.
    property.value.assign(reinterpret_cast<const char*>(&status), sizeof status);
    return m_store->backend->SetProperties(PropertyOwner{m_folder, parts.unique_name}, {property});
  }

  HRESULT SaveContentsSort(LPSSortOrderSet, ULONG) override { return MAPI_E_NO_SUPPORT; }

  HRESULT EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG ulFlags) override {
    if ((ulFlags & ~(FOLDER_DIALOG | DEL_ASSOCIATED | 0x10u)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPIFolder::EmptyFolder"); fault != S_OK) return fault;
    std::vector<FolderInfo> folders;
    HRESULT hr = m_store->backend->ListFolders(m_folder, &folders);
    if (FAILED(hr)) return hr;
    // Subfolders go first, then the messages. There is no rollback: the first failure is returned
    // and whatever was deleted before it stays deleted.
    for (const FolderInfo& folder : folders) {
      // The Inbox can be a subfolder of the folder being emptied, and it is kept together with its
      // contents.
      if (folder.id == m_store->backend->InboxFolder()) continue;
      hr = m_store->backend->DeleteFolder(folder.id, true);
      if (FAILED(hr)) return hr;
    }
    std::vector<MessageInfo> messages;
    hr = m_store->backend->ListMessages(m_folder, &messages);
    if (FAILED(hr)) return hr;
    for (const MessageInfo& message : messages) {
      // Unlike DeleteMessages, this loop does not pass over a message that is already gone:
      // MAPI_E_NOT_FOUND ends the call like any other error.
      hr = m_store->backend->DeleteMessage(m_folder, message.unique_name);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 protected:
  StoreBackend* Backend() override { return m_store->backend.get(); }
  // The same owner key that AddFolderRows uses to look up a folder's side properties: the folder
  // ID with no message name.
  PropertyOwner Owner() override { return PropertyOwner{m_folder, ""}; }
  const char* InterfaceName() const override { return "IMAPIFolder"; }
  // Has to be kept in step with the cases of ComputedProp: a tag listed here without a case there
  // would be announced but yield no value.
  std::vector<ULONG> ComputedTags() override {
    return {PR_ENTRYID,        PR_INSTANCE_KEY,     PR_RECORD_KEY,     PR_PARENT_ENTRYID,    PR_STORE_ENTRYID,
            PR_DISPLAY_NAME_W, PR_CONTENT_COUNT,    PR_CONTENT_UNREAD, PR_SUBFOLDERS,        PR_FOLDER_TYPE,
            PR_OBJECT_TYPE,    PR_STORE_RECORD_KEY, PR_ACCESS,         PR_FOLDER_CHILD_COUNT};
  }
  bool ComputedProp(ULONG tag, LPVOID chain, SPropValue* value) override {
    FolderInfo info;
    // Asked again for each property, so counts and names reflect the folder at this moment. A
    // folder that no longer exists has no computed properties at all, not even its entry ID.
    if (FAILED(m_store->backend->GetFolder(m_folder, &info))) return false;
    const std::string id = MakeFolderEntryId(m_store->guid, m_folder);
    switch (PROP_ID(tag)) {
      case PROP_ID(PR_ENTRYID): return Put(Binary(PR_ENTRYID, id), chain, value);
      case PROP_ID(PR_INSTANCE_KEY): return Put(Binary(PR_INSTANCE_KEY, id), chain, value);
      case PROP_ID(PR_RECORD_KEY): return Put(Binary(PR_RECORD_KEY, id), chain, value);
      // A folder without a parent names itself as its parent, so the property is present on the
      // root too and a walk upwards can stop when both IDs are equal.
      case PROP_ID(PR_PARENT_ENTRYID):
        return Put(Binary(PR_PARENT_ENTRYID,
                          MakeFolderEntryId(m_store->guid, info.parent == kNoFolder ? m_folder : info.parent)),
                   chain, value);
      case PROP_ID(PR_STORE_ENTRYID): return Put(Binary(PR_STORE_ENTRYID, m_store->entry_id), chain, value);
      case PROP_ID(PR_STORE_RECORD_KEY):
        return Put(Binary(PR_STORE_RECORD_KEY, reinterpret_cast<const BYTE*>(&m_store->guid), sizeof(GUID)), chain,
                   value);
      case PROP_ID(PR_DISPLAY_NAME): return Put(Wide(PR_DISPLAY_NAME_W, FolderName(*m_store, info)), chain, value);
      case PROP_ID(PR_CONTENT_COUNT):
        return Put(Long(PR_CONTENT_COUNT, static_cast<LONG>(std::min<std::uint64_t>(info.message_count, 0x7FFFFFFF))),
                   chain, value);
      case PROP_ID(PR_CONTENT_UNREAD):
        return Put(Long(PR_CONTENT_UNREAD, static_cast<LONG>(std::min<std::uint64_t>(info.unread_count, 0x7FFFFFFF))),
                   chain, value);
      case PROP_ID(PR_SUBFOLDERS): return Put(Bool(PR_SUBFOLDERS, info.subfolder_count > 0), chain, value);
      case PROP_ID(PR_FOLDER_CHILD_COUNT):
        return Put(Long(PR_FOLDER_CHILD_COUNT, static_cast<LONG>(info.subfolder_count)), chain, value);
      case PROP_ID(PR_FOLDER_TYPE): return Put(Long(PR_FOLDER_TYPE, FOLDER_GENERIC), chain, value);
      case PROP_ID(PR_OBJECT_TYPE): return Put(Long(PR_OBJECT_TYPE, MAPI_FOLDER), chain, value);
      case PROP_ID(PR_ACCESS):
        return Put(Long(PR_ACCESS, MAPI_ACCESS_MODIFY | MAPI_ACCESS_READ | MAPI_ACCESS_DELETE |
                                       MAPI_ACCESS_CREATE_HIERARCHY | MAPI_ACCESS_CREATE_CONTENTS),
                   chain, value);
      default: return false;
    }
  }

 private:
  std::shared_ptr<StoreContext> m_store;
  FolderId m_folder;
};

// The new object's first reference passes to the caller. The nothrow form turns a failed
// allocation into a MAPI error, so no exception crosses the COM interface.
HRESULT NewFolder(const std::shared_ptr<StoreContext>& store, FolderId folder, LPMAPIFOLDER* out) {
  *out = new (std::nothrow) CFolder(store, folder);
  return *out == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

// The store's special folders: the top folder's subfolder of one of the
// names.
FolderId SpecialFolder(StoreContext& store, std::initializer_list<const char16_t*> names) {
  // The first name that exists wins, so order expresses preference: with {"Deleted Items",
  // "Trash"} a store holding both uses "Deleted Items". If none matches, kNoFolder makes
  // ComputedProp report the property as missing.
  for (const char16_t* name : names) {
    FolderId folder = kNoFolder;
    if (SUCCEEDED(store.backend->FindFolder(store.backend->TopFolder(), name, &folder))) return folder;
  }
  return kNoFolder;
}

// An advise of new mail: the sink, and the backend's connection.
struct AdviseEntry {
  // Holds the reference taken in Advise. Whoever removes the entry from the map must release it
  // exactly once, after the backend's watch has been ended.
  IMAPIAdviseSink* sink;
  ULONG connection;
};

// The store object computes its properties from the shared store context and keeps one piece of
// state of its own, the table of advises. Opening entries is left to OpenStoreEntry, as it is for
// folders, and requests it does not offer return MAPI_E_NO_SUPPORT with their output pointers
// cleared.
class CMsgStore : public MapiPropObject<IMsgStore, IExchangeManageStore> {
 public:
  explicit CMsgStore(std::shared_ptr<StoreContext> store) : m_store(std::move(store)) {}
  ~CMsgStore() override {
    std::map<ULONG_PTR, AdviseEntry> advises;
    {
      std::lock_guard<std::mutex> lock(m_adviseLock);
      // Takes all entries out under the lock and works on them without it, so the mutex is not
      // held during calls into the backend or a sink's Release.
      advises.swap(m_advises);
    }
    for (auto& [id, advise] : advises) {
      // Unwatch comes before Release because the watch callback uses the raw sink pointer and
      // relies on this reference.
      m_store->backend->Unwatch(advise.connection);
      advise.sink->Release();
    }
  }

  HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                 ULONG_PTR* lpulConnection) override {
    if (lpulConnection == nullptr || lpAdviseSink == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulConnection = 0;
    // New mail must be among the requested events. Other bits set beside it are accepted but bring
    // no notifications.
    if ((ulEventMask & fnevNewMail) == 0) return MAPI_E_NO_SUPPORT;
    if (const HRESULT fault = MapiInjectedFault("IMsgStore::Advise"); fault != S_OK) return fault;
    // Without an entry ID the advise covers the Inbox alone, not every folder of the store.
    FolderId folder = m_store->backend->InboxFolder();
    if (cbEntryID > 0) {
      EntryIdParts parts;
      if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind != EntryKind::kFolder ||
          parts.store != m_store->guid) {
        return MAPI_E_INVALID_ENTRYID;
      }
      folder = parts.folder;
    }
    const std::shared_ptr<StoreContext> store = m_store;
    ULONG connection = 0;
    // Taken before Watch, since a notification may arrive as soon as the watch exists, even before
    // Watch has returned. The failure path below gives the reference back.
    lpAdviseSink->AddRef();
    const HRESULT hr = m_store->backend->Watch(
        folder,
        [store, folder, lpAdviseSink](FolderId, const std::string& unique_name) {
          std::string entryId = MakeMessageEntryId(store->guid, folder, unique_name);
          std::string parentId = MakeFolderEntryId(store->guid, folder);
          std::u16string messageClass = u"IPM.Note";
          // Its pointers lead into the strings declared above, which end with this callback. They
          // are valid only during OnNotify, so a sink that wants to keep an ID has to copy it.
          NOTIFICATION notification{};
          notification.ulEventType = fnevNewMail;
          notification.info.newmail.cbEntryID = static_cast<ULONG>(entryId.size());
          notification.info.newmail.lpEntryID = reinterpret_cast<LPENTRYID>(entryId.data());
          notification.info.newmail.cbParentID = static_cast<ULONG>(parentId.size());
          notification.info.newmail.lpParentID = reinterpret_cast<LPENTRYID>(parentId.data());
          notification.info.newmail.ulFlags = MAPI_UNICODE;
          notification.info.newmail.lpszMessageClass = messageClass.data();
          lpAdviseSink->OnNotify(1, &notification);
        },
        &connection);
    if (FAILED(hr)) {
      lpAdviseSink->Release();
      return hr;
    }
    std::lock_guard<std::mutex> lock(m_adviseLock);
    // Incremented before use, so the first ID is 1 and 0 stays free as the value returned on
    // failure. These IDs are the store's own, apart from the backend's connection number kept in
    // the entry.
    const ULONG_PTR id = ++m_nextAdvise;
    m_advises[id] = {lpAdviseSink, connection};
    *lpulConnection = id;
    return S_OK;
  }

  HRESULT Unadvise(ULONG_PTR ulConnection) override {
    AdviseEntry advise{};
    {
      std::lock_guard<std::mutex> lock(m_adviseLock);
      const auto found = m_advises.find(ulConnection);
      if (found == m_advises.end()) return MAPI_E_NOT_FOUND;
      // The entry is copied and erased under one lock, so when two threads unadvise the same ID,
      // one gets the sink and the other MAPI_E_NOT_FOUND; the reference is released once.
      advise = found->second;
      m_advises.erase(found);
    }
    m_store->backend->Unwatch(advise.connection);
    advise.sink->Release();
    return S_OK;
  }

  HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2, ULONG,
                          ULONG* lpulResult) override {
    return CompareMapiEntryIds(cbEntryID1, lpEntryID1, cbEntryID2, lpEntryID2, lpulResult);
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override {
    return OpenStoreEntry(m_store, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
  }

  HRESULT SetReceiveFolder(LPTSTR, ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }

  HRESULT GetReceiveFolder(LPTSTR, ULONG ulFlags, ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                           LPTSTR* lppszExplicitClass) override {
    if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcbEntryID = 0;
    *lppEntryID = nullptr;
    if (lppszExplicitClass != nullptr) *lppszExplicitClass = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMsgStore::GetReceiveFolder"); fault != S_OK) return fault;
    // The message class is not consulted: mail of every class is received in the Inbox.
    const std::string id = MakeFolderEntryId(m_store->guid, m_store->backend->InboxFolder());
    LPVOID block = nullptr;
    HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &block);
    if (FAILED(hr)) return hr;
    std::memcpy(block, id.data(), id.size());
    if (lppszExplicitClass != nullptr) {
      LPVOID text = nullptr;
      // Room for just the terminator, in the character width the caller asked for: two bytes with
      // MAPI_UNICODE, one without. The explicit class returned is thus an empty string.
      hr = MAPIAllocateBuffer((ulFlags & MAPI_UNICODE) != 0 ? sizeof(char16_t) : 1, &text);
      if (FAILED(hr)) {
        // The ID buffer has not been handed out yet, so it is freed here; otherwise nobody would
        // own it. On success the caller owns two separate buffers and frees each of them.
        MAPIFreeBuffer(block);
        return hr;
      }
      std::memset(text, 0, (ulFlags & MAPI_UNICODE) != 0 ? sizeof(char16_t) : 1);
      *lppszExplicitClass = static_cast<LPTSTR>(text);
    }
    *lpcbEntryID = static_cast<ULONG>(id.size());
    *lppEntryID = static_cast<LPENTRYID>(block);
    return S_OK;
  }

  HRESULT GetReceiveFolderTable(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT StoreLogoff(ULONG*) override { return S_OK; }
  HRESULT AbortSubmit(ULONG, LPENTRYID, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetOutgoingQueue(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetLockState(LPMESSAGE, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT FinishedMsg(ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT NotifyNewMail(LPNOTIFICATION) override { return MAPI_E_NO_SUPPORT; }

  // The entry ID of another user's mailbox on a server of the organisation:
  // the server is the "cn" after "cn=Servers" of the store's name, the
  // mailbox the last "cn" of the user's.
  HRESULT CreateStoreEntryID(LPSTR lpszMsgStoreDN, LPSTR lpszMailboxDN, ULONG, ULONG* lpcbEntryID,
                             LPENTRYID* lppEntryID) override {
    if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcbEntryID = 0;
    *lppEntryID = nullptr;
    if (lpszMsgStoreDN == nullptr || lpszMailboxDN == nullptr) return MAPI_E_INVALID_PARAMETER;
    const std::u16string storeDn = MapiTextArg(lpszMsgStoreDN, 0);
    const std::u16string mailboxDn = MapiTextArg(lpszMailboxDN, 0);
    std::u16string server;
    const std::u16string marker = u"/cn=servers/cn=";
    // The bound is written as a sum so that a name shorter than the marker ends the loop at once;
    // a subtraction of unsigned sizes would wrap around.
    for (std::size_t i = 0; i + marker.size() <= storeDn.size(); ++i) {
      if (EqualsNoCaseAscii(storeDn.substr(i, marker.size()), marker)) {
        // In "/o=Org/cn=Servers/cn=SRV1/cn=MDB" the 15-character marker matches at 6, so the
        // server starts at 21 and ends before the slash at 25, giving "SRV1". When no slash
        // follows, the rest of the string is the server.
        const std::size_t start = i + marker.size();
        const std::size_t end = storeDn.find(u'/', start);
        server = storeDn.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        break;
      }
    }
    const std::u16string mailbox = LastCommonName(mailboxDn);
    // Besides checking both names, this asks for the mailbox's store folder, the same lookup
    // OpenStoreBackend makes, so no ID is issued for a mailbox that would be refused there for
    // lack of one.
    if (server.empty() || mailbox.empty() || MailboxStoreFolder(server, mailbox).empty()) return MAPI_E_NOT_FOUND;
    const std::string id = MakeMailboxStoreEntryId(server, mailbox);
    LPVOID block = nullptr;
    const HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &block);
    if (FAILED(hr)) return hr;
    std::memcpy(block, id.data(), id.size());
    *lpcbEntryID = static_cast<ULONG>(id.size());
    *lppEntryID = static_cast<LPENTRYID>(block);
    return S_OK;
  }
  HRESULT EntryIDFromSourceKey(ULONG, BYTE*, ULONG, BYTE*, ULONG*, LPENTRYID* lppEntryID) override {
    if (lppEntryID != nullptr) *lppEntryID = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetRights(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetMailboxTable(LPSTR, LPMAPITABLE* lppTable, ULONG) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetPublicFolderTable(LPSTR, LPMAPITABLE* lppTable, ULONG) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 protected:
  StoreBackend* Backend() override { return m_store->backend.get(); }
  // A default owner, naming neither folder nor message, stands for the store itself.
  PropertyOwner Owner() override { return PropertyOwner{}; }
  const char* InterfaceName() const override { return "IMsgStore"; }
  std::vector<ULONG> ComputedTags() override {
    std::vector<ULONG> tags = {PR_ENTRYID,
                               PR_RECORD_KEY,
                               PR_STORE_ENTRYID,
                               PR_STORE_RECORD_KEY,
                               PR_DISPLAY_NAME_W,
                               PR_MDB_PROVIDER,
                               PR_STORE_SUPPORT_MASK,
                               PR_OBJECT_TYPE,
                               PR_DEFAULT_STORE,
                               PR_RESOURCE_FLAGS,
                               PR_VALID_FOLDER_MASK,
                               PR_IPM_SUBTREE_ENTRYID,
                               PR_IPM_OUTBOX_ENTRYID,
                               PR_IPM_WASTEBASKET_ENTRYID,
                               PR_IPM_SENTMAIL_ENTRYID,
                               PR_IPM_DRAFTS_ENTRYID};
    // Announced for public stores only, matching the isPublic test in ComputedProp.
    if (m_store->backend->Kind() == StoreKind::kPublicFolders) tags.push_back(PR_IPM_PUBLIC_FOLDERS_ENTRYID);
    return tags;
  }
  bool ComputedProp(ULONG tag, LPVOID chain, SPropValue* value) override {
    StoreContext& store = *m_store;
    const bool isPublic = store.backend->Kind() == StoreKind::kPublicFolders;
    // Shared by the special-folder cases: a folder that does not exist makes the property absent
    // instead of giving an entry ID that cannot be opened. The temporary ID lives until Put has
    // finished, as both are in one expression.
    auto folder = [&](ULONG folderTag, FolderId id) {
      return id != kNoFolder && Put(Binary(folderTag, MakeFolderEntryId(store.guid, id)), chain, value);
    };
    switch (PROP_ID(tag)) {
      case PROP_ID(PR_ENTRYID): return Put(Binary(PR_ENTRYID, store.entry_id), chain, value);
      case PROP_ID(PR_STORE_ENTRYID): return Put(Binary(PR_STORE_ENTRYID, store.entry_id), chain, value);
      case PROP_ID(PR_RECORD_KEY):
      case PROP_ID(PR_STORE_RECORD_KEY):
        // Two tags share this case, so the returned tag is built from the requested ID. The key is
        // the raw GUID of the store, unlike a folder's record key, which is its entry ID.
        return Put(Binary(PROP_TAG(PT_BINARY, PROP_ID(tag)), reinterpret_cast<const BYTE*>(&store.guid), sizeof(GUID)),
                   chain, value);
      case PROP_ID(PR_DISPLAY_NAME): return Put(Wide(PR_DISPLAY_NAME_W, store.display_name), chain, value);
      // Takes 16 bytes from the provider pointer, so the context must point it at an array of at
      // least that length.
      case PROP_ID(PR_MDB_PROVIDER): return Put(Binary(PR_MDB_PROVIDER, store.provider, 16), chain, value);
      case PROP_ID(PR_STORE_SUPPORT_MASK):
        return Put(Long(PR_STORE_SUPPORT_MASK,
                        static_cast<LONG>(STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK | STORE_CREATE_OK | STORE_ATTACH_OK |
                                          STORE_NOTIFY_OK | STORE_MV_PROPS_OK | STORE_RTF_OK | STORE_RESTRICTION_OK |
                                          STORE_SORT_OK | STORE_HTML_OK | STORE_UNICODE_OK |
                                          (isPublic ? STORE_PUBLIC_FOLDERS : 0))),
                   chain, value);
      case PROP_ID(PR_OBJECT_TYPE): return Put(Long(PR_OBJECT_TYPE, MAPI_STORE), chain, value);
      case PROP_ID(PR_DEFAULT_STORE): return Put(Bool(PR_DEFAULT_STORE, store.is_default), chain, value);
      case PROP_ID(PR_RESOURCE_FLAGS):
        return Put(Long(PR_RESOURCE_FLAGS, store.is_default ? STATUS_DEFAULT_STORE | STATUS_PRIMARY_STORE : 0), chain,
                   value);
      case PROP_ID(PR_VALID_FOLDER_MASK): return Put(Long(PR_VALID_FOLDER_MASK, 0xFF), chain, value);
      case PROP_ID(PR_IPM_SUBTREE_ENTRYID): return folder(PR_IPM_SUBTREE_ENTRYID, store.backend->TopFolder());
      case PROP_ID(PR_IPM_PUBLIC_FOLDERS_ENTRYID):
        return isPublic && folder(PR_IPM_PUBLIC_FOLDERS_ENTRYID, store.backend->TopFolder());
      case PROP_ID(PR_IPM_OUTBOX_ENTRYID): return folder(PR_IPM_OUTBOX_ENTRYID, SpecialFolder(store, {u"Outbox"}));
      case PROP_ID(PR_IPM_WASTEBASKET_ENTRYID):
        // The first name is preferred and the second is the fallback, so a store whose folder is
        // called "Trash" still has a wastebasket.
        return folder(PR_IPM_WASTEBASKET_ENTRYID, SpecialFolder(store, {u"Deleted Items", u"Trash"}));
      case PROP_ID(PR_IPM_SENTMAIL_ENTRYID):
        return folder(PR_IPM_SENTMAIL_ENTRYID, SpecialFolder(store, {u"Sent Items", u"Sent"}));
      case PROP_ID(PR_IPM_DRAFTS_ENTRYID): return folder(PR_IPM_DRAFTS_ENTRYID, SpecialFolder(store, {u"Drafts"}));
      default: return false;
    }
  }

 private:
  std::shared_ptr<StoreContext> m_store;
  std::mutex m_adviseLock;
  // Owns one sink reference per entry. Every access to it is made under m_adviseLock.
  std::map<ULONG_PTR, AdviseEntry> m_advises;
  ULONG_PTR m_nextAdvise = 0;
};

}  // namespace

// Decides whether two IDs name the same object, by their parsed parts and not their bytes. The
// result is already FALSE when an ID fails to parse, and IDs of different kinds are a valid
// comparison with the answer FALSE.
HRESULT CompareMapiEntryIds(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG* result) {
  if (result == nullptr) return MAPI_E_INVALID_PARAMETER;
  *result = FALSE;
  EntryIdParts a;
  EntryIdParts b;
  if (!ParseEntryId(id1, cb1, &a) || !ParseEntryId(id2, cb2, &b)) return MAPI_E_UNKNOWN_ENTRYID;
  if (a.kind != b.kind) return S_OK;
  // Store IDs are compared by the names inside them, ignoring ASCII case, so "SRV1" and "srv1"
  // match. Folder and message IDs below compare the store GUID, the folder and the exact unique
  // name, where case counts.
  if (a.kind == EntryKind::kStore) {
    *result = a.store_kind == b.store_kind && EqualsNoCaseAscii(a.server, b.server) &&
                      EqualsNoCaseAscii(a.mailbox, b.mailbox) && EqualsNoCaseAscii(a.organisation, b.organisation) &&
                      EqualsNoCaseAscii(a.path, b.path)
                  ? TRUE
                  : FALSE;
    return S_OK;
  }
  *result = a.store == b.store && a.folder == b.folder && a.unique_name == b.unique_name ? TRUE : FALSE;
  return S_OK;
}

HRESULT OpenStoreBackend(const EntryIdParts& parts, bool create_archive, std::shared_ptr<StoreBackend>* backend) {
  std::unique_ptr<StoreBackend> opened;
  // The result for a store kind that matches none of the cases, so an unexpected value in the ID
  // fails instead of going on with an empty backend.
  HRESULT hr = MAPI_E_INVALID_ENTRYID;
  switch (parts.store_kind) {
    case StoreKind::kMailbox: {
      // The server and mailbox names are turned into a folder path here; an empty path means they
      // lead to no store and the ID is rejected.
      const std::string folder = MailboxStoreFolder(parts.server, parts.mailbox);
      if (folder.empty()) return MAPI_E_INVALID_ENTRYID;
      hr = OpenMaildirStore(folder, StoreKind::kMailbox, true, &opened);
      break;
    }
    case StoreKind::kPublicFolders: {
      const std::string folder = PublicFolderStoreFolder(parts.organisation);
      if (folder.empty()) return MAPI_E_INVALID_ENTRYID;
      hr = OpenMaildirStore(folder, StoreKind::kPublicFolders, true, &opened);
      break;
    }
    case StoreKind::kArchive: {
      std::string path;
      if (!MapPath(parts.path, path)) return MAPI_E_NOT_FOUND;
      // create_archive matters for this kind alone; the two Maildir kinds ignore it.
      hr = OpenArchiveStore(path, create_archive, &opened);
      break;
    }
  }
  // Leaves the caller's backend pointer untouched on failure; it is assigned only once the store
  // is open.
  if (FAILED(hr)) return hr;
  *backend = std::shared_ptr<StoreBackend>(std::move(opened));
  return S_OK;
}

// Takes over the context pointer and gives the caller the object's first reference, as NewFolder
// does for folders.
HRESULT NewMsgStore(std::shared_ptr<StoreContext> store, LPMDB* out) {
  *out = new (std::nothrow) CMsgStore(std::move(store));
  return *out == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

HRESULT OpenStoreEntry(const std::shared_ptr<StoreContext>& store, ULONG cbEntryID, LPENTRYID lpEntryID,
                       LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk) {
  if (lppUnk == nullptr || lpulObjType == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppUnk = nullptr;
  *lpulObjType = 0;
  if ((ulFlags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS | MAPI_NO_CACHE | 0x400u)) != 0) {
    return MAPI_E_UNKNOWN_FLAGS;
  }
  if (const HRESULT fault = MapiInjectedFault("OpenEntry"); fault != S_OK) return fault;
  EntryIdParts parts;
  // An empty ID stands for the top folder, and its parts are filled in by hand so that the code
  // below treats it like a parsed one. Either a zero length or a null pointer is enough.
  if (cbEntryID == 0 || lpEntryID == nullptr) {
    parts.kind = EntryKind::kFolder;
    parts.store = store->guid;
    parts.folder = store->backend->TopFolder();
  } else if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind == EntryKind::kStore) {
    return MAPI_E_INVALID_ENTRYID;
  }
  // Checked after parsing because folder IDs mean something only within their own store; one from
  // another store could otherwise open an unrelated folder here.
  if (parts.store != store->guid) return MAPI_E_INVALID_ENTRYID;
  IUnknown* object = nullptr;
  ULONG type = 0;
  if (parts.kind == EntryKind::kFolder) {
    FolderInfo info;
    // Creating a CFolder does not touch the backend, so this lookup is what makes a deleted folder
    // fail at opening.
    HRESULT hr = store->backend->GetFolder(parts.folder, &info);
    if (FAILED(hr)) return hr;
    LPMAPIFOLDER folder = nullptr;
    hr = NewFolder(store, parts.folder, &folder);
    if (FAILED(hr)) return hr;
    object = folder;
    type = MAPI_FOLDER;
  } else {
    MessageInfo info;
    HRESULT hr = store->backend->GetMessageInfo(parts.folder, parts.unique_name, &info);
    if (FAILED(hr)) return hr;
    StoreMessageSite site;
    site.store = store->backend;
    site.folder = parts.folder;
    site.unique_name = parts.unique_name;
    site.store_entry_id = store->entry_id;
    site.folder_entry_id = MakeFolderEntryId(store->guid, parts.folder);
    LPMESSAGE message = nullptr;
    // Only the access bits are passed on. The other accepted flags concern this call and are
    // dropped.
    hr = OpenStoreMessage(site, ulFlags & (MAPI_MODIFY | MAPI_BEST_ACCESS), &message);
    if (FAILED(hr)) return hr;
    object = message;
    type = MAPI_MESSAGE;
  }
  if (lpInterface == nullptr) {
    *lppUnk = object;
  } else {
    // On success the query adds a reference, and the Release below gives up the original one, so
    // the caller holds one. If the query fails, the same Release destroys the new object, and the
    // object type stays 0.
    const HRESULT hr = object->QueryInterface(*lpInterface, reinterpret_cast<void**>(lppUnk));
    object->Release();
    if (FAILED(hr)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  *lpulObjType = type;
  return S_OK;
}

}  // namespace platform
