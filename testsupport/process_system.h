// For fuzz targets and benchmarks that read and write files through the
// system library: the process's drive C (process_machine.h) with the
// info-block and system libraries started on its machine root, once for the
// rest of the process.
#pragma once

#include <string>

#include "infoblock/classes.h"
#include "system/classes.h"
#include "testsupport/process_machine.h"

namespace platform_test {

// The Linux path of the process's drive C, the libraries started.
inline const std::string& ProcessDriveCWithSystem() {
  static const bool started = [] {
    ProcessDriveC();  // the root first: the libraries start on it
    InitInfoBlockLibrary();
    InitSystemLibrary();
    return true;
  }();
  (void)started;
  return ProcessDriveC();
}

}  // namespace platform_test
