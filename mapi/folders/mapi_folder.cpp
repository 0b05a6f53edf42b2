// Mail folders: the folder block of a mailbox, an archive file or the
// public-folder tree with its kinds (a store's root folder, public folders and
// the top of the public-folder tree), the lists that hold a folder's
// subfolders, and the records and lists that name folders by entry ID. A
// folder's saved item is its entry ID ("EntryID", the PR_ENTRYID property); the
// records of a selection name folders by it, never by the open folder.
#include "mapi/folders/mapi_folder.h"

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "mapi/objects/mapi_session_block.h"
#include "infoblock/block/block_values.h"

namespace {

// The display text of a folder.
constexpr DWORD kFolderDisplayTextId = 15000201;

constexpr DWORD kTagDisplayName = 0x3001001F;  // PR_DISPLAY_NAME_W
constexpr DWORD kTagEntryId = 0x0FFF0102;      // PR_ENTRYID

const CRuntimeClass* FolderActionClass(const char16_t* name) { return ClassRegistryFindClass(CString(name)); }

}  // namespace

// --- Folder lists --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiFolders, CZIBVOKMapiObject)

CZIBVOKMapiFolders::CZIBVOKMapiFolders(DWORD classId) : CZIBVOKMapiObject(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiFolder), 1);
}

BOOL CZIBVOKMapiFolders::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (name == CString(u"MailObjectSource") || name.CompareNoCase(CString(u"MailObjectSource")) == 0) {
    out = nullptr;
    for (CVOKInfoBlock* up = GetParent(); up != nullptr; up = up->GetParent()) {
      if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, up)) {
        CVOKInfoBlock* owner = nullptr;
        session->GetLogonOwner(owner);
        out = owner;
        break;
      }
    }
    return out != nullptr ? TRUE : ErrorFailNullObject();
  }
  return CZIBVOKMapiObject::GetNamedObject(name, out);
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFolders, CZIBVOKMapiFolders)

CZIBVOKMapiPublicFolders::CZIBVOKMapiPublicFolders(DWORD classId) : CZIBVOKMapiFolders(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), 0);
}

// --- Folders -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiFolder, CZIBVOKMapiContainer)

CZIBVOKMapiFolder::CZIBVOKMapiFolder(DWORD classId) : CZIBVOKMapiContainer(classId) {
  ReplaceInterface(&m_folderInterface);
  SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
  AddDataItem(&m_folderType, CVOKString(u"FolderType"), kItemNotSaved);
  AddAlias(CString(u"DisplayName"), kTagDisplayName);
  AddAlias(CString(u"EntryID"), kTagEntryId);
  AddSubBlock(&m_subfolders, 0, CString(u"Subfolders"));
  SetMemberSubBlockClass(&m_subfolders, FolderActionClass(VOK_ACTION_MAIL_FOLDER_SUBFOLDERS_GET));
  AddDataItem(&m_folderPath, CVOKString(u"FolderPath"), kItemSaved);
  SetDataItemClass(&m_folderPath, FolderActionClass(VOK_ACTION_MAIL_FOLDER_PATH_GET));
}

CZIBVOKMapiFolder::~CZIBVOKMapiFolder() {
  // The subfolders were opened in the same store: they go first.
  ClearInterface();
}

BOOL CZIBVOKMapiFolder::GetDisplayName(CVOKObject& out) {
  out.Clear();
  CVOKString text;
  if (!text.LoadResourceText(kFolderDisplayTextId, this, TRUE)) return FALSE;
  return out.SetFrom(&text);
}

int CZIBVOKMapiFolder::GetImageIndex(BOOL /*selected*/) const {
  static const struct {
    const char16_t* containerClass;
    int image;
  } kImages[] = {
      {u"IPF.Appointment", 44}, {u"IPF.Contact", 48}, {u"IPF.Task", 43}, {u"IPF.Journal", 46}, {u"IPF.StickyNote", 45},
  };
  auto* self = const_cast<CZIBVOKMapiFolder*>(this);
  CVOKString containerClass;
  // A class that cannot be read shows the plain image and records nothing.
  CVOKErrors before;
  before.CopyErrorsFrom(self);
  if (!self->ReadNamedValue(CString(u"MAPI=PR_CONTAINER_CLASS"), &containerClass)) {
    self->ClearErrors();
    self->CopyErrorsFrom(&before);
    return 0;
  }
  for (const auto& entry : kImages) {
    if (containerClass.GetCString().CompareNoCase(CString(entry.containerClass)) == 0) return entry.image;
  }
  return 0;
}

BOOL CZIBVOKMapiFolder::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL wasOpen = IsOpen();
  BOOL answered = CZIBVOKMapiContainer::GetComputedValue(name, holder);
  if (answered && VOKIsSameName(name, u"DisplayName") && holder.GetPtr() != nullptr) {
    // A folder's name comes from the store (a user or a sender may have
    // chosen it): answered literally, never expanded.
    CVOKString text;
    if (!holder.GetPtr()->IsEmpty() && !VOKConvertToWideText(*this, holder.GetPtr(), &text)) {
      answered = ErrorFail();
    } else {
      holder.Clear();
      holder.HoldObject(new CVOKStringLiteral(text.GetCString()), TRUE);
    }
  }
  if (!wasOpen && IsOpen()) VOKInterfaceClose(*this, FALSE);
  return answered;
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiFolderRoot, CZIBVOKMapiFolder)

CZIBVOKMapiFolderRoot::CZIBVOKMapiFolderRoot(DWORD classId) : CZIBVOKMapiFolder(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFolder, CZIBVOKMapiFolder)

CZIBVOKMapiPublicFolder::CZIBVOKMapiPublicFolder(DWORD classId) : CZIBVOKMapiFolder(classId) {
  GetSubfolders().SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), 0);
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFolderAllPublicFolders, CZIBVOKMapiPublicFolder)

CZIBVOKMapiPublicFolderAllPublicFolders::CZIBVOKMapiPublicFolderAllPublicFolders(DWORD classId)
    : CZIBVOKMapiPublicFolder(classId) {}

// --- Records and lists ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiFolderAssociated, CZIBVOKMapiObjectAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFolderAssociated, CZIBVOKMapiFolderAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKMapiFoldersAssociated, CZIBVOKMapiObjectsAssociated)

CZIBVOKMapiFoldersAssociated::CZIBVOKMapiFoldersAssociated(DWORD classId) : CZIBVOKMapiObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKMapiFolder), RUNTIME_CLASS(CZIBVOKMapiFolderAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPublicFoldersAssociated, CZIBVOKMapiFoldersAssociated)

CZIBVOKMapiPublicFoldersAssociated::CZIBVOKMapiPublicFoldersAssociated(DWORD classId)
    : CZIBVOKMapiFoldersAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), RUNTIME_CLASS(CZIBVOKMapiPublicFolderAssociated));
}

int CZIBVOKMapiPublicFoldersAssociated::GetImageIndex(BOOL /*selected*/) const { return 0; }
