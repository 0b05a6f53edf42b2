// A value that counts its live instances, for tests of what containers and
// holders own and delete.
#pragma once

#include "core/values.h"

class CountedValue : public mDWORD {
  DECLARE_DYNCREATE(CountedValue)

 public:
  CountedValue() { ++live; }
  CountedValue(const CountedValue& other) : mDWORD(other) { ++live; }
  ~CountedValue() override { --live; }
  static int live;
};
