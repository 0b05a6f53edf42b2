// The run-time class records of the core library, for the class registry's
// start-up binding.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* CoreClassRecords(size_t* count);
