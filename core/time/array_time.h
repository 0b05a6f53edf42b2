// Arrays of times: elements are (day number, status) pairs of CVOKTime values.
#pragma once

#include "core/containers/array.h"
#include "core/time/time.h"

// The element rule of time arrays: equal when the statuses are equal and, for
// valid times, the day numbers are equal (two null times are equal; other
// statuses never are).
struct VOKTimeElement {
  static void Store(VOKDateValue& slot, const CVOKObject& value) {
    slot = static_cast<const CVOKTime&>(value).GetDateValue();
  }
  static const CVOKObject* AsValue(const VOKDateValue& element, CVOKTime& wrapper) {
    wrapper.SetDateValue(element);
    return &wrapper;
  }
  static bool Equal(const VOKDateValue& a, const VOKDateValue& b);
  static constexpr bool kObjectElements = false;
};

class CVOKArrayTime : public CVOKArrayTyped<VOKDateValue, CVOKTime, VOKTimeElement> {
  DECLARE_DYNCREATE(CVOKArrayTime)

 public:
  CVOKArrayTime() = default;
};
