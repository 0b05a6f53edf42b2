// The process-wide handle table standing in for kernel handles. Handle values
// are multiples of four below 2^31, and the counter runs through the whole
// range before it wraps, so a closed value is not handed out again soon; values
// stay below 2^31 for code that keeps a handle in 32 bits.
#include "platform/win32/handles.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/win32/errors.h"

namespace platform {
namespace {

// Handle values are multiples of four in [kFirstValue, kLastValue]; the
// counter runs through the whole range before it wraps, so a closed value is
// not handed out again soon. Values stay below 2^31 so code that keeps a
// handle in 32 bits still works.
constexpr std::uintptr_t kFirstValue = 0x100;
constexpr std::uintptr_t kLastValue = 0x7FFFFFFC;
constexpr std::uintptr_t kValueStep = 4;

struct Entry {
  std::shared_ptr<HandleObject> object;  // never null
  ULONG load_count = 0;                  // modules only
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Entry> entries;
  std::uintptr_t next_value = kFirstValue;

  // Called with the mutex held.
  std::uintptr_t TakeValue() {
    for (;;) {
      const std::uintptr_t value = next_value;
      next_value = value >= kLastValue ? kFirstValue : value + kValueStep;
      if (entries.find(value) == entries.end()) return value;
    }
  }
};

// Never destroyed: threads may still close handles while the process exits,
// and objects left open are not torn down in an arbitrary order at exit.
HandleTable& Table() {
  static HandleTable* const table = new HandleTable;
  return *table;
}

std::uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

HANDLE Register(std::shared_ptr<HandleObject> object, bool module) {
  if (!object || object->IsModule() != module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::uintptr_t value = table.TakeValue();
    table.entries.emplace(value, Entry{std::move(object), module ? 1u : 0u});
    return reinterpret_cast<HANDLE>(value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_FUNCTION);
  }
  return nullptr;
}

// CloseHandle (module false) and FreeLibrary (module true). The object is
// released after the lock is dropped, so its destructor may use handles.
BOOL Release(HANDLE handle, bool module) {
  std::shared_ptr<HandleObject> released;
  bool found = false;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.entries.find(ValueOf(handle));
    if (it != table.entries.end() && it->second.object->IsModule() == module) {
      found = true;
      if (!module || --it->second.load_count == 0) {
        released = std::move(it->second.object);
        table.entries.erase(it);
      }
    }
  }
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HandleObject::~HandleObject() = default;

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) { return Register(std::move(object), false); }

HMODULE RegisterModule(std::shared_ptr<HandleObject> module) { return Register(std::move(module), true); }

std::shared_ptr<HandleObject> ReferenceHandle(HANDLE handle) {
  HandleTable& table = Table();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.entries.find(ValueOf(handle));
    if (it != table.entries.end()) return it->second.object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL AddModuleReference(HMODULE module) {
  HandleTable& table = Table();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.entries.find(ValueOf(module));
    if (it != table.entries.end() && it->second.object->IsModule()) {
      ++it->second.load_count;
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

std::size_t OpenHandleCount() {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.entries.size();
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) { return platform::Release(handle, false); }

BOOL FreeLibrary(HMODULE module) { return platform::Release(module, true); }
