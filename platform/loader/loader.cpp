// The loader: run-time libraries by file name or path. A bare name is looked up
// ignoring ASCII case among the built-in modules the system's layers register;
// a name with a folder is a shared object opened with dlopen, but only from the
// program's folder, the system folder or the common files' SYSTEM folder (after
// links and ".." are resolved), else ERROR_ACCESS_DENIED. Loads are counted per
// module and FreeLibrary unloads at zero.
#include "platform/loader/loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/folders.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace {

struct LoaderState {
  std::recursive_mutex mutex;  // a failed registration destroys a module under it
  std::vector<const platform::BuiltinModule*> builtins;
  // Loaded modules by identity (a built-in's table, a shared object's
  // dlopen handle), with their handles.
  std::map<const void*, HMODULE> loaded;
};

LoaderState& State() {
  static LoaderState* state = new LoaderState();
  return *state;
}

class LoadedModule : public platform::HandleObject {
 public:
  LoadedModule(const platform::BuiltinModule* builtin, void* shared) : m_builtin(builtin), m_shared(shared) {}
  ~LoadedModule() override {
    {
      LoaderState& state = State();
      std::lock_guard<std::recursive_mutex> hold(state.mutex);
      const auto it = state.loaded.find(Identity());
      if (it != state.loaded.end() && it->second == m_handle) state.loaded.erase(it);
    }
    if (m_shared != nullptr) dlclose(m_shared);
  }
  bool IsModule() const override { return true; }
  const char16_t* FindMessage(DWORD code) const override {
    if (m_builtin == nullptr) return nullptr;
    for (std::size_t i = 0; i < m_builtin->messageCount; ++i) {
      if (m_builtin->messages[i].code == code) return m_builtin->messages[i].text;
    }
    return nullptr;
  }
  FARPROC Find(const char* name) const {
    if (m_builtin != nullptr) {
      for (std::size_t i = 0; i < m_builtin->entryPointCount; ++i) {
        if (std::strcmp(m_builtin->entryPoints[i].name, name) == 0) return m_builtin->entryPoints[i].address;
      }
      return nullptr;
    }
    void* address = dlsym(m_shared, name);
    FARPROC entry = nullptr;
    static_assert(sizeof(entry) == sizeof(address));
    std::memcpy(&entry, &address, sizeof(entry));
    return entry;
  }
  const void* Identity() const {
    return m_builtin != nullptr ? static_cast<const void*>(m_builtin) : static_cast<const void*>(m_shared);
  }
  void SetHandle(HMODULE handle) { m_handle = handle; }

 private:
  const platform::BuiltinModule* m_builtin;
  void* m_shared;
  HMODULE m_handle = nullptr;
};

// The file name with ".dll" added when it has no extension.
std::u16string WithExtension(std::u16string name) {
  if (name.find(u'.') == std::u16string::npos) name += u".dll";
  return name;
}

// Answers the handle of a module already loaded (one more reference), or
// registers a new one. Called with the loader's lock held.
HMODULE Attach(LoaderState& state, const platform::BuiltinModule* builtin, void* shared) {
  const void* identity = builtin != nullptr ? static_cast<const void*>(builtin) : shared;
  const auto it = state.loaded.find(identity);
  if (it != state.loaded.end() && platform::AddModuleReference(it->second)) {
    if (shared != nullptr) dlclose(shared);  // the module holds its own reference
    return it->second;
  }
  auto module = std::make_shared<LoadedModule>(builtin, shared);
  LoadedModule* raw = module.get();
  const HMODULE handle = platform::RegisterModule(std::move(module));
  if (handle == nullptr) return nullptr;  // the object (and its reference) went with the failure
  raw->SetHandle(handle);
  state.loaded[identity] = handle;
  return handle;
}

// The canonical form of an existing Linux path (links and ".." resolved);
// empty when it cannot be resolved.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The canonical Linux folder of a Windows path; empty when it does not exist.
std::string CanonicalFolder(const std::u16string& windowsPath) {
  std::string linux;
  return platform::MapPath(windowsPath, linux) ? Canonical(linux) : std::string();
}

// The folders a library file may be loaded from: the program's own folder,
// the machine's system folder and the shared system folder of the common
// files, each with its subfolders.
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> folders;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string program(self, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    program.resize(slash == 0 ? 1 : slash);
    folders.push_back(Canonical(program));
  }
  char16_t system[260] = {};
  if (GetSystemDirectoryW(system, 260) != 0) folders.push_back(CanonicalFolder(system));
  folders.push_back(CanonicalFolder(platform::kLibraryCommonSystemFolder));
  std::erase(folders, std::string());
  return folders;
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

namespace platform {

bool IsLibraryPathAllowed(const std::string& linuxPath) {
  const std::string file = Canonical(linuxPath);
  if (file.empty()) return false;
  for (const std::string& folder : LibraryFolders()) {
    if (IsInside(file, folder)) return true;
  }
  return false;
}

void RegisterBuiltinModule(const BuiltinModule* module) {
  if (module == nullptr || module->fileName == nullptr) return;
  LoaderState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  for (const BuiltinModule*& known : state.builtins) {
    if (EqualsNoCaseAscii(known->fileName, module->fileName)) {
      known = module;
      return;
    }
  }
  state.builtins.push_back(module);
}

void UnregisterBuiltinModule(const BuiltinModule* module) {
  LoaderState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  std::erase(state.builtins, module);
}

}  // namespace platform

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::u16string name(fileName);
  LoaderState& state = State();
  if (name.find_first_of(u"\\/") == std::u16string::npos) {
    const std::u16string wanted = WithExtension(name);
    std::lock_guard<std::recursive_mutex> hold(state.mutex);
    for (const platform::BuiltinModule* module : state.builtins) {
      if (platform::EqualsNoCaseAscii(module->fileName, wanted)) return Attach(state, module, nullptr);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  std::string path;
  if (!platform::MapPath(name, path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Code runs only from the folders libraries belong in, however the path
  // reached the file (links and ".." are resolved first).
  const std::string file = Canonical(path);
  if (file.empty() || !platform::IsLibraryPathAllowed(file)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  void* shared = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (shared == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> hold(state.mutex);
  return Attach(state, nullptr, shared);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  const std::shared_ptr<platform::HandleObject> object = platform::ReferenceHandle(module);
  auto* loaded = dynamic_cast<LoadedModule*>(object.get());
  if (loaded == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC entry = loaded->Find(name);
  if (entry == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return entry;
}
