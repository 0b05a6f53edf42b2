// Arrays of times: each element is a time's day number with its status, so an
// invalid time stays invalid in the array. Two elements are equal when their
// statuses are and, for valid times, their day numbers; two null times are
// equal, two otherwise invalid ones never.
#include "core/time/array_time.h"

IMPLEMENT_DYNCREATE(CVOKArrayTime, CVOKArray)

bool VOKTimeElement::Equal(const VOKDateValue& a, const VOKDateValue& b) {
  if (a.status != b.status) return false;
  if (a.status == VOK_TIME_VALID) return a.date == b.date;
  return a.status == VOK_TIME_NULL;
}
