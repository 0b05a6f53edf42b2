// The subfolder step of saving a mail item to a file: below the location
// already in the result file, the mail folder's structure and one subfolder
// per item. Every folder name taken from mail (folder names, sender names
// and addresses, categories) goes through the checked path join, so the
// result never leaves the location: names made only of dots are refused.
#pragma once

#include "core/strings/string.h"
#include "infoblock/rules/action.h"

class CZIBVOKFileObject;
class CZIBVOKMapiObject;
class CZIBVOKMapiObjectOptionsFileSubfolder;

// Source a mail object, destination the result file; the options are those
// of the enclosing attachment save, else message save.
class CZAVOKMapiObjectOptionsFileSubfolderInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiObjectOptionsFileSubfolderInitialize)

 public:
  static constexpr DWORD kClassID = 11000196;
  explicit CZAVOKMapiObjectOptionsFileSubfolderInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // With "CreateStructure": the names of the item's mail folder path, each
  // a subfolder of the one before, appended to "FullPath" and "Hyperlink".
  // No folder, or an empty path: 16000115; a name empty after the invalid
  // characters are replaced: 16000128; a name the join refuses: 16000115.
  BOOL AppendFolderStructure(CZIBVOKMapiObject* source, CZIBVOKMapiObjectOptionsFileSubfolder* options,
                             CZIBVOKFileObject* file);
  // With "CreateSubfolder": the item's subfolder by "SubfolderType"; an
  // empty name adds nothing, a name the join refuses fails (16000115).
  BOOL AppendSubfolder(CZIBVOKMapiObject* source, CZIBVOKMapiObjectOptionsFileSubfolder* options,
                       CZIBVOKFileObject* file);

 private:
  // Appends one folder name (invalid characters made blanks) to the file's
  // "FullPath" and "Hyperlink" through the checked join.
  BOOL AppendName(CZIBVOKFileObject* file, CString name, BOOL emptyFails);
};
