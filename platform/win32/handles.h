// The process-wide handle table standing in for kernel handles.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win32/types.h"

namespace platform {

// Base of every object a handle can name (files, events, threads, modules).
class HandleObject {
 public:
  HandleObject() = default;
  virtual ~HandleObject();
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  // Modules are registered with RegisterModule and released by FreeLibrary.
  virtual bool IsModule() const { return false; }
  // A module's message table: the text of the code, or null when it has
  // none (FormatMessageW with FORMAT_MESSAGE_FROM_HMODULE reads it).
  virtual const char16_t* FindMessage(DWORD code) const {
    (void)code;
    return nullptr;
  }
};

// Registers object and answers its new handle: a small multiple of four below
// 2^31, never null or INVALID_HANDLE_VALUE, and not handed out again until the
// whole value range has been used. On failure answers nullptr with the last
// error set: ERROR_INVALID_PARAMETER for a null or module object,
// ERROR_NOT_ENOUGH_MEMORY when memory runs out.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);

// The object behind handle (plain or module). The returned pointer keeps the
// object alive while the caller uses it, even if another thread closes the
// handle meanwhile. nullptr with ERROR_INVALID_HANDLE for an unknown handle.
std::shared_ptr<HandleObject> ReferenceHandle(HANDLE handle);

// Registers a module object (IsModule() true) with a load count of 1.
// Failures as RegisterHandle (a non-module object is ERROR_INVALID_PARAMETER).
HMODULE RegisterModule(std::shared_ptr<HandleObject> module);

// Adds one to a registered module's load count, for a loader that finds the
// module already loaded. FALSE with ERROR_INVALID_HANDLE for an unknown or
// non-module handle.
BOOL AddModuleReference(HMODULE module);

// Number of open handles, modules included.
std::size_t OpenHandleCount();

}  // namespace platform

// Removes a plain handle and releases its object. FALSE with
// ERROR_INVALID_HANDLE for null, INVALID_HANDLE_VALUE, unknown and module
// handles.
BOOL CloseHandle(HANDLE handle);

// Takes one from a module's load count and removes the module at zero. FALSE
// with ERROR_INVALID_HANDLE for unknown and non-module handles.
BOOL FreeLibrary(HMODULE module);
