// Mail folders: the folder block of a mailbox, an archive file or the
// public-folder tree with its kinds (a store's root folder, public folders
// and the top of the public-folder tree), the lists that hold a folder's
// subfolders, and the records and lists that name folders by entry ID.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/array_string_ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/objects/mapi_object_block.h"

// The persisted names of the folder's fill and read actions.
constexpr char16_t VOK_ACTION_MAIL_FOLDER_SUBFOLDERS_GET[] = u"ActionMailFolderSubfoldersGet";
constexpr char16_t VOK_ACTION_MAIL_FOLDER_PATH_GET[] = u"ActionMailFolderPathGet";

// The subfolders of a folder: folder blocks (a public-folder list holds
// public folders). Asked for "MailObjectSource" it answers the object that
// logged its session on.
class CZIBVOKMapiFolders : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiFolders)

 public:
  static constexpr DWORD kClassID = 13000205;
  explicit CZIBVOKMapiFolders(DWORD classId = kClassID);

  // "MailObjectSource" (exactly, then ignoring case): the logon owner of
  // the session above the list; other names as every block answers them.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
};

class CZIBVOKMapiPublicFolders : public CZIBVOKMapiFolders {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolders)

 public:
  static constexpr DWORD kClassID = 13000030;
  explicit CZIBVOKMapiPublicFolders(DWORD classId = kClassID);
};

// One folder: its entry ID (its unique key), display name, folder type and
// path (the display names from the top of its tree down to it, computed by
// "ActionMailFolderPathGet" when fetched), and its "Subfolders", read from
// the folder's hierarchy table the first time a lookup steps into them.
class CZIBVOKMapiFolder : public CZIBVOKMapiContainer {
  DECLARE_DYNCREATE(CZIBVOKMapiFolder)

 public:
  static constexpr DWORD kClassID = 13000007;
  explicit CZIBVOKMapiFolder(DWORD classId = kClassID);
  ~CZIBVOKMapiFolder() override;

  // The folder's display text (resource 15000201 expanded against it).
  BOOL GetDisplayName(CVOKObject& out) override;
  // From the container class: appointments 44, contacts 48, tasks 43,
  // journal 46, notes 45 (ignoring case); 0 for any other class or when it
  // cannot be read.
  int GetImageIndex(BOOL selected) const override;
  // As every mail object answers ("DisplayName" as literal text); a folder
  // that was closed before is closed again afterwards.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CVOKMapiPtrIMAPIFolder& GetFolderInterface() { return m_folderInterface; }
  BOOL IsOpen() const { return m_folderInterface.GetTyped() != nullptr ? TRUE : FALSE; }
  CVOKStringUnicodeOrASCII& GetDisplayNameItem() { return m_displayName; }
  CVOKBinary& GetEntryID() { return m_entryId; }
  mDWORD& GetFolderType() { return m_folderType; }
  CVOKArrayStringUnicodeOrASCII& GetFolderPath() { return m_folderPath; }
  CZIBVOKMapiFolders& GetSubfolders() { return m_subfolders; }

 private:
  CVOKMapiPtrIMAPIFolder m_folderInterface;
  CVOKBinary m_entryId;
  CVOKStringUnicodeOrASCII m_displayName;
  CZIBVOKMapiFolders m_subfolders;
  mDWORD m_folderType;
  CVOKArrayStringUnicodeOrASCII m_folderPath;
};

// The root folder of a store.
class CZIBVOKMapiFolderRoot : public CZIBVOKMapiFolder {
  DECLARE_DYNCREATE(CZIBVOKMapiFolderRoot)

 public:
  static constexpr DWORD kClassID = 13000142;
  explicit CZIBVOKMapiFolderRoot(DWORD classId = kClassID);
};

// A public folder: its subfolders are public folders.
class CZIBVOKMapiPublicFolder : public CZIBVOKMapiFolder {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolder)

 public:
  static constexpr DWORD kClassID = 13000028;
  explicit CZIBVOKMapiPublicFolder(DWORD classId = kClassID);
};

// The top of the public-folder tree of a public-folder store.
class CZIBVOKMapiPublicFolderAllPublicFolders : public CZIBVOKMapiPublicFolder {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolderAllPublicFolders)

 public:
  static constexpr DWORD kClassID = 13000417;
  explicit CZIBVOKMapiPublicFolderAllPublicFolders(DWORD classId = kClassID);
};

// --- Records and lists that name folders by entry ID ------------------------------------

class CZIBVOKMapiFolderAssociated : public CZIBVOKMapiObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiFolderAssociated)

 public:
  static constexpr DWORD kClassID = 13000397;
  CZIBVOKMapiFolderAssociated() = default;
};

class CZIBVOKMapiPublicFolderAssociated : public CZIBVOKMapiFolderAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFolderAssociated)

 public:
  static constexpr DWORD kClassID = 13000374;
  CZIBVOKMapiPublicFolderAssociated() = default;
};

class CZIBVOKMapiFoldersAssociated : public CZIBVOKMapiObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiFoldersAssociated)

 public:
  static constexpr DWORD kClassID = 13000343;
  explicit CZIBVOKMapiFoldersAssociated(DWORD classId = kClassID);
};

class CZIBVOKMapiPublicFoldersAssociated : public CZIBVOKMapiFoldersAssociated {
  DECLARE_DYNCREATE(CZIBVOKMapiPublicFoldersAssociated)

 public:
  static constexpr DWORD kClassID = 13000340;
  explicit CZIBVOKMapiPublicFoldersAssociated(DWORD classId = kClassID);
  // Always 0.
  int GetImageIndex(BOOL selected) const override;
};
