// The actions on one directory object: open (bind), read one attribute,
// write one attribute or a list of them into the object's cache, commit,
// create, delete, and collect the object's e-mail addresses.
//
// Every directory action judges a wrapped library result by ADCallFailed and
// records a failure by the directory result rule (ErrorFailADs); a wrong or
// missing input is 16000115, a bind without interface or a value that cannot
// be converted 16000128.
#pragma once

#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"

// Binds the object's "Interface" holder to its directory object by its
// ADsPath ("ADsOpenObjectString"). An open object succeeds at once. Every
// object but "rootDSE" needs the directory root first. A failed bind gives
// the object its default display name, records the library's code and then
// 16000281 (an Exchange object) or 16000280; IsNotFound tells a missing
// object (0x80072030).
class CZAVOKADObjectOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectOpen)

 public:
  static constexpr DWORD kClassID = 11000079;
  static constexpr HRESULT kNoSuchObject = static_cast<HRESULT>(0x80072030u);
  explicit CZAVOKADObjectOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL IsNotFound() const { return m_notFound.GetValue(); }

 protected:
  // The open steps on the object, errors and the not-found flag on this
  // action (the security actions run them as themselves).
  BOOL OpenObject(CVOKObject* object);

  mBOOL m_notFound{FALSE};
};

// The open action for users.
class CZAVOKADUserOpen : public CZAVOKADObjectOpen {
  DECLARE_DYNCREATE(CZAVOKADUserOpen)

 public:
  static constexpr DWORD kClassID = 11000076;
  explicit CZAVOKADUserOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Reads one attribute (the destination prop's "LDAP") of the source object
// into the prop's "Value", once: a prop with a value succeeds at once. An
// attribute the object lacks, after one GetInfoEx retry, is a success with
// "ResultPropertyDoesNotExist" TRUE and no value. Texts read are literal
// (never expanded); "objectGUID" is stored as the GUID whose in-memory form
// is the attribute's bytes, "objectSID" as a SID, "objectClass" as its most
// specific class.
class CZAVOKADObjectPropRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectPropRead)

 public:
  static constexpr DWORD kClassID = 11000085;
  static constexpr HRESULT kPropertyNotFound = static_cast<HRESULT>(0x8000500Du);
  explicit CZAVOKADObjectPropRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL GetResultPropertyDoesNotExist() const { return m_resultPropertyDoesNotExist.GetValue(); }

 private:
  mBOOL m_resultPropertyDoesNotExist{FALSE};
};

// Puts the source prop's value (a string, placeholders of a configured text
// expanded) into the destination object's cache; SetInfo commits it.
class CZAVOKADObjectPropWrite : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectPropWrite)

 public:
  static constexpr DWORD kClassID = 11000080;
  explicit CZAVOKADObjectPropWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Writes each prop of the source list into the destination object's cache,
// in order; the first failure ends the run.
class CZAVOKADObjectPropsWrite : public CVOKProcess {
  DECLARE_DYNCREATE(CZAVOKADObjectPropsWrite)

 public:
  static constexpr DWORD kClassID = 12000039;
  explicit CZAVOKADObjectPropsWrite(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;

 private:
  CZAVOKADObjectPropWrite m_write;
};

// Commits the object's cache (IADs::SetInfo); the object is not opened here.
class CZAVOKADObjectSetInfo : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectSetInfo)

 public:
  static constexpr DWORD kClassID = 11000151;
  explicit CZAVOKADObjectSetInfo(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 protected:
  // The commit on the object, errors on this action.
  BOOL CommitObject(CVOKObject* object);
};

// Creates the source object in the destination container's cache: its
// relative name is "CN=" and the object's "cn" (else its display name),
// escaped as a distinguished-name value, so a name holding "," "+" or "="
// names exactly that object. The source's "distinguishedName" becomes the
// relative name, "," and the container's. SetInfo commits the new object.
class CZAVOKADObjectCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectCreate)

 public:
  static constexpr DWORD kClassID = 11000082;
  explicit CZAVOKADObjectCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Deletes the object from its parent container, at once: the child is named
// by the first component of the object's own distinguished name and its class
// as the directory holds it.
class CZAVOKADObjectDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectDelete)

 public:
  static constexpr DWORD kClassID = 11000084;
  explicit CZAVOKADObjectDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the object's empty "EmailAddresses" with its targetAddress, "ex:"
// and its legacyExchangeDN, and its proxyAddresses as stored.
class CZAVOKADObjectEmailAddressesGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADObjectEmailAddressesGet)

 public:
  static constexpr DWORD kClassID = 11000296;
  explicit CZAVOKADObjectEmailAddressesGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
