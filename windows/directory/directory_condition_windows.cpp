// The editor windows of the directory conditions and exceptions that need no
// directory tree: the word tests on display names and e-mail addresses, the
// attribute-value test, and the page of the global directory options.
//
// This file defines what directory_condition_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/directory/resources/.
#include "windows/directory/directory_condition_windows.h"

#include "directory/accounts/ad_settings.h"
#include "directory/conditions/ad_conditions.h"
#include "engine/condition_types.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKADObjectWordsDisplayName, CZWCVOKTypeWords)
CZWCVOKADObjectWordsDisplayName::CZWCVOKADObjectWordsDisplayName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKADObjectWordsDisplayName), kTemplate, 15001294) {}

IMPLEMENT_DYNCREATE(CZWEVOKADObjectWordsDisplayName, CZWCVOKTypeWords)
CZWEVOKADObjectWordsDisplayName::CZWEVOKADObjectWordsDisplayName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKADObjectWordsDisplayName), kTemplate, 15001295) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

IMPLEMENT_DYNCREATE(CZWCVOKADUserWordsDisplayName, CZWCVOKTypeWords)
CZWCVOKADUserWordsDisplayName::CZWCVOKADUserWordsDisplayName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKADUserWordsDisplayName), kTemplate, 15000821) {}

IMPLEMENT_DYNCREATE(CZWEVOKADUserWordsDisplayName, CZWCVOKTypeWords)
CZWEVOKADUserWordsDisplayName::CZWEVOKADUserWordsDisplayName()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKADUserWordsDisplayName), kTemplate, 15000822) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

IMPLEMENT_DYNCREATE(CZWCVOKADUserWordsEmailAddress, CZWCVOKTypeWords)
CZWCVOKADUserWordsEmailAddress::CZWCVOKADUserWordsEmailAddress()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZCVOKADUserWordsEmailAddress), kTemplate, 15000821) {}

IMPLEMENT_DYNCREATE(CZWEVOKADUserWordsEmailAddress, CZWCVOKTypeWords)
CZWEVOKADUserWordsEmailAddress::CZWEVOKADUserWordsEmailAddress()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZEVOKADUserWordsEmailAddress), kTemplate, 15000824) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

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
