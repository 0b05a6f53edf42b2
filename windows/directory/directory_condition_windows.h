// The editor windows of the directory conditions and exceptions that need
// no directory tree: the word tests on display names and e-mail addresses,
// the attribute-value test, and the page of the global directory options.
#pragma once

#include "dialog/wizard/window_step.h"
#include "windows/engine/condition_type_windows.h"
#include "windows/window_class.h"

// The word editors of the directory: the template and items of the words
// editor with their own class, edited class and caption; the exceptions edit
// the condition they wrap.
class CZWCVOKADObjectWordsDisplayName : public CVOKWindowClass<CZWCVOKTypeWords, 17000245> {
  DECLARE_DYNCREATE(CZWCVOKADObjectWordsDisplayName)

 public:
  CZWCVOKADObjectWordsDisplayName();
};
class CZWEVOKADObjectWordsDisplayName : public CVOKWindowClass<CZWCVOKTypeWords, 17000246> {
  DECLARE_DYNCREATE(CZWEVOKADObjectWordsDisplayName)

 public:
  CZWEVOKADObjectWordsDisplayName();
};
class CZWCVOKADUserWordsDisplayName : public CVOKWindowClass<CZWCVOKTypeWords, 17000221> {
  DECLARE_DYNCREATE(CZWCVOKADUserWordsDisplayName)

 public:
  CZWCVOKADUserWordsDisplayName();
};
class CZWEVOKADUserWordsDisplayName : public CVOKWindowClass<CZWCVOKTypeWords, 17000222> {
  DECLARE_DYNCREATE(CZWEVOKADUserWordsDisplayName)

 public:
  CZWEVOKADUserWordsDisplayName();
};
class CZWCVOKADUserWordsEmailAddress : public CVOKWindowClass<CZWCVOKTypeWords, 17000223> {
  DECLARE_DYNCREATE(CZWCVOKADUserWordsEmailAddress)

 public:
  CZWCVOKADUserWordsEmailAddress();
};
class CZWEVOKADUserWordsEmailAddress : public CVOKWindowClass<CZWCVOKTypeWords, 17000224> {
  DECLARE_DYNCREATE(CZWEVOKADUserWordsEmailAddress)

 public:
  CZWEVOKADUserWordsEmailAddress();
};

// The attribute tested and, in a placeholder, the words editor of its
// values.
class CZWCVOKADObjectPropValue : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKADObjectPropValue)

 public:
  static constexpr DWORD kClassID = 17000257;
  static constexpr DWORD kTemplate = 18462;
  static constexpr DWORD kTitleTextID = 15001392;
  static constexpr DWORD kPropertyName = 18463;
  static constexpr DWORD kWordsPlaceholder = 18464;
  CZWCVOKADObjectPropValue();
};

// How mailboxes are enumerated: through the stores' back-links, or by a
// directory search.
class CZWTVOKADOptionsGlobal : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKADOptionsGlobal)

 public:
  static constexpr DWORD kClassID = 17000343;
  static constexpr DWORD kTemplate = 18652;
  static constexpr DWORD kTitleTextID = 15001801;
  static constexpr DWORD kBackLinksRadio = 23818;
  static constexpr DWORD kSearchRadio = 23820;
  CZWTVOKADOptionsGlobal();
};
