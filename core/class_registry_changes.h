// The class registry's changes: a count that grows whenever a registry is
// installed (SetClassRegistry) and whenever the installed one registers or
// removes a class, so what was worked out from the registry's answers (the
// parsed placeholders of a text) can be kept while the count stays the same.
// A registry that changes its answers while it is installed calls
// ClassRegistryNoteChange after the change.
#pragma once

#include <cstdint>

// The count now; one atomic read.
std::uint64_t ClassRegistryChangeCount();
void ClassRegistryNoteChange();
