// The default layout of a machine root that does not exist yet, made by the
// service program before it starts, as a daemon initialises its state folder:
// the machine database with the product's key, an installed mail client (its
// application-path entry, its program file with a version and the key that
// names its mail library) and the service's own record for the manager side.
#pragma once

#include <string>

#include "platform/afx/afx.h"

struct VOKMachineLayout {
  // The service's name and display name, and the program's Linux path.
  CString serviceName;
  CString displayName;
  std::string programPath;
  // The major file version of the declared mail client.
  DWORD mailClientMajorVersion = 11;
};

// The product's registry key below HKEY_LOCAL_MACHINE.
constexpr const char16_t* kVOKProductKey = u"SOFTWARE\\Brindlecove\\Mail Steward";
// Where the declared mail client lies on drive C, and its application-path
// key below HKEY_LOCAL_MACHINE.
constexpr const char16_t* kVOKMailClientFolder = u"C:\\Program Files\\Microsoft Office\\OFFICE11\\";
constexpr const char16_t* kVOKMailClientFile = u"Outlook.exe";
constexpr const char16_t* kVOKMailClientAppPathKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Outlook.exe";
// The mail client's key below HKEY_LOCAL_MACHINE, whose "DllPathEx" names
// the mail library it brings.
constexpr const char16_t* kVOKMailClientKey = u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook";
constexpr const char16_t* kVOKMailClientLibrary = u"MSMAPI32.DLL";

// Lays out the machine root (platform::MachineRoot()) when its folder does
// not exist or is empty; TRUE when it existed or was laid out, FALSE (with a
// message on standard error) when a step failed.
BOOL VOKLayOutMachineRootIfMissing(const VOKMachineLayout& layout);
// Lays out the parts in an existing machine root (the registry values and
// files are written again, an existing service record is kept).
BOOL VOKLayOutMachineRoot(const VOKMachineLayout& layout);
