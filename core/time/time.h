// Times and time spans.
//
// CVOKTime is a local wall-clock date and time held as an automation date (a
// day number, 0.0 = 1899-12-30 00:00:00, the fraction the time of day) with
// a status; CVOKTimeSpan is a signed number of days with a status. A time is
// valid when its status is 0, its day number converts to calendar fields and
// its year is 1982 or later; every calendar conversion goes through the
// automation-date calls and rounds to the nearest second.
//
// The display formats read the application's locale and resource texts on
// every call; the persisted forms are fourteen digits for a time and the
// sixteen hexadecimal digits of the day number for a span.
#pragma once

#include "core/object.h"
#include "core/strings/string.h"
#include "platform/ole/oledate.h"
#include "platform/win32/systime.h"

class CVOKArrayString;
class CVOKTimeSpan;

// Status codes of times and spans.
constexpr LONG VOK_TIME_VALID = 0;
constexpr LONG VOK_TIME_INVALID = 1;
constexpr LONG VOK_TIME_NULL = 2;

// A time as arrays of times store it: day number and status.
struct VOKDateValue {
  DATE date;
  LONG status;
};

// The day number on a line where the time of day always adds: a negative
// day number d (day and time of opposite signs) becomes c - (d - c) with c
// the day rounded up, and back.
double VOKDateToLinear(DATE date);
DATE VOKLinearToDate(double linear);

class CVOKTime : public CVOKObject {
  DECLARE_DYNCREATE(CVOKTime)

 public:
  // The default value: day number 0.0, status 0 (1899-12-30, so not valid).
  CVOKTime() = default;
  CVOKTime(const CVOKTime& other) : CVOKObject(), m_date(other.m_date), m_status(other.m_status) {}
  CVOKTime(int year, int month, int day, int hour, int minute, int second);
  CVOKTime& operator=(const CVOKTime& other);

  DATE GetDate() const { return m_date; }
  LONG GetStatus() const { return m_status; }
  void SetStatus(LONG status) { m_status = status; }
  VOKDateValue GetDateValue() const { return {m_date, m_status}; }

  // Status 0, a convertible day number and a year from 1982 on.
  BOOL IsValid() const;

  // --- Construction --------------------------------------------------------
  // Converts the fields; status 0 when the conversion accepts them, else 1
  // (the day number is then left as it was).
  void SetDateTime(int year, int month, int day, int hour, int minute, int second);
  // The clock's current local time, to the second.
  void SetCurrentTime();
  static CVOKTime GetCurrentTime();

  // --- Calendar parts: -1 when the status is not 0 or the day number does not
  // convert (the year-1982 bound does not apply) -----------------------------
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  void GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  // FALSE (record zero-filled) for a time that is not valid; otherwise the
  // fields, milliseconds 0 and day of the week 0.
  BOOL GetSystemTime(SYSTEMTIME* out) const;
  // 28 to 31; 0 for a time that is not valid.
  int GetDaysInMonth() const;
  // 1 Sunday, 2 Monday ... 7 Saturday; -1 for a time that is not valid.
  int GetDayOfWeek() const;

  // --- Setting parts (each refuses arguments out of range, changing nothing) --
  BOOL SetSecond(int second);
  BOOL SetMonth(int month);
  BOOL SetDay(int day);
  void SetDate(int year, int month, int day);
  void SetTimeOfDay(int hour, int minute, int second);
  void SetTimeOfDayFrom(const CVOKTime& other);

  // --- Arithmetic (the status is not touched) ---------------------------------
  void AddYears(int years);
  // Moves by whole months keeping the day; a day the target month lacks
  // becomes its last day when allowed, else FALSE and no change.
  BOOL AddMonths(int months, BOOL allowLastDay);
  void AddDays(int days);
  void AddHours(int hours);
  void AddMinutes(int minutes);
  // To the other time (negative when it is earlier), seconds rounded to the
  // nearest, minutes truncated.
  double GetSecondsUntil(const CVOKTime& other) const;
  double GetMinutesUntil(const CVOKTime& other) const;
  double GetMinutesSince() const;

  // --- Comparisons ---------------------------------------------------------
  BOOL IsSameDay(const CVOKTime& other) const;
  BOOL IsToday() const;
  BOOL HasSameDate(const CVOKTime& other) const;
  BOOL IsDateAfter(const CVOKTime& other) const;
  BOOL IsDateBefore(const CVOKTime& other) const;

  // Converts this local time to a UTC file time. Mode 0 adds the daylight
  // bias when daylight time is in effect now; mode 1 when this time falls in
  // the daylight period of its year; any other mode answers FALSE.
  BOOL ToUtcFileTime(FILETIME* out, int daylightMode) const;
  // The UTC file time of this local time by the zone's rules at that
  // instant (the daylight bias applies when this time falls in daylight
  // time). FALSE for a time that is not valid.
  BOOL ToUtcFileTimeAtInstant(FILETIME* out) const;
  // The first UTC file time at which the local clock shows this time, by
  // the zone's rules of its date: a time the clock shows twice (the hour
  // repeated when the clocks go back) gives the first instant; a time it
  // never shows (the hour skipped when the clocks go forward) gives the
  // instant of the change, when the clock passed it, and sets *skipped (may
  // be null). FALSE for a time that is not valid or that the zone cannot
  // convert.
  BOOL ToUtcFileTimeOfWallClock(FILETIME* out, BOOL* skipped) const;
  // Sets this time to the local time of a UTC file time by the zone's rules
  // at that instant, so a time of the other season is not an hour off and
  // a read-then-set round trip keeps it. Modes 0 and 1 (kept for callers
  // that pass one) both convert so; any other mode, or a time the zone
  // cannot convert, answers FALSE and changes nothing.
  BOOL SetFromFileTimeLocal(const FILETIME& fileTime, int mode);

  // --- Texts ---------------------------------------------------------------
  // The date in the application's locale by the picture (empty: its short
  // date); empty for a time that is not valid, without an application or
  // when the formatting fails.
  CVOKString FormatDate(const CString& picture) const;
  // The time of day in the application's locale by the picture (empty: its
  // time format, without seconds when not asked for).
  CVOKString FormatTime(BOOL withSeconds, const CString& picture) const;
  CVOKString GetDateText() const;
  CVOKString GetTimeText(BOOL withSeconds) const;

  // --- Root operations -----------------------------------------------------
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  int GetFixedTextLength() const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;

  // --- Operations of the time ------------------------------------------------
  // Copies the day number (or a span's number of days) and the status of a
  // time or span; any other object changes nothing.
  virtual void Copy(const CVOKObject* other);
  virtual void SetDateValue(const VOKDateValue& value);
  // Ordering to the second; FALSE unless both are valid.
  virtual BOOL IsAfter(const CVOKTime& other) const;
  virtual BOOL IsBefore(const CVOKTime& other) const;
  virtual BOOL IsAfterOrEqual(const CVOKTime& other) const;
  virtual BOOL IsBeforeOrEqual(const CVOKTime& other) const;
  virtual BOOL IsEqual(const CVOKTime& other) const;
  virtual BOOL IsNotEqual(const CVOKTime& other) const;
  // Add or subtract the span's days whatever its status.
  virtual void AddSpan(const CVOKTimeSpan& span);
  virtual void SubtractSpan(const CVOKTimeSpan& span);

 protected:
  void AddLinearDays(double days);
  // Six fields of the time, or FALSE when the status is not 0 or the day
  // number does not convert.
  BOOL ReadFields(SYSTEMTIME& st) const;
  // The "NoSeconds" display.
  BOOL GetDisplayTextNoSeconds(CVOKString& out) const;

  DATE m_date = 0.0;
  LONG m_status = VOK_TIME_VALID;
};

class CVOKTimeSpan : public CVOKObject {
  DECLARE_DYNCREATE(CVOKTimeSpan)

 public:
  // Magnitudes above this many days are invalid.
  static constexpr double kMaxDays = 3615897.0;

  CVOKTimeSpan() = default;
  CVOKTimeSpan(const CVOKTimeSpan& other) : CVOKObject(), m_span(other.m_span), m_status(other.m_status) {}
  CVOKTimeSpan(LONG days, LONG hours, LONG minutes, LONG seconds);
  CVOKTimeSpan& operator=(const CVOKTimeSpan& other);

  double GetSpan() const { return m_span; }
  LONG GetStatus() const { return m_status; }
  void SetStatus(LONG status) { m_status = status; }
  // Sets the number of days with the status of the range rule.
  void SetSpan(double days);
  void SetSpan(LONG days, LONG hours, LONG minutes, LONG seconds);
  void SetHours(LONG hours);
  void SetMinutes(LONG minutes);

  // Whole minutes, rounded to the nearest second first, truncated.
  LONGLONG GetTotalMinutes() const;
  // From the total minutes cut to 32 unsigned bits: products in double
  // precision, each total rounded to single precision.
  float GetTotalHours() const;
  float GetTotalDays() const;
  float GetTotalWeeks() const;
  // The resource text that names the span's unit.
  DWORD GetUnitTextID() const;

  // --- Root operations -----------------------------------------------------
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;

  // --- Operations of the span ------------------------------------------------
  virtual void Copy(const CVOKObject* other);
  // Equal statuses and either both 0 with equal numbers or both null.
  virtual BOOL IsEqual(const CVOKTimeSpan& other) const;
  virtual BOOL IsNotEqual(const CVOKTimeSpan& other) const;

 protected:
  double m_span = 0.0;
  LONG m_status = VOK_TIME_VALID;
};

// Fills the array with the time texts of the start's day from the start on,
// one per step; empty for a step of 0 or a start time that is not valid.
void FillTimeOfDayList(CVOKArrayString& list, int stepMinutes, CVOKTime start, BOOL withSeconds);
