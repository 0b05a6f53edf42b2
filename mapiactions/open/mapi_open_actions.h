// Opening mail objects: by their kind, through a session by entry ID
// (a session given or the application's own), inside their store by an
// entry ID read from a store property, and inside the container that holds
// them; and the conditions that answer whether a mail object is valid,
// whether two are the same entry and whether its store takes wide text.
//
// The classes of the mail objects and of the open actions of other parts of
// the mail layer are reached through the class registry by their class IDs.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "system/access/mail_properties.h"

// Class IDs of the mail blocks and open actions met here.
namespace vok_mail_class {
constexpr DWORD kAttachment = 13000003;
constexpr DWORD kMailUser = 13000004;
constexpr DWORD kMessage = 13000005;
constexpr DWORD kStore = 13000006;
constexpr DWORD kFolder = 13000007;
constexpr DWORD kMailUserOpen = 11000067;
constexpr DWORD kObjectPropRead = 11000070;
constexpr DWORD kStoreOpen = 11000110;
constexpr DWORD kAttachmentOpen = 11000121;
constexpr DWORD kFolderOpen = 11000132;
}  // namespace vok_mail_class

// Opens a mail object by its kind (message, folder, attachment, store, mail
// user) with the open action of that kind. A folder that cannot be opened
// is success with "ResultNotFound" copied from the folder open.
class CZAVOKMapiObjectOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectOpen)

 public:
  static constexpr DWORD kClassID = 11000188;
  explicit CZAVOKMapiObjectOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetResultNotFound() { return m_resultNotFound; }

 private:
  mBOOL m_resultNotFound;
};

// Opens the destination (a mail object) through the source (a logged-on
// session) by the destination's "EntryID". An object open already is left
// as it is. "ResultNotFound" when the session knows no such entry.
class CZAVOKMapiObjectOpenInSession : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectOpenInSession)

 public:
  static constexpr DWORD kClassID = 11000272;
  explicit CZAVOKMapiObjectOpenInSession(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetResultNotFound() { return m_resultNotFound; }

 protected:
  mBOOL m_resultNotFound;
};

// Opens a mail object through the application's own session, which must be
// logged on. The session is found (made, the first time) under the lock
// that fills the application's shared objects, so threads opening mail at
// once share one session.
class CZAVOKMapiObjectOpenInSessionApp : public CZAVOKMapiObjectOpenInSession {
  DECLARE_DYNCREATE(CZAVOKMapiObjectOpenInSessionApp)

 public:
  static constexpr DWORD kClassID = 11000273;
  explicit CZAVOKMapiObjectOpenInSessionApp(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens a mail object inside its nearest store (opened first when needed)
// by the entry ID held in a store property; a property without tag, CDO tag
// and name means the object's own "UniqueKey". A store without the property
// is success with "ResultNotFound".
class CZAVOKMapiObjectOpenInStore : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectOpenInStore)

 public:
  static constexpr DWORD kClassID = 11000111;
  // The action keeps a copy of the property (none: the object's own key).
  explicit CZAVOKMapiObjectOpenInStore(DWORD classId = kClassID, const CZIBVOKMapiProp* entryIdProperty = nullptr);
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetResultNotFound() { return m_resultNotFound; }
  CZIBVOKMapiProp& GetEntryIdProperty() { return m_entryIdProperty; }

 private:
  mBOOL m_resultNotFound;
  CZIBVOKMapiProp m_entryIdProperty;
};

// Opens a mail object inside the nearest container above it (opened first
// when needed) by the object's "EntryID".
class CZAVOKMapiObjectOpenInContainer : public CVOKAction {
  DECLARE_DYNAMIC(CZAVOKMapiObjectOpenInContainer)

 public:
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetResultNotFound() { return m_resultNotFound; }

 protected:
  explicit CZAVOKMapiObjectOpenInContainer(DWORD classId);

 private:
  mBOOL m_resultNotFound;
};

// Opens a message inside its folder.
class CZAVOKMapiMessageOpen : public CZAVOKMapiObjectOpenInContainer {
  DECLARE_DYNCREATE(CZAVOKMapiMessageOpen)

 public:
  static constexpr DWORD kClassID = 11000129;
  explicit CZAVOKMapiMessageOpen(DWORD classId = kClassID);
};

// TRUE when the mail object's unique key is not empty.
class CZCVOKMapiObjectIsValid : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiObjectIsValid)

 public:
  static constexpr DWORD kClassID = 14000107;
  explicit CZCVOKMapiObjectIsValid(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the source's store says the two objects' entry IDs name the
// same entry. Empty entry IDs are an error, not FALSE.
class CZCVOKMapiObjectsAreTheSame : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiObjectsAreTheSame)

 public:
  static constexpr DWORD kClassID = 14000242;
  explicit CZCVOKMapiObjectsAreTheSame(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the support mask of the object's store has the wide-text bit.
class CZCVOKMapiObjectStoreSupportsUnicode : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiObjectStoreSupportsUnicode)

 public:
  static constexpr DWORD kClassID = 14000104;
  explicit CZCVOKMapiObjectStoreSupportsUnicode(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
