// For fuzz targets and benchmarks, which run many inputs in one process: a
// machine root made on first use and kept for the rest of the process, with
// a drive C folder.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/win32/paths.h"

namespace platform_test {

// The Linux path of the process's drive C.
inline const std::string& ProcessDriveC() {
  // Never destroyed: the root lives as long as the process.
  static platform::ScopedMachineRoot* const root = new platform::ScopedMachineRoot;
  static const std::string drive = [] {
    std::string path = root->Path() + "/drive_c";
    mkdir(path.c_str(), 0777);
    return path;
  }();
  return drive;
}

}  // namespace platform_test
