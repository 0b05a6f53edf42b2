// Conditions that select mail objects: public folders (by selection, by the
// words of their display name, by the server that holds their replica) and
// mailboxes (by selection, by their server, storage group or mailbox store),
// folders that hold messages, and the exceptions that wrap them.
// The selected objects are kept as associated-object lists inside the
// condition and saved with it.
//
// The mail objects belong to the mail layers. A condition asks the class
// registry for the class of its objects (MailObjectClass) when it is made,
// and an object is of a mail kind only when it is of that class. Until a
// layer's classes are registered no object is of its kinds and the
// conditions fail on every object (16000115).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/condition_types.h"
#include "engine/exceptions.h"
#include "engine/info_block_conditions.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/associated/associated.h"

// The kinds of mail objects that conditions and assignments work on.
enum class VOKMailObjectKind {
  kPublicFolder,    // "MailPublicFolder"
  kMailbox,         // "ExchangeMailbox"
  kExchangeServer,  // "ExchangeServer"
  kStorageGroup,    // "ExchangeStorageGroup"
  kMailboxStore,    // "ExchangeMailboxStore"
  kFolder,          // "MailFolder": mail folders (public folders are of it too)
  kArchiveFile,     // "PSTFile"
};
// The class of the kind: the class the registry knows under the kind's
// persisted name; null until the mail layer's classes are registered.
const CRuntimeClass* MailObjectClass(VOKMailObjectKind kind);

// The number of kinds (the last kind plus one).
constexpr size_t kVOKMailObjectKindCount = static_cast<size_t>(VOKMailObjectKind::kArchiveFile) + 1;
// The kind's persisted class name ("MailPublicFolder", ...).
const char16_t* MailObjectKindName(VOKMailObjectKind kind);

class CVOKMailObjectListCondition;

// What the layers above install for the conditions (engine/seams.h).
struct VOKMailObjectServices {
  // The record class of the selected-object lists per kind of object they
  // list (records that carry the object's unique key: directory records
  // keyed by DN for mailboxes, servers, storage groups and stores, mail
  // records keyed by entry ID for public folders); a list keeps its own
  // while its kind's is null.
  const CRuntimeClass* selectionRecordClasses[kVOKMailObjectKindCount] = {};
  const CRuntimeClass*& SelectionRecordClass(VOKMailObjectKind kind) {
    return selectionRecordClasses[static_cast<size_t>(kind)];
  }
  // Fills the empty list with the public folders a public-folder condition
  // selects (the specific folders, or the folders of the selected servers,
  // with the folders below them); while null the conditions list nothing.
  BOOL (*expandPublicFolders)(CVOKMailObjectListCondition& condition, CVOKObject* list) = nullptr;
};
VOKMailObjectServices& MailObjectServices();

class CVOKMailboxListCondition;

// What the directory layer installs for the mailbox conditions
// (engine/seams.h): their tests against the directory and the Exchange
// organisation. While a hook is null the conditions keep the forms of this
// library (the selected objects matched by display name; no search part; no
// objects listed).
struct VOKMailboxConditionHooks {
  // The test of one mailbox; the answer in result.
  BOOL (*evaluate)(CVOKMailboxListCondition& condition, CVOKObject* object, BOOL& result) = nullptr;
  // The condition's part of a search: *folded TRUE when it became part of
  // the search parameters, *keepTesting as the rule engine asks.
  BOOL(*evaluateValue)
  (CVOKMailboxListCondition& condition, CVOKObject* search, BOOL* folded, BOOL* keepTesting) = nullptr;
  // Adds the mailboxes the condition selects to the list.
  BOOL (*evaluateAssociated)(CVOKMailboxListCondition& condition, CVOKObject* list) = nullptr;
  // Completes the selected mailboxes of a specific-mailbox condition: the
  // directory's objectGUID read into each record that has none.
  BOOL (*prepareSelectedMailboxes)(CVOKMailboxListCondition& condition) = nullptr;
};
VOKMailboxConditionHooks& MailboxConditionHooks();

// The base of conditions over a list of selected mail objects: the list is
// a member, registered as a saved sub-block under its name.
class CVOKMailObjectListCondition : public CVOKCondition {
  DECLARE_DYNAMIC(CVOKMailObjectListCondition)

 public:
  ~CVOKMailObjectListCondition() override;

  CVOKInfoBlocksAssociated& GetSelected() { return m_selected; }
  const CVOKInfoBlocksAssociated& GetSelected() const { return m_selected; }

 protected:
  // The list of class ID listClassId under the name, of objects of the
  // listed kind with its kind's record class (MailObjectServices); the
  // input class is the installed one (may be null).
  CVOKMailObjectListCondition(DWORD classId, DWORD listClassId, const CString& listName,
                              const CRuntimeClass* inputClass, VOKMailObjectKind listedKind);

  // The object as a block of the installed class; null (with 16000115 on
  // the condition) for anything else.
  CVOKInfoBlock* ObjectOfKind(CVOKObject* object, const CRuntimeClass* kind);
  // TRUE in found when the object's unique key is a key of the list.
  BOOL FindByKey(CVOKInfoBlock* block, BOOL& found);
  // The names a text value of an object stands for.
  using NamesOfValue = CVOKArrayString (*)(const CString& text);
  // Reads the named text value of an object of the kind (a failed read
  // takes over the object's errors); result: a listed record's display
  // name equals one of the names the value stands for. An empty value is
  // FALSE.
  BOOL MatchValueNames(CVOKObject* object, const CRuntimeClass* kind, const char16_t* valueName, NamesOfValue names,
                       BOOL& result);
  // TRUE in found when a listed record's display name equals one of the
  // names (ignoring case).
  BOOL FindByDisplayName(const CVOKArrayString& names, BOOL& found);

 private:
  CVOKInfoBlocksAssociated m_selected;
};

// The base of the mailbox conditions: their tests go to the directory
// layer's hooks when it has installed them (MailboxConditionHooks).
class CVOKMailboxListCondition : public CVOKMailObjectListCondition {
  DECLARE_DYNAMIC(CVOKMailboxListCondition)

 public:
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  BOOL EvaluateValue(CVOKObject* search, BOOL* folded, BOOL* keepTesting) override;
  BOOL EvaluateAssociated(CVOKObject* list) override;

 protected:
  using CVOKMailObjectListCondition::CVOKMailObjectListCondition;
  // The test of this library without the hooks.
  virtual BOOL EvaluateOwn(CVOKObject* object, BOOL& result) = 0;
};

// TRUE when the public folder is one of "PublicFoldersSelected".
class CZCVOKMapiPublicFolderSpecific : public CVOKMailObjectListCondition {
  DECLARE_DYNCREATE(CZCVOKMapiPublicFolderSpecific)

 public:
  static constexpr DWORD kClassID = 14000189;
  explicit CZCVOKMapiPublicFolderSpecific(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Fills the empty public-folder list with the selected folders and, with
  // "IncludeSubfolders", every folder below them (the mail layer's
  // expansion); 16000115 without it.
  BOOL EvaluateAssociated(CVOKObject* list) override;
  BOOL IsConfigured() const override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  BOOL GetIncludeSubfolders() const { return m_includeSubfolders.GetValue(); }
  void SetIncludeSubfolders(BOOL include) { m_includeSubfolders.SetValue(include ? TRUE : FALSE); }

 private:
  mBOOL m_includeSubfolders{TRUE};
};

// The word test of the condition type on the public folder's "DisplayName".
class CZCVOKMapiPublicFolderWordsDisplayName : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiPublicFolderWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 14000200;
  explicit CZCVOKMapiPublicFolderWordsDisplayName(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 private:
  mBOOL m_includeSubfolders{TRUE};
};

// TRUE when the server of the folder's replica ("MAPI=PR_REPLICA_SERVER")
// is one of the selected servers, by display name and ignoring case: with
// "Type" 0 the server the condition lies under, with 1 those of
// "ExchangeServersSelected". An empty replica server or server name fails
// (16000128), as does no selected server (16000115).
class CZCVOKMapiPublicFolderBelongsToExchangeServer : public CVOKMailObjectListCondition {
  DECLARE_DYNCREATE(CZCVOKMapiPublicFolderBelongsToExchangeServer)

 public:
  static constexpr DWORD kClassID = 14000192;
  static constexpr DWORD kServerAbove = 0;
  static constexpr DWORD kServersSelected = 1;
  explicit CZCVOKMapiPublicFolderBelongsToExchangeServer(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Fills the empty public-folder list with the folders the selected
  // servers hold and every folder below them (the mail layer's expansion);
  // 16000115 without it.
  BOOL EvaluateAssociated(CVOKObject* list) override;

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  // The selected servers, in order: the server block above the condition,
  // or one block per selected record, made under holder (which keeps them).
  // FALSE with 16000115 when there is none or a selected record cannot be
  // made into a server.
  BOOL GetSelectedServers(CVOKInfoBlock& holder, std::vector<CVOKInfoBlock*>& servers);

 private:
  mDWORD m_type;
};

// TRUE when the mailbox's home server ("LDAP=msExchHomeServerName", whose
// last "cn=" part names the server) is one of "ExchangeServersSelected".
class CZCVOKExchangeMailboxBelongsToExchangeServer : public CVOKMailboxListCondition {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeServer)

 public:
  static constexpr DWORD kClassID = 14000173;
  explicit CZCVOKExchangeMailboxBelongsToExchangeServer(DWORD classId = kClassID);

  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  BOOL EvaluateOwn(CVOKObject* object, BOOL& result) override;

 private:
  mDWORD m_type;
};

// TRUE when the storage group of the mailbox's store (the second part of
// "LDAP=homeMDB") is one of "ExchangeStorageGroupsSelected".
class CZCVOKExchangeMailboxBelongsToExchangeStorageGroup : public CVOKMailboxListCondition {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 14000174;
  explicit CZCVOKExchangeMailboxBelongsToExchangeStorageGroup(DWORD classId = kClassID);

  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  BOOL EvaluateOwn(CVOKObject* object, BOOL& result) override;
};

// TRUE when the mailbox's store (the first part of "LDAP=homeMDB") is one
// of "ExchangeMailboxStoresSelected".
class CZCVOKExchangeMailboxBelongsToExchangeMailboxStore : public CVOKMailboxListCondition {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 14000176;
  explicit CZCVOKExchangeMailboxBelongsToExchangeMailboxStore(DWORD classId = kClassID);

  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  BOOL EvaluateOwn(CVOKObject* object, BOOL& result) override;
};

// TRUE when the mailbox is one of "ExchangeMailboxesSelected".
class CZCVOKExchangeMailboxSpecific : public CVOKMailboxListCondition {
  DECLARE_DYNCREATE(CZCVOKExchangeMailboxSpecific)

 public:
  static constexpr DWORD kClassID = 14000178;
  explicit CZCVOKExchangeMailboxSpecific(DWORD classId = kClassID);

  BOOL IsConfigured() const override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  // Reads the directory's objectGUID into each selected mailbox that has
  // none (through the directory layer's hook; nothing to do without it).
  // FALSE with the errors of the record's directory object, or 16000115 for
  // a record that is not a mailbox record.
  BOOL PrepareSelectedMailboxes();

 protected:
  BOOL EvaluateOwn(CVOKObject* object, BOOL& result) override;
};

// TRUE when the folder holds messages: its container class
// ("MailFolder.MAPI=PR_CONTAINER_CLASS") is empty, "IPM.Note", "IPF.Note",
// "IPM.Post" or "IPF.Post". The data-item test, preset.
class CZCVOKMapiFolderIsForMessages : public CZCVOKDataItemEquals {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsForMessages)

 public:
  static constexpr DWORD kClassID = 14000128;
  explicit CZCVOKMapiFolderIsForMessages(DWORD classId = kClassID);
};

// --- Exceptions ---------------------------------------------------------------------------

class CZEVOKMapiPublicFolderSpecific : public CVOKExceptionTwin<CZCVOKMapiPublicFolderSpecific, 14000191> {
  DECLARE_DYNCREATE(CZEVOKMapiPublicFolderSpecific)
};
class CZEVOKMapiPublicFolderWordsDisplayName
    : public CVOKExceptionTwin<CZCVOKMapiPublicFolderWordsDisplayName, 14000203> {
  DECLARE_DYNCREATE(CZEVOKMapiPublicFolderWordsDisplayName)
};
class CZEVOKExchangeMailboxBelongsToExchangeStorageGroup
    : public CVOKExceptionTwin<CZCVOKExchangeMailboxBelongsToExchangeStorageGroup, 14000175> {
  DECLARE_DYNCREATE(CZEVOKExchangeMailboxBelongsToExchangeStorageGroup)
};
class CZEVOKExchangeMailboxBelongsToExchangeMailboxStore
    : public CVOKExceptionTwin<CZCVOKExchangeMailboxBelongsToExchangeMailboxStore, 14000177> {
  DECLARE_DYNCREATE(CZEVOKExchangeMailboxBelongsToExchangeMailboxStore)
};
class CZEVOKExchangeMailboxSpecific : public CVOKExceptionTwin<CZCVOKExchangeMailboxSpecific, 14000179> {
  DECLARE_DYNCREATE(CZEVOKExchangeMailboxSpecific)
};
