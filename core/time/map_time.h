// Maps whose values are times (day number and status pairs).
#pragma once

#include "core/containers/map.h"
#include "core/time/time.h"

template <>
struct VOKMapSlot<CVOKTime> {
  using RawType = VOKDateValue;
  static void Put(CVOKTime& object, const VOKDateValue& raw) { object.SetDateValue(raw); }
  static VOKDateValue Get(const CVOKTime& object) { return object.GetDateValue(); }
  static constexpr bool kOwnable = false;
};

using CVOKMapStringToTime = CVOKMap<CVOKString, CVOKTime>;
