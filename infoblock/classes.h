// The run-time class records of the info-block library, for the class
// registry's start-up binding, and the library's start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* InfoBlockClassRecords(size_t* count);

// Installs what the core asks of this library through its seams: the info
// block's class record and the recording of a general failure on an error
// block. Programs and tests call it once at start-up; calling it again does
// no harm.
void InitInfoBlockLibrary();
