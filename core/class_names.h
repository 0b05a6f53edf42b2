// The persisted name of a run-time class, as configuration files and
// lookups write it.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/string.h"

// "StringASCII" for CVOKStringASCII; else the persisted name the class
// registry holds for exactly that class; empty for an empty holder or a
// class the registry does not know by name.
CVOKString PersistedClassName(const CVOKPtrRuntimeClass& holder);
