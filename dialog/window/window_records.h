// The small records a window keeps beside its items: the change rules of an
// item, the depends-on records that tie one control's enabled state to
// another control, and the entries of the lists of blocks whose
// configuration is read before a dialog opens or written when it is applied.
// They are plain objects, not info blocks: copied with SetFrom, kept in
// owning arrays.
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/lookup/lookup_value.h"

// One change rule of a window item: when the control's value becomes the
// trigger (9999: any value), the rule acts on the target control by its kind
// (0 text, 2 new source lookup, 3 the window's notification, 4 a static's
// placeholder, 6 refresh, 7 reset of the shown block; 1 and 5 nothing).
class CZZVOKWindowChange : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKWindowChange)

 public:
  // The trigger that matches every value.
  static constexpr INT kAnyValue = 9999;

  CZZVOKWindowChange() = default;
  CZZVOKWindowChange(const CZZVOKWindowChange&) = delete;
  CZZVOKWindowChange& operator=(const CZZVOKWindowChange&) = delete;

  // Copies every member from another change rule (the object pointer, not
  // the object); FALSE and nothing changed for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  // TRUE when the rule fires for the value: the trigger is 9999 or equals it.
  BOOL AppliesTo(INT value) const;

  INT GetTrigger() const { return m_trigger.GetValue(); }
  void SetTrigger(INT trigger) { m_trigger.SetValue(trigger); }
  DWORD GetTarget() const { return m_target.GetValue(); }
  void SetTarget(DWORD controlId) { m_target.SetValue(controlId); }
  DWORD GetKind() const { return m_kind.GetValue(); }
  void SetKind(DWORD kind) { m_kind.SetValue(kind); }
  // Kind 0: the resource text the target control shows.
  DWORD GetTextID() const { return m_textId.GetValue(); }
  void SetTextID(DWORD textId) { m_textId.SetValue(textId); }
  // An object the rule refers to; not owned.
  CVOKObject* GetObject() override { return m_object.GetTyped(); }
  void SetObject(CVOKObject* object) { m_object.Attach(object); }
  // Kind 2: the target's new source lookup.
  const CVOKLookup& GetLookup() const { return m_lookup; }
  void SetLookup(const CVOKLookup& lookup) { m_lookup.Assign(lookup); }
  // Kind 4: the target static's new placeholder.
  DWORD GetValue() const { return m_value.GetValue(); }
  void SetValue(DWORD value) { m_value.SetValue(value); }

 private:
  mINT m_trigger{-1};
  mDWORD m_target;
  mDWORD m_kind;
  mDWORD m_textId;
  CVOKPtrObject m_object;
  CVOKLookup m_lookup;
  mDWORD m_value;
};

// The change rules of one item, owned, in order.
class CVOKArrayWindowChange : public CVOKArrayOwned<CZZVOKWindowChange> {
 public:
  CVOKArrayWindowChange() = default;
  // Appends a new rule; null when it cannot be made.
  CZZVOKWindowChange* AddRule() { return CreateNewAt(CVOKPtrRuntimeClass(), -1); }
};

// One control's enabled state depends on another control: the dependent is
// enabled only while the source satisfies the kind (0 to 7, answered by the
// source control's kind). With a combo source and kind 0 the value lists
// decide: the allowed values first, then the disallowed ones.
class CZZVOKWindowDependsOn : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKWindowDependsOn)

 public:
  CZZVOKWindowDependsOn() = default;
  CZZVOKWindowDependsOn(const CZZVOKWindowDependsOn&) = delete;
  CZZVOKWindowDependsOn& operator=(const CZZVOKWindowDependsOn&) = delete;

  // Copies the IDs, the kind and both value lists from another depends-on
  // record; FALSE and nothing changed for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  DWORD GetDependent() const { return m_dependent.GetValue(); }
  void SetDependent(DWORD controlId) { m_dependent.SetValue(controlId); }
  DWORD GetSource() const { return m_source.GetValue(); }
  void SetSource(DWORD controlId) { m_source.SetValue(controlId); }
  DWORD GetKind() const { return m_kind.GetValue(); }
  void SetKind(DWORD kind) { m_kind.SetValue(kind); }
  // The first list: the combo values that do not satisfy the record.
  CVOKArrayDWORD& GetDisallowedValues() { return m_disallowed; }
  const CVOKArrayDWORD& GetDisallowedValues() const { return m_disallowed; }
  // The second list: the combo values that satisfy it.
  CVOKArrayDWORD& GetAllowedValues() { return m_allowed; }
  const CVOKArrayDWORD& GetAllowedValues() const { return m_allowed; }

 private:
  mDWORD m_dependent;
  mDWORD m_source;
  mDWORD m_kind;
  CVOKArrayDWORD m_disallowed;
  CVOKArrayDWORD m_allowed;
};

// A window's depends-on records, owned, in order.
class CVOKArrayWindowDependsOn : public CVOKArrayOwned<CZZVOKWindowDependsOn> {
 public:
  CVOKArrayWindowDependsOn() = default;

  // Appends a record; null when it cannot be made.
  CZZVOKWindowDependsOn* Add(DWORD dependent, DWORD source, DWORD kind);
  using CVOKArrayOwned<CZZVOKWindowDependsOn>::Add;
  // A kind 0 record whose allowed (disallowed) values are a copy of the
  // given values.
  CZZVOKWindowDependsOn* AddAllowedValues(DWORD dependent, DWORD source, const CVOKArrayDWORD& values);
  CZZVOKWindowDependsOn* AddDisallowedValues(DWORD dependent, DWORD source, const CVOKArrayDWORD& values);
};

// One entry of a window's read or write list: the lookup from the window to
// the block, whether a failure of that block ends the pass, and whether the
// block's cache file is read or written instead of its configuration file.
class CZZVOKWindowReadWrite : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKWindowReadWrite)

 public:
  CZZVOKWindowReadWrite() = default;
  CZZVOKWindowReadWrite(const CZZVOKWindowReadWrite&) = delete;
  CZZVOKWindowReadWrite& operator=(const CZZVOKWindowReadWrite&) = delete;

  // Copies the lookup and both flags from another entry; FALSE and nothing
  // changed for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  const CVOKLookup& GetLookup() const { return m_lookup; }
  void SetLookup(const CVOKLookup& lookup) { m_lookup.Assign(lookup); }
  BOOL GetFailOnError() const { return m_failOnError.GetValue(); }
  void SetFailOnError(BOOL fail) { m_failOnError.SetValue(fail ? TRUE : FALSE); }
  BOOL GetCache() const { return m_cache.GetValue(); }
  void SetCache(BOOL cache) { m_cache.SetValue(cache ? TRUE : FALSE); }

 private:
  CVOKLookup m_lookup;
  mBOOL m_failOnError;
  mBOOL m_cache;
};

// A window's read or write list, owned, in order.
class CVOKArrayWindowReadWrite : public CVOKArrayOwned<CZZVOKWindowReadWrite> {
 public:
  CVOKArrayWindowReadWrite() = default;

  // The entry whose lookup equals the lookup (flags not compared); null
  // when none.
  CZZVOKWindowReadWrite* Find(const CVOKLookup& lookup) const;
  // Appends an entry unless one with an equal lookup is there; the entry
  // there or the new one, null when it cannot be made.
  CZZVOKWindowReadWrite* AddUnique(const CVOKLookup& lookup, BOOL failOnError, BOOL cache);
};
