// The operating system's one-line summary (name, edition, version and build)
// from its version record, with the product type words from the registry when
// only the basic record is there.
#include "system/access/product_info.h"

#include <cstring>
#include <string>

#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "config/access/registry_access.h"

namespace {

// Turns the Windows version record into one line of text: system name, edition, service pack and
// build. GetOSVersionInfo fills the record and tells whether the system took the extended form,
// which decides if the edition comes from the record's product type and suite bits or from the
// registry. BuildOperatingSystemText works on whatever record it is given, but its registry
// lookups ask the machine it runs on. VOKAppSystemComputedValue offers the result to the
// application block under a name and moves any errors there.
std::u16string Decimal(DWORD value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

std::u16string NtEditionWord(const OSVERSIONINFOEXW& r) {
  const DWORD major = r.dwMajorVersion;
  const DWORD minor = r.dwMinorVersion;
  const WORD suite = r.wSuiteMask;
  switch (r.wProductType) {
    case VER_NT_WORKSTATION:
      if (major == 4) return u"Workstation 4.0 ";
      return (suite & VER_SUITE_PERSONAL) ? u"Home Edition " : u"Professional ";
    case VER_NT_SERVER:
      if (major != 5 || minor != 2) return u"";
      // The suite bits are tested from the highest edition down, so a mask with both the
      // Datacenter and the Enterprise bit reads as Datacenter.
      if (suite & VER_SUITE_DATACENTER) return u"Datacenter Edition ";
      if (suite & VER_SUITE_ENTERPRISE) return u"Enterprise Edition ";
      if (suite == VER_SUITE_BLADE) return u"Web Edition ";
      return u"Standard Edition ";
    default:
      if (major == 5 && minor == 0) {
        if (suite & VER_SUITE_DATACENTER) return u"Datacenter Server ";
        if (suite & VER_SUITE_ENTERPRISE) return u"Advanced Server ";
        return u"Server ";
      }
      return (suite & VER_SUITE_ENTERPRISE) ? u"Server 4.0, Enterprise Edition " : u"Server 4.0 ";
  }
}

// The product type words of a basic record, from the registry.
std::u16string ProductOptionsWord() {
  CVOKRegistryKey key;
  CVOKString type;
  // A key or value that cannot be read gives no words and no error to the caller; the summary is
  // still built without them.
  if (!key.OpenKey(HKEY_LOCAL_MACHINE, CVOKString(u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions"), TRUE) ||
      !key.ReadValue(u"ProductType", &type, FALSE, nullptr, nullptr)) {
    return u"";
  }
  const std::u16string_view text(type.GetString());
  if (platform::EqualsNoCaseAscii(text, u"WINNT")) return u"Workstation ";
  if (platform::EqualsNoCaseAscii(text, u"LANMANNT")) return u"Server ";
  if (platform::EqualsNoCaseAscii(text, u"SERVERNT")) return u"Advanced Server ";
  return u"";
}

}  // namespace

BOOL GetOSVersionInfo(CVOKInfoBlock* block, OSVERSIONINFOEXW& record, BOOL& extended) {
  // Zeroing matters for the basic form, which fills only the leading fields; the product type and
  // suite mask then stay 0 and not random.
  std::memset(&record, 0, sizeof(record));
  // The size tells the system which form is wanted. If it refuses the extended one, the same
  // buffer is offered again with the basic size, as both forms begin with the same fields.
  record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  extended = TRUE;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&record))) return TRUE;
  record.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  extended = FALSE;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&record))) return TRUE;
  return block->ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
}

void BuildOperatingSystemText(const OSVERSIONINFOEXW& r, BOOL extended, CVOKString& out) {
  std::u16string text;
  const std::u16string servicePack(r.szCSDVersion);
  const DWORD major = r.dwMajorVersion;
  const DWORD minor = r.dwMinorVersion;
  switch (r.dwPlatformId) {
    case VER_PLATFORM_WIN32s: text = u"Microsoft Win32s"; break;
    case VER_PLATFORM_WIN32_WINDOWS: {
      if (major != 4) break;
      // On this platform the release letter is the second character, after a space: " B" on 4.0
      // adds "OSR2 " and " A" on 4.10 adds "SE ". The length check covers an empty or
      // one-character text.
      const char16_t second = servicePack.size() > 1 ? servicePack[1] : u'\0';
      if (minor == 0) {
        text = u"Microsoft Windows 95 ";
        if (second == u'C' || second == u'B') text += u"OSR2 ";
      } else if (minor == 10) {
        text = u"Microsoft Windows 98 ";
        if (second == u'A') text += u"SE ";
      } else if (minor == 90) {
        text = u"Microsoft Windows Millennium Edition";
      }
      break;
    }
    case VER_PLATFORM_WIN32_NT: {
      if (major == 5 && minor == 2) {
        text = u"Microsoft Windows Server 2003 family, ";
      } else if (major == 5 && minor == 1) {
        text = u"Microsoft Windows XP ";
      } else if (major == 5 && minor == 0) {
        text = u"Microsoft Windows 2000 ";
      } else if (major <= 4) {
        text = u"Microsoft Windows NT ";
      }
      // The edition words end in a space so that the service pack can follow directly. Version
      // 5.1, a workstation without the personal bit, "Service Pack 2" and build 2600 give
      // "Microsoft Windows XP Professional Service Pack 2 (Build 2600)".
      if (extended) {
        text += NtEditionWord(r);
      } else {
        text += ProductOptionsWord();
        text += Decimal(major) + u"." + Decimal(minor);
      }
      // Only the low 16 bits are printed as the build number.
      const std::u16string build = u" (Build " + Decimal(r.dwBuildNumber & 0xFFFF) + u")";
      BOOL hotfix = FALSE;
      // NT 4.0 reports "Service Pack 6" for 6a as well, so the presence of the hotfix key tells
      // them apart. No value is read from it; opening it is enough.
      if (major == 4 && platform::EqualsNoCaseAscii(servicePack, u"Service Pack 6")) {
        CVOKRegistryKey key;
        hotfix = key.OpenKey(HKEY_LOCAL_MACHINE,
                             CVOKString(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009"), TRUE);
      }
      text += (hotfix ? std::u16string(u"Service Pack 6a") : servicePack) + build;
      break;
    }
    default: break;
  }
  // A platform that matches no case leaves the text empty, which is a valid answer and not a
  // failure.
  out = text.c_str();
}

BOOL GetOperatingSystemText(CVOKInfoBlock* block, CVOKString& text) {
  // Cleared first, so the caller holds no old summary when the version record cannot be read.
  text.Clear();
  OSVERSIONINFOEXW record;
  BOOL extended = FALSE;
  if (!GetOSVersionInfo(block, record, extended)) return FALSE;
  BuildOperatingSystemText(record, extended, text);
  return TRUE;
}

BOOL VOKAppSystemComputedValue(CVOKInfoBlock* app, const CString& name, CVOKPtrAutoDeleteObject& holder,
                               BOOL& handled) {
  // Callers must look at handled before the return value. FALSE with handled FALSE means the name
  // is not answered here; FALSE with handled TRUE means the answer failed and the errors are on
  // the application.
  handled = FALSE;
  if (app == nullptr) return FALSE;
  if (VOKIsSameName(name, u"EditionText")) {
    // This name counts as answered although the holder is left untouched, so the caller must
    // accept TRUE without a value.
    handled = TRUE;
    return TRUE;
  }
  if (!VOKIsSameName(name, u"SummaryOperatingSystem")) return FALSE;
  handled = TRUE;
  CVOKInfoBlock reader;  // its own error list
  CVOKString text;
  // Errors gather on the local reader and reach the application only when the summary fails.
  if (!GetOperatingSystemText(&reader, text)) return app->ErrorFailFrom(&reader);
  return holder.Assign(&text) ? TRUE : app->ErrorFail();
}
