#include "core/tests/counted_value.h"

int CountedValue::live = 0;
IMPLEMENT_DYNCREATE(CountedValue, mDWORD)
