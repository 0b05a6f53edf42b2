// The start of the console program: the class registry bound to the
// programs' libraries and the windows above them, and every library's seams
// filled, the window seams among them.
#pragma once

#include <span>

#include "registry/binding.h"

// The libraries whose classes the console registers, in registration order.
std::span<const VOKClassRecordList> VOKConsoleClassLibraries();
// The console's start-up up to its tree: the registry bound, the libraries
// and windows started, the built-in mail and directory libraries registered
// with the loader, and message boxes shown to the person at the page.
void VOKStartConsoleLibraries();
