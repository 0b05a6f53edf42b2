// What the dialog calls need of the resource modules.
#pragma once

#include <cstddef>

namespace platform {

// The bytes from p to the end of the resource data that holds p; 0 when p
// lies in no resource of a module.
std::size_t ResourceBytesFrom(const void* p);

}  // namespace platform
