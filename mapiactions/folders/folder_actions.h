// Mail folders: opening a folder by its entry ID in the session or store
// that holds it, reading a folder's subfolders, creating a subfolder,
// computing a folder's path from the top of its tree, and collecting every
// folder below a folder, breadth first.
#pragma once

#include "core/values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action.h"
#include "mapi/tables/mapi_table_block.h"

class CZIBVOKMapiFolder;
class CZIBVOKMapiFolders;

// Opens the folder (which must have an entry ID) in the container that
// holds it; an open folder stays as it is. "ResultNotFound" tells that the
// entry does not exist.
class CZAVOKMapiFolderOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderOpen)

 public:
  static constexpr DWORD kClassID = 11000132;
  explicit CZAVOKMapiFolderOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // Where the folder is opened: the nearest session above it; for a public
  // folder without one the application's mail session; for any other
  // folder the nearest store above it. Null when there is none.
  static CVOKInfoBlock* FindOpenContainer(CZIBVOKMapiFolder* folder);
  // Opens the folder in the session or store; any other container, or no
  // folder, fails (16000115). A failed open copies its "ResultNotFound".
  BOOL OpenInContainer(CZIBVOKMapiFolder* folder, CVOKInfoBlock* container);

  BOOL GetResultNotFound() const { return m_resultNotFound.GetValue(); }

 private:
  mBOOL m_resultNotFound;
};

// Fills an empty "Subfolders" list of the folder with one folder block of
// the list's declared class per row of the folder's hierarchy table, with
// its display name and entry ID. A list that holds folders is not read
// again.
class CZAVOKMapiFolderSubfoldersGet : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZAVOKMapiFolderSubfoldersGet)

 public:
  static constexpr DWORD kClassID = 12000052;
  explicit CZAVOKMapiFolderSubfoldersGet(DWORD classId = kClassID);

  BOOL RunProcess(CVOKObject* object) override;
  BOOL RunItem(CVOKInfoBlock* item) override;

 private:
  CZIBVOKMapiFolders* m_list = nullptr;  // not owned; set while a run fills it
};

// Source a folder block that names the new folder, destination the parent
// folder: creates the subfolder (or opens the one of that name) and keeps
// its interface in the source. A name the store cannot take as wide text is
// created in 8-bit form, which then becomes the source's name.
class CZAVOKMapiFolderSubfolderCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderSubfolderCreate)

 public:
  static constexpr DWORD kClassID = 11000136;
  explicit CZAVOKMapiFolderSubfolderCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Recreates the folder's path (its "FolderPath") as folders below the
// store's root folder, reusing the folders of the same name there, and
// leaves the last one, the copy of the folder, in the result. Only folders
// are made; the copy stops at the first folder it cannot create and leaves
// the ones made before it. FALSE with the reason on the action. This is the
// mail layer's folder-structure copy of archive files.
BOOL MapiFolderStructureCopy(CVOKAction* action, CVOKInfoBlock* store, CVOKInfoBlock* folder, CVOKPtrInfoBlock& result);
// Installs it as the mail layer's part of the archive-file actions.
void InstallMailFolderStructureCopy();

// Fills the folder's "FolderPath": the display names from the first folder
// below the top of its tree down to the folder, top first. A path that is
// set already stays.
class CZAVOKMapiFolderPathGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderPathGet)

 public:
  static constexpr DWORD kClassID = 11000140;
  explicit CZAVOKMapiFolderPathGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a folder, destination a folder list: adds a record of every folder
// below the folder, at every depth, breadth first and each once (not the
// folder itself). A folder that cannot be opened or read is passed over;
// every folder visited is left closed and without subfolder blocks.
class CZAVOKMapiFolderSubfoldersGetNested : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderSubfoldersGetNested)

 public:
  static constexpr DWORD kClassID = 11000265;
  explicit CZAVOKMapiFolderSubfoldersGetNested(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  CZAVOKMapiFolderSubfoldersGet m_subfoldersGet;
};
