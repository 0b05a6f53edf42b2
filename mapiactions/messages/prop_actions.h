// The property actions of mail objects: resolving a named property to its
// tag, reading one property into a property block, writing a property
// block's value, opening a property as a stream, deleting a property, and
// saving an object's changes. Every other mail action reads and writes
// properties through them.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"
#include "platform/mapi/mapi_interfaces.h"

class CZIBVOKMapiObject;
class CZIBVOKMapiProp;

// Source a mail object, destination a property block: a property known
// only by its CDO tag or its name gets its tag from the object's store
// (looked up, never created). A property with a tag is left as it is.
class CZAVOKMapiPropInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiPropInitialize)

 public:
  static constexpr DWORD kClassID = 11000116;
  explicit CZAVOKMapiPropInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a mail object, destination a property block: reads the property
// into the block's value (wide text first). A property the object lacks is
// no failure: "ResultPropertyDoesNotExist" is set, the store's code kept in
// "PropError" and the value left empty. A block that owns a value from an
// earlier read, or was given a non-empty value, is not read again.
class CZAVOKMapiObjectPropRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectPropRead)

 public:
  static constexpr DWORD kClassID = 11000070;
  explicit CZAVOKMapiObjectPropRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  BOOL GetResultPropertyDoesNotExist() const { return m_resultPropertyDoesNotExist.GetValue(); }

 private:
  // The property is missing: the flag, the code (16000032 for none) and an
  // empty value by the property's type. FALSE for a type without a value
  // class.
  BOOL AnswerMissing(CZIBVOKMapiProp& prop, HRESULT code);

  mBOOL m_resultPropertyDoesNotExist;
};

// Source a property block, destination a mail object: writes the block's
// value (a text with placeholders is expanded first; one that still holds
// "<%" afterwards is refused) and, when the store refuses wide text, again
// as 8-bit text in the object's code page. The object is not saved.
class CZAVOKMapiObjectPropWrite : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectPropWrite)

 public:
  static constexpr DWORD kClassID = 11000113;
  explicit CZAVOKMapiObjectPropWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Declared with a mail object as source and a property block as
// destination; no action of the mail layer runs it.
class CZAVOKMapiObjectPropDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectPropDelete)

 public:
  static constexpr DWORD kClassID = 11000284;
  explicit CZAVOKMapiObjectPropDelete(DWORD classId = kClassID);
  // Source the mail object, destination the property, as declared: the
  // property is settled against the object and deleted from it, and the
  // object's cache forgets it.
  BOOL Execute(CVOKObject* object) override;
};

// Source a mail object, destination a stream property: opens the property
// as a stream in the mode of the stream's "Type" (1 modify, 2 create, else
// read only). The not-found flag tells a property the object lacks.
class CZAVOKMapiObjectPropStreamOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectPropStreamOpen)

 public:
  static constexpr DWORD kClassID = 11000115;
  explicit CZAVOKMapiObjectPropStreamOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  BOOL GetNotFound() const { return m_notFound.GetValue(); }

 private:
  mBOOL m_notFound;
};

// Saves the changes of the mail object it is given, keeping it open for
// further changes.
class CZAVOKMapiObjectSaveChanges : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectSaveChanges)

 public:
  static constexpr DWORD kClassID = 11000189;
  explicit CZAVOKMapiObjectSaveChanges(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKMapiMessageSaveChanges : public CZAVOKMapiObjectSaveChanges {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSaveChanges)

 public:
  static constexpr DWORD kClassID = 11000171;
  explicit CZAVOKMapiMessageSaveChanges(DWORD classId = kClassID);
};

class CZAVOKMapiAttachmentSaveChanges : public CZAVOKMapiObjectSaveChanges {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentSaveChanges)

 public:
  static constexpr DWORD kClassID = 11000170;
  explicit CZAVOKMapiAttachmentSaveChanges(DWORD classId = kClassID);
};

// Helpers of the mail actions that work on one mail object.
// Opens the object through the open action when its interface is empty;
// FALSE with the open's errors on the action.
BOOL MapiOpenObjectIfClosed(CVOKAction& action, CZIBVOKMapiObject* object);
// Opens a table of the source message (its attachments or recipients, by
// the message's method) into the destination table block of the action's
// object: wide text first, 8-bit text where the store refuses wide text. A
// table already open is kept; the message is opened first by openMessage
// when its interface is empty. FALSE with the errors on the action.
class CZIBVOKMapiMessage;
BOOL MapiOpenMessageTable(CVOKAction& action, CVOKObject* object,
                          BOOL (*openMessage)(CVOKAction& action, CZIBVOKMapiMessage* message),
                          HRESULT (IMessage::*openTable)(ULONG flags, LPMAPITABLE* table));
// Writes the property block to the object (the write action) and keeps its
// errors on the action on failure.
BOOL MapiWriteProp(CVOKAction& action, CZIBVOKMapiObject* object, CZIBVOKMapiProp& prop);
// Saves the object's changes (the save action); its errors on failure.
BOOL MapiSaveObject(CVOKAction& action, CZIBVOKMapiObject* object);
