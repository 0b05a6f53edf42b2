// For fuzz targets and benchmarks, which run many inputs in one process: a
// machine root made on first use and kept for the rest of the process, with
// a drive C folder.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/paths.h"

namespace platform_test {

// The folder of the process's machine root (empty before the first use).
inline std::string& ProcessMachineRootFolder() {
  static std::string* const folder = new std::string;
  return *folder;
}

// The Linux path of the process's drive C.
inline const std::string& ProcessDriveC() {
  // Never destroyed: the root lives as long as the process, and its folder
  // goes when the process exits.
  static platform::ScopedMachineRoot* const root = [] {
    auto* made = new platform::ScopedMachineRoot;
    ProcessMachineRootFolder() = made->Path();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ProcessMachineRootFolder(), ignored);
    });
    return made;
  }();
  static const std::string drive = [] {
    std::string path = root->Path() + "/drive_c";
    mkdir(path.c_str(), 0777);
    return path;
  }();
  return drive;
}

}  // namespace platform_test
