// Compiled with every library's public include view: the core's internal
// header beside the public one is not found.
#include "core/strings/split_internal.h"
