// The security descriptor of a directory object: binding the descriptor and
// its discretionary list into the object's holders, and granting or denying
// an account a set of rights on the object by one new access-control entry.
#pragma once

#include "core/values.h"
#include "directory/actions/object_actions.h"
#include "directory/adsi/adsi_library.h"
#include "infoblock/block/infoblock.h"

// One access-control entry to add: "Permissions" (the access mask),
// "Granted" (allow, else deny), "Inherited" (child objects inherit it) and
// the trustee, an account sub-block whose "objectSID" names it.
class CZIBVOKSecurityAccessControlEntry : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKSecurityAccessControlEntry)

 public:
  static constexpr DWORD kClassID = 13000313;
  explicit CZIBVOKSecurityAccessControlEntry(DWORD classId = kClassID);
  ~CZIBVOKSecurityAccessControlEntry() override;

  mLONG& GetPermissions() { return m_permissions; }
  mBOOL& GetGranted() { return m_granted; }
  mBOOL& GetInherited() { return m_inherited; }
  // The trustee account block.
  CVOKInfoBlock& GetTrustee() { return *m_trustee; }

  // Fills the holder with a new entry built from the block (errors on the
  // block): allowed (0) or denied (1), flags 2 when inherited, the mask,
  // and the trustee's SID as text. A trustee without SID fails (16000115).
  BOOL CreateAce(CVOKADPtrIADsAccessControlEntry& holder);

 private:
  mLONG m_permissions;
  mBOOL m_granted{FALSE};
  mBOOL m_inherited{FALSE};
  CVOKInfoBlock* m_trustee = nullptr;
};

// A list of access-control entries to add: its sub-blocks are entries (its
// declared sub-block class).
class CZIBVOKSecurityAccessControlEntries : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKSecurityAccessControlEntries)

 public:
  static constexpr DWORD kClassID = 13000314;
  explicit CZIBVOKSecurityAccessControlEntries(DWORD classId = kClassID);
};

// Binds the object's "InterfaceSecurity" to its security descriptor (the
// object is opened first); a bound descriptor succeeds at once.
class CZAVOKADObjectOpenSecurity : public CZAVOKADObjectOpen {
  DECLARE_DYNCREATE(CZAVOKADObjectOpenSecurity)

 public:
  static constexpr DWORD kClassID = 11000245;
  explicit CZAVOKADObjectOpenSecurity(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 protected:
  BOOL OpenSecurity(CVOKObject* object);
};

// Binds the object's "InterfaceAccessControlList" to the descriptor's
// discretionary list (the descriptor is bound first); a bound list succeeds
// at once.
class CZAVOKADObjectOpenAccessControlList : public CZAVOKADObjectOpenSecurity {
  DECLARE_DYNCREATE(CZAVOKADObjectOpenAccessControlList)

 public:
  static constexpr DWORD kClassID = 11000246;
  explicit CZAVOKADObjectOpenAccessControlList(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Adds the source entry to the destination object's discretionary list
// (revision 4) and commits the object; nothing is written when a step before
// the commit fails. An entry equal to one the list holds is added again.
class CZAVOKADObjectSecurityAdd : public CZAVOKADObjectSetInfo {
  DECLARE_DYNCREATE(CZAVOKADObjectSecurityAdd)

 public:
  static constexpr DWORD kClassID = 11000244;
  explicit CZAVOKADObjectSecurityAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
