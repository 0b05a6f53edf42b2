// The guide steps that choose where saved files go: a network folder or a web
// folder, and, where the step is prepared for them, the mailbox user's home
// directory or a single-share server.
//
// This file defines what location_steps.h declares. The dialog templates of
// its windows are in the resource scripts of windows/files/resources/.
#include "windows/files/location_steps.h"

#include "dialog/controls/dlg_ctrl.h"
#include "dialog/host/dialog_hosts.h"
#include "dialog/host/dlg_wnd.h"
#include "system/shares/storage_locations.h"
#include "system/shares/web_folders.h"
#include "infoblock/block/block_display.h"

// Builds the guide step that records where saved files go in a CZIBVOKFileOptionsLocation, as a
// network folder or a web folder, and a derived step that adds the home directory and single-share
// servers. The radios share the block's LocationType, while the web address and the server name
// live in unsaved items of the step itself. A caller prepares the derived step with
// AddHomeDirectoryChoice and SetSingleShareServers before it is read; reading adds whatever was
// not prepared as hidden controls. CheckStep refuses the single-share choice when there are no
// servers, and WriteListedConfigs turns the chosen server name back into a key.
IMPLEMENT_DYNCREATE(CZWGVOKFileOptionsLocationNetworkAndWebOnly, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKFileOptionsLocation, CZWGVOKFileOptionsLocationNetworkAndWebOnly)

namespace {

// Paths here start at the edited block: LocationPath(u"LocationType") gives
// "InfoBlock.LocationType".
CVOKLookup LocationPath(const char16_t* path) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(path));
  return lookup;
}

// Without the "InfoBlock." prefix the path names an item the step registered with AddDataItem, so
// the name must match that registration exactly.
CVOKLookup LocationOwnItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

// A text read from the block by name; empty when it cannot be read.
BOOL ReadText(CVOKInfoBlock& block, const char16_t* name, CVOKString& out) {
  // Cleared before the read, so a caller that reuses the variable does not see the text of an
  // earlier block.
  out = CString();
  return block.ReadNamedValue(CString(name), &out);
}

// Compares names without regard to case for A to Z only: "SRV-One" equals "srv-oNE", but "Ä" and
// "ä" differ. Strings of different length never match, which also keeps b[i] within range.
bool SameName(const CString& a, const CString& b) {
  if (a == b) return true;
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// --- Network and web folders ---------------------------------------------------------------

CZWGVOKFileOptionsLocationNetworkAndWebOnly::CZWGVOKFileOptionsLocationNetworkAndWebOnly()
    : CZWGVOKFileOptionsLocationNetworkAndWebOnly(kClassID, kTemplate) {}

CZWGVOKFileOptionsLocationNetworkAndWebOnly::CZWGVOKFileOptionsLocationNetworkAndWebOnly(DWORD classId,
                                                                                         DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKFileOptionsLocation), templateId, 0) {
  // The address is a copy for display, which ReadWebAddress refreshes from the web folder; it is
  // not saved with the step.
  AddDataItem(&m_httpPath, u"HTTPPath", kItemNotSaved);
  // Each location radio is bound to the same LocationType with its own value, so the kind stored
  // in the block decides which one is checked.
  AddItem(kNetworkRadio, LocationPath(u"LocationType"), static_cast<INT>(CZIBVOKFileOptionsLocation::kNetworkFolder));
  AddItem(kNetworkPath, LocationPath(u"FileFolder.FullPath"), kVOKNoSelectionIndex);
  AddItem(kNetworkLabel, CVOKLookup(), kVOKNoSelectionIndex);
  AddItemButton(kNetworkButton, LocationPath(u"NetworkFolder"), 1000, 0, 0, FALSE);
  AddItem(kWebRadio, LocationPath(u"LocationType"), static_cast<INT>(CZIBVOKFileOptionsLocation::kWebFolder));
  AddItem(kWebAddress, LocationOwnItem(u"HTTPPath"), kVOKNoSelectionIndex);
  AddItem(kWebLabel, CVOKLookup(), kVOKNoSelectionIndex);
  AddItemButton(kWebButton, LocationPath(u"WebFolder"), 1000, 0, 0, FALSE);
  // The window is told when the web folder's window was used.
  AddItemChangeNotify(kWebButton, -1);
  for (DWORD id : {kNetworkPath, kNetworkLabel, kNetworkButton}) GetDependsOn().Add(id, kNetworkRadio, 0);
  for (DWORD id : {kWebAddress, kWebLabel, kWebButton}) GetDependsOn().Add(id, kWebRadio, 0);
}

// Returns FALSE with an empty address when the web folder gives none. Both callers ignore the
// result, so an unreadable address shows as blank and does not stop the step.
BOOL CZWGVOKFileOptionsLocationNetworkAndWebOnly::ReadWebAddress(CZIBVOKFileOptionsLocation& location) {
  if (ReadText(location.GetWebFolder(), u"HTTPPath", m_httpPath)) return TRUE;
  m_httpPath = CString();
  return FALSE;
}

BOOL CZWGVOKFileOptionsLocationNetworkAndWebOnly::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  // Hidden only while it has no item, so a visibility set earlier survives repeated readings.
  if (GetItem(kSingleShareNote) == nullptr) SetItemVisible(kSingleShareNote, FALSE);
  if (!CVOKWindowStep::ReadListedConfigs(block, parent)) return FALSE;
  if (auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, block)) ReadWebAddress(*location);
  return TRUE;
}

// The address box is bound to the step's copy and not to the web folder, so after the web button
// the copy is read again and put into the control directly. The base class gets the command in
// every case.
void CZWGVOKFileOptionsLocationNetworkAndWebOnly::AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) {
  auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, GetShownBlock());
  if (location != nullptr && controlId == kWebButton) {
    ReadWebAddress(*location);
    if (HWND window = VOKDialogHostWindow(dialog)) {
      SetDlgItemTextW(window, static_cast<int>(kWebAddress), m_httpPath.GetCString().GetString());
    }
  }
  CVOKWindowStep::AfterItemCommand(dialog, controlId, value);
}

// --- With the home directory and single-share servers --------------------------------------

CZWGVOKFileOptionsLocation::CZWGVOKFileOptionsLocation() : CZWGVOKFileOptionsLocation(kClassID) {}

CZWGVOKFileOptionsLocation::CZWGVOKFileOptionsLocation(DWORD classId)
    : CZWGVOKFileOptionsLocationNetworkAndWebOnly(classId, kTemplate) {
  // Holds the display name of the chosen server, as the combo shows it; the key is looked up from
  // it in WriteListedConfigs.
  AddDataItem(&m_singleShare, u"SingleShare", kItemNotSaved);
}

// Call it before the step is first read: ReadListedConfigs adds this radio hidden when it finds no
// item for it.
void CZWGVOKFileOptionsLocation::AddHomeDirectoryChoice() {
  AddItem(kHomeRadio, LocationPath(u"LocationType"), static_cast<INT>(CZIBVOKFileOptionsLocation::kHomeDirectory));
  SetItemVisible(kHomeRadio, TRUE);
}

// Offers the servers and preselects the one the location already names. The step keeps the
// pointers and reads the blocks again on writing, so they must outlive it. A null location changes
// nothing and returns FALSE; a list with no usable server still shows the choice, which CheckStep
// then refuses.
BOOL CZWGVOKFileOptionsLocation::SetSingleShareServers(CZIBVOKFileOptionsLocation* location,
                                                       const CVOKArrayPtr& servers) {
  if (location == nullptr) return FALSE;
  m_servers.Clear();
  m_servers.Append(servers);
  CVOKArrayString names;
  // Runs from the end because entries are removed on the way: dropping index 2 of 4 shifts only
  // index 3, which was already handled. The names therefore come out in reverse order, which does
  // no harm since a choice is matched by name and not by index.
  for (INT i = m_servers.GetCount() - 1; i >= 0; --i) {
    auto* server = static_cast<CVOKInfoBlock*>(m_servers.GetAt(i));
    CVOKString key;
    CVOKString name;
    if (server == nullptr || !ReadText(*server, u"UniqueKey", key) || key.IsEmpty() ||
        !ReadText(*server, u"DisplayName", name) || name.IsEmpty()) {
      m_servers.RemovePtrAt(i);
      continue;
    }
    names.Add(name.GetCString());
    // The stored key identifies the server. Without a match m_singleShare stays as it was.
    CVOKInfoBlockAssociatedKey& chosen = location->GetSingleShareAssociated();
    if (chosen.m_key.GetCString() == key.GetCString()) m_singleShare = chosen.m_displayName.GetCString();
  }
  AddItem(kSingleShareRadio, LocationPath(u"LocationType"),
          static_cast<INT>(CZIBVOKFileOptionsLocation::kSingleShareServer));
  AddItemCombo(kSingleShareCombo, LocationOwnItem(u"SingleShare"), TRUE);
  SetComboSelectionsArray(kSingleShareCombo, names);
  for (DWORD id : {kSingleShareRadio, kSingleShareCombo, kSingleShareLabel, kSingleShareText, kSingleShareOther}) {
    SetItemVisible(id, TRUE);
  }
  GetDependsOn().Add(kSingleShareCombo, kSingleShareRadio, 0);
  GetDependsOn().Add(kSingleShareLabel, kSingleShareRadio, 0);
  GetDependsOn().Add(kSingleShareOther, kSingleShareRadio, 0);
  GetDependsOn().Add(kSingleShareNote, kSingleShareRadio, 6);
  return TRUE;
}

BOOL CZWGVOKFileOptionsLocation::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (GetItem(kSingleShareNote) == nullptr) SetItemVisible(kSingleShareNote, FALSE);
  if (GetItem(kHomeRadio) == nullptr) {
    AddItem(kHomeRadio, LocationPath(u"LocationType"), static_cast<INT>(CZIBVOKFileOptionsLocation::kHomeDirectory));
    SetItemVisible(kHomeRadio, FALSE);
  }
  // The radio stands for the whole group, since radio and combo are added together here and in
  // SetSingleShareServers. A prepared step, or a second reading, skips this block and keeps its
  // visible controls.
  if (GetItem(kSingleShareRadio) == nullptr) {
    AddItem(kSingleShareRadio, LocationPath(u"LocationType"),
            static_cast<INT>(CZIBVOKFileOptionsLocation::kSingleShareServer));
    AddItemCombo(kSingleShareCombo, LocationOwnItem(u"SingleShare"), TRUE);
    for (DWORD id : {kSingleShareRadio, kSingleShareCombo, kSingleShareLabel, kSingleShareText, kSingleShareOther}) {
      SetItemVisible(id, FALSE);
    }
  }
  return CZWGVOKFileOptionsLocationNetworkAndWebOnly::ReadListedConfigs(block, parent);
}

// Only a press of the single-share radio with an empty server list is refused, whether no list was
// set or each entry was dropped for lacking a key or name.
BOOL CZWGVOKFileOptionsLocation::CheckStep(CVOKObject* dialog, CVOKObject* item) {
  auto* control = DYNAMIC_DOWNCAST(CVOKDlgCtrl, item);
  if (dialog == nullptr || control == nullptr) return ErrorFail();
  if (control->GetControlID() != kSingleShareRadio || m_servers.GetCount() > 0) return TRUE;
  VOKShowMessageBoxWarning(*this, kNoSingleShareCode);
  // The choice the location has stays chosen.
  auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, GetShownBlock());
  // Stays 0 when there is no location or its kind has no case below; then the single-share radio
  // is unchecked and no other is checked.
  DWORD radio = 0;
  if (location != nullptr) {
    switch (location->GetLocationType().GetValue()) {
      case CZIBVOKFileOptionsLocation::kNetworkFolder: radio = kNetworkRadio; break;
      case CZIBVOKFileOptionsLocation::kWebFolder: radio = kWebRadio; break;
      case CZIBVOKFileOptionsLocation::kHomeDirectory: radio = kHomeRadio; break;
      default: break;
    }
  }
  if (HWND window = VOKDialogHostWindow(dialog)) {
    // CheckDlgButton changes just the button it names, so the refused radio and the restored one
    // each need a call.
    CheckDlgButton(window, static_cast<int>(kSingleShareRadio), BST_UNCHECKED);
    if (radio != 0) CheckDlgButton(window, static_cast<int>(radio), BST_CHECKED);
  }
  if (auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog)) host->RefreshControls();
  return ErrorFailCancelled();
}

// The kind is taken from the block as it stands before the base class writes. For kinds other than
// single share the stored server is left alone.
BOOL CZWGVOKFileOptionsLocation::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation, block);
  if (location == nullptr) return ErrorFail();
  if (location->GetLocationType().GetValue() == CZIBVOKFileOptionsLocation::kSingleShareServer) {
    CVOKInfoBlockAssociatedKey& chosen = location->GetSingleShareAssociated();
    // Emptied first, so that an empty key after the loop means no server matched, and a key from
    // an earlier choice cannot pass for the new one.
    chosen.m_key = CString();
    chosen.m_displayName = CString();
    for (INT i = 0; i < m_servers.GetCount(); ++i) {
      auto* server = static_cast<CVOKInfoBlock*>(m_servers.GetAt(i));
      if (server == nullptr) return ErrorFail();
      CVOKString name;
      if (!ReadText(*server, u"DisplayName", name)) return ErrorFailFrom(server);
      // An empty choice finds no server, because servers with a blank name were dropped when the
      // list was set. The first match ends the search.
      if (!SameName(name.GetCString(), m_singleShare.GetCString())) continue;
      CVOKString key;
      if (!ReadText(*server, u"UniqueKey", key)) return ErrorFailFrom(server);
      chosen.m_key = key.GetCString();
      chosen.m_displayName = name.GetCString();
      break;
    }
    // A single-share location without a server key is not written; the step fails instead.
    if (chosen.m_key.IsEmpty()) return ErrorFail();
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}
