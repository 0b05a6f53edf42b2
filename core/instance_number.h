// Instance numbers: objects that others keep by address (info blocks,
// associated records) take one when they are made.
#pragma once

#include <cstdint>

// The next number of this process: never 0, never given twice, also not to
// an object made later at the address of one that is gone. A control that
// keeps objects by address compares numbers to tell the object it was given
// from a newcomer at the same address.
std::uint64_t VOKNextInstanceNumber();
