// The Exchange service's entries of the mail library's service information
// file ("MapiSvc.inf"): ten INI sections with their keys in the order they
// are written.
#pragma once

#include "system/files/ini_files.h"

class CZIBVOKMapiAdminFileINISections : public CZIBVOKFileINISections {
  DECLARE_DYNCREATE(CZIBVOKMapiAdminFileINISections)

 public:
  static constexpr DWORD kClassID = 13000308;
  // Adds the ten sections; a section that cannot be added is skipped with
  // the sections after it.
  explicit CZIBVOKMapiAdminFileINISections(DWORD classId = kClassID);
};
