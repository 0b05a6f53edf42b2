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
// What works on a block from outside its core sits with its facet, as free
// functions on a block: in block/ the records (infoblock_records.h), the
// configuration identity and safe paths (infoblock_config.h), named values
// and the interface (block_values.h), sub-block lists (subblock_lists.h),
// texts (text_kinds.h) and editing in windows (block_display.h); the
// configuration road in storage/config_road.h; the rule side (actions,
// conditions, selections) in rules/block_rules.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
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
class CVOKBinary;
class CVOKEventLogItem;
class CVOKPtrAutoDeleteObjectInfoBlock;
class CVOKArrayPtrInfoBlock;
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

  // Deleting a block first asks it to let go (LetGoBeforeDelete), then takes
  // its busy flag (at most 10 seconds); a block that does not let go or is
  // still held after that is logged and left alive, never freed under a user.
  void operator delete(CVOKInfoBlock* block, std::destroying_delete_t);
  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;
  // Asked by the delete path before any destructor runs, while the block is
  // whole: a block that a thread of its own (or of a block it owns) still
  // uses has that thread stopped and waits until it has let go. FALSE when
  // a thread did not let go within its bound: the block is then not freed.
  // Nothing runs on a plain block: TRUE.
  virtual BOOL LetGoBeforeDelete();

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
  // TRUE for a block whose sub-blocks are alternatives, the first passing its
  // conditions chosen before a run (a plain flag, not a data item).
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
  // The "Configured" item (IsConfigured answers it).
  void SetConfigured(BOOL configured) { m_configured.SetValue(configured ? TRUE : FALSE); }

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
  // The thread of an action running on its own thread (0: none); walks skip it.
  DWORD GetWalkStop() const { return m_walkStop.load(); }
  void SetWalkStop(DWORD threadId) { m_walkStop.store(threadId); }
  // The busy flag that CVOKInfoBlockLock takes.
  std::atomic<LONG>* GetBusyFlag() { return &m_busy; }
  // FALSE only when no block of the name (ignoring case) can be met below this
  // block (with aroundToo, below its parent chain); from a per-thread name index.
  BOOL MayHoldNamedBelow(const CString& name, BOOL aroundToo) const;
  // The same value exactly as long as no name or sub-block of the tree changed.
  std::uint64_t GetShapeStamp() const { return m_shapeStamp.load(std::memory_order_relaxed); }
  // The first direct sub-block named so ignoring case (up to the name's first
  // zero character), or null; from a memory of the names (m_subBlockNames).
  CVOKInfoBlock* FindDirectSubBlockNamed(std::u16string_view name) const;
  // TRUE once a sub-block record was given a member class (SetMemberSubBlock-
  // Class, -Lookup); until then no sub-block has a read action to run.
  BOOL HasMemberSubBlocks() const { return m_memberSubBlocks.load(std::memory_order_acquire) ? TRUE : FALSE; }

  // --- Overrides of the value root ---------------------------------------------
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  const CVOKObject* GetUniqueKey() const override;
  BOOL AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop) override;

  // --- Declaring data items --------------------------------------------------
  // The flags of a declared item: written with the configuration, or not.
  static constexpr int kItemNotSaved = 0;
  static constexpr int kItemSaved = 1;
  // Declares one item; null when the name is empty, reserved, a sub-block's or taken.
  CZZVOKInfoBlockDataItemInfo* AddDataItem(CVOKObject* value, CVOKString name, int flags);
  // The same for a name written in the code, its text shared program-wide.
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
  // Declares the other block's items this block lacks, sharing their values.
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
  // Exact names first, then ignoring case; from the start index round to it.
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
  // A named value read into the target's kind (with the block's code page).
  virtual BOOL ReadNamedValue(const CString& name, CVOKObject* target);
  // A value the block computes under the name (text kinds, configuration names,
  // "SubBlocksTotal" ...) into the holder; subclasses add names, then ask the base
  // (infoblock/storage/config_road.cpp).
  virtual BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder);
  // Sets the data item each key (a lookup path) resolves to from the entry's text;
  // stops at the first failing entry (infoblock/lookup/lookup_resolution.cpp).
  virtual BOOL SetValuesFromMap(const CVOKMapStringToString& values);
  BOOL SetDataItemsFromStrings(const CVOKMapStringToString& values);
  // The "Interface" item assigned to the target, else 16000115.
  BOOL GetInterface(CVOKObject* target);
  BOOL IsUniqueKeyEqual(const CVOKObject* value) const;
  BOOL HasSameUniqueKey(const CVOKInfoBlock* other) const;
  BOOL MatchesKeyAndExternalPath(const CVOKObject* key, const CString& path) const;
  // Whether reading the item's value must first read the configuration.
  BOOL ItemTriggersConfigRead(const CZZVOKInfoBlockDataItemInfo* record) const;
  // TRUE when the block must read its configuration before its tree is used.
  BOOL NeedsConfigReadFor() const;
  // The longest wait of a thread for another thread's read of the block's
  // configuration (infoblock/storage/config_road.h).
  static constexpr DWORD kConfigReadWaitMs = 60000;

  // --- Reading and saving configurations (infoblock/storage/config_road.cpp) ---------------
  // Reads the block's configuration file (or cache file), then its sub-blocks'
  // own files; a missing file resets the block, an unreachable one fails.
  virtual BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read);
  // Refreshes and reads the files of a declared class that keeps one file each.
  virtual BOOL ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed);
  // Makes a prototype of the declared class and scans its folder.
  virtual BOOL ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed);
  // Adds a sub-block for each file of the prototype's class no sub-block has.
  BOOL ReadConfigFolder(BOOL useCache, BOOL* changed, CVOKInfoBlock* prototype, const CString& folder);
  // Writes the configuration file (and its cache), or with the flag the cache.
  virtual BOOL SaveConfig(BOOL cache);
  // The cache file's full path (".cch" in the folder of text 15000673).
  BOOL GetCacheFilePath(CVOKString& out);
  // Whether the block keeps a cache file (set by its class).
  BOOL GetCacheFlag() const { return m_cacheFlag ? TRUE : FALSE; }
  void SetCacheFlag(BOOL keeps) { m_cacheFlag = keeps != FALSE; }
  // The stamp of the cache file the block was last filled from; 0 when none.
  DWORD64 GetCacheFileStamp() const { return m_cacheFileStamp; }
  void SetCacheFileStamp(DWORD64 stamp) { m_cacheFileStamp = stamp; }
  // Reads the block from its configuration file in the folder.
  virtual BOOL ConfigReadFromFile(CString folder);
  // Reads into the empty holder the main object an external block belongs to.
  virtual BOOL ReadExternalMainObject(CVOKPtrAutoDeleteObject& holder);
  // The block's own items as configuration text ("ConfigXMLNoSubBlocks").
  virtual BOOL WriteConfigText(BOOL flag, CVOKString& out);
  // TRUE when the file was missing at the last read (a later save then overwrites none).
  BOOL WasConfigFileMissingAtRead() const { return m_configFileMissingAtRead ? TRUE : FALSE; }
  void SetConfigFileMissingAtRead(BOOL missing) { m_configFileMissingAtRead = missing != FALSE; }
  // TRUE when the block was made to replace its configuration file: its next
  // save overwrites a file it never read; any other such save is refused.
  BOOL ReplacesConfigFile() const { return m_replacesConfigFile ? TRUE : FALSE; }
  void SetReplacesConfigFile(BOOL replaces) { m_replacesConfigFile = replaces != FALSE; }

  // --- Configuration identities, file names and folders (infoblock/block/infoblock_config.cpp) ---
  // The extension of configuration files, "dat" (without the dot).
  virtual BOOL GetConfigFileExtension(CVOKString& out) const;
  CVOKString GetConfigFileExtension() const;
  // The configuration folder: the text of kind 16.
  virtual BOOL GetConfigFolderPath(CVOKString& out);
  // The external folder followed by "ExternalConfigFileRelativePath".
  virtual BOOL GetExternalConfigPath(CVOKString& out);
  // "ConfigFileServerName", else the server block above's display name (on the road).
  virtual BOOL GetConfigFileServerName(CVOKString& out);

  // --- Configuration documents (infoblock/block/infoblock_documents.cpp) ---------------
  // Hooks of the configuration reader; FALSE refuses the read, the base accepts.
  virtual BOOL OnConfigReadBegin();
  virtual BOOL OnConfigReadSubBlocks();
  virtual BOOL OnConfigReadSubBlockFiles();
  virtual BOOL OnConfigReadEnd();
  // The persisted text form: the block's configuration document.
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // The file name without extension: class ID, ConfigID, listed item texts.
  virtual BOOL GetConfigFileNameWithDataItems(CVOKString& out);
  // The block's class ID as 8 decimal digits; a missing block or ID 0 fails.
  virtual BOOL GetClassFilePrefix(const CVOKInfoBlock* block, CVOKString& out);
  // The name prefix of the files a folder scan takes for the entry.
  virtual BOOL ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry);
  // The stamp (time, identity, size) of the file when last read; 0 when not read.
  DWORD64 GetConfigFileStamp() const { return m_configFileStamp; }
  void SetConfigFileStamp(DWORD64 stamp) { m_configFileStamp = stamp; }

  // --- Texts -----------------------------------------------------------------------
  // Text kinds: 1 display name, 4 short description, 5 delete confirmation, 9 logs
  // folder, 15 working text, 16 configuration folder, 17/18 descriptions.
  void SetTextResourceID(DWORD textKind, DWORD textId);
  // The ID of the block's map, else the defaults of a few kinds; else 0.
  virtual DWORD GetTextResourceID(DWORD textKind) const;
  virtual CVOKString GetKindResourceFile(DWORD textKind) const;
  // The block's own resource file of a text kind (empty: removed).
  void SetTextResourceFile(DWORD textKind, const CString& fileName);
  // The block's own texts by kind, before its class's; copies keep them.
  void SetNumberedText(DWORD textKind, const CString& text);
  // The block's own text of a kind; FALSE when it holds none.
  BOOL GetNumberedText(DWORD textKind, CString& out) const;
  BOOL HasNumberedTexts() const;
  // Takes over the source's own texts and resource files (copies use it).
  void CopyOwnTextsFrom(const CVOKInfoBlock& source);
  // The class's text of kind 1, else the "DisplayName" item; TRUE and empty with neither.
  virtual BOOL GetDisplayName(CVOKObject& out);
  // The block's text of a kind: own text, resource file, text ID, then defaults.
  virtual BOOL GetKindText(DWORD textKind, CVOKString& out);
  // TRUE when the block has an "Interface" item holding a value.
  virtual BOOL IsInterfaceOpen() const;
  // The open mode of the block's file or stream; 0 for blocks without one.
  virtual DWORD GetFileHandle() const;
  // Opens the block's file (0 read, 1 append, 2 create); none: 16000115.
  virtual BOOL FileOpen(DWORD mode);
  // Reads up to count bytes of the block's file; none: 16000115.
  virtual BOOL FileRead(CVOKBinary& bytes, DWORD count, DWORD& read);
  // TRUE for this block, a direct sub-block or a sub-block's "UniqueKey".
  virtual BOOL IsRelatedTo(const CVOKObject* object);

  // --- Reserved names, lookups (infoblock/lookup/lookup_resolution.cpp), notifications ---
  // The object of a reserved name (the block's name, "Errors", "SubBlockLastCreated").
  virtual BOOL GetNamedObject(const CString& name, CVOKObject*& out);
  // The block's own lookup member; the base has none and fails (16000115).
  virtual BOOL SetLookup(CVOKLookup lookup);
  BOOL AssignLookup(CVOKLookup lookup);
  // The object the block answers for a lookup step at it; null in the base.
  virtual CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup);
  // Passes a notification object up to the parent; nothing at the root.
  virtual void NotifyParent(CVOKObject* notification);

  // --- Event log (infoblock/block/infoblock_event_log.cpp) ---------------------------------------------
  // Writes one event-log item of the text expanded against the object.
  virtual BOOL LogEventText(const CVOKString& text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue);
  // Hands the item up to the parent block; TRUE at the root.
  virtual BOOL WriteEventLog(CVOKEventLogItem* item);
  // Writes the lines of a resource text file as log messages, fields expanded.
  virtual BOOL AddLogMessage(const CString& resourceFileName, CVOKObject* object, CVOKObject* preferred);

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
  // The sub-block with the assignment's unique key and external path, or null.
  CVOKInfoBlock* FindSubBlockForAssignment(const CVOKInfoBlock* assignment);
  CVOKInfoBlock* GetLastCreatedSubBlock() const { return m_lastCreated; }

  // --- Removing and ordering ------------------------------------------------------
  // 1 when the block was a sub-block (deleted only when this block owned it).
  virtual BOOL RemoveSubBlock(CVOKInfoBlock* block);
  BOOL RemoveSubBlockByName(const CString& name);
  BOOL RemoveSubBlockOfClass(const CRuntimeClass* runtimeClass, BOOL derivedAllowed);
  BOOL RemoveSubBlockAt(INT index);
  // Takes the record out without deleting its block; *owned tells who owns it now.
  CVOKInfoBlock* TakeOutSubBlockAt(INT index, BOOL* owned);
  virtual BOOL RemoveAllSubBlocks();
  BOOL ClearSubBlocks();
  BOOL GetSubBlockIndices(const CVOKArrayPtr& blocks, std::vector<INT>& indices) const;
  BOOL MoveSubBlocks(const CVOKArrayPtr& blocks);
  BOOL MoveSubBlocksDown(const CVOKArrayPtr& blocks);
  // Puts the records in the order of the list, which must hold each direct
  // sub-block exactly once (infoblock/block/infoblock_copy.cpp).
  BOOL SetSubBlockOrder(const CVOKArrayPtr& blocks);

  // --- Querying ------------------------------------------------------------------------
  virtual INT GetSubBlockCount() const;
  // The records of the sub-block table (lists' GetSubBlockCount counts entries).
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
  // The direct sub-blocks of the declared class ("SubBlocksTotal").
  INT GetSubBlocksTotal(BOOL derived) const;

  // Searches; levels goes deeper, visited is shared by recursive calls (null: its own).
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

  // --- Copying and reset (infoblock/block/infoblock_copy.cpp) ---------------------------------------
  // Returns the block to the state of a new block of its class (Reset).
  BOOL Clear() override;
  // From another info block: CopyFrom with its sub-blocks; else FALSE.
  BOOL SetFrom(const CVOKObject* source) override;
  // A new block of this class in the holder, copied from this block.
  virtual BOOL CreateCopy(CVOKPtrAutoDeleteObjectInfoBlock& holder, const CVOKInfoBlock* settings);
  // A deep copy of the source's items and, with the flag, its sub-blocks.
  virtual BOOL CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks);
  BOOL CopyDataItems(const CVOKInfoBlock* source);
  virtual BOOL CopyItemValue(CZZVOKInfoBlockDataItemInfo* destination, const CZZVOKInfoBlockDataItemInfo* source);
  // Copies the configuration of the source without touching "Interface".
  virtual BOOL CopyFromKeepInterface(const CVOKInfoBlock* source, CVOKMapPtrToPtr* visited);
  // The direct sub-block matching another tree's block: key, name or class.
  CVOKInfoBlock* FindMatchingSubBlock(const CVOKInfoBlock* block, BOOL classFallback, INT indexHint) const;
  // Back to a new block of the class (the interface closed, temporary area empty).
  virtual BOOL Reset();
  // Empties the "Interface" item; FALSE without one.
  virtual BOOL ClearInterface();

  // --- Members of every block (infoblock/block/infoblock_members.cpp) -------------------------------
  // The configured flag.
  virtual BOOL IsConfigured() const;
  // Removes every sub-block of the declared class (derived ones too), last first.
  virtual void ResetMembers();
  // The selected image index when asked and set (0 or more), else the image index.
  int GetImageIndex(BOOL selected) const override;
  void SetImageIndex(int image, int selectedImage) {
    m_imageIndex = image;
    m_selectedImageIndex = selectedImage;
  }
  // The record at the index of the sub-block table; null outside it.
  CZZVOKInfoBlockSubBlockInfo* GetSubBlockInfo(INT index) const { return m_subBlocks.GetAt(index); }
  // The sub-block at the index when it is a T; null otherwise.
  template <class T>
  T* GetSubBlockOfClassAt(INT index) const {
    return DYNAMIC_DOWNCAST(T, GetSubBlockAt(index));
  }

  // --- Enabled, the gate, conditions and exceptions (infoblock/block/infoblock_members.cpp) ---
  // "Enabled" when the block has it as a flag; FALSE without such an item or
  // with one of another kind: a block that can be on declares the switch.
  virtual BOOL IsEnabled() const;
  // Removes from the array, last first, every element that is no block or
  // not active (ConditionsCheckBeforeRun); the blocks are not destroyed.
  static void RemoveInactive(CVOKArrayPtr& blocks);
  // The gate: the block's conditions-and-exceptions set (if any) holds and it is
  // enabled (infoblock/rules/action_condition.cpp).
  virtual BOOL ConditionsCheckBeforeRun();
  // The block's own conditions-and-exceptions set (owned), or null.
  CVOKObject* GetConditionsAndExceptions() const { return m_conditionSet.get(); }
  void SetConditionsAndExceptions(CVOKObject* set);
  // The number of sub-blocks whose gate is open.
  virtual INT GetEnabledSubBlockCount();
  // A block stored with its parent has the parent's configuration read first
  // (infoblock/rules/action.cpp).
  virtual BOOL IsSavedWithParent();

  // --- Showing and editing in windows (infoblock/block/infoblock_display.cpp) ----------------------
  // Shows the block in the window of "IDW" (else its editor or linked window).
  virtual BOOL Display(CZZVOKInfoBlockDisplaySettings* settings);
  // Making, opening and copying through windows (infoblock/block/infoblock_editing.cpp):
  // Makes a new sub-block through its editor (or the adding delegate's).
  virtual BOOL AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result);
  // The block that adds sub-blocks on behalf of this one (borrowed); null by default.
  CVOKInfoBlock* GetAddingDelegate() const;
  BOOL SetAddingDelegate(CVOKInfoBlock* delegate);
  // Lets the user choose a new condition sub-block's class (the conditions-add window).
  virtual BOOL DisplayAdd(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrRuntimeClass& chosen);
  // Shows the block in the window of "IDW" (0: the rename window) on a copy.
  virtual BOOL CreateWindowObject(CZZVOKInfoBlockDisplaySettings* settings);
  // Duplicates the sub-block through the copy window; the copy goes into the result.
  virtual BOOL DisplayCopy(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block, CVOKPtrObject& copy);
  // DisplayCopy for a direct sub-block, passed to the parent of the nearest
  // external-configuration-files block above when the sub-block lives in an
  // external configuration file. The result is empty when no copy was made;
  // a missing block or link fails with the general failure code.
  BOOL DisplayCopyOfSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKInfoBlock* block, CVOKPtrObject& copy);
  // Edits the blocks together: one new block of their (common) class is
  // edited (VOKDisplayForEdit) and every block takes its values, keeping its
  // own identity ("ConfigID", "UniqueKey", "DisplayName", name and external
  // path). With an "IDW" the blocks are first replaced by those that window
  // edits for them. FALSE with the errors on this block; cancelled, nothing
  // changes.
  BOOL DisplayForEditSeveral(CZZVOKInfoBlockDisplaySettings* settings, CVOKArrayPtrInfoBlock& blocks);
  // Adds the columns a list of blocks of this kind shows (a console's result
  // pane, a window's list) to the column set; nothing by default
  // (infoblock/lookup/summary_items.h).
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
  // With the levels flag, the step run on each sub-block not yet visited.
  template <class Step>
  CVOKInfoBlock* SearchDeeper(BOOL levels, VisitState& state, Step step);
  void CollectSubBlocksByClassIDIn(DWORD classId, CVOKArrayPtr& blocks, const CRuntimeClass* excludedClass, BOOL levels,
                                   VisitState& state);
  void ForgetHolder(CVOKInfoBlock* holder);
  void AddHolder(CVOKInfoBlock* holder);
  // A new shape stamp for this block and every block holding it, at any level.
  void NoteShapeChanged();
  // A stamp never given before.
  static std::uint64_t NewShapeStamp();
  // The one shared text of a name written in the code (up to `capacity` units).
  static const CVOKString* SharedDataItemName(const char16_t* text, size_t capacity);
  CZZVOKInfoBlockDataItemInfo* AddDataItemShared(CVOKObject* value, const CVOKString* name, int flags);
  // FALSE when an item of the name cannot be declared (see AddDataItem).
  BOOL CanDeclareDataItem(const CString& name);
  // FALSE for an empty name, a reserved object's or a direct sub-block's.
  BOOL IsNameFreeOfObjects(const CString& name);
  // Gives up the shared shape: the block indexes its own names.
  void LeaveDataItemLayout();
  // The name index of the items: made past a handful, rebuilt on a removal.
  void IndexDataItemAt(INT position);
  void RebuildDataItemIndex();
  BOOL IsLinkedFrom(const CVOKInfoBlock* holder) const;

  const std::uint64_t m_instanceNumber = VOKNextInstanceNumber();
  // First and together: what every lookup step reads (links, name, read state).
  CVOKInfoBlock* m_parent = nullptr;
  // The blocks that hold a record of this block, the parent among them.
  std::vector<CVOKInfoBlock*> m_holders;
  CZZVOKInfoBlockSubBlockInfoArray m_subBlocks;
  CVOKString m_name;
  int m_lazyRead = 0;
  int m_readSuppressed = 0;
  int m_readingNow = 0;
  int m_transient = 0;
  // A value never used before whenever a name or sub-block record of the tree changes.
  std::atomic<std::uint64_t> m_shapeStamp{NewShapeStamp()};
  mutable CZZVOKInfoBlockNameMemory m_subBlockNames;
  std::atomic<bool> m_memberSubBlocks{false};
  mDWORDID m_classId;
  mDWORDID m_editorWindowClassId;
  mBOOL m_userConfigured;
  mBOOL m_configHasBeenRead;
  mBOOL m_configReadCache;
  mBOOL m_configured;
  int m_destroying = 0;
  std::atomic<LONG> m_busy{0};
  std::atomic<DWORD> m_walkStop{0};
  const CRuntimeClass* m_subBlockClass = nullptr;
  int m_subBlockClassFlag = 0;
  int m_subBlockClassMode = 0;
  CZZVOKInfoBlockDataItemTable m_dataItems;
  // The names the block declared, in order, with their name index, shared by
  // the blocks that declared the same (one class's). Null once the block leaves
  // that shape (an item removed, a name made at run time): m_dataItemSlots.
  const CZZVOKInfoBlockDataItemLayout* m_layout = nullptr;
  // Open-addressed slots holding item positions by the ASCII case-blind hash
  // of their names (-1: free); empty while a scan or the shared index serves.
  std::vector<INT> m_dataItemSlots;
  // The parts few blocks use, made on first use (infoblock_rare_internal.h).
  struct RareParts;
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
  // (ConfigReadIfNeeded): one reader per block; others wait on the clock.
  CVOKOwnedSlot m_configReader;
};
