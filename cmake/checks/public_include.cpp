// Compiled with every library's public include view: a public header of the
// core is found.
#include "core/strings/string.h"
