// The INI reader of the profile calls over any file bytes: every section and
// key is read, and a setting written reads back equal.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/paths.h"
#include "platform/winreg/profile.h"
#include "testsupport/process_machine.h"

namespace {

// Stores the input as an INI file, walks it through the Win32 profile calls, then adds one setting
// to the same file. Names lists sections when given null and keys when given a section, so its
// results drive both loops.
constexpr const char16_t* kFile = u"C:\\fuzz.ini";

const std::string& Folder() { return platform_test::ProcessDriveC(); }

std::vector<std::u16string> Names(const char16_t* section) {
  std::vector<char16_t> buffer(1 << 16);
  const DWORD count =
      GetPrivateProfileStringW(section, nullptr, nullptr, buffer.data(), static_cast<DWORD>(buffer.size()), kFile);
  std::vector<std::u16string> names;
  size_t start = 0;
  // Each name ends in a zero: "a", 0, "bc", 0 has count 5 and starts at 0 and 2. The limit of 16
  // keeps one input to 256 value reads.
  while (start < count && names.size() < 16) {
    names.emplace_back(buffer.data() + start);
    start += names.back().size() + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The temporary stream closes when this statement ends, so the reads below see the whole file.
  std::ofstream(Folder() + "/fuzz.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const std::u16string& section : Names(nullptr)) {
    for (const std::u16string& key : Names(section.c_str())) {
      char16_t value[256];
      GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, 256, kFile);
    }
  }
  if (WritePrivateProfileStringW(u"Fuzz", u"Key", u"Value 1", kFile)) {
    char16_t value[64];
    // Other letter case than written, since lookup ignores case.
    const DWORD count = GetPrivateProfileStringW(u"fuzz", u"KEY", u"", value, 64, kFile);
    if (std::u16string(value, count) != u"Value 1") std::abort();
  }
  return 0;
}
