// The editor windows of the message sender and recipients conditions and
// exceptions: a list of directory objects and plain e-mail addresses, with
// buttons that add a typed address or objects picked in the directory.
#pragma once

#include "dialog/window/window_block.h"

// The list, buttons and rules both editors share, and their two adding
// buttons.
class CZWCVOKMsgSender : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgSender)

 public:
  static constexpr DWORD kClassID = 17000008;
  static constexpr DWORD kTemplate = 18062;
  static constexpr DWORD kTitleTextID = 15000183;
  static constexpr DWORD kAddressList = 18063;
  static constexpr DWORD kAddAddressButton = 23065;
  static constexpr DWORD kRemoveButton = 23066;
  static constexpr DWORD kAddDirectoryButton = 23067;

  CZWCVOKMsgSender();

  // 23065: the typed address joins the list as a plain address; 23067: the
  // groups, users and contacts picked in the directory (those listed are
  // not offered) join the list. A cancelled window adds nothing.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

  // The items of the address list and its buttons.
  static void DeclareAddressList(CVOKWindow& window);
  // The handler of the two adding buttons for any editor of such a list.
  static BOOL AddToAddressList(CVOKWindow& window, CVOKObject* dialog, CZZVOKWindowItem* button);

 protected:
  CZWCVOKMsgSender(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);
};

class CZWEVOKMsgSender : public CZWCVOKMsgSender {
  DECLARE_DYNCREATE(CZWEVOKMsgSender)

 public:
  static constexpr DWORD kClassID = 17000043;
  static constexpr DWORD kTitleTextID = 15000186;
  CZWEVOKMsgSender();
};

// The recipients' list, how they must match it, and which kinds of
// recipient count.
class CZWCVOKMsgRecips : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMsgRecips)

 public:
  static constexpr DWORD kClassID = 17000009;
  static constexpr DWORD kTemplate = 18027;
  static constexpr DWORD kTitleTextID = 15000184;
  static constexpr DWORD kMatchAnyRadio = 23076;
  static constexpr DWORD kMatchEveryEntryRadio = 23077;
  static constexpr DWORD kMatchEveryRecipientRadio = 23078;
  static constexpr DWORD kIncludeToCheck = 23590;
  static constexpr DWORD kIncludeCcCheck = 23591;
  static constexpr DWORD kIncludeBccCheck = 23592;

  CZWCVOKMsgRecips();
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKMsgRecips(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKMsgRecips : public CZWCVOKMsgRecips {
  DECLARE_DYNCREATE(CZWEVOKMsgRecips)

 public:
  static constexpr DWORD kClassID = 17000042;
  static constexpr DWORD kTitleTextID = 15000187;
  CZWEVOKMsgRecips();
};
