// Associated objects: lists that refer from one info block to other blocks
// by unique key without holding them.
//
// CVOKInfoBlocksAssociated is the list (an info block); CVOKInfoBlockAssociated
// the entry record; CVOKInfoBlockAssociatedConfigID the entry that refers by
// configuration ID; CVOKInfoBlockAssociatedKey the entry with a text key;
// CVOKInfoBlockAssociatedProcessing the processing record an entry may carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "core/time/time.h"
#include "core/values.h"
#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/textforms/table_text.h"
#include "infoblock/block/infoblock.h"

class CVOKInfoBlocksAssociated;
class CZIBVOKFileAssociated;

// The processing data of an associated object.
class CVOKInfoBlockAssociatedProcessing : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CVOKInfoBlockAssociatedProcessing)

 public:
  CVOKInfoBlockAssociatedProcessing() = default;

  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  // The resource text ID of the summary status; 0 for none.
  virtual DWORD GetSummaryStatusTextID() const;
  // The hyperlink to the report file ("ProcessingReportFileHyperlink"),
  // brought up to date with the report file first.
  virtual CVOKObject* GetReportFileHyperlink() const;
  // Sets the hyperlink from "ProcessingReportFile": without a report file
  // the numbered text 15001228; with one an HTML anchor to the file (scheme
  // "file", its path escaped) showing the numbered text 15001246, or the
  // file name when that text cannot be had.
  void UpdateReportFileHyperlink() const;
  static constexpr DWORD kTextNoReportFile = 15001228;
  static constexpr DWORD kTextReportFileLink = 15001246;

  CVOKTime m_start;
  CVOKTime m_end;
  mDWORD m_status;
  CVOKString m_reportFile;
  mBOOL m_removed;

 private:
  mutable CVOKStringResource m_summaryStatus;
  mutable CVOKStringResource m_reportFileHyperlink;
};

// One entry of an associated-objects list.
class CVOKInfoBlockAssociated : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CVOKInfoBlockAssociated)

 public:
  CVOKInfoBlockAssociated() = default;
  ~CVOKInfoBlockAssociated() override;
  CVOKInfoBlockAssociated(const CVOKInfoBlockAssociated&) = delete;
  CVOKInfoBlockAssociated& operator=(const CVOKInfoBlockAssociated&) = delete;

  // Makes the block carry the record's identity; see the source.
  virtual BOOL SetFromInfoBlock(CVOKInfoBlock* block);
  // TRUE when both records have unique keys and the keys are equal.
  virtual BOOL HasSameKey(const CVOKInfoBlockAssociated* other) const;
  // The text a list indexes the record under to find it again: two records
  // of one class that both answer a match key compare equal (Compare)
  // exactly when their match keys are equal. FALSE (out empty) when the
  // record's comparison is not decided by such a text: no key, an empty
  // key, or a key of a class other than text or configuration ID. A kind
  // that overrides Compare overrides this too.
  virtual BOOL GetMatchKey(std::u16string& out) const;
  // The block the entry stands for, loaded by its owner list; null without one.
  virtual CVOKInfoBlock* GetInfoBlock();
  // The block the entry stands for, loaded by the owner list into the
  // holder; null without an owner list (infoblock/associated/associated_records.cpp).
  CVOKInfoBlock* LoadInfoBlock(CVOKPtrAutoDeleteObject& holder);

  BOOL Clear() override;
  BOOL IsEmpty() const override;
  // With an empty format the stored display name; when it is empty the
  // block's "DisplayName", loaded through the owner list and kept. FALSE
  // for any other format.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  BOOL SetFrom(const CVOKObject* source) override;
  int GetImageIndex(BOOL selected) const override;
  BOOL AddToParentChain(CVOKArrayPtr* chain, const CVOKObject* stop) override;
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  // TRUE while the record holds a processing record.
  BOOL HoldsProcessingRecord() const override { return m_processing != nullptr ? TRUE : FALSE; }
  // The record's kept row while its owner list keeps rows; else null.
  CVOKTableRowCache* GetTableRowCache() const override;

  // The object becomes the owner list when it is a list, else the owner is
  // cleared; TRUE when an owner is set now.
  BOOL AttachList(CVOKObject* object) override;
  CVOKInfoBlocksAssociated* GetOwnerList() const { return m_owner; }
  // This record's number among the objects of the process (VOKNextInstanceNumber).
  std::uint64_t GetInstanceNumber() const { return m_instanceNumber; }
  // SetFromInfoBlock with the block's configuration reading suppressed.
  BOOL SetFromInfoBlockGuarded(CVOKInfoBlock* block);
  // The processing record (owned); null by default.
  CVOKObjectWithValues* GetProcessing() const { return m_processing; }
  void SetProcessing(CVOKObjectWithValues* processing);

  CVOKString m_displayName;
  CVOKString m_externalPath;
  CVOKString m_externalMainFile;

 protected:
  CVOKInfoBlocksAssociated* m_owner = nullptr;
  CVOKObjectWithValues* m_processing = nullptr;
  mutable std::unique_ptr<CVOKTableRowCache> m_keptRow;

 private:
  const std::uint64_t m_instanceNumber = VOKNextInstanceNumber();
};

// The entry that refers to a block by its configuration ID.
class CVOKInfoBlockAssociatedConfigID : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CVOKInfoBlockAssociatedConfigID)

 public:
  CVOKInfoBlockAssociatedConfigID() = default;
  const CVOKObject* GetUniqueKey() const override { return &m_configId; }
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;

  mDWORDID m_configId;
};

// The entry with a text key; it reports the record class of the base.
class CVOKInfoBlockAssociatedKey : public CVOKInfoBlockAssociated {
 public:
  CVOKInfoBlockAssociatedKey() = default;
  const CVOKObject* GetUniqueKey() const override { return &m_key; }
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;

  CVOKString m_key;
};

// The records of a list: an array of records with values whose records are
// owned; new records are of the record class and belong to the owner list.
// The array persists in the table form of its family and also reads the
// older version-7 rows form.
class CVOKArrayInfoBlockAssociated : public CVOKArrayObjectWithValuesOf<CVOKInfoBlockAssociated> {
  DECLARE_DYNCREATE(CVOKArrayInfoBlockAssociated)

 public:
  CVOKArrayInfoBlockAssociated() = default;

  using CVOKArrayObjectWithValuesOf<CVOKInfoBlockAssociated>::GetAt;
  // The record class (CVOKInfoBlockAssociated unless another is set).
  const CRuntimeClass* GetElementClass() const override { return GetRecordClass(); }

  void SetRecordClass(const CRuntimeClass* recordClass);
  const CRuntimeClass* GetRecordClass() const;
  void SetOwnerList(CVOKInfoBlocksAssociated* owner);
  // A new empty record of the record class, owned by the owner list but not
  // by the array (the caller deletes it); null when none can be made.
  CVOKObject* MakeRecord() const;
  // Grows with new records or shrinks (a negative count empties); FALSE
  // when a record cannot be made.
  BOOL SetSize(INT count);
  // A new record of the record class at the end, given the owner list; null
  // when none can be made.
  CVOKInfoBlockAssociated* AddNewRecord();
  // Removes and deletes the record; FALSE when it is not in the array.
  BOOL RemoveRecord(const CVOKInfoBlockAssociated* record);
  INT IndexOf(const CVOKInfoBlockAssociated* record) const;

  // The first record whose unique key, or alternative key, is not empty and
  // equals the value; null for an empty value.
  CVOKInfoBlockAssociated* FindByKey(const CVOKObject* value) const;
  // As FindByKey; when nothing matches and add is set, a new record of the
  // record class assigned from the object is appended and answered (null
  // when it cannot be made or assigned: then none stays).
  CVOKInfoBlockAssociated* FindOrAddProcessing(const CVOKObject* object, BOOL add);
  // Appends a copy of the record (of its own class); 1 when added.
  BOOL AddCopy(const CVOKInfoBlockAssociated* record);
  // Reads the rows form: pieces cut at U+E646 (a header number, then one
  // piece per record), each cut at U+E291 into the record's values in the
  // order of its value names.
  BOOL LoadFromRows(const CString& text);
  // The version-7 table ("7", then the rows form above).
  BOOL ReadVersion7Text(const CVOKString& text) override;

 private:
  const CRuntimeClass* m_recordClass = nullptr;
  CVOKInfoBlocksAssociated* m_owner = nullptr;
};

// The list of associated objects.
class CVOKInfoBlocksAssociated : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKInfoBlocksAssociated)

 public:
  explicit CVOKInfoBlocksAssociated(DWORD classId = 13000329);
  ~CVOKInfoBlocksAssociated() override;

  CVOKArrayInfoBlockAssociated& GetRecords() { return m_records; }
  const CVOKArrayInfoBlockAssociated& GetRecords() const { return m_records; }
  INT GetCount() const { return m_records.GetCount(); }
  CVOKInfoBlockAssociated* GetAt(INT index) const { return m_records.GetAt(index); }

  // Sets both classes with their class IDs; the record class becomes the
  // list's declared sub-block class.
  void SetClasses(const CRuntimeClass* blockClass, const CRuntimeClass* recordClass);
  // The associated block class; first made from the class IDs when not set.
  const CRuntimeClass* GetSourceObject();
  const CRuntimeClass* GetRecordClass();

  CVOKInfoBlockAssociated* AddNewAssociated();
  // Appends a record assigned from the object; null when the assignment
  // fails, and then no record stays behind.
  CVOKInfoBlockAssociated* AddAssociated(const CVOKObject* object);
  // As AddAssociated, but keeps and answers the record whatever the
  // assignment gave; null for a null object.
  CVOKInfoBlockAssociated* AddAssociatedFrom(const CVOKObject* object);
  CVOKInfoBlockAssociated* SetAssociatedAt(INT index, const CVOKObject* object);
  BOOL SetSize(INT count) { return m_records.SetSize(count); }
  BOOL RemoveAssociated(const CVOKInfoBlockAssociated* record);
  void RemoveAssociatedArray(const CVOKArrayPtr& records);
  BOOL FindAssociated(const CVOKObject* value, BOOL withPath, const CString& path, CVOKInfoBlockAssociated*& out) const;
  const CVOKObject* GetKeyAt(INT index) const;
  // The record at the index when it is a file record, else null.
  CZIBVOKFileAssociated* GetFileAssociatedAt(INT index) const;
  void CopyObjectsTo(CVOKArrayPtr& target) const;
  BOOL AreAllProcessed() const;
  BOOL HasValueName(const CString& name);
  const CRuntimeClass* GetValueClass(const CString& name);
  // A name the entries carry as text answers the entries' values of that
  // name, in entry order, as a string array; any other name as for any
  // block. Values that are not text fail (16000115).
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The block an entry stands for, made in the holder (see the source).
  CVOKInfoBlock* LoadItem(CVOKInfoBlockAssociated* entry, CVOKPtrAutoDeleteObject& holder);
  // LoadItem with the list's working holder.
  CVOKInfoBlock* LoadRecordBlock(CVOKInfoBlockAssociated* record);
  // Appends a copy of every record of the source; the array (when given) is
  // emptied and receives the new records in order. A null source fails.
  BOOL AppendFrom(const CVOKInfoBlocksAssociated* source, CVOKArrayPtr* pointers);
  // For the list's own records item: replaces every record by copies of the
  // source item's records; any other item as any block.
  BOOL CopyItemValue(CZZVOKInfoBlockDataItemInfo* target, const CZZVOKInfoBlockDataItemInfo* source) override;
  CVOKInfoBlock* GetInfoBlockAt(INT index);
  CVOKPtrAutoDeleteObject& GetLoadedBlockHolder() { return m_loadedBlock; }
  // Fills the target with one new sub-block per entry.
  BOOL CopyToSubBlocks(CVOKInfoBlock* target);
  // A list rewritten often (an interval log's) keeps each entry's row of
  // its table between saves, so that entries that did not change are not
  // written again; off by default.
  void SetKeepRows(BOOL keep) { m_keepRows = keep; }
  BOOL KeepsRows() const { return m_keepRows; }

  // --- Configuration files of the entries' blocks (associated_config.cpp) ----------
  // The entries stand for blocks of the associated block class that live in
  // configuration files of their own, one per ConfigID; the entries carry
  // "ConfigID". Drops the entries whose file is gone, then adds one for every
  // file no entry stands for; TRUE only when both succeed. *changed (may be
  // null) tells whether an entry was removed or added.
  BOOL ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) override;
  // Scans the configuration folder of the associated block class: each file
  // of the class whose ConfigID (or, when "UniqueKey" extends the names, its
  // key) no entry carries yet is read into a prototype block and becomes a
  // new entry. A file that cannot be read is passed over. Entries without
  // "ConfigID", a class that is no info block, a missing prototype or folder
  // fail (16000115).
  BOOL ConfigReadNewSubBlockFiles(BOOL useCache, BOOL* changed) override;
  // From the last entry to the first: an entry whose block's configuration
  // file does not exist is removed; an entry without a ConfigID ends the
  // walk. A file whose existence cannot be told fails with the block's
  // errors, the entries before it staying.
  BOOL DropRecordsWithoutConfigFile(BOOL* changed = nullptr);

  // --- Overrides -------------------------------------------------------------------
  // Removes the entries, empties the loaded block, then resets the list.
  BOOL Clear() override;
  BOOL SetFrom(const CVOKObject* source) override;
  // Empties the loaded block, then the info-block copy (the entries come
  // with the "InfoBlocksAssociated" item).
  BOOL CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks) override;
  int GetImageIndex(BOOL selected) const override;
  using CVOKInfoBlock::AddSubBlock;
  CVOKInfoBlock* AddSubBlock(const CVOKInfoBlock* block) override;
  CVOKInfoBlock* CreateDeclaredSubBlock(const CVOKInfoBlock* prototype, int flag, const CString& name,
                                        INT position) override;
  INT GetSubBlockCount() const override;
  BOOL HasSubBlocksOfDeclaredClass(BOOL derivedAllowed) const override;
  // "SubBlocks" is the list itself; "SubBlock" the one block the list refers
  // to (none for an empty list; two or more entries, or a block that cannot
  // be loaded, fail with 16000115); other names as any block.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  BOOL RemoveAllSubBlocks() override;
  CVOKInfoBlock* CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                INT position) override;

 private:
  CVOKArrayInfoBlockAssociated m_records;
  CVOKPtrAutoDeleteObject m_loadedBlock;
  CVOKPtrRuntimeClass m_blockClass;
  mDWORDID m_blockClassId;
  CVOKPtrRuntimeClass m_recordClass;
  mDWORDID m_recordClassId;
  mutable mINT m_imageIndex{-2};
  BOOL m_keepRows = FALSE;
};

// The instance number of an info block or an associated record
// (VOKNextInstanceNumber); 0 for any other object and for null. The object
// must be alive.
std::uint64_t VOKInstanceNumberOf(const CVOKObject* object);

// The object named "AssociatedObjects" of the block, else its direct
// sub-block of that name, when it is an associated-objects list; null
// otherwise.
CVOKInfoBlocksAssociated* VOKGetAssociatedObjects(CVOKInfoBlock& block);
