// User accounts and groups in the directory: create a user from a prepared
// user block, set its password, enable or disable it, add an object to a
// group, and read the groups that are members of a group, directly or at any
// depth.
//
// A password goes from the password block to the server and nowhere else: it
// is never kept, logged or copied into another block or record.
#pragma once

#include "core/values.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"

class CZIBVOKADGroupsAssociated;

// Writes the user's disabled state ("Enable" FALSE disables) and commits.
class CZAVOKADUserEnable : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADUserEnable)

 public:
  static constexpr DWORD kClassID = 11000077;
  explicit CZAVOKADUserEnable(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  mBOOL& GetEnable() { return m_enable; }

 private:
  mBOOL m_enable{TRUE};
};

// Sets the destination user's password from the source password block.
class CZAVOKADUserPasswordSet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADUserPasswordSet)

 public:
  static constexpr DWORD kClassID = 11000078;
  explicit CZAVOKADUserPasswordSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the destination property list with what a new user needs, from the
// source user's cache: displayName, sAMAccountName (required), givenName,
// sn, and userPrincipalName (made as cn "@" the domain's DNS name when not
// set). The common name comes from "cn", else the display name.
class CZAVOKADUserCreatePropsInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADUserCreatePropsInitialize)

 public:
  static constexpr DWORD kClassID = 11000160;
  explicit CZAVOKADUserCreatePropsInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Creates the source user in the destination container: the properties
// prepared, the object made, the properties written and committed. No
// password is set and the account is not enabled here.
class CZAVOKADUserCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADUserCreate)

 public:
  static constexpr DWORD kClassID = 12000040;
  explicit CZAVOKADUserCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Adds the source object (located first) to the destination group; an object
// that is a member already counts as added.
class CZAVOKADGroupMemberAdd : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADGroupMemberAdd)

 public:
  static constexpr DWORD kClassID = 11000091;
  static constexpr HRESULT kAlreadyMember = static_cast<HRESULT>(0x80071392u);
  explicit CZAVOKADGroupMemberAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Reads the groups that are direct members of the group into its sub-group
// list, once.
class CZAVOKADGroupGetSubGroups : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADGroupGetSubGroups)

 public:
  static constexpr DWORD kClassID = 11000152;
  explicit CZAVOKADGroupGetSubGroups(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Appends every group nested below the group to the list, each once, depth
  // first; a group reached again (a cycle) is not followed again.
  BOOL CollectNested(CZIBVOKADGroup* group, CZIBVOKADGroupsAssociated* list);

 protected:
  BOOL ReadSubGroups(CVOKObject* object);
};

// Collects the source group's nested groups into the destination list.
class CZAVOKADGroupGetSubGroupsNested : public CZAVOKADGroupGetSubGroups {
  DECLARE_DYNCREATE(CZAVOKADGroupGetSubGroupsNested)

 public:
  static constexpr DWORD kClassID = 11000258;
  explicit CZAVOKADGroupGetSubGroupsNested(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
