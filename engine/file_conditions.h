// The file family of conditions and exceptions: a file's extension, the
// words of its name, its size, its creation date, the folders it lies in,
// whether it is one of the selected files, and whether one file is newer than
// another; the PST-file kinds of them; and the exceptions that wrap them.
// The existence and duplicate tests live with the file blocks
// (config/filesystem/file_existence.h).
//
// The single-file conditions (extension, name words, size, creation date,
// folder membership) answer FALSE without an error for an object that is no
// file block and leave the result untouched.
//
// Search narrowing (EvaluateValue): before a file search runs, the extension,
// name-words and folder conditions write what they can into the search
// parameters (CZIBVOKFileSearchParms). The first flag says the search was
// narrowed; the second that the condition must still be tested on every file
// found. A narrowed search is never narrower than the condition, and the
// condition keeps being tested wherever the search could let through a file
// the condition refuses, so a narrowed search selects the very files the
// conditions select one by one. A condition inside an exception never
// narrows: its answer is negated there.
#pragma once

#include <memory>

#include "engine/condition_types.h"
#include "engine/exceptions.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/lookup/lookup_value.h"
#include "config/files/file_associated.h"
#include "config/filesystem/file_existence.h"

class CZIBVOKFileSearchParms;

// TRUE when the file's extension is listed in "Extensions", as it is or as
// "*." followed by it, ignoring case; "*.*" in the list holds for any object.
class CZCVOKFileExtension : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileExtension)

 public:
  static constexpr DWORD kClassID = 14000223;
  explicit CZCVOKFileExtension(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Whether an extension (without its dot) is listed, as Evaluate decides
  // for a file's "Extension".
  BOOL MatchExtension(const CString& extension);
  // One extension becomes the search's "SearchExtension"; several leave the
  // search as it is; none fails (16000115).
  BOOL EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) override;

  CVOKArrayString& GetExtensions() { return m_extensions; }

 private:
  CVOKArrayString m_extensions;
};

// The word test of the condition type on the file's "Name" (without its
// extension).
class CZCVOKFileWordsName : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKFileWordsName)

 public:
  static constexpr DWORD kClassID = 14000224;
  explicit CZCVOKFileWordsName(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // "MatchStringType" 4 narrows the search to names that are empty; 0 with
  // "MatchType" 1 to names that contain the first word; 1, 2 and 3 with
  // "MatchType" 1 and a single word to names equal to it, starting or
  // ending with it. Any other setting leaves the search as it is; a match
  // kind above 9 with "MatchType" 1 fails (16000115).
  BOOL EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) override;
};

// The size test of the condition type on the file's "Size".
class CZCVOKFileSize : public CZCVOKTypeSize {
  DECLARE_DYNCREATE(CZCVOKFileSize)

 public:
  static constexpr DWORD kClassID = 14000225;
  static constexpr DWORD kTextDisplayName = 15001311;
  explicit CZCVOKFileSize(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Kind 18: the display name while not configured, else by "LimitType"
  // and "UnitsType".
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The date test of the condition type on the file's "CreationTime"; a time
// that is not valid fails (16000115).
class CZCVOKFileDateCreated : public CZCVOKTypeDate {
  DECLARE_DYNCREATE(CZCVOKFileDateCreated)

 public:
  static constexpr DWORD kClassID = 14000226;
  explicit CZCVOKFileDateCreated(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the file's folder is one of the folders of "FoldersSelected" or,
// with "IncludeSubfolders", lies below one (ignoring case; a trailing "\"
// makes no difference).
class CZCVOKFileBelongsToFileFolder : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileBelongsToFileFolder)

 public:
  static constexpr DWORD kClassID = 14000227;
  static constexpr DWORD kTextDisplayName = 15001341;
  explicit CZCVOKFileBelongsToFileFolder(DWORD classId = kClassID);
  ~CZCVOKFileBelongsToFileFolder() override;

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // Appends every selected folder (with a trailing "\", which the record
  // keeps too) to the search's "FileFolderRoots" and gives the search the
  // condition's "IncludeSubfolders".
  BOOL EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) override;
  // Kind 18 by the number of selected folders.
  DWORD GetTextResourceID(DWORD textKind) const override;

  CZIBVOKFileFoldersAssociated& GetFoldersSelected() { return m_foldersSelected; }
  BOOL GetIncludeSubfolders() const { return m_includeSubfolders.GetValue(); }
  void SetIncludeSubfolders(BOOL include) { m_includeSubfolders.SetValue(include); }

 private:
  CZIBVOKFileFoldersAssociated m_foldersSelected;
  mBOOL m_includeSubfolders{TRUE};
  mBOOL m_uncOnly{TRUE};
};

// TRUE when the file is one of "FilesSelected" (by its full path).
class CZCVOKFileSpecific : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileSpecific)

 public:
  static constexpr DWORD kClassID = 14000237;
  explicit CZCVOKFileSpecific(DWORD classId = kClassID);
  ~CZCVOKFileSpecific() override;

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // TRUE when "FilesSelected" holds a record.
  BOOL IsConfigured() const override;
  // Copies "FilesSelected" into an empty target list; anything else fails
  // (16000115).
  BOOL EvaluateAssociated(CVOKObject* target) override;

  // The list, null when it could not be made.
  CZIBVOKFilesAssociated* GetFilesSelected() const;

 protected:
  // Puts the list in place of the "FilesSelected" sub-block.
  void ReplaceFilesSelected(std::unique_ptr<CZIBVOKFilesAssociated> list);

 private:
  std::unique_ptr<CZIBVOKFilesAssociated> m_filesSelected;
};

// The selected PST files.
class CZCVOKPSTFileSpecific : public CZCVOKFileSpecific {
  DECLARE_DYNCREATE(CZCVOKPSTFileSpecific)

 public:
  static constexpr DWORD kClassID = 14000213;
  explicit CZCVOKPSTFileSpecific(DWORD classId = kClassID);

  // Kind 18 by the number of selected PST files, 0 without the list.
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The selected PST files among those a server holds open.
class CZCVOKPSTFileSpecificActive : public CZCVOKPSTFileSpecific {
  DECLARE_DYNCREATE(CZCVOKPSTFileSpecificActive)

 public:
  static constexpr DWORD kClassID = 14000180;
  explicit CZCVOKPSTFileSpecificActive(DWORD classId = kClassID);

  const CVOKLookup& GetLookupServerActivePSTFiles() const { return m_lookupServerActivePSTFiles; }

 private:
  CVOKLookup m_lookupServerActivePSTFiles;
};

// The PST-file kinds: the same tests on PST file blocks.
class CZCVOKPSTFileWordsName : public CZCVOKFileWordsName {
  DECLARE_DYNCREATE(CZCVOKPSTFileWordsName)

 public:
  static constexpr DWORD kClassID = 14000228;
  explicit CZCVOKPSTFileWordsName(DWORD classId = kClassID);
};

class CZCVOKPSTFileSize : public CZCVOKFileSize {
  DECLARE_DYNCREATE(CZCVOKPSTFileSize)

 public:
  static constexpr DWORD kClassID = 14000229;
  explicit CZCVOKPSTFileSize(DWORD classId = kClassID);
};

class CZCVOKPSTFileDateCreated : public CZCVOKFileDateCreated {
  DECLARE_DYNCREATE(CZCVOKPSTFileDateCreated)

 public:
  static constexpr DWORD kClassID = 14000230;
  static constexpr DWORD kTextDisplayName = 15001347;
  explicit CZCVOKPSTFileDateCreated(DWORD classId = kClassID);

  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZCVOKPSTFileBelongsToFileFolder : public CZCVOKFileBelongsToFileFolder {
  DECLARE_DYNCREATE(CZCVOKPSTFileBelongsToFileFolder)

 public:
  static constexpr DWORD kClassID = 14000231;
  explicit CZCVOKPSTFileBelongsToFileFolder(DWORD classId = kClassID);
};

// Of a source-and-destination pair of files: TRUE when the source exists and
// the destination does not, or the source was written strictly later.
class CZCVOKFileIsNewer : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileIsNewer)

 public:
  static constexpr DWORD kClassID = 14000255;
  explicit CZCVOKFileIsNewer(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// --- Exceptions ---------------------------------------------------------------------------

class CZEVOKFileExists : public CVOKExceptionTwin<CZCVOKFileExists, 14000106> {
  DECLARE_DYNCREATE(CZEVOKFileExists)
};
class CZEVOKFileFolderExists : public CVOKExceptionTwin<CZCVOKFileFolderExists, 14000207> {
  DECLARE_DYNCREATE(CZEVOKFileFolderExists)
};
class CZEVOKFileSize : public CVOKExceptionTwin<CZCVOKFileSize, 14000238> {
  DECLARE_DYNCREATE(CZEVOKFileSize)

 public:
  CZEVOKFileSize();
};
class CZEVOKFileDateCreated : public CVOKExceptionTwin<CZCVOKFileDateCreated, 14000232> {
  DECLARE_DYNCREATE(CZEVOKFileDateCreated)

 public:
  CZEVOKFileDateCreated();
};
class CZEVOKFileBelongsToFileFolder : public CVOKExceptionTwin<CZCVOKFileBelongsToFileFolder, 14000240> {
  DECLARE_DYNCREATE(CZEVOKFileBelongsToFileFolder)
};
class CZEVOKPSTFileSpecific : public CVOKExceptionTwin<CZCVOKPSTFileSpecific, 14000241> {
  DECLARE_DYNCREATE(CZEVOKPSTFileSpecific)
};
class CZEVOKPSTFileSpecificActive : public CVOKExceptionTwin<CZCVOKPSTFileSpecificActive, 14000181> {
  DECLARE_DYNCREATE(CZEVOKPSTFileSpecificActive)
};
class CZEVOKPSTFileWordsName : public CVOKExceptionTwin<CZCVOKPSTFileWordsName, 14000233> {
  DECLARE_DYNCREATE(CZEVOKPSTFileWordsName)

 public:
  CZEVOKPSTFileWordsName();
};
class CZEVOKPSTFileSize : public CVOKExceptionTwin<CZCVOKPSTFileSize, 14000234> {
  DECLARE_DYNCREATE(CZEVOKPSTFileSize)

 public:
  CZEVOKPSTFileSize();
};
class CZEVOKPSTFileDateCreated : public CVOKExceptionTwin<CZCVOKPSTFileDateCreated, 14000235> {
  DECLARE_DYNCREATE(CZEVOKPSTFileDateCreated)

 public:
  CZEVOKPSTFileDateCreated();
};
class CZEVOKPSTFileBelongsToFileFolder : public CVOKExceptionTwin<CZCVOKPSTFileBelongsToFileFolder, 14000236> {
  DECLARE_DYNCREATE(CZEVOKPSTFileBelongsToFileFolder)
};
