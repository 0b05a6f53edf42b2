// The existence tests of files and folders.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action_condition.h"

// The system errors of a network path that cannot be reached (53, 64, 67,
// 1231): the path may exist, but nothing can tell.
BOOL IsUnreachablePathError(DWORD error);

// TRUE when the path of a file or folder block exists, FALSE when it is
// missing (a missing file or folder on the way, or a share root whose server
// answers that it has no share of that name). A path that cannot be reached
// (IsUnreachablePathError) is neither: the evaluation fails with the system
// error, so no caller takes an unreachable share for an absent file.
// When the item refuses access, "ResultAccessDenied" is set and the answer
// comes from the share check: a drive path exists; a share path exists when
// its share root can be read.
class CZCVOKFileExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileExists)

 public:
  static constexpr DWORD kClassID = 14000105;
  // The share of a path refuses access.
  static constexpr DWORD kErrorShareAccessDenied = 16000270;

  explicit CZCVOKFileExists(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  // The answer for a path that refuses access (see the class comment).
  virtual BOOL CheckShareAccess(const CString& path, BOOL& result);

  BOOL GetResultAccessDenied() const { return m_resultAccessDenied.GetValue(); }

 protected:
  // Evaluate's steps; attributes receives the item's attributes when they
  // answered, else INVALID_FILE_ATTRIBUTES.
  BOOL EvaluateAttributes(CVOKObject* object, BOOL& result, DWORD& attributes);

  mBOOL m_resultAccessDenied;
};

// TRUE when the path of a folder block exists and is a folder.
class CZCVOKFileFolderExists : public CZCVOKFileExists {
  DECLARE_DYNCREATE(CZCVOKFileFolderExists)

 public:
  static constexpr DWORD kClassID = 14000152;
  explicit CZCVOKFileFolderExists(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when the source and destination files of a pair hold the same
// content: the same bytes, or, when either is a text file, the same text
// (exactly) whatever encoding each is written in.
class CZCVOKFilesAreExactDuplicates : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFilesAreExactDuplicates)

 public:
  static constexpr DWORD kClassID = 14000124;
  explicit CZCVOKFilesAreExactDuplicates(DWORD classId = kClassID);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
