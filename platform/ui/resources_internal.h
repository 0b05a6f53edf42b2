// What the dialog calls need of the resource modules.
#pragma once

#include <mutex>
#include <cstddef>

// Guard the caches of shared icons and cursors: those made from group
// resources (by module, name and size) and the system's (by number). Leaves:
// held while one image is looked up or made; only the handle table's own
// lock is taken under them.
extern constinit std::mutex g_sharedGroupImagesLock;
extern constinit std::mutex g_systemImagesLock;

namespace platform {

// The bytes from p to the end of the resource data that holds p; 0 when p
// lies in no resource of a module.
std::size_t ResourceBytesFrom(const void* p);

}  // namespace platform
