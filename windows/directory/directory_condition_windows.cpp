#include "windows/directory/directory_condition_windows.h"

#include "directory/accounts/ad_settings.h"
#include "directory/conditions/ad_conditions.h"
#include "engine/condition_types.h"
#include "windows/window_lookups.h"

#define VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(ClassName, Id, Edited, Caption, Exception)                        \
  IMPLEMENT_DYNCREATE(ClassName, CZWCVOKTypeWords)                                                             \
  const DWORD ClassName::kClassID = Id;                                                                        \
  ClassName::ClassName() : CZWCVOKTypeWords(Id, RUNTIME_CLASS(Edited), CZWCVOKTypeWords::kTemplate, Caption) { \
    if (Exception) SetLookup(VOKEditedPath(u"ExceptionCondition"));                                            \
  }

VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWCVOKADObjectWordsDisplayName, 17000245, CZCVOKADObjectWordsDisplayName,
                                     15001294, false)
VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWEVOKADObjectWordsDisplayName, 17000246, CZEVOKADObjectWordsDisplayName,
                                     15001295, true)
VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWCVOKADUserWordsDisplayName, 17000221, CZCVOKADUserWordsDisplayName, 15000821,
                                     false)
VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWEVOKADUserWordsDisplayName, 17000222, CZEVOKADUserWordsDisplayName, 15000822,
                                     true)
VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWCVOKADUserWordsEmailAddress, 17000223, CZCVOKADUserWordsEmailAddress, 15000821,
                                     false)
VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW(CZWEVOKADUserWordsEmailAddress, 17000224, CZEVOKADUserWordsEmailAddress, 15000824,
                                     true)

#undef VOK_IMPLEMENT_DIRECTORY_WORDS_WINDOW

IMPLEMENT_DYNCREATE(CZWCVOKADObjectPropValue, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWTVOKADOptionsGlobal, CVOKWindowStep)

CZWCVOKADObjectPropValue::CZWCVOKADObjectPropValue()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZCVOKADObjectPropValue), kTemplate, kTitleTextID) {
  AddItem(kPropertyName, VOKEditedPath(u"ADSchemaProp.DisplayName"), kVOKNoSelectionIndex);
  CVOKLookup words = VOKEditedPath(u"");
  words.AddClassItem(RUNTIME_CLASS(CZCVOKTypeWords));
  AddItemStaticPlaceholder(kWordsPlaceholder, words, CZWCVOKTypeWords::kClassID, FALSE);
}

CZWTVOKADOptionsGlobal::CZWTVOKADOptionsGlobal()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKADOptionsGlobal), kTemplate, kTitleTextID) {
  AddItem(kBackLinksRadio, VOKEditedPath(u"MailboxEnumType"), 0);
  AddItem(kSearchRadio, VOKEditedPath(u"MailboxEnumType"), 1);
}
