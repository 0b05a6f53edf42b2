// The run-time class records of the product library and its start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* ProductClassRecords(size_t* count);

// Installs what the lower layers ask of this library; calls the mail actions
// library's start-up step first. Calling it again does no harm.
void InitProductLibrary();
