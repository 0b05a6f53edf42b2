// The path map: any system path maps to a Linux path inside its drive's
// folder (Z: inside the root) with no "." or ".." left, or fails; mapping
// twice gives the same path.
#include <filesystem>
#include <string>

#include "fuzz_text.h"
#include "platform/win32/paths.h"

namespace {

bool HasDotComponent(const std::string& path) {
  size_t i = 0;
  while (i <= path.size()) {
    const size_t end = path.find('/', i);
    const std::string component = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (component == "." || component == "..") return true;
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScopedMachineRoot root;
  // A drive with folders, for the matching that ignores case.
  static const bool made = std::filesystem::create_directories(root.Path() + "/drive_c/Data/Sub");
  (void)made;
  const std::u16string path = FuzzUtf16(data, size);
  std::string first;
  if (!platform::MapPath(path, first)) return 0;
  std::string second;
  if (!platform::MapPath(path, second) || second != first) FuzzFail("mapping twice differs", "MapPath");
  if (HasDotComponent(first)) FuzzFail("a mapped path keeps a dot component", "MapPath");
  if (first.empty() || first[0] != '/') FuzzFail("a mapped path is not absolute", "MapPath");
  const std::string& machine = root.Path();
  const bool otherDrive = path.size() >= 2 && path[1] == u':' && path[0] != u'Z' && path[0] != u'z';
  if (otherDrive && first.compare(0, machine.size() + 7, machine + "/drive_") != 0) {
    FuzzFail("a drive path maps outside the machine root", "MapPath");
  }
  return 0;
}
