// A value that counts its live instances, for the tests of what containers and
// holders own and delete: a test compares the count before and after.
#include "core/tests/counted_value.h"

int CountedValue::live = 0;
IMPLEMENT_DYNCREATE(CountedValue, mDWORD)
