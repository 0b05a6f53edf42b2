// The mail library's service information file as any bytes: bringing the
// Exchange service's sections into it either fails cleanly or leaves a file
// that holds every section, and a second run leaves that file as it is.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mapiactions/classes.h"
#include "mapiactions/services/service_file_actions.h"
#include "platform/win32/paths.h"
#include "platform/winreg/profile.h"
#include "testsupport/process_machine.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    InitMapiActionsLibrary();
    const std::string path = platform_test::ProcessDriveC() + "/Windows/system32";
    std::filesystem::create_directories(path);
    return path;
  }();
  const std::string file = folder + "/MapiSvc.inf";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  CZAVOKMapiFileSvcInfUpdate update;
  if (!update.Execute(nullptr)) return 0;
  char16_t value[64] = {};
  GetPrivateProfileStringW(u"EMS_Hook", u"PR_RESOURCE_FLAGS", u"", value, 64, u"C:\\Windows\\system32\\MapiSvc.inf");
  if (std::u16string(value) != u"HOOK_INBOUND") std::abort();
  const std::string written = ReadAll(file);
  CZAVOKMapiFileSvcInfUpdate again;
  if (!again.Execute(nullptr) || ReadAll(file) != written) std::abort();
  return 0;
}
