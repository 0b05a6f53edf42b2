// Storage locations: where the files the system writes for a user go (a
// network folder, a web folder or the user's home directory, optionally
// with a sub-folder named after the user), turned into a folder path and a
// link text; and the parts of a path text.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/associated/associated.h"
#include "config/files/file_blocks.h"
#include "system/shares/web_folders.h"

// --- Directory objects ---------------------------------------------------------------------
// Directory objects are of the class the class registry knows as
// "ADObject" (the directory layer's); a directory object answers its
// attributes as named values "LDAP=" + name. Until that class is registered
// no object is a directory object.
BOOL IsDirectoryObject(const CVOKObject* object);

// --- The external folder -------------------------------------------------------------------
// The external folder of an object, ending in "\": the application's
// "FolderPathExternal" followed by the object's folder, its class ID in
// decimal directly followed by its "LDAP=objectGUID" in braces (the object
// must be a directory object), or without an object the folder of resource
// text 15001744 expanded against the asking block. Failures go to the
// asking block: 16000115 (no external folder, class ID 0, not a directory
// object, empty GUID text or folder name), 16000128 (a GUID without text),
// 16000148 (the resource text not loaded), or the object's errors.
BOOL ExternalFolderPathGet(CVOKInfoBlock& asking, CVOKObject* object, CString& path);

// --- Path texts -----------------------------------------------------------------------------
// The separator used last: "\" when the text has one and no "/" after the
// last of them, "/" when a "/" follows it or the text has only "/"; empty
// without either.
CString PathSeparatorGet(const CString& text);
// The part after the last separator; the whole text without one.
CString PathFileNameGet(const CString& text);
// The part before the last separator with a trailing "\"; empty for an
// empty text or one without a separator.
CString PathFolderGet(const CString& text);

// --- The storage-location block ------------------------------------------------------------
class CZIBVOKFileOptionsLocation : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileOptionsLocation)

 public:
  static constexpr DWORD kClassID = 13000053;
  // "LocationType".
  static constexpr DWORD kNetworkFolder = 0;
  static constexpr DWORD kWebFolder = 1;
  static constexpr DWORD kHomeDirectory = 2;
  static constexpr DWORD kSingleShareServer = 3;
  // "SubfolderType".
  static constexpr DWORD kSubfolderNone = 0;
  static constexpr DWORD kSubfolderDisplayName = 1;
  static constexpr DWORD kSubfolderAccountName = 2;

  explicit CZIBVOKFileOptionsLocation(DWORD classId = kClassID);
  ~CZIBVOKFileOptionsLocation() override;

  mDWORD& GetLocationType() { return m_locationType; }
  mDWORD& GetSubfolderType() { return m_subfolderType; }
  mBOOL& GetSubfolder() { return m_subfolder; }
  // The chosen single-share server, by "UniqueKey" and "DisplayName".
  CVOKInfoBlockAssociatedKey& GetSingleShareAssociated() { return m_singleShareAssociated; }
  CZIBVOKFileFolder& GetNetworkFolder() { return m_networkFolder; }

  // "SummarySingleShareDisplayName" (exactly, then ignoring case) is the
  // display name of the chosen single-share server; other names as for any
  // block.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  CZIBVOKFolderWeb& GetWebFolder() { return m_webFolder; }

 private:
  mDWORD m_locationType{kNetworkFolder};
  mDWORD m_subfolderType{kSubfolderDisplayName};
  mBOOL m_subfolder{TRUE};
  CVOKInfoBlockAssociatedKey m_singleShareAssociated;
  CZIBVOKFileFolder m_networkFolder;
  CZIBVOKFolderWeb m_webFolder;
};

// Turns a storage location and a source object (normally a directory user)
// into the destination's folder path and link text.
class CZAVOKFileFolderOptionsLocationInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFolderOptionsLocationInitialize)

 public:
  static constexpr DWORD kClassID = 11000195;
  // An empty home directory; one that is not a UNC path.
  static constexpr DWORD kErrorHomeDirectoryEmpty = 16000301;
  static constexpr DWORD kErrorHomeDirectoryNotUNC = 16000302;

  explicit CZAVOKFileFolderOptionsLocationInitialize(DWORD classId = kClassID);

  // The input is a source (the object, normally a directory user) and a
  // destination file block: the destination's "FullPath" and "Hyperlink"
  // are set from the location (the location path, then the user's
  // sub-folder), and the folder is made with its permissions. 16000115 for
  // another input, a missing source, no location set, or an empty path or
  // link after the steps; a step's failure is passed on.
  BOOL Execute(CVOKObject* object) override;

  // The location the action applies (not owned; null for none).
  void SetLocation(CZIBVOKFileOptionsLocation* location) { m_location = location; }
  CZIBVOKFileOptionsLocation* GetLocation() const { return m_location; }

  // Clears the destination and fills its "FullPath" (ending in "\") and its
  // "Hyperlink" ("file://" + the path unless the web folder gives one,
  // ending in "\") from the location's type.
  BOOL LocationPathResolve(CVOKObject* source, CZIBVOKFileOptionsLocation* location, CZIBVOKFileObject* destination);
  // Appends the user's sub-folder (display name or account name, characters
  // a file name may not hold replaced by a space) to both, when the
  // location asks for one.
  BOOL LocationSubfolderAppend(CVOKObject* source, CZIBVOKFileOptionsLocation* location,
                               CZIBVOKFileObject* destination);
  // Makes the destination's folder with the permissions the settings of
  // the server above the source ask for, unless it is there and open. The
  // trustee is the directory user the service runs as ("Type" 1) or the
  // settings' group ("Type" 0). A new folder of a directory user gets the
  // user as its only explicit entry and then the trustee's added; a new
  // folder of any other object the trustee's alone; a folder that is there
  // but cannot be opened only gets the trustee's added. 16000115 without the
  // settings or a trustee; the errors of the existence test, the settings'
  // read and the folder and access actions are passed on. A folder made
  // stays when a permission step fails.
  BOOL LocationFolderCreate(CVOKObject* source, CZIBVOKFileObject* destination);

 private:
  // The directory classes the folder step asks the class registry for.
  static constexpr DWORD kServerClassID = 13000051;
  static constexpr DWORD kPermissionsProcessingClassID = 13000418;
  static constexpr DWORD kGroupClassID = 13000158;
  static constexpr DWORD kUserClassID = 13000019;

  CZIBVOKFileOptionsLocation* m_location = nullptr;
};

// The read action of a file block's "FileVersion": reads the file's version
// resource once per block (a version already there is kept). The object
// must be a file block (16000115); a failure takes over the block's or the
// file system's errors.
class CZAVOKFileReadVersion : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileReadVersion)

 public:
  static constexpr DWORD kClassID = 11000261;
  explicit CZAVOKFileReadVersion(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
