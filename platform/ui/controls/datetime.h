// Date-time pickers (kDateTimePickClassName): a date and time of day, or no
// value with DTS_SHOWNONE. Messages set it silently; DTM_SETSYSTEMTIME
// refuses a date that does not exist or lies outside the range.
//
// A person edits one field at a time: year, month, day (a time control,
// DTS_TIMEFORMAT: hour, minute, second), moving between fields with the left
// and right keys, stepping the field with up and down (wrapping inside its
// limits; a day past the month's last becomes its last) or typing its digits;
// space switches the value off and on with DTS_SHOWNONE. Each change sends
// DTN_DATETIMECHANGE with the new value; a change that would leave the range
// is not made.
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/win32/systime.h"

inline constexpr char16_t kDateTimePickClassName[] = u"SysDateTimePick32";

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;

constexpr LRESULT GDT_ERROR = -1;
constexpr WPARAM GDT_VALID = 0;
constexpr WPARAM GDT_NONE = 1;
constexpr WPARAM GDTR_MIN = 0x0001;
constexpr WPARAM GDTR_MAX = 0x0002;

struct NMDATETIMECHANGE {
  NMHDR hdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};
