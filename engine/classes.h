// The run-time class records of the rule engine and its start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* EngineClassRecords(size_t* count);

// Installs what the lower layers ask of the rule engine through their seams.
// Programs and tests call it once at start-up; it calls the file layer's
// start-up step first. Calling it again does no harm.
void InitEngineLibrary();
