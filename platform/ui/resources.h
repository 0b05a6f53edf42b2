// Resource modules: the resources of a compiled resource script (.res file)
// kept in memory and found by type and name, as FindResourceW, LoadResource
// and LockResource find them in a module. The build compiles .rc scripts into
// .res files and embeds their bytes in the program (cmake function
// vok_add_resources); ResourceModuleFromBytes makes a module of them, and
// SetCurrentResourceModule makes it the one calls without a module use.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"
#include "platform/win32/errors.h"

// Resource types.
inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCEW(12);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);

constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// hModule null: the current resource module. Names and types are numbers
// (MAKEINTRESOURCEW) or texts ("#12" is the number 12; texts compare
// ignoring ASCII case). Null with ERROR_RESOURCE_TYPE_NOT_FOUND /
// ERROR_RESOURCE_NAME_NOT_FOUND, or ERROR_RESOURCE_DATA_NOT_FOUND without a
// module. Of several languages the first in the file is found.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The resource's bytes stay valid while the module exists (modules made by
// ResourceModuleFromBytes live as long as the process).
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// Copies the text with the number from the module's string table (cut to
// cchBufferMax - 1 characters, terminated) and answers its length; 0 when
// there is none. cchBufferMax 0 puts a read-only pointer to the text (not
// terminated) in *lpBuffer and answers its length.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_LOADTRANSPARENT = 0x00000020;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_SHARED = 0x00008000;
// A bitmap (RT_BITMAP), icon (RT_GROUP_ICON, the entry nearest the size) or
// cursor of the module, with the size its data gives (or cx by cy when not 0
// and not a bitmap). hInst null with IMAGE_CURSOR: a system cursor.
// Free a bitmap with DeleteObject, an icon with DestroyIcon. Shared images
// (LR_SHARED, and every LoadIconW / LoadCursorW) are loaded once per module,
// name and size and never freed. Null with the last error when there is none or its data
// is malformed (ERROR_INVALID_DATA).
HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
// Whether the handle is an icon or cursor; no bitmaps are answered (both null).
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
BOOL GetIconInfo(HICON hIcon, ICONINFO* piconinfo);

inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDI_ERROR = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDI_WARNING = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDI_INFORMATION = MAKEINTRESOURCEW(32516);

namespace platform {

// A resource's type or name: a number or a text.
struct ResourceId {
  bool isNumber = true;
  WORD number = 0;
  std::u16string name;
  bool operator==(const ResourceId&) const = default;
};

// One entry of a .res file.
struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  WORD language = 0;
  WORD memoryFlags = 0;
  DWORD version = 0;
  DWORD characteristics = 0;
  std::vector<BYTE> data;
};

// Parses a .res file (a sequence of entries: data size, header size, type,
// name, data version, memory flags, language, version, characteristics,
// each header and data padded to four bytes; the leading empty entry is
// skipped). nullopt for bytes that are not such a file: a header or data
// that runs past the end, a header size that disagrees with its fields, an
// unterminated name.
std::optional<std::vector<ResourceEntry>> ParseResourceFile(const BYTE* bytes, std::size_t size);

// Makes a module of the bytes of a .res file; the module lives as long as
// the process. Null with ERROR_INVALID_DATA when the bytes do not parse.
// The same bytes (by address) answer the same module.
HMODULE ResourceModuleFromBytes(const BYTE* bytes, std::size_t size);

// The module FindResourceW, LoadStringW, LoadImageW and the dialog calls use
// when given none; SetCurrentResourceModule answers the previous one. The
// current module serves the whole process.
HMODULE GetCurrentResourceModule();
HMODULE SetCurrentResourceModule(HMODULE module);

// For tests: makes the module current for the object's life.
class ScopedResourceModule {
 public:
  explicit ScopedResourceModule(HMODULE module) : m_previous(SetCurrentResourceModule(module)) {}
  ~ScopedResourceModule() { SetCurrentResourceModule(m_previous); }
  ScopedResourceModule(const ScopedResourceModule&) = delete;
  ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;

 private:
  HMODULE m_previous;
};

}  // namespace platform
