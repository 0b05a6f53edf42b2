// Finding directory objects by search: the plain search action, the three
// locate actions that find the one object a block names by a name, an
// account or a legacy Exchange DN, and the four actions that fill a
// container's lists of groups, contacts, users and sub-containers.
//
// A locate searches the whole subtree under its starting object, so objects
// in containers and organisational units are found; a container's lists
// hold its direct children only. Nothing found is 16000183 with the
// not-found flag set; more than one is 16000128.
#pragma once

#include "core/values.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"
#include "infoblock/rules/action.h"

class CZIBVOKADObjectsAssociated;

// Runs the source parameters into the destination result list.
class CZAVOKADSearch : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADSearch)

 public:
  static constexpr DWORD kClassID = 11000157;
  static constexpr DWORD kErrorNotFound = 16000183;
  explicit CZAVOKADSearch(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 protected:
  // The search root from the object's "LookupLocateUnder" added to the
  // parameters; errors of the object when it cannot be resolved.
  BOOL AddLocateRoot(CZIBVOKADObject& object, CZIBVOKADSearchParms& parms);
  // The one result applied to the object (its identity items); the flag set
  // and 16000183 when there is none, 16000128 for more than one.
  BOOL TakeSingleResult(CZIBVOKADObject& object, CZIBVOKADObjectsAssociated& results, mBOOL& notFound);
};

// Locates the object ("distinguishedName"'s read action) by its cached cn
// (as a cn or an organisational unit), sAMAccountName (a DOMAIN\ part
// dropped), lDAPDisplayName or display name. A block with a DN or GUID is
// located already.
class CZAVOKADObjectLocate : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADObjectLocate)

 public:
  static constexpr DWORD kClassID = 11000090;
  explicit CZAVOKADObjectLocate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL GetResultNotFound() const { return m_resultNotFound.GetValue(); }

 private:
  mBOOL m_resultNotFound{FALSE};
};

// Locates the destination object by the source account's SID.
class CZAVOKADObjectLocateFromAccount : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADObjectLocateFromAccount)

 public:
  static constexpr DWORD kClassID = 11000242;
  explicit CZAVOKADObjectLocateFromAccount(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL IsNotFound() const { return m_notFound.GetValue(); }

 private:
  mBOOL m_notFound{FALSE};
};

// Locates the object by the legacyExchangeDN in its cache.
class CZAVOKADObjectLocateFromLegacyExchangeDN : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADObjectLocateFromLegacyExchangeDN)

 public:
  static constexpr DWORD kClassID = 11000306;
  explicit CZAVOKADObjectLocateFromLegacyExchangeDN(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  BOOL IsNotFound() const { return m_notFound.GetValue(); }

 private:
  mBOOL m_notFound{FALSE};
};

// The list actions: each fills the container's list of its kind once, from
// the directory root's default parameters of that kind, with the container's
// direct children.
class CZAVOKADContainerGroupsGet : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADContainerGroupsGet)

 public:
  static constexpr DWORD kClassID = 11000347;
  explicit CZAVOKADContainerGroupsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKADContainerContactsGet : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADContainerContactsGet)

 public:
  static constexpr DWORD kClassID = 11000348;
  explicit CZAVOKADContainerContactsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

class CZAVOKADContainerUsersGet : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADContainerUsersGet)

 public:
  static constexpr DWORD kClassID = 11000350;
  explicit CZAVOKADContainerUsersGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the container's sub-container list with container blocks.
class CZAVOKADContainerSubcontainersGet : public CZAVOKADSearch {
  DECLARE_DYNCREATE(CZAVOKADContainerSubcontainersGet)

 public:
  static constexpr DWORD kClassID = 11000349;
  explicit CZAVOKADContainerSubcontainersGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
