// Personal-folder (PST) files as the file layer sees them: a file block of its
// own kind with the password that opens it (saved as a secret item); the files
// a server holds open are known by their configuration IDs. Lists of PST files
// hold records of their own kinds, and the mail session's logon settings are
// declared beside them. The mail layer adds what it reads from inside the
// files.
#include "system/files/pst_files.h"

#include "core/seams.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"

IMPLEMENT_DYNCREATE(CZIBVOKPSTFile, CZIBVOKFile)

CZIBVOKPSTFile::CZIBVOKPSTFile(DWORD classId) : CZIBVOKFile(classId) {
  AddDataItem(&m_password, CVOKString(u"Password"), kItemSaved);
  // The field is inherited, so it can only be set in the body, after the base constructor has run.
  m_extensionDefault = CString(u"pst");
}

int CZIBVOKPSTFile::GetImageIndex(BOOL selected) const {
  (void)selected;
  // The selected and the unselected state share one picture.
  return kImageIndex;
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFileActive, CZIBVOKPSTFile)

CZIBVOKPSTFileActive::CZIBVOKPSTFileActive(DWORD classId) : CZIBVOKPSTFile(classId) {
  // The item is not declared here but found by its name among those the base constructors added;
  // if there is none, no key is set.
  if (CVOKObject* configId = CVOKInfoBlock::GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBQJPSTFileActive, CZIBVOKPSTFileActive)

CZIBQJPSTFileActive::CZIBQJPSTFileActive(DWORD classId) : CZIBVOKPSTFileActive(classId) {
  if (CVOKObject* configId = CVOKInfoBlock::GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
  AddDataItem(&m_assignedPolicies, CVOKString(u"AssignedPolicies"), kItemNotSaved);
  SetDataItemMode(&m_assignedPolicies, 1);
  // The path item is inherited too, so it is looked up by name and its mode is changed only if it
  // is found.
  if (CVOKObject* path = CVOKInfoBlock::GetDataItem(u"FullPath")) SetDataItemMode(path, 0);
  SetTextResourceID(5, kTextDeleteConfirm);
  // Kind 16 is the configuration folder's text, the same kind that
  // CZIBVOKHistory::GetTextResourceID answers for itself.
  SetTextResourceID(16, kTextConfigFolder);
}

// --- Records ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKPSTFileAssociated, CZIBVOKFileAssociated)

CVOKObject* CZIBVOKPSTFileAssociated::GetValue(const CString& name) const {
  // Returns the record's own field, not a copy, so a caller that changes it changes the record.
  // The cast is needed because the method is const but hands out a changeable object.
  if (VOKIsSameName(name, kPasswordValueName)) return const_cast<CVOKString*>(&m_password);
  return CZIBVOKFileAssociated::GetValue(name);
}

BOOL CZIBVOKPSTFileAssociated::SetFrom(const CVOKObject* source) {
  // Must come first, as the class tests below call into the source.
  if (source == nullptr) return FALSE;
  CVOKString password;
  // An active file is also a CZIBVOKPSTFile by inheritance, so it has to be excluded by a test of
  // its own.
  const BOOL keepsPassword =
      source->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFile)) && !source->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFileActive));
  if (keepsPassword) password = const_cast<CZIBVOKPSTFile*>(static_cast<const CZIBVOKPSTFile*>(source))->GetPassword();
  if (!CZIBVOKFileAssociated::SetFrom(source)) return FALSE;
  // The password is held in a local until the base has accepted the source, so a refused source
  // never sets it. From an active file or from another record no password is assigned here.
  if (keepsPassword) m_password = password;
  return TRUE;
}

BOOL CZIBVOKPSTFileAssociated::Clear() {
  m_password.Clear();
  return CZIBVOKFileAssociated::Clear();
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFileActiveAssociated, CZIBVOKPSTFileAssociated)

void CZIBVOKPSTFileActiveAssociated::GetValueNames(CVOKArrayString& names) const {
  // Each name added here needs an answer in GetValue below; the two change together.
  names.Add(u"ConfigID");
  CZIBVOKPSTFileAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKPSTFileActiveAssociated::GetValue(const CString& name) const {
  if (VOKIsSameName(name, u"ConfigID")) return const_cast<mDWORDID*>(&m_configId);
  return CZIBVOKPSTFileAssociated::GetValue(name);
}

BOOL CZIBVOKPSTFileActiveAssociated::SetFrom(const CVOKObject* source) {
  // The base refuses a null source, so the source can be used without a test from here on.
  if (!CZIBVOKPSTFileAssociated::SetFrom(source)) return FALSE;
  if (source->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFileActive))) {
    m_configId.SetValue(static_cast<const CZIBVOKPSTFileActive*>(source)->GetConfigID());
    // The ID is stored before it is judged: an active file with ID 42 gives TRUE, one with ID 0
    // gives FALSE although the base part of the record is already filled.
    return m_configId.GetValue() != 0 ? TRUE : FALSE;
  }
  if (source->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFileActiveAssociated))) {
    // Copying from another record accepts an ID of 0, unlike taking it from a file.
    m_configId.SetValue(static_cast<const CZIBVOKPSTFileActiveAssociated*>(source)->m_configId.GetValue());
    return TRUE;
  }
  // Reached, for example, with a PST file that is not active: the base part has been taken over by
  // then, but the ID keeps its old value and the caller is told FALSE.
  return FALSE;
}

BOOL CZIBVOKPSTFileActiveAssociated::Clear() {
  // 0 stands for no ID, the value SetFrom reports as a failure when a file has it.
  m_configId.SetValue(0);
  return CZIBVOKPSTFileAssociated::Clear();
}

// --- Lists ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKPSTFilesAssociated, CZIBVOKFilesAssociated)

CZIBVOKPSTFilesAssociated::CZIBVOKPSTFilesAssociated(DWORD classId) : CZIBVOKFilesAssociated(classId) {
  // The first class is that of the files the list stands for, the second that of the records it
  // holds.
  SetClasses(RUNTIME_CLASS(CZIBVOKPSTFile), RUNTIME_CLASS(CZIBVOKPSTFileAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFilesActiveAssociated, CZIBVOKPSTFilesAssociated)

CZIBVOKPSTFilesActiveAssociated::CZIBVOKPSTFilesActiveAssociated(DWORD classId) : CZIBVOKPSTFilesAssociated(classId) {
  // Runs after the base constructor has named the plain classes, so the list ends up with the
  // active pair.
  SetClasses(RUNTIME_CLASS(CZIBVOKPSTFileActive), RUNTIME_CLASS(CZIBVOKPSTFileActiveAssociated));
}

// --- The process and the session settings -----------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKPSTFilesSelected, CZPVOKInfoBlockSubBlocks)

CZPVOKPSTFilesSelected::CZPVOKPSTFilesSelected(DWORD classId) : CZPVOKInfoBlockSubBlocks(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKMapiSessionLogonSettings, CVOKInfoBlock)

CZIBVOKMapiSessionLogonSettings::CZIBVOKMapiSessionLogonSettings(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_logonType, CVOKString(u"LogonType"), kItemSaved);
  AddDataItem(&m_logonProfile, CVOKString(u"LogonProfile"), kItemSaved);
}

// --- The folder-structure copy ----------------------------------------------------------

VOKMailStoreServices& MailStoreServices() {
  // Created on the first call and shared by all callers. It is returned by reference so that the
  // mail layer can install its function, which is null until then.
  static VOKMailStoreServices services;
  return services;
}

namespace {

// Finding the classes by name keeps this code free of the mail layer's headers. The result can be
// null, which Execute tests for.
const CRuntimeClass* MailStoreClass() { return ClassRegistryFindClass(CString(u"MailStore")); }
const CRuntimeClass* MailFolderClass() { return ClassRegistryFindClass(CString(u"MailFolder")); }

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKMapiFolderStructureCopy, CVOKAction)

CZAVOKMapiFolderStructureCopy::CZAVOKMapiFolderStructureCopy(DWORD classId) : CVOKAction(classId) {
  // The classes are looked up when the action is constructed and again in Execute, which does not
  // rely on what was registered at this point.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), MailFolderClass(), MailStoreClass());
  AddDataItem(&m_result, CVOKString(u"Result"), kItemNotSaved);
}

BOOL CZAVOKMapiFolderStructureCopy::Execute(CVOKObject* object) {
  CVOKInfoBlock* folder = nullptr;
  CVOKInfoBlock* store = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, folder, store)) return FALSE;
  const CRuntimeClass* storeClass = MailStoreClass();
  const CRuntimeClass* folderClass = MailFolderClass();
  // The null tests must stand before the IsKindOf calls, which need a class to compare with.
  if (storeClass == nullptr || folderClass == nullptr || !store->IsKindOf(storeClass) ||
      !folder->IsKindOf(folderClass)) {
    return ErrorFail();
  }
  // Emptied before the copy is tried, so a missing or failing copy function does not leave the
  // folder of an earlier run as the result.
  m_result.Clear();
  // Read on each run, so a function installed after the action was constructed is still used.
  const auto copy = MailStoreServices().copyFolderStructure;
  if (copy == nullptr) return ErrorFail();
  // The store goes before the folder here, the reverse of the source and destination order above.
  // Both have the same pointer type, so the compiler would not notice a swap.
  return copy(this, store, folder, m_result);
}
