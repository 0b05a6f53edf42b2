// The persisted name of a run-time class, as configuration files and lookups
// write it: the class registry's persisted name of the class (8-bit strings
// always as "StringASCII"), or an empty text for a class without one.
#include "core/class_names.h"

#include "core/seams.h"
#include "core/strings/ascii.h"

CVOKString PersistedClassName(const CVOKPtrRuntimeClass& holder) {
  const CRuntimeClass* runtimeClass = holder.GetClass();
  if (runtimeClass == nullptr) return CVOKString();
  if (runtimeClass == RUNTIME_CLASS(CVOKStringASCII)) return CVOKString(u"StringASCII");
  const char16_t* name = ClassRegistryGetPersistedNameOf(runtimeClass);
  return name != nullptr ? CVOKString(name) : CVOKString();
}
