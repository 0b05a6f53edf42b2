// Light references to directory objects: the associated-object records of a
// directory object (its display name, GUID, distinguished name and class
// text) and their kinds for users, contacts, containers and groups; the
// associated-object lists that hold them (search results, a container's
// users, groups, contacts and sub-containers, a group's sub-groups); and the
// plain list of container blocks.
//
// A record's key is its distinguished name: two records with the same DN
// (compared ignoring ASCII case) stand for the same object.
#pragma once

#include <string>

#include "core/binary/guid.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKADObjectAssociated : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CZIBVOKADObjectAssociated)

 public:
  static constexpr DWORD kClassID = 13000345;
  CZIBVOKADObjectAssociated() = default;

  // "GUID", "DN", "Class", then the base record's names.
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  const CVOKObject* GetUniqueKey() const override { return &m_dn; }
  // The GUID, the key a directory block carries, so that a list finds the
  // record of a block it was made from.
  const CVOKObject* GetKeyValue() const override { return &m_guid; }
  // Records compare by their DNs, ignoring ASCII case.
  BOOL Compare(const CVOKObject* other, int& outcome) const override;
  BOOL GetMatchKey(std::u16string& out) const override;
  // By the class text: user 37, contact 49, group 24, else the base's.
  int GetImageIndex(BOOL selected) const override;
  // Into a directory object: its "distinguishedName" and "objectClass", then
  // its GUID and display name when the record has them. FALSE for any
  // other block.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;
  // From a directory object: its display name, GUID, DN and class text; from
  // another directory record its values. FALSE for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  CVOKGUID m_guid;
  CVOKStringADDN m_dn;
  CVOKString m_class;
};

class CZIBVOKADUserAssociated : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKADUserAssociated)

 public:
  static constexpr DWORD kClassID = 13000348;
  int GetImageIndex(BOOL) const override { return 37; }
};

class CZIBVOKADContactAssociated : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKADContactAssociated)

 public:
  static constexpr DWORD kClassID = 13000415;
  int GetImageIndex(BOOL) const override { return 49; }
};

class CZIBVOKADContainerAssociated : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKADContainerAssociated)

 public:
  static constexpr DWORD kClassID = 13000346;
  // 22 when the DN starts with "ou" (ignoring case), else 0.
  int GetImageIndex(BOOL selected) const override;
};

// A group record also carries the group's "PrimaryGroupToken" (0 when not
// known), listed first among its values.
class CZIBVOKADGroupAssociated : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKADGroupAssociated)

 public:
  static constexpr DWORD kClassID = 13000347;
  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  // A token above 0 goes into the block's cache as "primaryGroupToken" first.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;
  // The token from the block's cached "primaryGroupToken" (only when it holds
  // a value) or from another group record.
  BOOL SetFrom(const CVOKObject* source) override;

  mLONG m_primaryGroupToken;
};

// --- Lists of records -------------------------------------------------------------------------

class CZIBVOKADObjectsAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKADObjectsAssociated)

 public:
  static constexpr DWORD kClassID = 13000331;
  explicit CZIBVOKADObjectsAssociated(DWORD classId = kClassID);
  // The record at the index when it is a directory record, else null.
  CZIBVOKADObjectAssociated* GetEntry(INT index) const;
};

class CZIBVOKADUsersAssociated : public CZIBVOKADObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKADUsersAssociated)

 public:
  static constexpr DWORD kClassID = 13000020;
  explicit CZIBVOKADUsersAssociated(DWORD classId = kClassID);
};

class CZIBVOKADContactsAssociated : public CZIBVOKADObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKADContactsAssociated)

 public:
  static constexpr DWORD kClassID = 13000416;
  explicit CZIBVOKADContactsAssociated(DWORD classId = kClassID);
};

class CZIBVOKADGroupsAssociated : public CZIBVOKADObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKADGroupsAssociated)

 public:
  static constexpr DWORD kClassID = 13000159;
  explicit CZIBVOKADGroupsAssociated(DWORD classId = kClassID);
};

class CZIBVOKADContainersAssociated : public CZIBVOKADObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKADContainersAssociated)

 public:
  static constexpr DWORD kClassID = 13000330;
  explicit CZIBVOKADContainersAssociated(DWORD classId = kClassID);
};

// --- Plain lists of blocks ---------------------------------------------------------------------

// Container blocks (a container's sub-containers).
class CZIBVOKADContainers : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADContainers)

 public:
  static constexpr DWORD kClassID = 13000171;
  explicit CZIBVOKADContainers(DWORD classId = kClassID);
};
