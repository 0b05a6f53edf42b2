// Button controls: push buttons, check boxes (two- and three-state), radio
// buttons and group boxes, by the low four bits of the style.
//
// The class name (kButtonClassName), kinds (BS_*) and the messages BM_* are
// the window system's.
//
// A click is a press and a release inside the button (the left button, the
// space key, or BM_CLICK, which is both). Each click of an enabled button
// sends BN_CLICKED once; an automatic check box changes its check once per
// click (three-state ones go unchecked, checked, indeterminate), and an
// automatic radio button checks itself and clears the other radio buttons of
// its group: the sibling controls from the nearest one at or before it with
// WS_GROUP up to the next one with WS_GROUP. A release outside the button, or
// a release without a press, is no click. Group boxes take no input.
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"

constexpr DWORD BS_NOTIFY = 0x4000;

constexpr WPARAM BST_PUSHED = 0x4;
constexpr WPARAM BST_FOCUS = 0x8;
