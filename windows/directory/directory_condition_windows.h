// The editor windows of the directory conditions and exceptions that need
// no directory tree: the word tests on display names and e-mail addresses,
// the attribute-value test, and the page of the global directory options.
#pragma once

#include "dialog/wizard/window_step.h"
#include "windows/engine/condition_type_windows.h"

// The word editors of the directory: the template and items of the words
// editor with their own class, edited class and caption; the exceptions edit
// the condition they wrap.
#define VOK_DECLARE_DIRECTORY_WORDS_WINDOW(ClassName) \
  class ClassName : public CZWCVOKTypeWords {         \
    DECLARE_DYNCREATE(ClassName)                      \
                                                      \
   public:                                            \
    static const DWORD kClassID;                      \
    ClassName();                                      \
  };

VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWCVOKADObjectWordsDisplayName)
VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWEVOKADObjectWordsDisplayName)
VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWCVOKADUserWordsDisplayName)
VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWEVOKADUserWordsDisplayName)
VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWCVOKADUserWordsEmailAddress)
VOK_DECLARE_DIRECTORY_WORDS_WINDOW(CZWEVOKADUserWordsEmailAddress)

#undef VOK_DECLARE_DIRECTORY_WORDS_WINDOW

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
