// The run-time class records of the file layer, for the class registry's
// start-up binding, and the library's start-up step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own;
// *count receives the number of records.
const CRuntimeClass* const* SystemClassRecords(size_t* count);

// Installs what the info-block layer asks of this library through its seam
// (infoblock/file_services.h): the file-system object's class and the text
// writer. Programs and tests call it once at start-up, after the info-block
// library's; calling it again does no harm.
void InitSystemLibrary();
