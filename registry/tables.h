// The class registry's registration rows, as data, in the order the system
// registers them: one table per list.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

// One registration: the class is named by its C++ class name; the persisted
// name and the linked class are null when the row has none.
struct VOKClassRegistration {
  DWORD classId;
  const char* className;
  const char16_t* persistedName;
  const char* linkedClassName;
};

struct VOKRegistrationTable {
  const char* name;  // what the list holds ("directory", "product layer", ...)
  const VOKClassRegistration* rows;
  size_t count;
};

// The tables in registration order; *count receives their number.
const VOKRegistrationTable* const* RegistrationTables(size_t* count);
