// The loader: run-time libraries by file name or path.
//
// A bare file name ("ActiveDS.dll"; ".dll" is added to a name without an
// extension) is looked up, ignoring ASCII case, among the built-in modules
// that the system's own layers register: tables of named entry points and
// of message texts. A name with a folder (a "\" or "/" in it) is a file:
// its path goes through the path map and the shared object is opened with
// dlopen(RTLD_NOW | RTLD_LOCAL). Loading a module that is loaded already
// answers the same handle with one more load reference; FreeLibrary
// (platform/win32/handles.h) takes one away and unloads the module at zero.
//
// A library file is loaded only from the program's own folder, the
// machine's system folder (GetSystemDirectoryW) or the shared system folder
// of the common files ("C:\Program Files\Common Files\SYSTEM"), or a
// folder below one of them, judged after links and ".." are resolved; a
// file elsewhere is refused with ERROR_ACCESS_DENIED (5) and never opened.
//
// Errors: a module that is not there, ERROR_MOD_NOT_FOUND (126); a file
// that is there but no shared object this process can load,
// ERROR_BAD_EXE_FORMAT (193); an entry point the module lacks,
// ERROR_PROC_NOT_FOUND (127). FormatMessageW with
// FORMAT_MESSAGE_FROM_HMODULE reads a built-in module's message table.
#pragma once

#include <cstring>

#include <cstddef>
#include <string>

#include "platform/win32/types.h"

using FARPROC = void (*)();

constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

namespace platform {

struct BuiltinEntryPoint {
  const char* name;
  FARPROC address;
};

// A function of a built-in module as the address its entry point holds.
template <class Function>
FARPROC BuiltinEntry(Function* function) {
  FARPROC entry = nullptr;
  static_assert(sizeof(entry) == sizeof(function));
  std::memcpy(&entry, &function, sizeof(entry));
  return entry;
}

struct BuiltinMessage {
  DWORD code;
  const char16_t* text;
};

// A module of the system's own, described by constant tables that outlive
// every load of it.
struct BuiltinModule {
  const char16_t* fileName;
  const BuiltinEntryPoint* entryPoints;
  std::size_t entryPointCount;
  const BuiltinMessage* messages;
  std::size_t messageCount;
};

// Adds the module to the name map (a module of the same file name is
// replaced); null removes nothing. Loads made before keep their module.
void RegisterBuiltinModule(const BuiltinModule* module);
// Takes the module out of the name map; loads made before keep it.
void UnregisterBuiltinModule(const BuiltinModule* module);

// The shared system folder of the common files, where libraries shared by
// programs are installed.
inline constexpr char16_t kLibraryCommonSystemFolder[] = u"C:\\Program Files\\Common Files\\SYSTEM";

// TRUE when the existing file at the Linux path lies in one of the folders
// libraries are loaded from (links and ".." resolved).
bool IsLibraryPathAllowed(const std::string& linuxPath);

}  // namespace platform

HMODULE LoadLibraryW(LPCWSTR fileName);
// The address of the entry point (names compare exactly); null with
// ERROR_PROC_NOT_FOUND when the module lacks it, ERROR_INVALID_HANDLE for
// a handle that is no loaded module.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
