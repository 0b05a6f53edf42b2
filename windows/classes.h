// The run-time class records of the windows library and its start-up step.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* WindowsClassRecords(size_t* count);

// Installs what the lower layers ask of this library and loads its resource
// modules; calls the start-up steps of the dialog and product libraries
// first. Calling it again does no harm.
void InitWindowsLibrary();

// The resource module of the dialog templates of every window of this
// library.
HMODULE VOKWindowsResources();
