// The editor windows of the container and group conditions and exceptions:
// a list of the selected containers (groups) with the switch for their
// sub-containers (nested groups), whose Add button opens the directory tree.
#pragma once

#include "dialog/window/window_block.h"

// The containers an object must lie in.
class CZWCVOKADObjectBelongsToADContainer : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKADObjectBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 17000201;
  static constexpr DWORD kTemplate = 18422;
  static constexpr DWORD kTitleTextID = 15000761;
  static constexpr DWORD kList = 18409;
  static constexpr DWORD kIncludeCheck = 23522;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;
  static constexpr DWORD kListLabel = 23507;
  static constexpr DWORD kExceptionLabel = 23567;

  CZWCVOKADObjectBelongsToADContainer();
  // A condition without containers runs the Add button at once; when it
  // still has none, the dialog ends as cancelled.
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // Add: the container tree picks containers not selected yet, which join
  // the condition's selection and the list.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKADObjectBelongsToADContainer(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);
};

class CZWEVOKADObjectBelongsToADContainer : public CZWCVOKADObjectBelongsToADContainer {
  DECLARE_DYNCREATE(CZWEVOKADObjectBelongsToADContainer)

 public:
  static constexpr DWORD kClassID = 17000202;
  static constexpr DWORD kTemplate = 18481;
  static constexpr DWORD kTitleTextID = 15000764;
  CZWEVOKADObjectBelongsToADContainer();
};

// The groups an object must be a member of.
class CZWCVOKADObjectBelongsToADGroup : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKADObjectBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 17000198;
  static constexpr DWORD kTemplate = 18422;
  static constexpr DWORD kTitleTextID = 15000756;
  static constexpr DWORD kList = 18409;
  static constexpr DWORD kIncludeCheck = 23522;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;
  static constexpr DWORD kListLabel = 23507;
  static constexpr DWORD kExceptionLabel = 23567;

  CZWCVOKADObjectBelongsToADGroup();
  BOOL OnDialogReady(CVOKObject* dialog) override;
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKADObjectBelongsToADGroup(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);
};

class CZWEVOKADObjectBelongsToADGroup : public CZWCVOKADObjectBelongsToADGroup {
  DECLARE_DYNCREATE(CZWEVOKADObjectBelongsToADGroup)

 public:
  static constexpr DWORD kClassID = 17000200;
  static constexpr DWORD kTemplate = 18481;
  static constexpr DWORD kTitleTextID = 15000760;
  CZWEVOKADObjectBelongsToADGroup();
};

// What the selection editors share: the list, the switch, the buttons and
// the texts; running Add when nothing is selected; and Add itself, which
// shows the browse window on a new list that leaves out what is selected
// and appends what it picked.
struct VOKADSelectionEditor {
  const char16_t* selected;     // the selection's name
  const char16_t* includeItem;  // the switch's name
  DWORD includeText, labelText, addText, removeText;
  static void Declare(CVOKWindow& window, const VOKADSelectionEditor& editor);
  static BOOL RunAddWhenEmpty(CVOKWindow& window, const VOKADSelectionEditor& editor, CVOKObject* dialog);
};
