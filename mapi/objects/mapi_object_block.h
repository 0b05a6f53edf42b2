// The base of every mail object (session, store, folder, message,
// attachment, mail user, address book): the holder of its live interface
// ("Interface"), the cache of the properties read from it, and the table of
// data items that mirror properties. Named values of the forms "MAPI=" tag,
// "MAPICDO=" tag and "MAPINAMED=" name "," type are answered from the cache
// or read once from the object. Also the cache's records, and the records
// that point at mail objects by entry ID.
#pragma once

#include "core/binary/binary.h"
#include "core/containers/map.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "mapi/holders/mapi_holders.h"
#include "platform/mapi/mapi_types.h"
#include "system/access/mail_properties.h"

// The class of the action that reads one property of a mail object into a
// property block (the mail actions library provides it).
constexpr DWORD VOK_CLASS_MAPI_OBJECT_PROP_READ = 11000070;

// The tag of the property names a "MAPI=" name may use: "PR_CREATION_TIME",
// "PR_CONTAINER_CLASS" and "PR_REPLICA_SERVER" (ignoring case); 0 for any
// other name.
DWORD MapiPropTagFromName(const CString& name);
// A hexadecimal number: digits 0-9 and A-F in either case; any other
// character counts as 0 (so "0x" in front is harmless).
DWORD MapiHexValue(const CString& text);
// "MAPI=" followed by the tag in upper-case hexadecimal without leading zeros.
CString MapiValueName(DWORD tag);
// PT_I2, PT_LONG, PT_R4, PT_DOUBLE, PT_BOOLEAN and PT_I8.
BOOL IsNumericMapiPropType(ULONG type);
// The property set of the named property a CDO tag stands for: the common
// set for 0x85020040, 0x8503000B, 0x8530001F and 0x85600040, the address
// set for every other tag.
GUID MapiCDOPropertySet(DWORD cdoTag);

// One cached property.
class CZIBVOKMapiPropAssociated : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPropAssociated)

 public:
  static constexpr DWORD kClassID = 13000400;
  CZIBVOKMapiPropAssociated() = default;

  // "PropTag", "Value", "CDOPropTag", "NamedProp", "NamedPropType",
  // "PropError"; no other name is answered.
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  // From a property block its tags, names, error and a copy of its value;
  // anything else as the base record. TRUE.
  BOOL SetFrom(const CVOKObject* source) override;
  // Into a property block: its tags, names and error, and a copy of the
  // value (the block's value emptied when the record has none). FALSE for
  // any other block.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;

  mDWORDID m_propTag;
  mDWORD m_cdoPropTag;
  CVOKString m_namedProp;
  mDWORD m_namedPropType;
  mHRESULT m_propError;
  CVOKPtrAutoDeleteObject m_value;
};

// The property cache of a mail object.
class CZIBVOKMapiPropsAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPropsAssociated)

 public:
  static constexpr DWORD kClassID = 13000401;
  explicit CZIBVOKMapiPropsAssociated(DWORD classId = kClassID);

  CZIBVOKMapiPropAssociated* GetEntry(INT index) const;
  // The first record whose tag has the tag's property ID (any type); with
  // create a new record with the tag when there is none.
  CZIBVOKMapiPropAssociated* FindByTag(DWORD tag, BOOL create);
  // As FindByTag on the CDO tag; null at once for a tag of 0xFFFF or less.
  CZIBVOKMapiPropAssociated* FindByCDOTag(DWORD tag, BOOL create);
  // The first record of the name (ignoring case); with create a new record
  // with the name and type.
  CZIBVOKMapiPropAssociated* FindByNamedProp(const CString& name, DWORD type, BOOL create);
  BOOL RemoveByTag(DWORD tag);
  // A new record with the tag and the value read into the framework class
  // of its type; null (and no record left) when it cannot be read.
  CZIBVOKMapiPropAssociated* AddPropValue(const SPropValue& value);
};

class CZIBVOKMapiObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiObject)

 public:
  static constexpr DWORD kClassID = 13000210;
  explicit CZIBVOKMapiObject(DWORD classId = kClassID);
  ~CZIBVOKMapiObject() override;

  // Named values: the alias step, then the "MAPI=", "MAPICDO=" and
  // "MAPINAMED=" names through the cache (a property the object lacks
  // answers empty, with success); other names as every block answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // A property cache as source fails (16000115); else the block's copy.
  BOOL CopyFrom(const CVOKInfoBlock* source, BOOL createMissing, BOOL withSubBlocks) override;
  // Closes the interfaces of every mail object below, at every level, the
  // last first, then its own.
  BOOL ClearInterface() override;
  // "MailObjectSource" (exactly, then ignoring case): the object the mail
  // came from, whose items are being handled — the nearest enclosing archive
  // file, else public folder, else directory user (a mailbox's owner); none
  // answers no object. Other names as every block answers them.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;

  // Fills the cache from a table row: one record per column except error
  // columns; then each data item that mirrors a cached property takes its
  // value. FALSE when a column cannot be read.
  BOOL FillFromRow(const SPropValue* columns, ULONG count);

  CZIBVOKMapiPropsAssociated& GetPropCache() { return m_cache; }
  const CVOKMapStringToString& GetAliases() const { return m_aliases; }
  // The holder registered as "Interface".
  CVOKMapiPtrIUnknown* GetMapiInterface() const { return m_interfaceItem; }

 protected:
  // Registers the holder of a kind's own interface as "Interface".
  void ReplaceInterface(CVOKMapiPtrIUnknown* holder);
  // The data item mirrors the property of the tag.
  void AddAlias(const CString& item, DWORD tag);

 private:
  BOOL ReadProperty(CZIBVOKMapiPropAssociated* entry);

  CVOKMapiPtrIMAPIProp m_interface;
  CZIBVOKMapiPropsAssociated m_cache;
  CVOKMapStringToString m_aliases;
  CVOKMapiPtrIUnknown* m_interfaceItem = nullptr;
};

class CZIBVOKMapiContainer : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiContainer)

 public:
  static constexpr DWORD kClassID = 13000211;
  explicit CZIBVOKMapiContainer(DWORD classId = kClassID);

 private:
  CVOKMapiPtrIMAPIContainer m_containerInterface;
};

// A reference to a mail object by its entry ID.
class CZIBVOKMapiObjectAssociated : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiObjectAssociated)

 public:
  static constexpr DWORD kClassID = 13000396;
  CZIBVOKMapiObjectAssociated() = default;

  // "EntryID", then the base record's names.
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  // The entry ID, as a mail object's unique key is.
  const CVOKObject* GetUniqueKey() const override { return &m_entryId; }
  BOOL Clear() override;
  // Only into a mail object: its "EntryID", then the record's identity.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;
  // The base record's values, then the entry ID of a mail object (its named
  // value "EntryID") or of another such record; FALSE for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  CVOKBinary m_entryId;
};

class CZIBVOKMapiObjectsAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiObjectsAssociated)

 public:
  static constexpr DWORD kClassID = 13000398;
  explicit CZIBVOKMapiObjectsAssociated(DWORD classId = kClassID);

  // Gives every record the entry ID its object has now: the object is made
  // from the record (a block of the list's kind of mail object), opened in the application's session
  // ("Application.AppWideObjects.MailSession", which must be logged on), its
  // PR_ENTRYID is read into the record and it is closed again. The first
  // failure (a record of another kind, an object that does not open, an entry
  // ID that cannot be read) ends the walk with the errors on the list; records
  // before it keep their new entry IDs. An empty list succeeds.
  BOOL UpdateEntryIDs();
};
