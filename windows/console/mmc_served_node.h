// What a node kind (CVOKWindowMMCNode, mmc_node_window.h) and its refresh
// action (mmc_refresh.h) ask of the live node they serve. The live node
// (CVOKMMCNode, mmc_node.h) owns its kind, and the kind owns its refresh
// action; the node answers this interface, so that neither the kind nor the
// action needs the node's classes and the node's header stays above both.
#pragma once

#include "core/object.h"
#include "infoblock/block/infoblock.h"
#include "platform/ui/messages.h"
#include "platform/win32/types.h"

class IVOKMMCServedNode {
 public:
  // The message by which a refresh action hands what it read to the
  // console's thread; the parameter is the node's cookie.
  static constexpr UINT kMergeRefreshMessage = WM_APP + 0x71;

  // The node as the object a refresh action runs on.
  virtual CVOKObject* GetNodeObject() = 0;
  // The class of the objects a refresh action runs on: the live node's.
  virtual const CRuntimeClass* GetServedNodeClass() const = 0;
  // The block the node shows; null for none.
  virtual CVOKInfoBlock* GetInfoBlock() const = 0;
  virtual BOOL IsResultNode() const = 0;
  // The node's cookie, by which the console finds it again.
  virtual LPARAM GetCookie() const = 0;
  // How many kinds of result children the node's kind declares.
  virtual INT GetResultKindCount() const = 0;
  // The hidden window of the console's thread that takes the refresh
  // actions' messages; null without a console or when it cannot be made.
  virtual HWND GetConsoleMergeWindow() const = 0;

 protected:
  ~IVOKMMCServedNode() = default;
};
