// Finding the mail library's service information file, and bringing the
// Exchange service's entries into it.
#pragma once

#include "infoblock/rules/action.h"

// Fills the input file's full path with the service information file's
// location (a path already set is kept): the path the mail stub library's
// FGetComponentPath gives for the file's component, else the system folder's
// "MapiSvc.inf".
class CZAVOKMapiFileSvcInfFind : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFileSvcInfFind)

 public:
  static constexpr DWORD kClassID = 11000275;
  explicit CZAVOKMapiFileSvcInfFind(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Writes the Exchange service's sections into the service information file
// unless it holds them all already (then the file is not touched). The new
// file is made whole beside the old one and renamed over it, so a reader
// never sees it half-written and a failure leaves the old file as it was.
class CZAVOKMapiFileSvcInfUpdate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFileSvcInfUpdate)

 public:
  static constexpr DWORD kClassID = 11000276;
  explicit CZAVOKMapiFileSvcInfUpdate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
