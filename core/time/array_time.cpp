#include "core/time/array_time.h"

IMPLEMENT_DYNCREATE(CVOKArrayTime, CVOKArray)

bool VOKTimeElement::Equal(const VOKDateValue& a, const VOKDateValue& b) {
  if (a.status != b.status) return false;
  if (a.status == VOK_TIME_VALID) return a.date == b.date;
  return a.status == VOK_TIME_NULL;
}
