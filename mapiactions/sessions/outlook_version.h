// The version of the installed mail client's program.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

// "ResultOutlookVersion": the file version of "Outlook.exe" in the folder its
// "App Paths" entry names; empty (and success) without an entry. Once set,
// the action keeps it.
class CZAVOKMapiOutlookVersionGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiOutlookVersionGet)

 public:
  static constexpr DWORD kClassID = 11000139;
  explicit CZAVOKMapiOutlookVersionGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  const mVERSION& GetVersion() const { return m_version; }

 private:
  mVERSION m_version;
};
