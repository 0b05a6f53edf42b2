// Conditions and exceptions over directory objects and accounts: the
// directory can be reached, an object is valid, of a schema class, exists,
// lies below chosen objects, has a mailbox; an account has a mailbox; an
// object lies in chosen containers, is a member of chosen groups (directly,
// through its primary group or through nested groups); the words of one of
// its attributes (display name, e-mail address) match a word test.
//
// The container, group and attribute-word kinds also write themselves into
// the parameters of a directory search (EvaluateValue), so that a search
// selects the same objects as testing each object would. They turn their
// selection into directory blocks once and keep them under "TempArea".
//
// Every exception embeds the matching condition and answers its negation.
#pragma once

#include <memory>
#include <utility>

#include "core/values.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"
#include "engine/condition_types.h"
#include "engine/exceptions.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"

class CZIBVOKADSearchParms;

// TRUE when the directory's root object can be opened: a new root block is
// initialised (the application-wide root is not touched). A directory that
// cannot be reached is FALSE, not a failure.
class CZCVOKADIsAvailable : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADIsAvailable)

 public:
  static constexpr DWORD kClassID = 14000269;
  explicit CZCVOKADIsAvailable(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the object holds a DN, a GUID or a SID that is not empty; the
// directory is not asked.
class CZCVOKADObjectIsValid : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectIsValid)

 public:
  static constexpr DWORD kClassID = 14000108;
  explicit CZCVOKADObjectIsValid(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the object's most specific class is the "lDAPDisplayName" of an
// enabled entry of the schema class list.
class CZCVOKADObjectClass : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectClass)

 public:
  static constexpr DWORD kClassID = 14000092;
  explicit CZCVOKADObjectClass(DWORD classId = kClassID);
  ~CZCVOKADObjectClass() override;

  CZIBVOKADSchemaClasses& GetSchemaClasses() { return m_classes; }

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Kind 18: 15001263 when exactly one class is enabled, else 15001264.
  DWORD GetTextResourceID(DWORD textKind) const override;

 private:
  CZIBVOKADSchemaClasses m_classes;
};

// TRUE when the object can be located and bound in the directory; an object
// the directory does not hold is FALSE, other failures fail.
class CZCVOKADObjectExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectExists)

 public:
  static constexpr DWORD kClassID = 14000093;
  explicit CZCVOKADObjectExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the object's DN ends with the DN of one of the parent objects
// (an object equal to a parent counts). The parents come from the parent
// lookup, resolved from the condition: the directory object it finds, or
// that object's directory sub-blocks. An empty or unresolvable lookup fails.
class CZCVOKADObjectIsChildOfADObjects : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectIsChildOfADObjects)

 public:
  static constexpr DWORD kClassID = 14000117;
  explicit CZCVOKADObjectIsChildOfADObjects(DWORD classId = kClassID);
  CZCVOKADObjectIsChildOfADObjects(DWORD classId, const CVOKLookup& parentLookup);

  CVOKLookup& GetParentLookup() { return m_parentLookup; }
  const CVOKLookup& GetParentLookup() const { return m_parentLookup; }
  void SetParentLookup(const CVOKLookup& lookup) { m_parentLookup.Assign(lookup); }

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 protected:
  // The test on one directory object (kinds that test an object related to
  // the one handed in call it with that object).
  BOOL EvaluateChildOf(CZIBVOKADObject* object, BOOL& result);

 private:
  CVOKLookup m_parentLookup;
};

// TRUE when the object's "homeMDB" is not empty.
class CZCVOKADObjectHasMailbox : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectHasMailbox)

 public:
  static constexpr DWORD kClassID = 14000165;
  explicit CZCVOKADObjectHasMailbox(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the directory object of the account's SID has a mailbox; an
// account without a SID fails.
class CZCVOKAccountHasMailbox : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKAccountHasMailbox)

 public:
  static constexpr DWORD kClassID = 14000166;
  explicit CZCVOKAccountHasMailbox(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Whether the service's installation makes its mailbox: its mail logon is by
// its own mailbox ("LogonType" 2) and the account is made with it
// ("AccountCreate") or has no mailbox yet; FALSE for every other logon.
class CZCVOKServiceInstallMailboxCreate : public CZCVOKAccountHasMailbox {
  DECLARE_DYNCREATE(CZCVOKServiceInstallMailboxCreate)

 public:
  static constexpr DWORD kClassID = 14000168;
  explicit CZCVOKServiceInstallMailboxCreate(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The description texts of a selection kind by the number selected.
struct VOKADSelectionTexts {
  DWORD name = 0;
  DWORD none = 0;
  DWORD one = 0;
  DWORD few = 0;
  DWORD many = 0;
};

// TRUE when the object lies in one of "ADContainersSelected": anywhere
// below one (or is one) with "IncludeSubContainers", else directly in one.
// Nothing selected fails. As a search: the selected containers become the
// search roots (one level or the whole subtree); inside an exception the
// search is declined.
class CZCVOKADObjectBelongsToADContainer : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 14000216;
  explicit CZCVOKADObjectBelongsToADContainer(DWORD classId = kClassID);
  ~CZCVOKADObjectBelongsToADContainer() override;

  CZIBVOKADContainersAssociated& GetSelected() { return m_selected; }
  const CZIBVOKADContainersAssociated& GetSelected() const { return m_selected; }
  BOOL GetIncludeSubContainers() const { return m_includeSubContainers.GetValue(); }
  void SetIncludeSubContainers(BOOL include) { m_includeSubContainers.SetValue(include ? TRUE : FALSE); }

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  BOOL EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  CZCVOKADObjectBelongsToADContainer(DWORD classId, const CRuntimeClass* inputClass, const VOKADSelectionTexts& texts);

 private:
  CZIBVOKADContainersAssociated m_selected;
  mBOOL m_includeSubContainers{TRUE};
  VOKADSelectionTexts m_texts;
};

class CZCVOKADUserBelongsToADContainer : public CZCVOKADObjectBelongsToADContainer {
  DECLARE_DYNCREATE(CZCVOKADUserBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 14000171;
  explicit CZCVOKADUserBelongsToADContainer(DWORD classId = kClassID);
};

// TRUE when the object is a member of one of "ADGroupsSelected": directly
// ("memberOf"), through its primary group ("primaryGroupID" equal to the
// group's "primaryGroupToken") or, with "IncludeNestedGroups", of a group
// nested at any depth below one (each nested group once, so cycles end).
// Nothing selected fails. As a search: one criterion of the pairs
// (memberOf=DN) and (primaryGroupID=token) of every group, OR-ed, or, inside
// an exception, each negated and AND-ed.
class CZCVOKADObjectBelongsToADGroup : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 14000218;
  explicit CZCVOKADObjectBelongsToADGroup(DWORD classId = kClassID);
  ~CZCVOKADObjectBelongsToADGroup() override;

  CZIBVOKADGroupsAssociated& GetSelected() { return m_selected; }
  const CZIBVOKADGroupsAssociated& GetSelected() const { return m_selected; }
  BOOL GetIncludeNestedGroups() const { return m_includeNestedGroups.GetValue(); }
  void SetIncludeNestedGroups(BOOL include) { m_includeNestedGroups.SetValue(include ? TRUE : FALSE); }

  // TRUE when a group is selected.
  BOOL IsConfigured() const override;
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  BOOL EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  CZCVOKADObjectBelongsToADGroup(DWORD classId, const CRuntimeClass* inputClass, const VOKADSelectionTexts& texts);

 private:
  CZIBVOKADGroupsAssociated m_selected;
  mBOOL m_includeNestedGroups{TRUE};
  VOKADSelectionTexts m_texts;
};

class CZCVOKADUserBelongsToADGroup : public CZCVOKADObjectBelongsToADGroup {
  DECLARE_DYNCREATE(CZCVOKADUserBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 14000169;
  explicit CZCVOKADUserBelongsToADGroup(DWORD classId = kClassID);
};

// The word test on the value of the attribute "PropLDAPName" names: one
// text, or each value of a multi-valued attribute ("MatchType" 0 any value,
// 1 every value). As a search: one criterion of a pair per word (or the
// presence test of the attribute for "is empty" and "is not empty").
class CZCVOKADObjectPropValueWords : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKADObjectPropValueWords)

 public:
  static constexpr DWORD kClassID = 14000196;
  explicit CZCVOKADObjectPropValueWords(DWORD classId = kClassID);

  const CVOKString& GetPropLDAPName() const { return m_propLDAPName; }
  void SetPropLDAPName(const CString& name) { m_propLDAPName = name; }

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  BOOL EvaluateValue(CVOKObject* object, BOOL* applied, BOOL* testEach) override;
  // Kind 1 is the kind's name when it has one; other kinds as the words
  // type answers them.
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  // The kind's name text and its word-test descriptions.
  void SetKindTexts(DWORD nameText, const WordTexts& texts);

 private:
  CVOKString m_propLDAPName;
  CVOKPtrAutoDeleteObject m_value;
  DWORD m_nameText = 0;
};

class CZCVOKADObjectWordsDisplayName : public CZCVOKADObjectPropValueWords {
  DECLARE_DYNCREATE(CZCVOKADObjectWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 14000221;
  explicit CZCVOKADObjectWordsDisplayName(DWORD classId = kClassID);
};

class CZCVOKADUserWordsDisplayName : public CZCVOKADObjectWordsDisplayName {
  DECLARE_DYNCREATE(CZCVOKADUserWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 14000197;
  explicit CZCVOKADUserWordsDisplayName(DWORD classId = kClassID);
};

class CZCVOKADUserWordsEmailAddress : public CZCVOKADObjectPropValueWords {
  DECLARE_DYNCREATE(CZCVOKADUserWordsEmailAddress)

 public:
  static constexpr DWORD kClassID = 14000198;
  explicit CZCVOKADUserWordsEmailAddress(DWORD classId = kClassID);
};

// Carries a list of users; evaluating it fails (the base's answer).
class CZCVOKADUserSpecific : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADUserSpecific)

 public:
  static constexpr DWORD kClassID = 14000182;
  explicit CZCVOKADUserSpecific(DWORD classId = kClassID);
  ~CZCVOKADUserSpecific() override;

  CZIBVOKADUsersAssociated& GetSelected() { return m_selected; }

 private:
  CZIBVOKADUsersAssociated m_selected;
};

// Carries an attribute and a word test on it; evaluating it fails (the
// base's answer).
class CZCVOKADObjectPropValue : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKADObjectPropValue)

 public:
  static constexpr DWORD kClassID = 14000220;
  explicit CZCVOKADObjectPropValue(DWORD classId = kClassID);
  ~CZCVOKADObjectPropValue() override;

  CZIBVOKADSchemaProp& GetProp() { return m_prop; }
  CZCVOKTypeWords& GetWords() { return m_words; }

 private:
  CZIBVOKADSchemaProp m_prop;
  CZCVOKTypeWords m_words;
};

// --- Exceptions ---------------------------------------------------------------------------

// An exception whose kinds embed kinds of its condition: the condition is
// made by the most derived exception and handed in.
template <class C>
class CVOKExceptionWithConditionKind : public CVOKException {
 public:
  ~CVOKExceptionWithConditionKind() override { ReleaseCondition(); }
  C& GetEmbeddedCondition() { return *m_embedded; }

 protected:
  CVOKExceptionWithConditionKind(DWORD classId, std::unique_ptr<C> condition)
      : CVOKException(classId), m_embedded(std::move(condition)) {
    SetCondition(m_embedded.get());
  }

 private:
  std::unique_ptr<C> m_embedded;
};

class CZEVOKADObjectExists : public CVOKExceptionTwin<CZCVOKADObjectExists, 14000109> {
  DECLARE_DYNCREATE(CZEVOKADObjectExists)
};
class CZEVOKAccountHasMailbox : public CVOKExceptionTwin<CZCVOKAccountHasMailbox, 14000167> {
  DECLARE_DYNCREATE(CZEVOKAccountHasMailbox)
};
class CZEVOKADObjectWordsDisplayName : public CVOKExceptionTwin<CZCVOKADObjectWordsDisplayName, 14000222> {
  DECLARE_DYNCREATE(CZEVOKADObjectWordsDisplayName)
};
class CZEVOKADUserWordsDisplayName : public CVOKExceptionTwin<CZCVOKADUserWordsDisplayName, 14000201> {
  DECLARE_DYNCREATE(CZEVOKADUserWordsDisplayName)
};
class CZEVOKADUserWordsEmailAddress : public CVOKExceptionTwin<CZCVOKADUserWordsEmailAddress, 14000202> {
  DECLARE_DYNCREATE(CZEVOKADUserWordsEmailAddress)
};
class CZEVOKADUserSpecific : public CVOKExceptionTwin<CZCVOKADUserSpecific, 14000183> {
  DECLARE_DYNCREATE(CZEVOKADUserSpecific)
};

// The factory's exception has an empty parent lookup.
class CZEVOKADObjectIsChildOfADObjects : public CVOKExceptionWithCondition<CZCVOKADObjectIsChildOfADObjects> {
  DECLARE_DYNCREATE(CZEVOKADObjectIsChildOfADObjects)

 public:
  static constexpr DWORD kClassID = 14000118;
  CZEVOKADObjectIsChildOfADObjects();
  explicit CZEVOKADObjectIsChildOfADObjects(const CVOKLookup& parentLookup);
};

class CZEVOKADObjectBelongsToADContainer : public CVOKExceptionWithConditionKind<CZCVOKADObjectBelongsToADContainer> {
  DECLARE_DYNCREATE(CZEVOKADObjectBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 14000217;
  CZEVOKADObjectBelongsToADContainer();

 protected:
  CZEVOKADObjectBelongsToADContainer(DWORD classId, std::unique_ptr<CZCVOKADObjectBelongsToADContainer> condition);
};

class CZEVOKADUserBelongsToADContainer : public CZEVOKADObjectBelongsToADContainer {
  DECLARE_DYNCREATE(CZEVOKADUserBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 14000172;
  CZEVOKADUserBelongsToADContainer();
};

// Every text kind is the embedded condition's.
class CZEVOKADObjectBelongsToADGroup : public CVOKExceptionWithConditionKind<CZCVOKADObjectBelongsToADGroup> {
  DECLARE_DYNCREATE(CZEVOKADObjectBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 14000219;
  CZEVOKADObjectBelongsToADGroup();
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  CZEVOKADObjectBelongsToADGroup(DWORD classId, std::unique_ptr<CZCVOKADObjectBelongsToADGroup> condition);
};

class CZEVOKADUserBelongsToADGroup : public CZEVOKADObjectBelongsToADGroup {
  DECLARE_DYNCREATE(CZEVOKADUserBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 14000170;
  CZEVOKADUserBelongsToADGroup();
};
