// External configuration files: the gathering of the configurations of the
// other main objects (servers) below the external folder, and the list through
// which a server enables its external assignments. The list is a file of its
// own beside the server's; a change is saved at once, or undone when the save
// fails, so the file and the running list never disagree. A gathered path
// outside the share fails with 16000128.
#include "config/xml/external_config.h"

#include <memory>
#include <string>

#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/ascii.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsExternalSettings, CVOKInfoBlock)

CZIBVOKAssignmentsExternalSettings::CZIBVOKAssignmentsExternalSettings(DWORD classId) : CVOKInfoBlock(classId) {
  // The assignments' class lives in a layer above; the list names it by its
  // class ID, and its records carry the assignments' ConfigIDs.
  const CRuntimeClass* assignmentClass = ClassRegistryGetClass(kAssignmentClassID);
  m_assignments.SetClasses(assignmentClass != nullptr ? assignmentClass : RUNTIME_CLASS(CVOKInfoBlock),
                           RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  const mDWORDID blockClassId(kAssignmentClassID);
  const mDWORDID recordClassId(ClassRegistryGetID(RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID)));
  m_assignments.SetDataItemValue(u"InfoBlockAssociatedID", &blockClassId);
  if (recordClassId.GetValue() != 0) m_assignments.SetDataItemValue(u"AssociatedID", &recordClassId);
  m_assignments.SetName(u"ExternalAssignments");
  AddSubBlock(&m_assignments, 1, u"ExternalAssignments");
  SetConfigID(1);
}

CZIBVOKAssignmentsExternalSettings::~CZIBVOKAssignmentsExternalSettings() { RemoveSubBlock(&m_assignments); }

BOOL CZIBVOKAssignmentsExternalSettings::Prepare(CVOKInfoBlock* assignment, CVOKInfoBlockAssociated*& record,
                                                 BOOL& usable) {
  record = nullptr;
  usable = FALSE;
  if (assignment == nullptr) return ErrorFail();
  // The list must be what the file says before it changes: the read really
  // happens, although this thread holds the block's lock.
  if (!VOKConfigReadIfNeeded(*this, CString(), FALSE)) return ErrorPropagate();
  const CVOKObject* path = assignment->GetDataItem(u"ExternalConfigFileRelativePath");
  const CVOKObject* key = assignment->GetUniqueKey();
  if (path == nullptr || !path->IsKindOf(RUNTIME_CLASS(CVOKString)) || key == nullptr || key->IsEmpty()) return TRUE;
  usable = TRUE;
  // The record is found by the key a record made from the assignment
  // carries, whatever the class of the assignment's own key: the search and
  // the record it would add always agree, so no assignment is listed twice.
  std::unique_ptr<CVOKObject> made(m_assignments.GetRecords().MakeRecord());
  auto* probe = made != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, made.get()) : nullptr;
  if (probe == nullptr) return ErrorFail();
  if (!probe->SetFrom(assignment)) return TRUE;  // no record can stand for it
  m_assignments.FindAssociated(probe->GetUniqueKey(), TRUE, static_cast<const CVOKString*>(path)->GetCString(), record);
  return TRUE;
}

BOOL CZIBVOKAssignmentsExternalSettings::SaveOrReset() {
  if (SaveConfig(FALSE)) return TRUE;
  // The list is what the file says again; the save's errors stay.
  CVOKErrors errors;
  errors.CopyErrorsFrom(this);
  Reset();
  ClearErrors();
  CopyErrorsFrom(&errors);
  return FALSE;
}

BOOL CZIBVOKAssignmentsExternalSettings::HandOver(BOOL done, CVOKErrors* failureTo) {
  if (done || failureTo == nullptr) return done;
  if (GetErrorCount() == 0) return failureTo->ErrorFail();
  return failureTo->ErrorFailFrom(this);
}

BOOL CZIBVOKAssignmentsExternalSettings::EnableExternalAssignment(CVOKInfoBlock* assignment, CVOKErrors* failureTo) {
  CVOKInfoBlockLock lock(GetBusyFlag());
  ClearErrors();
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  if (!Prepare(assignment, record, usable) || !usable) return HandOver(FALSE, failureTo);
  if (record != nullptr) return TRUE;
  if (m_assignments.AddAssociated(assignment) == nullptr) return HandOver(ErrorFail(), failureTo);
  return HandOver(SaveOrReset(), failureTo);
}

BOOL CZIBVOKAssignmentsExternalSettings::DisableExternalAssignment(CVOKInfoBlock* assignment, CVOKErrors* failureTo) {
  CVOKInfoBlockLock lock(GetBusyFlag());
  ClearErrors();
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  if (!Prepare(assignment, record, usable) || !usable) return HandOver(FALSE, failureTo);
  if (record == nullptr) return TRUE;
  if (!m_assignments.RemoveAssociated(record)) return HandOver(ErrorFail(), failureTo);
  return HandOver(SaveOrReset(), failureTo);
}

BOOL CZIBVOKAssignmentsExternalSettings::IsExternalAssignmentEnabled(CVOKInfoBlock* assignment, CVOKErrors* failureTo,
                                                                     BOOL* failed) {
  CVOKInfoBlockLock lock(GetBusyFlag());
  ClearErrors();
  if (failed != nullptr) *failed = FALSE;
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  if (!Prepare(assignment, record, usable)) {
    if (failed != nullptr) *failed = TRUE;
    return HandOver(FALSE, failureTo);
  }
  return usable && record != nullptr ? TRUE : FALSE;
}

// --- The gathering of external configurations -----------------------------------------------

namespace {

constexpr DWORD kErrorOutsideShare = 16000128;

// Gives the block a string item of the name holding the text when it has
// none yet.
void AddStringIfMissing(CVOKInfoBlock& block, const char16_t* name, const CString& text) {
  if (block.HasDataItem(name)) return;
  const CVOKString value(text);
  block.AddDataItemCopy(&value, name, CVOKInfoBlock::kItemNotSaved);
}

std::unique_ptr<CVOKInfoBlock> MakePrototype(const CRuntimeClass* runtimeClass, CVOKInfoBlock* parent) {
  if (runtimeClass == nullptr) return nullptr;
  CVOKObject* made = VOKCreateObjectOfClass(runtimeClass, RUNTIME_CLASS(CVOKInfoBlock));
  if (made == nullptr) return nullptr;
  std::unique_ptr<CVOKInfoBlock> prototype(static_cast<CVOKInfoBlock*>(made));
  prototype->SetParentLink(parent);
  return prototype;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKExternalConfigFiles, CVOKInfoBlock)

CZIBVOKExternalConfigFiles::CZIBVOKExternalConfigFiles(DWORD classId) : CVOKInfoBlock(classId) {
  m_mainObjects.SetName(u"ExternalMainObjects");
  m_configs.SetName(u"ExternalConfigs");
  AddSubBlock(&m_mainObjects, 0, u"ExternalMainObjects");
  AddSubBlock(&m_configs, 0, u"ExternalConfigs");
  AddDataItem(&m_configsClass, u"ExternalConfigsClass", kItemNotSaved);
}

CZIBVOKExternalConfigFiles::~CZIBVOKExternalConfigFiles() {
  RemoveDataItem(u"ExternalConfigsClass");
  RemoveSubBlock(&m_configs);
  RemoveSubBlock(&m_mainObjects);
}

void CZIBVOKExternalConfigFiles::SetClasses(const CVOKPtrRuntimeClass& objectClass,
                                            const CVOKPtrRuntimeClass& ownerClass) {
  if (objectClass.GetClass() == nullptr || ownerClass.GetClass() == nullptr) return;
  m_mainObjects.SetSubBlockClassMode2(ownerClass.GetClass());
  m_configs.SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 0);
  m_configsClass.Attach(objectClass.GetClass());
}

CVOKInfoBlock* CZIBVOKExternalConfigFiles::FolderBlockOf(const CString& keyText) {
  CVOKObject* named = nullptr;
  if (m_configs.GetNamedObject(keyText, named)) {
    if (named != nullptr && named != &m_configs) return DYNAMIC_DOWNCAST(CVOKInfoBlock, named);
    CVOKInfoBlock* loose = nullptr;
    for (INT i = 0; i < m_configs.GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* sub = m_configs.GetSubBlockAt(i);
      if (sub == nullptr) continue;
      const CString& name = sub->GetName().GetCString();
      if (name == keyText) return sub;
      if (loose == nullptr && platform::EqualsNoCaseAscii(name.view(), keyText.view())) loose = sub;
    }
    if (loose != nullptr) return loose;
  }
  m_configs.ClearErrors();
  if (m_configsClass.GetClass() == nullptr) return nullptr;
  CVOKInfoBlock* folder = m_configs.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, keyText, -1);
  if (folder == nullptr) return nullptr;
  folder->SetSubBlockClassMode2(m_configsClass.GetClass());
  AddStringIfMissing(*folder, u"ExternalConfigFileRelativePath", CString());
  return folder;
}

BOOL CZIBVOKExternalConfigFiles::ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) {
  BOOL changedLocal = FALSE;
  if (changed == nullptr) changed = &changedLocal;
  // 1. The local main object, and 2. its external root and share path.
  const CRuntimeClass* mainClass = m_mainObjects.GetSubBlockClass();
  CVOKInfoBlock* local = mainClass != nullptr ? FindAncestorOfClass(mainClass) : nullptr;
  if (local == nullptr) return ErrorFail();
  CVOKString root;
  if (!local->ReadNamedValue(u"FolderPathExternal", &root)) return ErrorFailFrom(local);
  if (root.GetCString().IsEmpty()) return ErrorFail();
  root.AddTrailingBackslash();
  CVOKString share;
  if (!VOKGetValueByLookup(local, CVOKLookup(CString(u"Share.FullPath")), &share, FALSE)) return ErrorFailFrom(local);
  if (share.GetCString().IsEmpty()) return ErrorFail();
  // 3. The main-objects folder.
  CVOKString mainFolder;
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->GetExpandedText(kMainObjectsFolderTextId, this, mainFolder)) return ErrorFailEmpty();
  if (mainFolder.GetCString().IsEmpty()) return ErrorFail();
  CString mainPath;
  if (!VOKAppendRelativePath(root.GetCString(), mainFolder.GetCString(), mainPath)) return ErrorFail();
  mainPath = VOKWithTrailingBackslash(mainPath);

  // 4. The main objects known already follow their files; 5. new ones are
  // read, named by class, ConfigID and unique key.
  AddStringIfMissing(m_mainObjects, u"ExternalConfigFileRelativePath", CString());
  VOKConfigRefreshSubBlockFiles(m_mainObjects, useCache, changed);
  if (std::unique_ptr<CVOKInfoBlock> prototype = MakePrototype(mainClass, &m_mainObjects)) {
    CVOKArrayString names;
    names.Add(u"UniqueKey");
    prototype->RemoveDataItem(u"ConfigFilenameAddDataItems");
    prototype->AddDataItemCopy(&names, u"ConfigFilenameAddDataItems", kItemNotSaved);
    m_mainObjects.ReadConfigFolder(useCache, changed, prototype.get(), mainPath);
  }
  m_mainObjects.ClearErrors();

  // 6. The configurations of each external main object.
  for (INT n = m_mainObjects.GetSubBlockCountDirect() - 1; n >= 0; --n) {
    CVOKInfoBlock* main = m_mainObjects.GetSubBlockAt(n);
    if (main == nullptr) return ErrorFail();
    if (!main->IsKindOf(mainClass)) continue;
    CVOKString displayName;
    main->ReadNamedValue(u"DisplayName", &displayName);
    const CVOKObject* key = main->GetUniqueKey();
    if (key == nullptr || key->IsEmpty()) continue;
    // A main object is never its own external object.
    if (local->IsUniqueKeyEqual(key)) {
      m_mainObjects.RemoveSubBlock(main);
      *changed = TRUE;
      continue;
    }
    if (!VOKHasExternalConfigFile(*main)) continue;
    CVOKString keyText;
    if (!key->SaveToText(keyText) || keyText.GetCString().IsEmpty()) continue;
    // The key names a folder: one plain name, never a path.
    if (VOKFileNameHasInvalidChars(keyText.GetCString().view()) ||
        keyText.GetCString().view().find_first_not_of(u'.') == std::u16string_view::npos) {
      continue;
    }
    CVOKInfoBlock* folderBlock = FolderBlockOf(keyText.GetCString());
    if (folderBlock == nullptr) continue;
    std::unique_ptr<CVOKInfoBlock> prototype = MakePrototype(m_configsClass.GetClass(), local);
    if (!prototype) continue;
    CVOKString configFolder;
    if (!VOKGetEffectiveConfigFolder(*prototype, configFolder) || configFolder.GetCString().IsEmpty()) continue;
    if (!VOKStartsWithNoCase(configFolder.GetCString().view(), share.GetCString().view())) {
      return ErrorFailCode(kErrorOutsideShare, VOK_CODETYPE_FRAMEWORK);
    }
    std::u16string rest(configFolder.GetCString().view().substr(share.GetCString().view().size()));
    while (!rest.empty() && rest.front() == u'\\') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == u'\\') rest.pop_back();
    CString scanFolder;
    const CString relative =
        rest.empty() ? keyText.GetCString() : keyText.GetCString() + CString(u"\\") + CString(rest);
    if (!VOKAppendRelativePath(root.GetCString(), relative, scanFolder)) continue;
    scanFolder = VOKWithTrailingBackslash(scanFolder);
    CVOKString mainFullPath;
    if (!VOKGetConfigFileFullPath(*main, mainFullPath) || mainFullPath.GetCString().IsEmpty()) {
      main->ClearErrors();
      continue;
    }
    const std::u16string_view full = mainFullPath.GetCString().view();
    const size_t slash = full.find_last_of(u'\\');
    const CString mainFile(std::u16string(slash == std::u16string_view::npos ? full : full.substr(slash + 1)));
    VOKConfigRefreshSubBlockFiles(*folderBlock, useCache, changed);
    folderBlock->ReadConfigFolder(useCache, changed, prototype.get(), scanFolder);
    folderBlock->ClearErrors();
    for (INT i = 0; i < folderBlock->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* config = folderBlock->GetSubBlockAt(i);
      if (config == nullptr) return ErrorFail();
      if (!folderBlock->IsOfSubBlockClass(config)) continue;
      AddStringIfMissing(*config, u"ExternalConfigFileRelativePath", keyText.GetCString() + CString(u"\\"));
      AddStringIfMissing(*config, u"ExternalMainObjectFilename", mainFile);
      AddStringIfMissing(*config, u"ConfigFileServerName", displayName.GetCString());
    }
  }
  return TRUE;
}

void VOKBindExternalConfigFiles(CVOKInfoBlock* collection, CZIBVOKExternalConfigFiles* member,
                                const CVOKPtrRuntimeClass& mainObjectClass) {
  if (collection == nullptr || member == nullptr) return;
  if (collection->GetSubBlockClass() == nullptr || mainObjectClass.GetClass() == nullptr) return;
  if (member->GetParent() != collection) collection->AddSubBlock(member, 0);
  member->SetClasses(CVOKPtrRuntimeClass(collection->GetSubBlockClass()), mainObjectClass);
}
