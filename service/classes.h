// The run-time class records of the service library and its start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* ServiceClassRecords(size_t* count);

// Installs what the lower layers ask of this library through their seams.
// Programs and tests call it once at start-up; it calls the rule engine's
// start-up step first. Calling it again does no harm.
void InitServiceLibrary();
