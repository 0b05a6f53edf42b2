// The windows of the global options of the mail actions: a window of its own
// and a tab page of the console's settings.
#pragma once

#include "dialog/wizard/window_step.h"

// The three boxes of the global options.
struct VOKMapiOptionsControls {
  static constexpr DWORD kPaperclipCheck = 23156;
  static constexpr DWORD kTextAtTopCheck = 23147;
  static constexpr DWORD kCompanyNameCheck = 23148;
};

class CZWIBVOKMapiOptionsGlobal : public CVOKWindow, public VOKMapiOptionsControls {
  DECLARE_DYNCREATE(CZWIBVOKMapiOptionsGlobal)

 public:
  static constexpr DWORD kClassID = 17000141;
  static constexpr DWORD kTemplate = 18120;
  static constexpr DWORD kTitleTextID = 15000301;
  CZWIBVOKMapiOptionsGlobal();
};

class CZWTVOKMapiOptionsGlobal : public CVOKWindowStep, public VOKMapiOptionsControls {
  DECLARE_DYNCREATE(CZWTVOKMapiOptionsGlobal)

 public:
  static constexpr DWORD kClassID = 17000342;
  static constexpr DWORD kTemplate = 18651;
  static constexpr DWORD kTitleTextID = 15001800;
  CZWTVOKMapiOptionsGlobal();
};
