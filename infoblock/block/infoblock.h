// The info block: the base data object of every configured thing.
//
// An info block carries a class ID, a table of named data items (each names a
// value object, normally a member of the most derived block), a tree of
// sub-blocks with a parent link, the error list of its base, and the nine
// standard data items its constructor declares. Info blocks are never copied
// or moved as C++ objects; the system's own copy operations assign values.
//
// Ownership of the tree: a sub-block the parent created is owned by the
// parent's record and deleted with it; a block attached from elsewhere is only
// referred to. Every block remembers the blocks that hold a record of it, so
// that removing a record clears the link and a dying block leaves no record
// behind in a living holder, and a dying holder leaves no link in a living
// attached block.
//
// What works on a block from outside its core sits with its facet: the
// records of items and sub-blocks in infoblock/block/infoblock_records.h,
// the configuration road (reading when needed, item reads, file identity)
// in infoblock/storage/config_road.h, and the rule side (running actions,
// evaluating conditions, selecting objects) in infoblock/rules/block_rules.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/containers/map.h"
#include "core/containers/object_lock.h"
#include "core/containers/ptr.h"
#include "core/instance_number.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock_records.h"
#include "infoblock/errors/error_list.h"

class CVOKArrayPtr;
class CVOKArrayPtrInfoBlock;
class CVOKArrayPtrRuntimeClass;
class CVOKBinary;
class CVOKCondition;
class CVOKEventLogItem;
class CVOKException;
class CVOKPtrAutoDeleteObjectInfoBlock;
class CVOKPtrIUnknown;
class CVOKInfoBlock;
class CVOKInfoBlocksAssociated;
class CVOKLookup;
class CVOKLookupItem;
class CZZVOKInfoBlockDisplaySettings;
// The shape of a block's data-item names (infoblock/block/infoblock.cpp).
struct CZZVOKInfoBlockDataItemLayout;

using CVOKMapPtrToPtr = CVOKMap<CVOKPtrVoid, CVOKPtrVoid>;

class CVOKInfoBlock : public CVOKErrors {
  DECLARE_DYNCREATE(CVOKInfoBlock)

 public:
  explicit CVOKInfoBlock(DWORD classId = 0);
  ~CVOKInfoBlock() override;
  CVOKInfoBlock(const CVOKInfoBlock&) = delete;
  CVOKInfoBlock& operator=(const CVOKInfoBlock&) = delete;

  // Deleting a block first takes its busy flag, waiting at most 10 seconds.
  // When another thread still holds it after that, the fact goes to the
  // service log and the block is left alive (never freed under a user).
  void operator delete(CVOKInfoBlock* block, std::destroying_delete_t);
  // The allocation that goes with it (the global one), and its release when
  // a constructor fails.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;

  // --- Identity ---------------------------------------------------------------
  DWORD GetClassID() const { return m_classId.GetValue(); }
  const mDWORDID& GetClassIDValue() const { return m_classId; }
  // This block's number among the objects of the process (VOKNextInstanceNumber).
  std::uint64_t GetInstanceNumber() const { return m_instanceNumber; }
  DWORD GetEditorWindowClassID() const { return m_editorWindowClassId.GetValue(); }
  void SetEditorWindowClassID(DWORD classId) { m_editorWindowClassId.SetValue(classId); }
  DWORD GetEditorTitleTextID() const { return m_editorTitleTextId; }
  void SetEditorTitleTextID(DWORD textId) { m_editorTitleTextId = textId; }
  const CVOKString& GetName() const { return m_name; }
  void SetName(const CString& name);
  // TRUE for a block whose sub-blocks are alternatives: the chosen one is
  // the first that passes its conditions before a run. A plain flag, not a
  // data item; lists showing the block allow one selection.
  BOOL IsSingleChoice() const { return m_singleChoice ? TRUE : FALSE; }
  void SetSingleChoice(BOOL single) { m_singleChoice = single != FALSE; }
  CVOKInfoBlock* GetParent() const { return m_parent; }
  void SetParentLink(CVOKInfoBlock* parent) { m_parent = parent; }
  DWORD GetConfigID() const { return m_configId.GetValue(); }
  void SetConfigID(DWORD configId) { m_configId.SetValue(configId); }
  DWORD GetConfigVersion() const { return m_configVersion.GetValue(); }
  void SetConfigVersion(DWORD version) { m_configVersion.SetValue(version); }
  BOOL IsUserConfigured() const { return m_userConfigured.GetValue(); }
  void SetUserConfigured(BOOL configured) { m_userConfigured.SetValue(configured ? TRUE : FALSE); }

  // --- State flags ------------------------------------------------------------
  BOOL IsDestroying() const { return m_destroying ? TRUE : FALSE; }
  BOOL IsTransient() const { return m_transient ? TRUE : FALSE; }
  void SetTransient(BOOL transient) { m_transient = transient ? 1 : 0; }
  int GetLazyReadSwitch() const { return m_lazyRead; }
  void SetLazyReadSwitch(int value) { m_lazyRead = value; }
  int GetReadSuppressed() const { return m_readSuppressed; }
  void SetReadSuppressed(int value) { m_readSuppressed = value; }
  int GetReadingNow() const { return m_readingNow; }
  void SetReadingNow(int value) { m_readingNow = value; }
  // The thread identifier of an action running on a thread of its own; 0
  // when none. A walk-stopped block is not entered by the walks.
  DWORD GetWalkStop() const { return m_walkStop.load(); }
  void SetWalkStop(DWORD threadId) { m_walkStop.store(threadId); }
  // The busy flag that CVOKInfoBlockLock takes.
  std::atomic<LONG>* GetBusyFlag() { return &m_busy; }
  // FALSE only when no block whose name equals the given one ignoring case
  // can be met below this block (the sub-blocks of every level, walk
  // exclusions left aside), nor, with aroundToo, below any block of its
  // parent chain; TRUE when one may be. Answered from an index of the names
  // of the top block's tree, kept per thread and made again after the tree's
  // names or sub-blocks change, so a search that cannot find anything is
  // skipped without a walk (infoblock/block/infoblock_name_search.cpp).
  BOOL MayHoldNamedBelow(const CString& name, BOOL aroundToo) const;
  // The block's shape stamp: the same value exactly as long as no name and
  // no sub-block record of the block's tree changed (see infoblock_name_search.cpp).
  std::uint64_t GetShapeStamp() const { return m_shapeStamp.load(std::memory_order_relaxed); }

  // --- Overrides of the value root ---------------------------------------------
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  const CVOKObject* GetUniqueKey() const override;
  BOOL AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop) override;

  // --- Declaring data items --------------------------------------------------
  // The flags of a declared item: written with the configuration, or not.
  static constexpr int kItemNotSaved = 0;
  static constexpr int kItemSaved = 1;
  // Declares one item; null when the name is empty, names a reserved object or
  // a direct sub-block, or is declared already. The flags become the saved
  // flag (1: the configuration writer writes the item).
  CZZVOKInfoBlockDataItemInfo* AddDataItem(CVOKObject* value, CVOKString name, int flags);
  // The same for a name written in the code: its text is kept once for the
  // whole program and shared by every block that declares it.
  template <size_t N>
  CZZVOKInfoBlockDataItemInfo* AddDataItem(CVOKObject* value, const char16_t (&name)[N], int flags) {
    return AddDataItemShared(value, SharedDataItemName(name, N), flags);
  }
  CZZVOKInfoBlockDataItemInfo* ReplaceDataItem(CVOKObject* value, CVOKString name, int flags);
  CZZVOKInfoBlockDataItemInfo* SetOrAddDataItem(CVOKObject* value, CVOKString name, int flags);
  // The record makes and owns a copy of the value (of its run-time class).
  CZZVOKInfoBlockDataItemInfo* AddDataItemCopy(const CVOKObject* value, CVOKString name, int flags);
  void SetEnabledDataItem(mBOOL* value, int flags);
  void SetUniqueKeyDataItem(CVOKObject* value, int flags);
  void AddIndexDataItem(CVOKObject* value, int flags);
  // Declares the items of the other block this block lacks, sharing their
  // value objects (not copies).
  void AdoptDataItemsOf(const CVOKInfoBlock* other);
  void AddCopyExcludedName(const CString& name);
  void RemoveCopyExcludedName(const CString& name);
  BOOL IsCopyExcludedName(const CString& name) const;

  // --- Changing item records --------------------------------------------------
  void SetDataItemClass(const CVOKObject* value, const CRuntimeClass* runtimeClass);
  void SetDataItemClassByName(const CString& name, const CRuntimeClass* runtimeClass);
  void SetDataItemSaved(const CString& name, BOOL saved);
  void SetDataItemMode(const CVOKObject* value, int mode);
  void ClearDataItemReadActions();
  void RemoveDataItem(const CString& name);

  // --- Finding items and values -------------------------------------------------
  INT GetDataItemCount() const { return static_cast<INT>(m_dataItems.size()); }
  CZZVOKInfoBlockDataItemInfo* GetDataItemInfoAt(INT index) const;
  // Scans from the start index to the end, then from the first record up to
  // it; names compare exactly, then ignoring case.
  CZZVOKInfoBlockDataItemInfo* FindDataItem(const CString& name, INT startIndex = 0) const;
  CZZVOKInfoBlockDataItemInfo* FindDataItemByValue(const CVOKObject* value) const;
  BOOL HasDataItem(const CString& name) const;
  BOOL HasEnabledDataItem() const;
  BOOL IsDataItemNullOrEmpty(const CString& name) const;
  // The value object of the named item, or null.
  virtual CVOKObject* GetDataItem(const CString& name) const;
  // Assigns the named item's value from another value with coercion.
  virtual BOOL SetDataItemValue(const CString& name, const CVOKObject* value);
  BOOL SetDataItemValueByName(CVOKString name, const CVOKObject* value);
  virtual BOOL IsNullOrEmpty(const CVOKObject* value) const;
  // Reading named values into objects of the caller's kind, converting
  // between wide text, 8-bit text and string arrays with the block's code
  // page (infoblock/block/infoblock_named_values.cpp).
  virtual BOOL ReadNamedValue(const CString& name, CVOKObject* target);
  // A value the block computes under the name, made into the holder
  // (infoblock/storage/config_road.cpp): the text kinds ("TextDisplayName" ...),
  // "SubBlocksTotal", "DisplayName", "Enabled", the configuration names
  // ("ConfigFilename", "ConfigFolder", "ConfigFileFullName",
  // "ConfigFileExtension", "ConfigFileFullPath", "ConfigFileCacheFullPath"),
  // "IDNumber", "Random" + count, "CodePage", "ConfigFileServerName",
  // "ConfigFileIsExternal", "ConfigXMLNoSubBlocks"; any other name gives the
  // data item of that name (not owned), and none is 16000115. Names compare
  // ignoring case.
  // Subclasses add their own names and fall back to their base.
  virtual BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder);
  // The named value, computed or a data item, as a copy in the holder; a
  // string holding placeholders (not literal text) is expanded against the
  // block, and so is each element of a resource-text array. FALSE without an
  // error record when the name gives no value; FALSE with the errors when
  // computing or expanding fails.
  BOOL GetDataItemValueExpanded(const CString& name, CVOKPtrAutoDeleteObject& holder);
  // Sets one value per entry, in the map's order: the key is a lookup path
  // resolved from the block (ancestors searched) to a data item, which loads
  // the entry's text form. Stops at the first failing entry (the lookup's
  // errors and 16000115); the entries before it stay set.
  virtual BOOL SetValuesFromMap(const CVOKMapStringToString& values);
  BOOL IsDataItemValueEqual(const CString& name, const CVOKObject* value);
  BOOL AssignFromTextLines(const CVOKObject* source, CVOKObject* target);
  BOOL ConvertToWideText(const CVOKObject* source, CVOKObject* target);
  BOOL ConvertTo8BitText(const CVOKObject* source, CVOKObject* target);
  BOOL AssignStringArrayFromText(const CVOKObject* source, CVOKObject* target);
  BOOL SetDataItemsFromStrings(const CVOKMapStringToString& values);
  // The "Interface" item assigned to the target (the target's SetFrom must
  // accept it), else 16000115.
  BOOL GetInterface(CVOKObject* target);
  // The "Interface" item when it holds a COM interface holder; null and
  // 16000115 otherwise.
  BOOL GetInterfacePtr(CVOKPtrIUnknown*& out);
  BOOL IsUniqueKeyEqual(const CVOKObject* value) const;
  BOOL HasSameUniqueKey(const CVOKInfoBlock* other) const;
  BOOL MatchesKeyAndExternalPath(const CVOKObject* key, const CString& path) const;
  // Whether reading the item's value must first read the configuration.
  BOOL ItemTriggersConfigRead(const CZZVOKInfoBlockDataItemInfo* record) const;
  // TRUE when the block must read its configuration before a sub-block of
  // its tree is used: it reads lazily, has not read it yet, is saved to a
  // configuration and is not being read or kept from reading.
  BOOL NeedsConfigReadFor() const;
  // The longest wait of a thread for another thread's read of the block's
  // configuration (infoblock/storage/config_road.h).
  static constexpr DWORD kConfigReadWaitMs = 60000;

  // --- Reading and saving configurations (infoblock/storage/config_road.cpp) ---------------
  // Reads the block's configuration from its file (or, with useCache, its
  // cache file), then the files of the sub-blocks that live in files of their
  // own. *read (may be null) tells whether anything was read. A missing file
  // resets the block to its defaults (keeping its ConfigID) and is no error;
  // a file that cannot be reached (an unreachable share) or read is an error
  // and leaves the block and its sub-blocks as they were.
  virtual BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read);
  // For a block whose declared sub-block class keeps one file per sub-block:
  // refreshes the sub-blocks it has, reads the files no sub-block stands for
  // yet, then lets its external configuration files do the same.
  virtual BOOL ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed);
  // From the last sub-block of the declared class to the first: drops those
  // whose file is gone (or whose path fails), reads again those whose file
  // changed since it was read. Unchanged files cost one stat each.
  BOOL ConfigRefreshSubBlockFiles(BOOL useCache, BOOL* changed);
  // Makes a prototype of the declared class and scans its folder.
  virtual BOOL ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed);
  // Adds a sub-block for every configuration file of the prototype's class in
  // the folder that no sub-block stands for yet.
  BOOL ReadConfigFolder(BOOL useCache, BOOL* changed, CVOKInfoBlock* prototype, const CString& folder);
  // With the flag: writes the cache file alone (TRUE without writing for a
  // block that keeps none). Without: writes the configuration file at
  // "ConfigFileFullPath" (and then its cache file).
  virtual BOOL SaveConfig(BOOL cache);
  // The cache file: in the folder of text 15000673, named by the class ID and
  // ConfigID (8 digits each), or without a ConfigID by the unique key's text
  // with the characters a file name may not hold made blanks; ".cch".
  BOOL GetCacheFilePath(CVOKString& out);
  // Whether the block keeps a cache file (set by its class).
  BOOL GetCacheFlag() const { return m_cacheFlag ? TRUE : FALSE; }
  void SetCacheFlag(BOOL keeps) { m_cacheFlag = keeps != FALSE; }
  // The stamp (platform::FileContentStamp) of the cache file the block was
  // last filled from; 0 when none.
  DWORD64 GetCacheFileStamp() const { return m_cacheFileStamp; }
  void SetCacheFileStamp(DWORD64 stamp) { m_cacheFileStamp = stamp; }
  // Reads the block from its configuration file in the folder.
  virtual BOOL ConfigReadFromFile(CString folder);
  // Makes the main object that an external block's configuration belongs
  // to (class from the first eight digits of its "ExternalMainObjectFilename")
  // and reads it from that file in the main-objects folder (text 15001744)
  // below the external root. The holder must be empty.
  virtual BOOL ReadExternalMainObject(CVOKPtrAutoDeleteObject& holder);
  // The block's own data items as configuration text without its element
  // tag and sub-blocks (the declaration line and the item lines, CR LF),
  // given as hexadecimal text of its UTF-8 bytes, two digits a byte: the
  // computed value "ConfigXMLNoSubBlocks". A non-zero flag fails (16000115).
  virtual BOOL WriteConfigText(BOOL flag, CVOKString& out);
  // TRUE when the file was missing at the last read; a later save finding a
  // file there refuses to overwrite it.
  BOOL WasConfigFileMissingAtRead() const { return m_configFileMissingAtRead ? TRUE : FALSE; }
  void SetConfigFileMissingAtRead(BOOL missing) { m_configFileMissingAtRead = missing != FALSE; }
  // TRUE when the block was made to replace its configuration file: its
  // next save overwrites a file it never read. Any other save over a file
  // the block has not read (or written) is refused like one over a file
  // changed since it was read.
  BOOL ReplacesConfigFile() const { return m_replacesConfigFile ? TRUE : FALSE; }
  void SetReplacesConfigFile(BOOL replaces) { m_replacesConfigFile = replaces != FALSE; }

  // --- Configuration identities, file names and folders (infoblock/block/infoblock_config.cpp) ---
  // The extension of configuration files, "dat" (without the dot).
  virtual BOOL GetConfigFileExtension(CVOKString& out) const;
  CVOKString GetConfigFileExtension() const;
  // Folder, name and extension of the configuration file.
  BOOL GetConfigFileFullPath(CVOKString& out);
  // The configuration folder: the text of kind 16.
  virtual BOOL GetConfigFolderPath(CVOKString& out);
  // The external folder ("FolderPathExternal" of the server above, else of
  // the application) followed by "ExternalConfigFileRelativePath", which
  // must stay inside it.
  virtual BOOL GetExternalConfigPath(CVOKString& out);
  // The external path for an external block, else the configuration folder.
  BOOL GetEffectiveConfigFolder(CVOKString& out);
  // TRUE when the block declares "ExternalConfigFileRelativePath".
  BOOL HasExternalConfigFile() const;
  // The server name of the configuration file: "ConfigFileServerName", else
  // the display name of the server block above (16000115 without one).
  virtual BOOL GetConfigFileServerName(CVOKString& out);
  // Read actions are actions (CVOKAction) run inline on the block, through
  // InfoBlockHooks().runReadAction when it is set (infoblock/seams.h).

  // --- Configuration documents (infoblock/storage/config_hooks.cpp) -------------------
  // Called by the configuration reader: before the data items, before the
  // sub-blocks, before the sub-block files of a block whose declared class
  // keeps files of its own, and at the end. FALSE refuses the read (with the
  // errors on the block); the base accepts.
  virtual BOOL OnConfigReadBegin();
  virtual BOOL OnConfigReadSubBlocks();
  virtual BOOL OnConfigReadSubBlockFiles();
  virtual BOOL OnConfigReadEnd();
  // The persisted text form: the block's configuration document (one
  // element with its sub-blocks), through the configuration layer's seam
  // (infoblock/config_services.h). Errors go to the block.
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // The text form as bytes for requests: UTF-16 with a terminating zero, or
  // UTF-8 with the flag. The reader takes both, and UTF-8 after a zero byte.
  BOOL SaveToBytes(CVOKBinary& bytes, BOOL utf8) const;
  BOOL LoadFromBytes(const CVOKBinary& bytes);
  // The configuration file name without extension: the class ID and the
  // "ConfigID" as 8 decimal digits each, then the texts of the items listed
  // in "ConfigFilenameAddDataItems" (all but the last of fixed text length,
  // none empty or holding a character a file name may not hold). Either ID
  // 0 fails (16000115).
  virtual BOOL GetConfigFileNameWithDataItems(CVOKString& out);
  // The block's class ID as 8 decimal digits; a missing block or ID 0 fails.
  virtual BOOL GetClassFilePrefix(const CVOKInfoBlock* block, CVOKString& out);
  // The name prefix of the files a folder scan of this block takes for the
  // entry (the scan's prototype): here the entry's class prefix
  // (GetClassFilePrefix). A collection whose files carry more than the class
  // in their first characters answers a longer prefix.
  virtual BOOL ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry);
  // The stamp (last-write time, identity and size) of the configuration file
  // when the block last read it; 0 when it has not.
  DWORD64 GetConfigFileStamp() const { return m_configFileStamp; }
  void SetConfigFileStamp(DWORD64 stamp) { m_configFileStamp = stamp; }

  // --- Texts -----------------------------------------------------------------------
  // Text kinds: 1 display name, 4 short description, 5 delete confirmation,
  // 9 logs folder, 15 working text, 16 configuration folder, 17 description
  // of a section, 18 description (infoblock/block/infoblock_texts.cpp).
  void SetTextResourceID(DWORD textKind, DWORD textId);
  // The ID of the block's map; else kind 8 answers kind 7's, 11 15000492, 15
  // 15000652, 17 kind 18's; every other kind 0.
  virtual DWORD GetTextResourceID(DWORD textKind) const;
  virtual CVOKString GetKindResourceFile(DWORD textKind) const;
  // The block's own resource file of a text kind (an empty name removes it);
  // it wins over the class's file and text ID.
  void SetTextResourceFile(DWORD textKind, const CString& fileName);
  // The block's own numbered texts, kept in a map made on first use (a block
  // without any holds only a null pointer). A later text of a kind replaces
  // the earlier one. GetKindText answers the block's own text of a kind
  // before anything its class gives: the texts of kinds 17 and 18 name a
  // description file, which is formatted with the block as its source (the
  // product's rules name their ".ibs" files so); any other kind is answered
  // as the text stands. Copies of the block (SetFrom, CreateCopy) keep them.
  void SetNumberedText(DWORD textKind, const CString& text);
  // The block's own text of a kind; FALSE when it holds none.
  BOOL GetNumberedText(DWORD textKind, CString& out) const;
  BOOL HasNumberedTexts() const { return (m_rare && m_rare->numberedTexts) ? TRUE : FALSE; }
  // Takes over the source's own numbered texts and resource files (a text
  // of the same kind replaces this block's); used by the copies.
  void CopyOwnTextsFrom(const CVOKInfoBlock& source);
  // The display name: the class's text of kind 1 (expanded against the
  // block; a missing text is 16000148), else the "DisplayName" item (a
  // string, the item a CVOKStringDataItemName names, or the text of an mDWORD
  // ID); TRUE and empty with neither.
  virtual BOOL GetDisplayName(CVOKObject& out);
  // The block's text of a kind: its own numbered text (SetNumberedText),
  // else its resource file, else its text ID; without one kind 16 answers
  // the application's "FolderPathSettings" and kinds 17 and 18 the display
  // name. Kind 16 ends with a backslash.
  virtual BOOL GetKindText(DWORD textKind, CVOKString& out);
  // The text kind of a computed-value name ("TextDisplayName" 1 and the
  // others); 0 for any other name.
  static DWORD TextKindOfName(const CString& name);
  // TRUE when the block has an "Interface" item holding a value.
  virtual BOOL IsInterfaceOpen() const;
  // The open mode of the block's file or stream; 0 for blocks without one.
  virtual DWORD GetFileHandle() const;
  // Opens the block's file in the mode (0 read, 1 write appending, 2
  // create); blocks without a file fail (16000115).
  virtual BOOL FileOpen(DWORD mode);
  // Reads up to count bytes of the block's file into the bytes; read holds
  // the number read. Blocks without a file fail (16000115).
  virtual BOOL FileRead(CVOKBinary& bytes, DWORD count, DWORD& read);
  // Closes the interface (unless it is locked open) when the mode differs
  // from the block's file state, then opens the file in that mode.
  BOOL ReopenFile(DWORD mode);
  // Sets "InterfaceLockOpen" to true, declaring it when missing.
  void SetInterfaceLockOpen();
  void RemoveInterfaceLockOpen();
  // TRUE when a direct sub-block has the key as its "UniqueKey".
  BOOL HasSubBlockWithUniqueKey(const CVOKObject* key);
  // TRUE when the object is this block, a direct sub-block, or the
  // "UniqueKey" of a sub-block; FALSE for null.
  virtual BOOL IsRelatedTo(const CVOKObject* object);

  // --- Reserved names ----------------------------------------------------------
  // The object a reserved name stands for: the block's own name gives the
  // block, "Errors" its error list, "SubBlockLastCreated" the last created
  // sub-block. TRUE with a null object for any other name; FALSE on failure.
  virtual BOOL GetNamedObject(const CString& name, CVOKObject*& out);

  // --- Lookups -------------------------------------------------------------------
  // The block's own lookup member; the base has none and fails (16000115).
  // Actions set the lookup of the object they work on.
  virtual BOOL SetLookup(CVOKLookup lookup);
  BOOL AssignLookup(CVOKLookup lookup);
  // The object the block itself answers for a lookup step that searches at
  // it (before its sub-blocks and relatives are searched); the base answers
  // nothing (null).
  virtual CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup);

  // --- Notifications -------------------------------------------------------------
  // Passes a notification object up to the parent; nothing at the root.
  virtual void NotifyParent(CVOKObject* notification);

  // --- Event log (infoblock/block/infoblock_event_log.cpp) ---------------------------------------------
  // Writes one event-log item: the text expanded against the object (null:
  // this block, or an action's action object), the log type as its number,
  // the extra value's text form (when given) and the current time. An empty
  // text fails (16000115); a failed expansion is passed up.
  virtual BOOL LogEventText(const CVOKString& text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue);
  // Hands the item up to the parent block; TRUE at the root.
  virtual BOOL WriteEventLog(CVOKEventLogItem* item);
  // Writes the lines of a resource text file as log messages about the
  // preferred object (else the object, else this block), skipping empty
  // lines: each "<%...%>" field (nested pairs counted) is expanded against
  // this block, every occurrence of it replaced by the expansion, or by the
  // text of the block's errors when it cannot be expanded; expansions are
  // never expanded again. A line with a field that has no closing "%>" is
  // not written. FALSE only without resources or the file (16000115).
  virtual BOOL AddLogMessage(const CString& resourceFileName, CVOKObject* object, CVOKObject* preferred);
  // The text of a resource file cut at line feeds; FALSE with the resources'
  // errors.
  BOOL GetResourceTextLines(const CString& resourceFileName, CVOKArrayString& lines);

  // --- Declared sub-block class -----------------------------------------------
  BOOL SetSubBlockClass(const CRuntimeClass* runtimeClass, int flag);
  BOOL SetSubBlockClassMode1(const CRuntimeClass* runtimeClass);
  BOOL SetSubBlockClassMode2(const CRuntimeClass* runtimeClass);
  const CRuntimeClass* GetSubBlockClass() const { return m_subBlockClass; }
  int GetSubBlockClassFlag() const { return m_subBlockClassFlag; }
  int GetSubBlockClassMode() const { return m_subBlockClassMode; }
  BOOL IsOfSubBlockClass(const CObject* object) const;
  virtual BOOL HasSubBlocksOfDeclaredClass(BOOL derivedAllowed) const;
  void SetMemberSubBlockClass(const CVOKInfoBlock* block, const CRuntimeClass* runtimeClass);
  void SetMemberSubBlockLookup(const CVOKInfoBlock* block, const CRuntimeClass* runtimeClass, const CVOKObject* lookup);
  void SetSubBlockIDMapping(DWORD sourceId, DWORD targetId);
  // The mapped ID of a stored class ID; 0 when none.
  DWORD GetSubBlockIDMapping(DWORD sourceId) const;

  // --- Adding sub-blocks --------------------------------------------------------------
  // Attaches an existing block (not owned); see the class comment.
  void AddSubBlock(CVOKInfoBlock* child, int flag, const CString& name);
  void AddSubBlock(CVOKInfoBlock* child, int flag);
  // Adds a copy of the block as a new sub-block of the declared class.
  virtual CVOKInfoBlock* AddSubBlock(const CVOKInfoBlock* block);
  virtual CVOKInfoBlock* CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name, INT position);
  virtual CVOKInfoBlock* CreateDeclaredSubBlock(const CVOKInfoBlock* prototype, int flag, const CString& name,
                                                INT position);
  CVOKInfoBlock* GetOrCreateSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL derivedAllowed);
  CVOKInfoBlock* AddUserConfiguredSubBlock(CVOKInfoBlock* block, BOOL enabled);
  // The sub-block that stands for the assignment: the one with its unique
  // key and its "ExternalConfigFileRelativePath". Null for a null
  // assignment, a missing or non-text path item, or an empty key.
  CVOKInfoBlock* FindSubBlockForAssignment(const CVOKInfoBlock* assignment);
  CVOKInfoBlock* GetLastCreatedSubBlock() const { return m_lastCreated; }

  // --- Removing and ordering ------------------------------------------------------
  // 1 when the block was a sub-block (deleted only when this block owned it).
  virtual BOOL RemoveSubBlock(CVOKInfoBlock* block);
  BOOL RemoveSubBlockByName(const CString& name);
  BOOL RemoveSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL derivedAllowed);
  BOOL RemoveSubBlockAt(INT index);
  // Takes the sub-block at the index out of the table without deleting it:
  // the caller owns it afterwards when this block owned it (answered in
  // *owned). Null for an index out of range or a record that holds no block.
  CVOKInfoBlock* TakeOutSubBlockAt(INT index, BOOL* owned);
  virtual BOOL RemoveAllSubBlocks();
  BOOL ClearSubBlocks();
  BOOL GetSubBlockIndices(const CVOKArrayPtr& blocks, std::vector<INT>& indices) const;
  BOOL MoveSubBlocksUp(const CVOKArrayPtr& blocks);
  BOOL MoveSubBlocksDown(const CVOKArrayPtr& blocks);

  // --- Querying ------------------------------------------------------------------------
  virtual INT GetSubBlockCount() const;
  // The number of records of the sub-block table (lists override
  // GetSubBlockCount to count their entries instead).
  INT GetSubBlockCountDirect() const { return m_subBlocks.GetCount(); }
  virtual CZZVOKInfoBlockSubBlockInfo* GetSubBlock(INT index) const;
  CVOKInfoBlock* GetSubBlockAt(INT index) const;
  BOOL IsSubBlock(const CVOKInfoBlock* block) const;
  CZZVOKInfoBlockSubBlockInfo* FindSubBlockInfo(const CVOKInfoBlock* block) const;
  INT IndexOfSubBlock(const CVOKInfoBlock* block) const;
  BOOL GetSubBlockFlag(const CVOKInfoBlock* block) const;
  CVOKInfoBlock* GetDeclaredSubBlockAt(INT n) const;
  CVOKInfoBlock* FindAncestorOfClass(const CRuntimeClass* runtimeClass) const;
  BOOL IsDescendantOf(const CVOKInfoBlock* block) const;
  CVOKInfoBlock* FindInAncestorSubBlockOfClass(const CRuntimeClass* ancestorClass,
                                               const CRuntimeClass* subBlockClass) const;
  BOOL IsChainAncestorOf(const CVOKInfoBlock* block) const;

  // Searches; levels goes on into deeper levels, visited is shared by the
  // recursive calls (null: the search makes its own).
  CVOKObject* FindSubBlock(const CString& name, BOOL levels = FALSE, CVOKMapPtrToPtr* visited = nullptr,
                           INT startIndex = 0);
  BOOL HasSubBlockNamed(const CString& name);
  virtual CVOKInfoBlock* FindSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL single, BOOL derivedAllowed) const;
  CVOKInfoBlock* FindBlockOfClass(const CRuntimeClass* runtimeClass, BOOL levels, CVOKMapPtrToPtr* visited = nullptr);
  CVOKInfoBlock* FindBlockForSubBlockClass(const CRuntimeClass* runtimeClass, BOOL levels,
                                           CVOKMapPtrToPtr* visited = nullptr);
  CVOKInfoBlock* FindBlockForSubBlockClassOrBase(const CRuntimeClass* runtimeClass, BOOL levels);
  CVOKInfoBlock* FindBlockByConfigID(DWORD configId, BOOL levels, CVOKMapPtrToPtr* visited = nullptr);
  CVOKInfoBlock* FindSubBlockByUniqueKey(const CVOKObject* key, BOOL levels, CVOKMapPtrToPtr* visited, BOOL withPath,
                                         const CString& path);
  CVOKInfoBlock* FindSubBlockByUniqueKeyOf(const CVOKInfoBlock* block, BOOL levels);
  CVOKInfoBlock* FindSubBlockByDisplayName(const CString& text, BOOL levels, CVOKMapPtrToPtr* visited = nullptr);
  CVOKInfoBlock* FindSubBlockByDataItemValue(const CString& name, const CVOKObject* value, BOOL levels,
                                             CVOKMapPtrToPtr* visited = nullptr);
  void CollectSubBlocksByClassID(DWORD classId, CVOKArrayPtr& blocks, const CRuntimeClass* excludedClass, BOOL levels,
                                 CVOKMapPtrToPtr* visited = nullptr);

  // --- Related blocks and configuration ----------------------------------------------
  void AddExcludedSubBlock(const CVOKInfoBlock* block);
  // Walks enter the block again (a block that leaves its parent must not
  // stay in the set, where one made later at its address would be skipped).
  void RemoveExcludedSubBlock(const CVOKInfoBlock* block);
  void AddCopyExcludedSubBlock(const CVOKInfoBlock* block);
  void AddAppliedClass(const void* pointer);
  void RemoveAppliedClass(const void* pointer);
  BOOL IsWalkExcluded(const CVOKInfoBlock* block) const;
  BOOL IsCopyExcludedSubBlock(const CVOKInfoBlock* block) const;
  BOOL HasAppliedClass(const void* pointer) const;
  void CollectRelatedBlocks(CVOKMapPtrToPtr& blocks);
  void CollectTreeUpward(CVOKMapPtrToPtr& blocks, BOOL includeDeclared);
  BOOL IsSavedToConfig() const;
  BOOL HasOwnConfigFile() const;
  // The configuration file name; the configuration layer gives it, empty here.
  virtual CVOKString GetConfigFileName() const;
  virtual CVOKInfoBlock* GetTempSubBlock(const CString& name, CVOKInfoBlock* target);
  CVOKInfoBlock* GetTempSubBlock(CVOKString name) { return GetTempSubBlock(name.GetCString(), nullptr); }

  // --- Copying (infoblock/block/infoblock_copy.cpp) ------------------------------------------------
  // Returns the block to the state of a new block of its class (Reset).
  BOOL Clear() override;
  // From another info block: CopyFrom (source, no missing sub-blocks made,
  // with sub-blocks). Any other source: FALSE.
  BOOL SetFrom(const CVOKObject* source) override;
  // Makes a new block of this block's class in the holder and copies this
  // block into it; the copy gets this block's parent link (without being
  // added to the parent) and is transient when the settings block's
  // "TreatAsAdd" is true (settings may be null).
  virtual BOOL CreateCopy(CVOKPtrAutoDeleteObjectInfoBlock& holder, const CVOKInfoBlock* settings);
  // Makes this block a deep copy of the source: data items (except the
  // copy-excluded names), and with the flag the sub-blocks to any depth.
  // Sub-blocks of the declared class are recreated from the source's; other
  // sub-blocks are matched (unique key, name, class) and, with createMissing,
  // created when unmatched. Each source block is copied once.
  virtual BOOL CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks);
  BOOL CopyDataItems(const CVOKInfoBlock* source);
  virtual BOOL CopyItemValue(CZZVOKInfoBlockDataItemInfo* destination, const CZZVOKInfoBlockDataItemInfo* source);
  // Copies the configuration of the source without touching "Interface";
  // visited is shared by the recursive calls (null: a fresh one).
  virtual BOOL CopyFromKeepInterface(const CVOKInfoBlock* source, CVOKMapPtrToPtr* visited);
  // The direct sub-block that corresponds to a block of another tree: the
  // same "UniqueKey" (for a block of the declared class), else the same
  // name, else with the fallback the first sub-block of the block's class.
  CVOKInfoBlock* FindMatchingSubBlock(const CVOKInfoBlock* block, BOOL classFallback, INT indexHint) const;

  // --- Collecting, counting, removing and ordering sub-blocks (infoblock/block/infoblock_copy.cpp) ---
  // The sub-blocks breadth first; associated-object lists and walk-stopped
  // blocks (with all under them) are not entered.
  BOOL CollectSubBlocksTree(CVOKArrayPtr& out, BOOL allLevels);
  BOOL CollectSubBlocksOfClasses(const CVOKArrayPtrRuntimeClass& classes, CVOKArrayPtr& out,
                                 const CRuntimeClass* excludedClass, BOOL allLevels, BOOL derived);
  BOOL CollectSubBlocksOfClass(const CRuntimeClass* runtimeClass, CVOKArrayPtr& out, BOOL allLevels, BOOL derived);
  BOOL CollectDeclaredSubBlocks(CVOKArrayPtr& out, BOOL derived);
  INT CountSubBlocksOfClass(const CRuntimeClass* runtimeClass) const;
  // The direct sub-blocks of the declared class ("SubBlocksTotal").
  INT GetSubBlocksTotal(BOOL derived) const;
  // Every block under this one that the related-block walks may visit.
  void CollectTreeBlocks(CVOKMapPtrToPtr& blocks);
  BOOL RemoveSubBlocks(const CVOKArrayPtr& blocks);
  BOOL RemoveSubBlocksOfClass(const CRuntimeClass* runtimeClass);
  BOOL RemoveDeclaredSubBlocks();
  BOOL RemoveSubBlocksNotListed(CVOKArrayPtr blocks);
  // Puts the records in the order of the list, which must hold each direct
  // sub-block exactly once.
  BOOL SetSubBlockOrder(const CVOKArrayPtr& blocks);
  BOOL ReverseSubBlockOrder();
  BOOL SortSubBlocksByIndex(BOOL descending);

  // --- Reset and the interface (infoblock/block/infoblock_copy.cpp) ------------------------------------
  // Closes the interface (unless held open), empties the temporary area and
  // copies a new block of the class (the application's prototype when it
  // has one) into this block.
  virtual BOOL Reset();
  // Empties the "Interface" item; FALSE without one.
  virtual BOOL ClearInterface();
  // With force, drops "InterfaceLockOpen" and closes; without, closes unless
  // "InterfaceLockOpen" is true.
  BOOL InterfaceClose(BOOL force);

  // --- Inline members (infoblock/block/infoblock_members.cpp) ---------------------------------------
  // The configured flag.
  virtual BOOL IsConfigured() const;
  // When a sub-block class is declared, removes every sub-block of that class
  // (derived classes counted), last first; sub-blocks of other classes stay.
  virtual void ResetMembers();
  // With `selected` and a selected image index of 0 or more, that index;
  // otherwise the image index (-1 when none).
  int GetImageIndex(BOOL selected) const override;
  void SetImageIndex(int image, int selectedImage) {
    m_imageIndex = image;
    m_selectedImageIndex = selectedImage;
  }
  // TRUE when the block itself or one of its direct sub-blocks is of the
  // class (no deeper levels).
  BOOL HasBlockOfClass(const CRuntimeClass* runtimeClass) const;
  // TRUE when a direct sub-block has the same "UniqueKey" as the block.
  BOOL HasSubBlockWithKeyOf(const CVOKInfoBlock* block) const;
  // The record at the index of the sub-block table; null outside it.
  CZZVOKInfoBlockSubBlockInfo* GetSubBlockInfo(INT index) const { return m_subBlocks.GetAt(index); }
  // The sub-block at the index when it is a T; null otherwise.
  template <class T>
  T* GetSubBlockOfClassAt(INT index) const {
    return DYNAMIC_DOWNCAST(T, GetSubBlockAt(index));
  }
  // Builds the block's error text for the message display, which the
  // service does not show: nothing is shown, logged or returned.
  static void ShowErrors(const CVOKInfoBlock* block, LPARAM extra);

  // --- Associated objects (infoblock/block/infoblock_associated.cpp) ---------------------------------
  // The object named "AssociatedObjects", else the direct sub-block of that
  // name, when it is an associated-objects list; null otherwise.
  CVOKInfoBlocksAssociated* GetAssociatedObjects();

  // --- Enabled ---------------------------------------------------------------------------
  // "Enabled" when the block has it; TRUE otherwise.
  virtual BOOL IsEnabled() const;
  // The gate of any block: TRUE when the block's own conditions-and-exceptions
  // set (if any) holds for the block and the block is enabled. A failing set
  // closes the gate (its errors stay recorded on the set). Defined with the
  // condition sets (infoblock/rules/action_condition.cpp).
  virtual BOOL ConditionsCheckBeforeRun();

  // --- Conditions and exceptions (infoblock/block/infoblock_members.cpp) -------------------
  // The block's own conditions-and-exceptions set, which the gate consults;
  // null when it has none. The block owns what it is given (null removes).
  CVOKObject* GetConditionsAndExceptions() const { return m_conditionSet.get(); }
  void SetConditionsAndExceptions(CVOKObject* set);
  // The number of sub-blocks whose gate is open.
  virtual INT GetEnabledSubBlockCount();
  // A block stored with its parent has the parent's configuration read when
  // it was not read yet; a block without parent succeeds. A block whose
  // record in its parent is not stored with the parent fails (16000115).
  virtual BOOL IsSavedWithParent();

  // --- Showing the block in a window (infoblock/block/infoblock_display.cpp) ---------------------------
  // The pseudo window class of files: a file block shown through the
  // file-system object's file dialog instead of a window.
  static constexpr DWORD kFileWindowClassID = 17000160;
  // Shows the block in the window of the settings' "IDW" (else the block's
  // editor window class, else the class registry's window linked to its
  // class; the choice is written back into "IDW"). No window class, or a
  // class that makes no window: FALSE without an error record. A window
  // that edits another block for this one shows that block for editing.
  // The window's failure or cancel: FALSE with its errors.
  virtual BOOL Display(CZZVOKInfoBlockDisplaySettings* settings);
  // Edits the block through Display: on a copy unless "ModifyDirect" (always
  // direct for a block with an external configuration file); on success the
  // copy is assigned back under the block lock and "Configured" becomes
  // TRUE. A failed or cancelled edit leaves the block as it was.
  BOOL DisplayForEdit(CZZVOKInfoBlockDisplaySettings* settings);
  // DisplayForEdit with fresh settings whose dialog parent is the window.
  BOOL DisplayForEditWithParent(CVOKObject* parent);
  // DisplayForEdit with fresh settings naming the window class ("IDW"), and
  // a dialog parent.
  BOOL DisplayForEditWithClass(DWORD windowClassId);
  BOOL DisplayForEditWithClassAndParent(DWORD windowClassId, CVOKObject* parent);

  // --- Making, opening, copying and editing together (infoblock/block/infoblock_editing.cpp) ---
  // The default window of CreateWindowObject (the rename window), the
  // default copy window, and the window that offers a new condition's class.
  static constexpr DWORD kRenameWindowClassID = 17000053;
  static constexpr DWORD kCopyWindowClassID = 17000338;
  static constexpr DWORD kConditionsAddWindowClassID = 17000247;
  // Makes a new sub-block through its editor: the class is the one
  // DisplayAdd offers when the block declares
  // "SubBlocksDynamicAvailableClasses", else the declared sub-block class.
  // A transient block of that class with this block as its parent (not yet
  // a sub-block) is shown (Display); on OK a declared sub-block assigned from
  // it (an entry, for an associated-object list) is attached and put into
  // the result. Sub-block modes 1 and 2 give the new block a "ConfigID".
  // FALSE with the errors here; a cancelled editor attaches nothing.
  // A block with an adding delegate passes the call to the delegate, which
  // answers in its place (its errors are taken over here).
  virtual BOOL CreateNewSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result);
  // The block that adds sub-blocks on behalf of this one (borrowed: it must
  // outlive this block or be taken away first); null by default. FALSE,
  // leaving the delegate as it was, for a delegate that is this block or
  // whose own delegates lead back to it.
  CVOKInfoBlock* GetAddingDelegate() const { return m_rare ? m_rare->addingDelegate : nullptr; }
  BOOL SetAddingDelegate(CVOKInfoBlock* delegate);
  // Lets the user choose the class of a new sub-block; offered for condition
  // sub-blocks only (the conditions-add window). FALSE with the errors here.
  virtual BOOL DisplayAdd(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrRuntimeClass& chosen);
  // Shows the block in a window of the settings' "IDW" (0 becomes the
  // rename window's class). No window can be made: FALSE without an error
  // record; otherwise the window's answer, with its errors taken over. The
  // window works on a copy assigned back on OK (on the block itself with
  // "ModifyDirect" or an external configuration file), so a cancelled
  // window leaves the block as it was.
  virtual BOOL CreateWindowObject(CZZVOKInfoBlockDisplaySettings* settings);
  // Duplicates the sub-block through the copy window (the settings' "IDW";
  // 0 becomes the copy window's class): a new sub-block of the declared
  // class is filled from the block (or, for a block in an external
  // configuration file, read from that file) and kept when the user
  // confirms: it gets the name entered ("DisplayNameCopy" of the window) as
  // "DisplayName", starts disabled, and is saved at once under sub-block
  // mode 2. Otherwise the new sub-block is removed again and the answer is
  // FALSE. The copy goes into the result.
  virtual BOOL DisplayCopy(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block, CVOKPtrObject& copy);
  // DisplayCopy for a direct sub-block, passed to the parent of the nearest
  // external-configuration-files block above when the sub-block lives in an
  // external configuration file. The result is empty when no copy was made;
  // a missing block or link fails with the general failure code.
  BOOL DisplayCopyOf(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block, CVOKPtrObject& copy);
  // Edits the blocks together: one new block of their (common) class is
  // edited (DisplayForEdit) and every block takes its values, keeping its
  // own identity ("ConfigID", "UniqueKey", "DisplayName", name and external
  // path). With an "IDW" the blocks are first replaced by those that window
  // edits for them. FALSE with the errors here; cancelled, nothing changes.
  BOOL DisplayForEditMultiple(CZZVOKInfoBlockDisplaySettings* settings, CVOKArrayPtrInfoBlock& blocks);
  // The message routine: nothing is shown in the service, which answers
  // IDCANCEL (2).
  int ShowMessageBox(const CString& text, UINT type, CVOKObject* owner);
  // The resource text of the ID (expanded against the block) in a yes/no
  // message with the exclamation icon; the answer (IDYES is 6).
  int ShowMessageBoxYesNo(DWORD textId);
  // The resource text as a warning (MB_OK with the exclamation icon) and as
  // information, both without an owner; the answer.
  int ShowMessageBoxWarning(DWORD textId);
  int ShowMessageBoxInformation(DWORD textId);
  // Adds the columns a list of blocks of this kind shows (a console's result
  // pane, a window's list) to the column set; nothing by default
  // (infoblock/block/summary_items.h).
  virtual void UpdateSummaryItems(CVOKInfoBlock* columns);

 protected:
  // Removes the record at the index (deleting an owned block).
  void RemoveRecordAt(INT index);

 private:
  // The storage road reads and sets the read state and the reader slot.
  friend BOOL VOKConfigReadIfNeeded(CVOKInfoBlock& block, const CString& folder, BOOL acceptCache, BOOL* read);
  friend BOOL VOKRunDataItemReadAction(CVOKInfoBlock& block, CZZVOKInfoBlockDataItemInfo* record);
  // The visited set of one search (infoblock/block/infoblock_subblocks.cpp).
  struct VisitState;
  // The object behind the reserved name "Errors".
  CVOKObject* ErrorsObject();
  CVOKObject* FindSubBlockImpl(const CString& name, BOOL levels, VisitState& visited, INT startIndex);
  CVOKInfoBlock* FindBlockOfClassIn(const CRuntimeClass* runtimeClass, BOOL levels, VisitState& state);
  CVOKInfoBlock* FindBlockForSubBlockClassIn(const CRuntimeClass* runtimeClass, BOOL levels, VisitState& state);
  CVOKInfoBlock* FindBlockByConfigIDIn(DWORD configId, BOOL levels, VisitState& state);
  CVOKInfoBlock* FindSubBlockByUniqueKeyIn(const CVOKObject* key, BOOL levels, VisitState& state, BOOL withPath,
                                           const CString& path);
  CVOKInfoBlock* FindSubBlockByDisplayNameIn(const CString& text, BOOL levels, VisitState& state);
  CVOKInfoBlock* FindSubBlockByDataItemValueIn(const CString& name, const CVOKObject* value, BOOL levels,
                                               VisitState& state);
  // The deeper part of those searches: with the levels flag, the step run on
  // each sub-block not yet visited; the first block it finds.
  template <class Step>
  CVOKInfoBlock* SearchDeeper(BOOL levels, VisitState& state, Step step);
  void CollectSubBlocksByClassIDIn(DWORD classId, CVOKArrayPtr& blocks, const CRuntimeClass* excludedClass, BOOL levels,
                                   VisitState& state);
  void ForgetHolder(CVOKInfoBlock* holder);
  void AddHolder(CVOKInfoBlock* holder);
  // Gives this block and every block that holds it, at any level, a new
  // shape stamp: their trees' names or sub-blocks changed.
  void NoteShapeChanged();
  // A stamp never given before.
  static std::uint64_t NewShapeStamp();
  // The shared text of a name written in the code (at most `capacity` code
  // units, up to its terminator); the same object for the same text.
  static const CVOKString* SharedDataItemName(const char16_t* text, size_t capacity);
  CZZVOKInfoBlockDataItemInfo* AddDataItemShared(CVOKObject* value, const CVOKString* name, int flags);
  // FALSE when an item of the name cannot be declared (see AddDataItem).
  BOOL CanDeclareDataItem(const CString& name);
  // FALSE when the name is empty or names a reserved object or a direct
  // sub-block (the part of CanDeclareDataItem besides the items).
  BOOL IsNameFreeOfObjects(const CString& name);
  // Gives up the shared shape: the block indexes its own names.
  void LeaveDataItemLayout();
  // The name index of the data items (infoblock/block/infoblock.cpp): made once a
  // block has more than a handful of items, rebuilt when one is removed.
  void IndexDataItemAt(INT position);
  void RebuildDataItemIndex();
  BOOL IsLinkedFrom(const CVOKInfoBlock* holder) const;

  const std::uint64_t m_instanceNumber = VOKNextInstanceNumber();
  mDWORDID m_classId;
  mDWORDID m_editorWindowClassId;
  CVOKString m_name;
  int m_lazyRead = 0;
  int m_readSuppressed = 0;
  int m_readingNow = 0;
  mBOOL m_userConfigured;
  mBOOL m_configHasBeenRead;
  mBOOL m_configReadCache;
  CVOKInfoBlock* m_parent = nullptr;
  mBOOL m_configured;
  int m_destroying = 0;
  std::atomic<LONG> m_busy{0};
  std::atomic<DWORD> m_walkStop{0};
  // Changes, to a value never used before, whenever a name or a sub-block
  // record of this block's tree changes (NoteShapeChanged).
  std::atomic<std::uint64_t> m_shapeStamp{NewShapeStamp()};
  const CRuntimeClass* m_subBlockClass = nullptr;
  int m_subBlockClassFlag = 0;
  int m_subBlockClassMode = 0;
  int m_transient = 0;
  CZZVOKInfoBlockDataItemTable m_dataItems;
  // The names the block declared, in order, shared with every block that
  // declared the same names in the same order (the blocks of one class), and
  // their name index made once for all of them. Null once the block leaves
  // that shape (an item removed, a name made at run time); from then on the
  // block keeps its own name index in m_dataItemSlots.
  const CZZVOKInfoBlockDataItemLayout* m_layout = nullptr;
  // Open-addressed slots holding item positions by the ASCII case-blind hash
  // of their names (-1: free); empty while a scan or the shared index serves.
  std::vector<INT> m_dataItemSlots;
  CZZVOKInfoBlockSubBlockInfoArray m_subBlocks;
  // The parts few blocks use, together, made on first use (Rare()).
  struct RareParts {
    // Every block excludes "Interface" from copies (a flag of the block);
    // the other names sit here.
    std::unique_ptr<CVOKMapStringToString> copyExcludedNames;
    std::unique_ptr<CVOKMapPtrToPtr> copyExcludedSubBlocks;
    std::unique_ptr<CVOKMapDWORDToDWORD> subBlockIdMap;
    std::unique_ptr<CVOKMapDWORDToDWORD> textResourceIds;
    std::unique_ptr<std::map<DWORD, CString>> textResourceFiles;
    std::unique_ptr<CVOKMapDWORDToString> numberedTexts;
    std::unique_ptr<CVOKMapPtrToPtr> walkExcluded;
    // Value objects whose read action runs now.
    std::unique_ptr<CVOKMapPtrToPtr> beingRead;
    // The block that adds sub-blocks on behalf of this one (borrowed).
    CVOKInfoBlock* addingDelegate = nullptr;
  };
  RareParts& Rare();
  std::unique_ptr<RareParts> m_rare;
  std::unique_ptr<CVOKMapPtrToPtr> m_appliedClasses;
  CVOKInfoBlock* m_lastCreated = nullptr;
  mDWORDID m_configId;
  mDWORD m_configVersion{7};
  CVOKTime m_lastModifiedTime;
  CVOKString m_lastModifiedBy;
  CVOKString m_configComputer;
  DWORD m_editorTitleTextId = 0;
  // The blocks that hold a record of this block, the parent among them.
  std::vector<CVOKInfoBlock*> m_holders;
  // Set by the deleting path once it holds the busy flag.
  bool m_lockedForDelete = false;
  int m_imageIndex = -1;
  int m_selectedImageIndex = -1;
  DWORD64 m_configFileStamp = 0;
  DWORD64 m_cacheFileStamp = 0;
  std::unique_ptr<CVOKObject> m_conditionSet;
  bool m_cacheFlag = false;
  bool m_interfaceCopyExcluded = false;
  bool m_configFileMissingAtRead = false;
  bool m_replacesConfigFile = false;
  bool m_singleChoice = false;
  // The slot of the thread that reads the block's configuration now
  // (ConfigReadIfNeeded): one reader per block; the others wait for it on
  // the clock.
  CVOKOwnedSlot m_configReader;
};

// Suppresses the configuration reading of a block while the scope is open
// and restores the previous setting when it ends.
// Appends a relative path from stored data (an external configuration path
// or file name) to a folder that ends with "\": refuses (FALSE, out empty)
// an empty or absolute path, a drive or UNC form, a ".." or "." component,
// an empty component, and characters a file name may not hold, so the
// result always stays inside the folder.
BOOL VOKAppendRelativePath(const CString& folder, const CString& relative, CString& out);
// TRUE when the text holds a character that a file name may not hold.
BOOL VOKFileNameHasInvalidChars(std::u16string_view name);

class CVOKReadSuppressScope {
 public:
  explicit CVOKReadSuppressScope(CVOKInfoBlock* block);
  ~CVOKReadSuppressScope();
  CVOKReadSuppressScope(const CVOKReadSuppressScope&) = delete;
  CVOKReadSuppressScope& operator=(const CVOKReadSuppressScope&) = delete;

 private:
  CVOKInfoBlock* m_block;
  int m_before;
};
