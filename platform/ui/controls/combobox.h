// Combo boxes (kComboBoxClassName): a list of entries with one selected,
// shown in an edit field (CBS_SIMPLE, CBS_DROPDOWN: a child edit control with
// ID kComboEditId that a person types into) or as the selected entry's text
// (CBS_DROPDOWNLIST), with the list dropped down on demand.
//
// A person clicks the combo to drop the list down (CBN_DROPDOWN) and clicks
// an entry of the dropped list (WM_LBUTTONDOWN below the combo's own
// rectangle, entries kComboItemHeight high): the entry is selected
// (CBN_SELCHANGE when it changed), then CBN_SELENDOK and CBN_CLOSEUP. The up
// and down keys select the previous or next entry (CBN_SELCHANGE), Enter
// closes a dropped list accepting it, Escape cancelling it (CBN_SELENDCANCEL,
// CBN_CLOSEUP). Typing into the edit field sends CBN_EDITUPDATE and
// CBN_EDITCHANGE; a character typed to a drop-down list selects the next
// entry that starts with it. Changes by message send nothing. The selection
// follows insertions and deletions; a deleted entry is never selected.
#pragma once

#include "platform/ui/controls/controls.h"

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// The control ID of a combo box's edit field.
constexpr int kComboEditId = 1001;
// The height of an entry of the dropped list.
constexpr LONG kComboItemHeight = 16;
