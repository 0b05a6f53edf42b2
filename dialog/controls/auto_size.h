// The auto-size and move rules of one dialog control: how it follows the
// dialog when the dialog is resized. A window keeps one record per control
// ID; the control uses that record, or a default one of its own.
#pragma once

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/values.h"

class CZZVOKDlgCtrlAutoSize : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKDlgCtrlAutoSize)

 public:
  CZZVOKDlgCtrlAutoSize() = default;
  CZZVOKDlgCtrlAutoSize(const CZZVOKDlgCtrlAutoSize&) = delete;
  CZZVOKDlgCtrlAutoSize& operator=(const CZZVOKDlgCtrlAutoSize&) = delete;

  // Copies every rule from another record; FALSE for anything else.
  BOOL SetFrom(const CVOKObject* source) override;

  // The record was set explicitly.
  mBOOL Enabled;
  // The right (bottom) edge follows the dialog's width (height) change.
  mBOOL StretchWidth;
  mBOOL StretchHeight;
  // The height change is shared among the controls with this flag.
  mBOOL ShareHeight;
  // Position among the height-sharing controls from the top; -1 until the
  // dialog host numbers it.
  mINT VerticalIndex{-1};
  // The height becomes the dialog's client height.
  mBOOL FillParentHeight;
  // The control moves down (right) by the height (width) change.
  mBOOL MoveDown;
  mBOOL MoveRight;
  // Column of the control when the width change is shared among columns.
  mINT ColumnIndex{-1};
  // The control moves right by half the width change.
  mBOOL CentreHorizontally;
  // Another control whose width and left or right edge this one follows.
  mUINT AlignToID;
  // This control's width as a multiple of the AlignToID control's width.
  mFLOAT WidthFactor;
  // With AlignToID: right edges aligned instead of left edges.
  mBOOL AlignRight;
  // When not 0, the control's width (height) in pixels.
  mDWORD FixedWidth;
  mDWORD FixedHeight;
};

// Carries an auto-size record without owning it (clear-and-store rule). Its
// record names CVOKObject as base, so it is no kind of CVOKPtr.
class CVOKPtrZZVOKDlgCtrlAutoSize : public CVOKPtrTyped<CZZVOKDlgCtrlAutoSize, VOKAttachRule::kClearAndStore> {
  DECLARE_DYNCREATE(CVOKPtrZZVOKDlgCtrlAutoSize)

 public:
  CVOKPtrZZVOKDlgCtrlAutoSize() = default;
};

template <>
struct VOKMapSlot<CVOKPtrZZVOKDlgCtrlAutoSize>
    : VOKMapPointerSlot<CVOKPtrZZVOKDlgCtrlAutoSize, CZZVOKDlgCtrlAutoSize, true> {};

// Auto-size records by control ID: the plain map points to records owned
// elsewhere; the owning map (a window's records) deletes the records it holds.
using CVOKMapDWORDToAutoSize = CVOKMap<mDWORD, CVOKPtrZZVOKDlgCtrlAutoSize>;
using CVOKMapDWORDToAutoSizeOwning = CVOKMap<mDWORD, CVOKPtrZZVOKDlgCtrlAutoSize, true>;
