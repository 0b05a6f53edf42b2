// The windows that pick directory objects from a tree of the directory:
// containers or groups for a condition's selection, groups, users and contacts
// for a list of associated objects, one user or one group, and a user whose
// e-mail address fills an address block.
//
// This file defines what browse_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/directory/resources/.
#include "windows/directory/browse_windows.h"

#include "dialog/window/window_items.h"
#include "directory/lists/ad_associated.h"
#include "mapi/messages/email_addresses.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

IMPLEMENT_DYNCREATE(CZWVOKADContainers, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKADGroups, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKADGroupsUsersContacts, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKADUserSingle, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKADGroupSingle, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKEmailAddressBrowseADUsers, CVOKWindow)

namespace {

// The window's own sub-block of the class.
CVOKLookup OwnBlock(const CRuntimeClass* runtimeClass) {
  CVOKLookup lookup;
  lookup.AddClassItem(runtimeClass);
  return lookup;
}

}  // namespace

// --- The frame -----------------------------------------------------------------------------

CVOKWindowADBrowse::CVOKWindowADBrowse(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId, DWORD textId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {
  if (textId != 0) SetItemTextResource(kText, textId);
}

void CVOKWindowADBrowse::SetExclusion(const CVOKLookup& lookup) {
  m_exclusion.Clear();
  m_exclusion.HoldObject(new CVOKLookup(lookup), TRUE);
}

BOOL CVOKWindowADBrowse::AddTree(CVOKObject* /*dialog*/, const TreeShape& shape, const CVOKLookup& destination) {
  // The root the tree starts from: a block of the window itself, which
  // learns the domain from the application's root when it is first shown.
  if (GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADRoot), FALSE) == nullptr) return ErrorFail();
  CZZVOKWindowTree tree;
  tree.SetClassAndLookup(RUNTIME_CLASS(CZIBVOKADRoot), OwnBlock(RUNTIME_CLASS(CZIBVOKADRoot)));
  tree.AddLookup(VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers)));
  tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKADContainer), VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKADContainers)));
  if (shape.groups) {
    tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKADContainer), VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKADGroupsAssociated)));
    tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CZIBVOKADGroup), FALSE);
  }
  if (shape.users) {
    tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKADContainer), VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKADUsersAssociated)));
    tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CZIBVOKADUser), FALSE);
  }
  if (shape.contacts) {
    tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKADContainer), VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKADContactsAssociated)));
    tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CZIBVOKADContact), FALSE);
  }
  tree.SetType(shape.type);
  tree.SetLookupDestination(destination);
  if (const CVOKObject* exclusion = m_exclusion.GetPtr()) tree.GetExcludeFromDisplay().Add(exclusion);
  const CVOKPtrRuntimeClass notPickable(shape.containersPickable ? RUNTIME_CLASS(CZIBVOKADRoot)
                                                                 : RUNTIME_CLASS(CZIBVOKADContainer));
  tree.GetExcludeFromSelect().Add(&notPickable);
  tree.SetCheckboxesAdvanced(shape.checkboxesAdvanced);
  tree.SetCheckboxesHide(shape.checkboxesHide);
  if (AddItemTree(kTree, tree) == nullptr) return ErrorFail();
  if (shape.okNeedsPick) GetDependsOn().Add(IDOK, kTree, 0);
  return TRUE;
}

// --- Containers ----------------------------------------------------------------------------

CZWVOKADContainers::CZWVOKADContainers()
    : CVOKWindowADBrowse(kClassID, RUNTIME_CLASS(CZIBVOKADContainersAssociated), kTitleTextID, 15000762) {}

BOOL CZWVOKADContainers::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  TreeShape shape;
  shape.containersPickable = TRUE;
  shape.okNeedsPick = TRUE;
  if (!AddTree(parent, shape, VOKEditedPath(u""))) return FALSE;
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- Groups --------------------------------------------------------------------------------

CZWVOKADGroups::CZWVOKADGroups()
    : CVOKWindowADBrowse(kClassID, RUNTIME_CLASS(CZIBVOKADGroupsAssociated), kTitleTextID, kTextID) {}

BOOL CZWVOKADGroups::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  TreeShape shape;
  shape.groups = TRUE;
  shape.checkboxesAdvanced = TRUE;
  if (!AddTree(parent, shape, VOKEditedPath(u""))) return FALSE;
  SetItemTextResource(kText, kTextID);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- Groups, users and contacts -------------------------------------------------------------

CZWVOKADGroupsUsersContacts::CZWVOKADGroupsUsersContacts()
    : CVOKWindowADBrowse(kClassID, RUNTIME_CLASS(CZIBVOKADObjectsAssociated), kTitleTextID, 0) {
  AddSubBlock(&m_root, 1);
}

BOOL CZWVOKADGroupsUsersContacts::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  TreeShape shape;
  shape.groups = TRUE;
  shape.users = TRUE;
  shape.contacts = TRUE;
  shape.checkboxesAdvanced = TRUE;
  if (!AddTree(parent, shape, VOKEditedPath(u""))) return FALSE;
  SetItemTextResource(kText, kTextID);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- One user, one group -----------------------------------------------------------------

CZWVOKADUserSingle::CZWVOKADUserSingle()
    : CVOKWindowADBrowse(kClassID, RUNTIME_CLASS(CZIBVOKADUser), kTitleTextID, 15001398) {
  AddSubBlock(&m_picked, 1);
}

BOOL CZWVOKADUserSingle::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  TreeShape shape;
  shape.users = TRUE;
  shape.checkboxesHide = TRUE;
  shape.type = 1;
  shape.okNeedsPick = TRUE;
  if (!AddTree(parent, shape, OwnBlock(RUNTIME_CLASS(CZIBVOKADUser)))) return FALSE;
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWVOKADUserSingle::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, block);
  if (user == nullptr) return ErrorFail();
  if (!user->CopyFrom(&m_picked, TRUE, TRUE)) return ErrorFailFrom(user);
  return CVOKWindow::WriteListedConfigs(block, parent);
}

CZWVOKADGroupSingle::CZWVOKADGroupSingle()
    : CVOKWindowADBrowse(kClassID, RUNTIME_CLASS(CZIBVOKADGroup), kTitleTextID, 15001517) {
  AddSubBlock(&m_picked, 1);
}

BOOL CZWVOKADGroupSingle::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  TreeShape shape;
  shape.groups = TRUE;
  shape.checkboxesHide = TRUE;
  shape.type = 1;
  shape.okNeedsPick = TRUE;
  if (!AddTree(parent, shape, OwnBlock(RUNTIME_CLASS(CZIBVOKADGroup)))) return FALSE;
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWVOKADGroupSingle::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, block);
  if (group == nullptr) return ErrorFail();
  if (!group->CopyFrom(&m_picked, TRUE, TRUE)) return ErrorFailFrom(group);
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- An e-mail address from a user --------------------------------------------------------

CZWIBVOKEmailAddressBrowseADUsers::CZWIBVOKEmailAddressBrowseADUsers()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKEmailAddress), kTemplate, 0) {}

BOOL CZWIBVOKEmailAddressBrowseADUsers::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* address = DYNAMIC_DOWNCAST(CZIBVOKEmailAddress, block);
  if (address == nullptr) return ErrorFail();
  CZIBVOKADUser user;
  user.SetParentLink(this);
  if (!VOKDisplayForEditWithClassAndParent(user, CZWVOKADUserSingle::kClassID, parent)) {
    return user.GetErrorCount() > 0 ? ErrorFailFrom(&user) : ErrorFailCancelled();
  }
  CVOKString mail;
  if (!user.ReadNamedValue(CString(u"LDAP=mail"), &mail)) return ErrorFailFrom(&user);
  address->GetEmailAddress() = mail.GetCString();
  // The address is filled: the window's own dialog does not open.
  return ErrorFailCancelled();
}
