// The processing of archive files chosen in a guide with the guide's
// policy, at once.
#pragma once

#include "system/files/pst_files.h"

// The guide that runs it holds the policy and the archive files chosen;
// the inherited stages process those files.
class CZPQJProcessPSTFilesManual : public CZPVOKPSTFilesSelected {
  DECLARE_DYNCREATE(CZPQJProcessPSTFilesManual)

 public:
  static constexpr DWORD kClassID = 23000035;
  // The class ID of the guide that holds the policy and the files.
  static constexpr DWORD kGuideClassID = 13000224;

  explicit CZPQJProcessPSTFilesManual(DWORD classId = kClassID);

  // Needs the policy of the guide it runs in (16000115 without one); the
  // files are processed by the stages that follow.
  BOOL RunProcess(CVOKObject* object) override;
};
