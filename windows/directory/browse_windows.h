// The windows that pick directory objects from a tree of the directory:
// containers or groups for a condition's selection, groups, users and
// contacts for a list of associated objects, one user or one group, and a
// user whose e-mail address fills an address block.
#pragma once

#include "dialog/window/window_block.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"

// What every tree window shares: the tree on control 18407 of template
// 18406, its static text, and the holder of the objects not to show, which
// the opener fills with a lookup of them. It has no run-time record of its
// own: the windows' records name CVOKWindow as their base.
class CVOKWindowADBrowse : public CVOKWindow {
 public:
  static constexpr DWORD kTemplate = 18406;
  static constexpr DWORD kTree = 18407;
  static constexpr DWORD kText = 23506;

  // The objects not to show (a lookup, resolved from the window); empty:
  // every object is shown.
  CVOKPtrAutoDeleteObject& GetExclusion() { return m_exclusion; }
  void SetExclusion(const CVOKLookup& lookup);

 protected:
  CVOKWindowADBrowse(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId, DWORD textId);

  // The shape of the tree of a window.
  struct TreeShape {
    // The classes shown below a container, besides its sub-containers.
    BOOL groups = FALSE;
    BOOL users = FALSE;
    BOOL contacts = FALSE;
    // A container (and the root) can be picked.
    BOOL containersPickable = FALSE;
    BOOL checkboxesAdvanced = FALSE;
    BOOL checkboxesHide = FALSE;
    // 2: the picked objects replace the destination's; 1: the one picked
    // object is copied into the destination.
    DWORD type = 2;
    // OK only while something is picked.
    BOOL okNeedsPick = FALSE;
  };
  // Builds the tree from the root (the window's own sub-block of the root
  // class, made when missing) into the destination and adds it as the
  // tree control; FALSE (16000115) without a dialog or root.
  BOOL AddTree(CVOKObject* dialog, const TreeShape& shape, const CVOKLookup& destination);

 private:
  CVOKPtrAutoDeleteObject m_exclusion;
};

// Containers for a container condition; only containers, not the root.
class CZWVOKADContainers : public CVOKWindowADBrowse {
  DECLARE_DYNCREATE(CZWVOKADContainers)

 public:
  static constexpr DWORD kClassID = 17000214;
  static constexpr DWORD kTitleTextID = 15000787;
  CZWVOKADContainers();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// Groups for a group condition: containers open, only groups are picked.
class CZWVOKADGroups : public CVOKWindowADBrowse {
  DECLARE_DYNCREATE(CZWVOKADGroups)

 public:
  static constexpr DWORD kClassID = 17000212;
  static constexpr DWORD kTitleTextID = 15000783;
  static constexpr DWORD kTextID = 15000782;
  CZWVOKADGroups();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// Groups, users and contacts for a list of directory objects.
class CZWVOKADGroupsUsersContacts : public CVOKWindowADBrowse {
  DECLARE_DYNCREATE(CZWVOKADGroupsUsersContacts)

 public:
  static constexpr DWORD kClassID = 17000265;
  static constexpr DWORD kTitleTextID = 15001498;
  static constexpr DWORD kTextID = 15001496;
  CZWVOKADGroupsUsersContacts();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CZIBVOKADRoot m_root;
};

// One user, copied into the user block the window is shown for.
class CZWVOKADUserSingle : public CVOKWindowADBrowse {
  DECLARE_DYNCREATE(CZWVOKADUserSingle)

 public:
  static constexpr DWORD kClassID = 17000261;
  static constexpr DWORD kTitleTextID = 15001399;
  CZWVOKADUserSingle();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  CZIBVOKADUser& GetPicked() { return m_picked; }

 private:
  CZIBVOKADUser m_picked;
};

// One group, copied into the group block the window is shown for.
class CZWVOKADGroupSingle : public CVOKWindowADBrowse {
  DECLARE_DYNCREATE(CZWVOKADGroupSingle)

 public:
  static constexpr DWORD kClassID = 17000276;
  static constexpr DWORD kTitleTextID = 15001518;
  CZWVOKADGroupSingle();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  CZIBVOKADGroup& GetPicked() { return m_picked; }

 private:
  CZIBVOKADGroup m_picked;
};

// Fills an e-mail address block with the "mail" of a user picked in the
// single-user window; it never opens a dialog of its own: after a pick it
// ends with the cancellation (16000214) and the address block holds the
// address; a cancelled pick or a failed read fails with the user's errors.
class CZWIBVOKEmailAddressBrowseADUsers : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKEmailAddressBrowseADUsers)

 public:
  static constexpr DWORD kClassID = 17000314;
  static constexpr DWORD kTemplate = 18611;
  CZWIBVOKEmailAddressBrowseADUsers();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
