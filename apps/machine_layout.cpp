// The default layout of a machine root that does not exist yet (or is empty),
// made by the service program before it starts, as a daemon initialises its
// state folder: the machine database with the product's key, an installed mail
// client (application path, program file with a version, the key naming its
// mail library) and the service's own record. A root that holds anything is
// left alone; a step that fails stops the program with a message on standard
// error.
#include "apps/machine_layout.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/adsi/adsi.h"
#include "platform/loader/pe_image.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/errors.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/winreg.h"
#include "service/service_host.h"

namespace {

BOOL Fail(const char* step, DWORD code) {
  CVOKService::ReportStartFailure(CString(u"Laying out the machine root ") +
                                  CString(platform::DecodeUtf8(platform::MachineRoot())) + CString(u" failed: ") +
                                  CString(platform::DecodeUtf8(step)) + CString(u": ") + CVOKService::ErrorText(code));
  return FALSE;
}

// Creates the key and sets its text values (name, text pairs; an empty name
// is the default value).
BOOL SetKeyTexts(const char16_t* path, std::initializer_list<std::pair<const char16_t*, CString>> values) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Fail("registry key", static_cast<DWORD>(status));
  for (const auto& [name, text] : values) {
    const DWORD size = static_cast<DWORD>((text.GetLength() + 1) * sizeof(char16_t));
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), size);
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? TRUE : Fail("registry value", static_cast<DWORD>(status));
}

// Writes a library's file into the system folder: the library itself is
// built in, its file answers the version the start-up logs.
BOOL WriteSystemLibrary(const char16_t* fileName, DWORD versionHigh, DWORD versionLow, const char* what) {
  std::error_code error;
  std::filesystem::create_directories(platform::MachineRoot() + "/drive_c", error);
  char16_t system[260];
  const UINT length = GetSystemDirectoryW(system, 260);
  std::string linuxPath;
  if (length == 0 || !platform::MapPath(std::u16string(system, length), linuxPath)) {
    return Fail("system folder path", GetLastError());
  }
  std::filesystem::create_directories(linuxPath, error);
  if (error) return Fail("system folder", Win32ErrorFromErrno(error.value()));
  const std::vector<std::uint8_t> image = platform::pe_image::Image(versionHigh, versionLow);
  std::string name;
  platform::EncodeUtf8(fileName, name, false);
  std::ofstream file(linuxPath + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return file.flush() ? TRUE : Fail(what, ERROR_GEN_FAILURE);
}

// The mail library of the client's version, where it keeps its service
// information file, and the directory library of the system.
BOOL WriteSystemLibraries(DWORD mailMajorVersion) {
  return WriteSystemLibrary(kVOKMailClientLibrary, mailMajorVersion << 16, (6568u << 16) | 6568u,
                            "mail library file") &&
         WriteSystemLibrary(platform::kAdsiModuleName, (5u << 16) | 2u, 3790u << 16, "directory library file");
}

BOOL WriteMailClient(DWORD majorVersion) {
  const std::u16string windowsPath = std::u16string(kVOKMailClientFolder) + kVOKMailClientFile;
  std::string linuxPath;
  const std::string driveC = platform::MachineRoot() + "/drive_c";
  std::error_code error;
  std::filesystem::create_directories(driveC, error);
  if (!platform::MapPath(windowsPath, linuxPath)) return Fail("mail client path", GetLastError());
  std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path(), error);
  if (error) return Fail("mail client folder", Win32ErrorFromErrno(error.value()));
  const std::vector<std::uint8_t> image = platform::pe_image::Image(majorVersion << 16, (6568u << 16) | 6568u);
  std::ofstream file(linuxPath, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!file.flush()) return Fail("mail client file", ERROR_GEN_FAILURE);
  if (!SetKeyTexts(kVOKMailClientAppPathKey,
                   {{u"", CString(windowsPath.c_str())}, {u"Path", CString(kVOKMailClientFolder)}})) {
    return FALSE;
  }
  // The mail client names the mail library it brings.
  return SetKeyTexts(kVOKMailClientKey, {{u"DllPathEx", CString(kVOKMailClientLibrary)}});
}

BOOL CreateServiceRecord(const VOKMachineLayout& layout) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return Fail("service manager", GetLastError());
  const std::u16string binaryPath = u"Z:" + platform::DecodeUtf8(layout.programPath);
  SC_HANDLE service =
      CreateServiceW(manager, layout.serviceName.GetString(), layout.displayName.GetString(), SERVICE_ALL_ACCESS,
                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr,
                     nullptr, nullptr, nullptr, nullptr);
  const DWORD code = GetLastError();
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  if (service == nullptr && code != ERROR_SERVICE_EXISTS) return Fail("service record", code);
  return TRUE;
}

}  // namespace

BOOL VOKLayOutMachineRoot(const VOKMachineLayout& layout) {
  if (!SetKeyTexts(kVOKProductKey, {})) return FALSE;
  if (!WriteSystemLibraries(layout.mailClientMajorVersion)) return FALSE;
  if (!WriteMailClient(layout.mailClientMajorVersion)) return FALSE;
  return CreateServiceRecord(layout);
}

BOOL VOKLayOutMachineRootIfMissing(const VOKMachineLayout& layout) {
  const std::string root = platform::MachineRoot();
  std::error_code error;
  if (std::filesystem::exists(root, error)) {
    // An empty folder made for it (by systemd-tmpfiles, or a StateDirectory=
    // of the unit) is laid out as a missing one is.
    if (!std::filesystem::is_directory(root, error) || !std::filesystem::is_empty(root, error) || error) return TRUE;
    return VOKLayOutMachineRoot(layout);
  }
  std::filesystem::create_directories(root, error);
  if (error) return Fail("machine root folder", Win32ErrorFromErrno(error.value()));
  ::chmod(root.c_str(), 0700);
  return VOKLayOutMachineRoot(layout);
}
