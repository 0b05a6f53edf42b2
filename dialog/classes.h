// The run-time class records of the dialog library and its start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* DialogClassRecords(size_t* count);

// Installs what the lower layers ask of this library through their seams
// (the info-block library's window services). Programs and tests call it
// once at start-up; it calls the service library's start-up step first.
// Calling it again does no harm.
void InitDialogLibrary();
