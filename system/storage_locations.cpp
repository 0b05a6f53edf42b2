/*
 * Works out where a user's files go, as a folder path and a link text, and splits path texts at
 * their last separator. LocationPathResolve clears the destination and writes both texts with a
 * trailing backslash; LocationSubfolderAppend reads them back and adds the user's folder name, so
 * it has to run second. Values come from the location's blocks or the source object by name, and a
 * failed read passes that block's errors to the action. Home directory and account name are taken
 * only from objects that IsDirectoryObject accepts, which depends on the class held in the shared
 * DirectoryServices.
 */
#include "system/storage_locations.h"

#include "infoblock/errors.h"
#include "system/file_system.h"

namespace {

// The named value of the block as text; FALSE with the block's errors
// taken over by `into`.
BOOL ReadText(CVOKInfoBlock& into, CVOKInfoBlock* block, const char16_t* name, CString& out) {
  // The output is assigned only after a successful read, so on failure the caller's text keeps its
  // earlier value.
  CVOKString value;
  if (!block->ReadNamedValue(CString(name), &value)) return into.ErrorFailFrom(block);
  out = value.GetCString();
  return TRUE;
}

// Asks the block's computed values directly. A call that succeeds but leaves the holder empty
// gives an empty text, not a failure; LocationPathResolve relies on empty link texts getting
// through.
BOOL ComputedText(CVOKInfoBlock& into, CVOKInfoBlock& block, const char16_t* name, CString& out) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder)) return into.ErrorFailFrom(&block);
  CVOKString text;
  if (holder.GetPtr() != nullptr) holder.GetPtr()->GetDisplayText(text);
  out = text.GetCString();
  return TRUE;
}

}  // namespace

// --- Directory objects ---------------------------------------------------------------------

VOKDirectoryServices& DirectoryServices() {
  // One instance for the whole program, made on the first call. It is handed out by reference, so
  // a class set through one caller is seen by the others.
  static VOKDirectoryServices services;
  return services;
}

BOOL IsDirectoryObject(const CVOKObject* object) {
  const CRuntimeClass* directoryClass = DirectoryServices().directoryObjectClass;
  return object != nullptr && directoryClass != nullptr && object->IsKindOf(directoryClass) ? TRUE : FALSE;
}

// --- Path texts -----------------------------------------------------------------------------

CString PathSeparatorGet(const CString& text) {
  // ReverseFind gives -1 for a missing character, so one comparison also covers texts with a
  // single kind of separator. In "C:\a/b" the backslash is at 2 and the slash at 4, so the answer
  // is "/".
  const int backslash = text.ReverseFind(u'\\');
  const int slash = text.ReverseFind(u'/');
  if (backslash < 0 && slash < 0) return CString();
  return slash > backslash ? CString(u"/") : CString(u"\\");
}

CString PathFileNameGet(const CString& text) {
  const CString separator = PathSeparatorGet(text);
  if (separator.IsEmpty()) return text;
  // "C:\a/b" gives "b"; a text that ends in its separator gives an empty name.
  return text.Mid(text.ReverseFind(separator[0]) + 1);
}

CString PathFolderGet(const CString& text) {
  const CString separator = PathSeparatorGet(text);
  if (text.IsEmpty() || separator.IsEmpty()) return CString();
  // The cut leaves the separator out and a backslash is put on instead, whichever separator was
  // found: "C:\a\b.txt" gives "C:\a\", and "x/y/z" gives "x/y\".
  CString folder = text.Left(text.ReverseFind(separator[0]));
  PathAddTrailingBackslash(folder);
  return folder;
}

// --- The storage-location block ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileOptionsLocation, CVOKInfoBlock)

CZIBVOKFileOptionsLocation::CZIBVOKFileOptionsLocation(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_locationType, CVOKString(u"LocationType"), kItemSaved);
  AddDataItem(&m_subfolderType, CVOKString(u"SubfolderType"), kItemSaved);
  AddDataItem(&m_subfolder, CVOKString(u"Subfolder"), kItemSaved);
  AddDataItem(&m_singleShareAssociated, CVOKString(u"SingleShareAssociated"), kItemSaved);
  AddSubBlock(&m_networkFolder, 1, CString(u"NetworkFolder"));
  AddSubBlock(&m_webFolder, 1, CString(u"WebFolder"));
}

CZIBVOKFileOptionsLocation::~CZIBVOKFileOptionsLocation() {
  // The sub-blocks are members and are destroyed before the base class's destructor runs, so they
  // are taken out of the block while they still exist.
  RemoveSubBlock(&m_webFolder);
  RemoveSubBlock(&m_networkFolder);
}

BOOL CZIBVOKFileOptionsLocation::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  static const CString kSummary(u"SummarySingleShareDisplayName");
  if (name.Compare(kSummary) == 0 || name.CompareNoCase(kSummary) == 0) {
    holder.Clear();
    // The holder gets a new text object, not the member itself, so the answer does not point into
    // this block.
    holder.HoldObject(new CVOKString(m_singleShareAssociated.m_displayName), TRUE);
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

// --- Location initialisation ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileFolderOptionsLocationInitialize, CVOKAction)

CZAVOKFileFolderOptionsLocationInitialize::CZAVOKFileFolderOptionsLocationInitialize(DWORD classId)
    : CVOKAction(classId) {}

BOOL CZAVOKFileFolderOptionsLocationInitialize::LocationPathResolve(CVOKObject* source,
                                                                    CZIBVOKFileOptionsLocation* location,
                                                                    CZIBVOKFileObject* destination) {
  if (location == nullptr || destination == nullptr) return ErrorFail();
  // Both texts are written at the very end, so a failure in any step below leaves the destination
  // cleared, without a path from an earlier run.
  destination->Clear();
  CString path;
  CString link;
  switch (location->GetLocationType().GetValue()) {
    case CZIBVOKFileOptionsLocation::kNetworkFolder:
      if (!ReadText(*this, &location->GetNetworkFolder(), u"FullPath", path)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kWebFolder:
      if (!ComputedText(*this, location->GetWebFolder(), u"NetworkPath", path)) return FALSE;
      if (!ComputedText(*this, location->GetWebFolder(), u"HTTPPath", link)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kHomeDirectory: {
      auto* user = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
      if (user == nullptr || !IsDirectoryObject(user)) return ErrorFail();
      if (!ReadText(*this, user, u"LDAP=homeDirectory", path)) return FALSE;
      // Emptiness is tested first, since an empty text would also fail the UNC test and report the
      // wrong code. "\\fs1\home\anna" passes; "H:\anna" ends with kErrorHomeDirectoryNotUNC.
      if (path.IsEmpty()) return ErrorFailContext(kErrorHomeDirectoryEmpty);
      if (path.Left(2) != CString(u"\\\\")) return ErrorFailContext(kErrorHomeDirectoryNotUNC);
      break;
    }
    default: return ErrorFail();
  }
  if (path.IsEmpty()) return ErrorFail();
  PathAddTrailingBackslash(path);
  if (link.IsEmpty()) link = CString(u"file://") + path;
  PathAddTrailingBackslash(link);
  destination->SetFullPath(path);
  const CVOKString hyperlink(link);
  destination->SetDataItemValue(CString(u"Hyperlink"), &hyperlink);
  return TRUE;
}

BOOL CZAVOKFileFolderOptionsLocationInitialize::LocationSubfolderAppend(CVOKObject* source,
                                                                        CZIBVOKFileOptionsLocation* location,
                                                                        CZIBVOKFileObject* destination) {
  if (location == nullptr || destination == nullptr) return ErrorFail();
  if (!location->GetSubfolder().GetValue()) return TRUE;
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
  CString name;
  switch (location->GetSubfolderType().GetValue()) {
    case CZIBVOKFileOptionsLocation::kSubfolderNone: return TRUE;
    case CZIBVOKFileOptionsLocation::kSubfolderDisplayName:
      if (block == nullptr) return ErrorFail();
      if (!ReadText(*this, block, u"DisplayName", name)) return FALSE;
      break;
    case CZIBVOKFileOptionsLocation::kSubfolderAccountName:
      // The account name is a directory attribute, so the source must be a directory object; the
      // display name is read from any block.
      if (block == nullptr || !IsDirectoryObject(block)) return ErrorFail();
      if (!ReadText(*this, block, u"LDAP=sAMAccountName", name)) return FALSE;
      break;
    default: return ErrorFail();
  }
  // Replacing comes before trimming, so a name made only of forbidden characters such as "?" turns
  // into blanks, trims to nothing and fails here instead of adding a nameless folder.
  FilenameInvalidCharsReplace(name, CString(u" "));
  name.Trim();
  if (name.IsEmpty()) return ErrorFailNullObject();
  PathAddTrailingBackslash(name);

  destination->SetFullPath(destination->GetFullPath().GetCString() + name);
  CVOKString link;
  destination->ReadNamedValue(CString(u"Hyperlink"), &link);
  const CVOKString hyperlink(link.GetCString() + name);
  destination->SetDataItemValue(CString(u"Hyperlink"), &hyperlink);
  return TRUE;
}
