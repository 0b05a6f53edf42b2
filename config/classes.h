// The run-time class records of the configuration library and its start-up
// step.
#pragma once

#include <cstddef>

struct CRuntimeClass;

// Every class of this library that has a run-time class record of its own.
const CRuntimeClass* const* ConfigClassRecords(size_t* count);

// Installs what the info-block layer asks of this library through its seams
// (infoblock/config_services.h: the text form of an info block, its
// configuration and cache files), after the info-block library's own
// start-up step. Programs call it at start-up (the file layer's start-up
// step calls it); calling it again does no harm.
void InitConfigLibrary();
