// Resource modules: the resources of a compiled resource script (.res) kept in
// memory and found by type and name, as FindResourceW, LoadResource and
// LockResource find them. The build embeds the .res bytes in the program;
// ResourceModuleFromBytes makes a module of them and refuses malformed bytes
// (an entry running past the end, a header size at odds with its fields) with
// ERROR_INVALID_DATA.
#include "platform/ui/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/gdi_internal.h"
#include "platform/ui/resources_internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

// Keeps parsed .res entries in one process-wide list of modules and serves the Win32 resource
// calls from it. ResourceModuleFromBytes copies the entries out of the bytes and adds a module;
// SetCurrentResourceModule must then make one current, or searches that name no module find
// nothing. Lookups by type and name run through FindIn, and the HRSRC they give is the address of
// the entry itself, which EntryOf later looks for again. Strings, bitmaps and group images reach
// their bytes through DataOf. Modules are never removed, so the module mutex guards the list while
// entries are read without it.
constinit std::mutex g_sharedGroupImagesLock;
constinit std::mutex g_systemImagesLock;

namespace platform {
namespace {

// A little-endian reader that never reads past its end.
class Reader {
 public:
  Reader(const BYTE* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  std::size_t offset() const { return offset_; }
  // Each read checks left() before it moves offset_, so offset_ never passes size_ and this
  // subtraction cannot wrap.
  std::size_t left() const { return size_ - offset_; }
  bool Word(WORD& out) {
    if (left() < 2) return false;
    out = static_cast<WORD>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool Dword(DWORD& out) {
    WORD low;
    WORD high;
    // All four bytes are checked for first, so a failed read leaves the offset where it was. The
    // low word comes first.
    if (left() < 4 || !Word(low) || !Word(high)) return false;
    out = MAKELONG(low, high);
    return true;
  }
  bool Skip(std::size_t count) {
    if (left() < count) return false;
    offset_ += count;
    return true;
  }
  // A resource type or name: 0xFFFF and a number, or a terminated text.
  bool Id(ResourceId& out) {
    WORD first;
    if (!Word(first)) return false;
    if (first == 0xFFFF) {
      out.isNumber = true;
      out.name.clear();
      return Word(out.number);
    }
    out.isNumber = false;
    out.name.clear();
    // A first word of 0 skips the loop and gives an empty text, which is still a text and not the
    // number 0. If the bytes end before the terminator, out holds part of the name, so a caller
    // must drop it on false.
    for (WORD c = first; c != 0;) {
      out.name += static_cast<char16_t>(c);
      if (!Word(c)) return false;
    }
    return true;
  }

 private:
  const BYTE* bytes_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// The address of a Module is its HMODULE. Once the module is in the list its entries must not grow
// or move, because resource handles and data pointers point into them. origin is only compared, to
// recognise bytes that were loaded before.
struct Module {
  const BYTE* origin = nullptr;
  std::vector<ResourceEntry> entries;
};

// The mutex guards both the list and current. The modules sit behind unique_ptr so that growth of
// the list moves the pointers alone and the handles keep their value.
struct Modules {
  std::mutex mutex;
  std::vector<std::unique_ptr<Module>> all;
  HMODULE current = nullptr;
};

// The object is never deleted, so handles and data pointers stay valid even in destructors that
// run at process exit.
Modules& AllModules() {
  static Modules* modules = new Modules;
  return *modules;
}

// Compares the handle with the known modules without dereferencing it, so an unknown value gives
// nullptr and no crash. The mutex is not recursive: a caller must not hold it here.
Module* ModuleOf(HMODULE handle) {
  Modules& modules = AllModules();
  std::lock_guard lock(modules.mutex);
  if (handle == nullptr) handle = modules.current;
  for (const auto& module : modules.all) {
    if (module.get() == handle) return module.get();
  }
  return nullptr;
}

// Every loaded module but the one given, in the order they were loaded.
std::vector<Module*> OtherModules(const Module* except) {
  Modules& modules = AllModules();
  std::lock_guard lock(modules.mutex);
  std::vector<Module*> out;
  for (const auto& module : modules.all) {
    if (module.get() != except) out.push_back(module.get());
  }
  return out;
}

// Turns a Win32 name into a ResourceId. A pointer that is really a small number stays a number,
// which is the default state of ResourceId; anything else is read as a terminated text.
ResourceId IdOf(LPCWSTR name) {
  ResourceId id;
  if (IS_INTRESOURCE(name)) {
    id.number = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    return id;
  }
  std::u16string text(name);
  // At most five digits are taken, so the value cannot overflow. "#12" becomes the number 12,
  // while "#70000" is above 0xFFFF and "#" has no digits, so both stay texts.
  if (text.size() > 1 && text.size() <= 6 && text[0] == u'#' &&
      std::all_of(text.begin() + 1, text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    unsigned long value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) value = value * 10 + static_cast<unsigned long>(text[i] - u'0');
    if (value <= 0xFFFF) {
      id.number = static_cast<WORD>(value);
      return id;
    }
  }
  id.isNumber = false;
  id.name = std::move(text);
  return id;
}

// A number never equals a text, even one that spells the same digits; IdOf has already turned the
// "#12" form into a number.
bool SameId(const ResourceId& a, const ResourceId& b) {
  if (a.isNumber != b.isNumber) return false;
  return a.isNumber ? a.number == b.number : platform::EqualsNoCaseAscii(a.name, b.name);
}

// Returns the first match in file order, so without a language the earliest entry wins. The last
// error tells a missing type from a missing name; a name present only in another language counts
// as a missing name.
const ResourceEntry* Find(Module* module, const ResourceId& type, const ResourceId& name,
                          std::optional<WORD> language) {
  bool type_seen = false;
  for (const ResourceEntry& entry : module->entries) {
    if (!SameId(entry.type, type)) continue;
    type_seen = true;
    if (SameId(entry.name, name) && (!language || entry.language == *language)) return &entry;
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HRSRC FindIn(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType, std::optional<WORD> language) {
  if (lpName == nullptr || lpType == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Module* module = ModuleOf(hModule);
  if (module == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const ResourceId type = IdOf(lpType);
  const ResourceId name = IdOf(lpName);
  const ResourceEntry* entry = Find(module, type, name, language);
  if (entry == nullptr && hModule == nullptr) {
    // Asked of no module: the current one first, then the others in the
    // order they were loaded, as an application's resources are searched
    // before those of the libraries it loaded (a window opened from the
    // console finds its template in the windows' module).
    const DWORD error = GetLastError();
    for (Module* other : OtherModules(module)) {
      entry = Find(other, type, name, language);
      if (entry != nullptr) break;
    }
    // The searches of the other modules have overwritten the last error, so the one from the first
    // module is put back for the caller.
    if (entry == nullptr) SetLastError(error);
  }
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

// The entry of a handle, checked against the module (null: the current,
// then the others, as FindIn searches them).
const ResourceEntry* EntryOf(HMODULE hModule, HRSRC hResInfo) {
  // The handle is only compared with the addresses of known entries, never followed, so a foreign
  // or mismatched one yields nullptr. No last error is set here; LoadResource and SizeofResource
  // set it themselves.
  if (hResInfo == nullptr) return nullptr;
  Module* module = ModuleOf(hModule);
  if (module == nullptr) return nullptr;
  std::vector<Module*> searched{module};
  if (hModule == nullptr) {
    for (Module* other : OtherModules(module)) searched.push_back(other);
  }
  for (Module* candidate : searched) {
    for (const ResourceEntry& entry : candidate->entries) {
      if (reinterpret_cast<const void*>(&entry) == reinterpret_cast<const void*>(hResInfo)) return &entry;
    }
  }
  return nullptr;
}

// The data of a resource by type and name in a module (null: the current).
const std::vector<BYTE>* DataOf(HMODULE hModule, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindIn(hModule, name, type, std::nullopt);
  return found == nullptr ? nullptr : &reinterpret_cast<const ResourceEntry*>(found)->data;
}

// Does no bounds check: the caller must know that at + 2 does not pass the end of the data.
WORD ReadWord(const std::vector<BYTE>& data, std::size_t at) {
  return static_cast<WORD>(data[at] | (data[at + 1] << 8));
}

DWORD ReadDword(const std::vector<BYTE>& data, std::size_t at) {
  return MAKELONG(ReadWord(data, at), ReadWord(data, at + 2));
}

// Reads just the size and depth from the bitmap's header and passes them to MakeBitmap; the pixel
// data is not used.
HANDLE LoadBitmapImage(HINSTANCE hInst, LPCWSTR name) {
  const std::vector<BYTE>* data = DataOf(hInst, name, RT_BITMAP);
  if (data == nullptr) return nullptr;
  if (data->size() < 12) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const DWORD header = ReadDword(*data, 0);
  long width;
  long height;
  int bits;
  // The core header has 16-bit sizes at 4 and 6 and the depth at 10, which the check for 12 bytes
  // covers. The longer headers have 32-bit sizes at 4 and 8 and the depth at 14, hence the further
  // check for 16 bytes.
  if (header == 12) {  // the old core header
    width = ReadWord(*data, 4);
    height = ReadWord(*data, 6);
    bits = ReadWord(*data, 10);
  } else if (header >= 40 && data->size() >= 16) {
    width = static_cast<LONG>(ReadDword(*data, 4));
    // A negative height marks a bitmap stored from the top row down, so only its magnitude is the
    // size. A negative width has no such meaning and is refused below.
    height = std::labs(static_cast<long>(static_cast<LONG>(ReadDword(*data, 8))));
    bits = ReadWord(*data, 14);
  } else {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (width <= 0 || width > 0x10000 || height > 0x10000) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return MakeBitmap(static_cast<int>(width), static_cast<int>(height), bits);
}

HANDLE LoadGroupImageOnce(HINSTANCE hInst, LPCWSTR name, bool cursor, int cx, int cy, bool shared);

// An icon or cursor of a group resource; a shared one is made once per
// module, name and size.
HANDLE LoadGroupImage(HINSTANCE hInst, LPCWSTR name, bool cursor, int cx, int cy, bool shared) {
  if (!shared) return LoadGroupImageOnce(hInst, name, cursor, cx, cy, false);
  struct Key {
    const void* module;
    bool cursor;
    ResourceId name;
    int cx;
    int cy;
    bool operator==(const Key&) const = default;
  };
  static auto* made = new std::vector<std::pair<Key, HANDLE>>;
  ResourceId id = IdOf(name);
  // The key is compared exactly while Find ignores ASCII case, so the name is folded to upper case
  // first. Otherwise "Main" and "MAIN" would get two handles for one image.
  if (!id.isNumber) {
    for (char16_t& c : id.name) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  // A null hInst is keyed by the module current at the time, so a later change of the current
  // module does not hand out images cached for the previous one.
  const Key key{hInst == nullptr ? GetCurrentResourceModule() : hInst, cursor, id, cx, cy};
  // The lock is held through the load so that two threads cannot both make the same shared image.
  // The load takes the module mutex inside it, so code holding that mutex must not call this
  // function.
  std::lock_guard lock(g_sharedGroupImagesLock);
  for (const auto& [known, image] : *made) {
    if (known == key) return image;
  }
  HANDLE image = LoadGroupImageOnce(hInst, name, cursor, cx, cy, true);
  // A failed load is not remembered, so the next call tries again.
  if (image != nullptr) made->emplace_back(key, image);
  return image;
}

// An icon or cursor of a group resource: the entry whose width is nearest
// the wanted one.
HANDLE LoadGroupImageOnce(HINSTANCE hInst, LPCWSTR name, bool cursor, int cx, int cy, bool shared) {
  const std::vector<BYTE>* data = DataOf(hInst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (data == nullptr) return nullptr;
  if (data->size() < 6) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const WORD count = ReadWord(*data, 4);
  // The directory is a 6-byte header, with the count at 4, and 14 bytes per entry: three entries
  // need 6 + 3 * 14 = 48 bytes. This check covers the unchecked reads in the loop below.
  if (count == 0 || data->size() < 6 + static_cast<std::size_t>(count) * 14) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const int wanted = cx != 0 ? cx : GetSystemMetrics(SM_CXICON);
  int best_width = 0;
  int best_height = 0;
  for (WORD i = 0; i < count; ++i) {
    const std::size_t at = 6 + static_cast<std::size_t>(i) * 14;
    int width;
    int height;
    // Cursor entries store 16-bit sizes, with a height that counts image and mask together, so it
    // is halved. Icon entries store one byte each, where 0 means 256.
    if (cursor) {
      width = ReadWord(*data, at);
      height = ReadWord(*data, at + 2) / 2;
    } else {
      width = (*data)[at] == 0 ? 256 : (*data)[at];
      height = (*data)[at + 1] == 0 ? 256 : (*data)[at + 1];
    }
    // Only the width decides, and the comparison is strict, so the earlier entry wins a tie: with
    // 32 wanted, 16 followed by 48 keeps 16.
    if (best_width == 0 || std::abs(width - wanted) < std::abs(best_width - wanted)) {
      best_width = width;
      best_height = height;
    }
  }
  // A size the caller gave replaces that of the chosen entry, each dimension on its own: cx 20
  // with cy 0 gives width 20 and the entry's own height.
  if (cx != 0) best_width = cx;
  if (cy != 0) best_height = cy;
  return MakeIcon(best_width, best_height, cursor, shared, 0);
}

// The system cursors and icons, one shared handle per number.
HICON SystemImage(UINT_PTR id, bool cursor) {
  static auto* made = new std::vector<std::pair<UINT_PTR, HICON>>;
  std::lock_guard lock(g_systemImagesLock);
  // Icon and cursor numbers overlap, so bit 16 keeps them apart: 32512 stays 32512 for the icon
  // and becomes 98048 for the cursor. The accepted numbers all fit in 16 bits and cannot reach
  // that bit.
  const UINT_PTR key = id | (cursor ? 0x10000 : 0);
  for (const auto& [known, icon] : *made) {
    if (known == key) return icon;
  }
  const int size = cursor ? 32 : GetSystemMetrics(SM_CXICON);
  HICON icon = MakeIcon(size, size, cursor, true, id);
  made->emplace_back(key, icon);
  return icon;
}

bool IsSystemCursor(UINT_PTR id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651); }
bool IsSystemIcon(UINT_PTR id) { return id >= 32512 && id <= 32518; }

}  // namespace

std::optional<std::vector<ResourceEntry>> ParseResourceFile(const BYTE* bytes, std::size_t size) {
  // Null with size 0 is accepted and gives an empty list, not an error.
  if (bytes == nullptr && size != 0) return std::nullopt;
  std::vector<ResourceEntry> entries;
  std::size_t at = 0;
  while (at < size) {
    Reader header(bytes + at, size - at);
    DWORD data_size;
    DWORD header_size;
    if (!header.Dword(data_size) || !header.Dword(header_size)) return std::nullopt;
    // The order of the tests matters. header.left() + 8 is the number of bytes from the entry's
    // start to the end, so once header_size is known to fit, the last subtraction cannot wrap.
    if (header_size < 16 || header_size > header.left() + 8 || data_size > size - at - header_size) {
      return std::nullopt;
    }
    ResourceEntry entry;
    if (!header.Id(entry.type) || !header.Id(entry.name)) return std::nullopt;
    // The fixed fields after the names sit on a DWORD boundary.
    const std::size_t pad = (4 - header.offset() % 4) % 4;
    DWORD data_version;
    if (!header.Skip(pad) || !header.Dword(data_version) || !header.Word(entry.memoryFlags) ||
        !header.Word(entry.language) || !header.Dword(entry.version) || !header.Dword(entry.characteristics)) {
      return std::nullopt;
    }
    // With a number as type and the name "AB", the ids end at 8 + 4 + 6 = 18, two bytes of padding
    // lead to 20, and the 16 bytes of fixed fields end at 36, which header_size must equal.
    if (header.offset() != header_size) return std::nullopt;
    const BYTE* data = bytes + at + header_size;
    // The leading entry of every file is empty (type and name 0).
    const bool placeholder = data_size == 0 && entry.type.isNumber && entry.type.number == 0 && entry.name.isNumber &&
                             entry.name.number == 0;
    if (!placeholder) {
      entry.data.assign(data, data + data_size);
      entries.push_back(std::move(entry));
    }
    // The next entry starts on a multiple of four from the start of the file: a 32-byte header
    // with 5 bytes of data ends at 37, so the next is at 40. The min lets the last entry go
    // without its padding.
    std::size_t next = at + header_size + data_size;
    next += (4 - next % 4) % 4;
    at = std::min(next, size);
  }
  return entries;
}

HMODULE ResourceModuleFromBytes(const BYTE* bytes, std::size_t size) {
  Modules& modules = AllModules();
  {
    std::lock_guard lock(modules.mutex);
    for (const auto& module : modules.all) {
      // Only the address is compared, not the size or content. Null is excluded, so each call with
      // null and size 0 makes a new empty module.
      if (module->origin == bytes && bytes != nullptr) return module.get();
    }
  }
  std::optional<std::vector<ResourceEntry>> entries = ParseResourceFile(bytes, size);
  if (!entries) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->origin = bytes;
  module->entries = std::move(*entries);
  std::lock_guard lock(modules.mutex);
  modules.all.push_back(std::move(module));
  return modules.all.back().get();
}

HMODULE GetCurrentResourceModule() {
  Modules& modules = AllModules();
  std::lock_guard lock(modules.mutex);
  return modules.current;
}

// The handle is stored unchecked; ModuleOf compares it with the list at each use. Null is allowed
// and leaves no module current.
HMODULE SetCurrentResourceModule(HMODULE module) {
  Modules& modules = AllModules();
  std::lock_guard lock(modules.mutex);
  return std::exchange(modules.current, module);
}

std::size_t ResourceBytesFrom(const void* p) {
  const auto* at = static_cast<const BYTE*>(p);
  Modules& modules = AllModules();
  std::lock_guard lock(modules.mutex);
  for (const auto& module : modules.all) {
    for (const ResourceEntry& entry : module->entries) {
      const BYTE* begin = entry.data.data();
      const BYTE* end = begin + entry.data.size();
      // The end is exclusive. For a pointer 40 bytes into a resource of 100 the answer is 60; the
      // stand-alone byte LoadResource gives for an empty resource belongs to no entry and answers
      // 0.
      if (begin != nullptr && at >= begin && at < end) return static_cast<std::size_t>(end - at);
    }
  }
  return 0;
}

}  // namespace platform

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return platform::FindIn(hModule, lpName, lpType, std::nullopt);
}

// The type comes before the name here, the reverse of FindResourceW and FindIn. The language must
// match exactly; no other language is tried.
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return platform::FindIn(hModule, lpName, lpType, wLanguage);
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  const platform::ResourceEntry* entry = platform::EntryOf(hModule, hResInfo);
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An empty resource still needs a non-null pointer, since null means failure. The byte must not
  // be read as data: SizeofResource answers 0 for it.
  static const BYTE kEmpty = 0;
  return const_cast<BYTE*>(entry->data.empty() ? &kEmpty : entry->data.data());
}

// LoadResource already gives the address of the bytes, so there is nothing to lock or unlock.
LPVOID LockResource(HGLOBAL hResData) { return hResData; }

// An empty resource and a failure both answer 0; only the failure sets the last error.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const platform::ResourceEntry* entry = platform::EntryOf(hModule, hResInfo);
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(entry->data.size());
}

// Nothing is released, because the bytes belong to the module.
BOOL FreeResource(HGLOBAL /*hResData*/) { return FALSE; }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Done before any lookup, so that every later failure leaves an empty text in the buffer.
  if (cchBufferMax > 0) lpBuffer[0] = u'\0';
  // Strings are stored in blocks of sixteen, numbered from 1. For uID 100 the block is 100 / 16 +
  // 1 = 7 and the place in it is 100 & 15 = 4. A block above 0xFFFF cannot be a resource number
  // and would be cut to a wrong one.
  const UINT block = (uID >> 4) + 1;
  if (block > 0xFFFF) return 0;
  const std::vector<BYTE>* data = platform::DataOf(hInstance, MAKEINTRESOURCEW(block), RT_STRING);
  if (data == nullptr) return 0;
  std::size_t at = 0;
  // Each string is a 16-bit character count and its characters without a terminator, so the ones
  // before the wanted string must be stepped over. A block that ends early gives 0.
  for (UINT i = 0; i < (uID & 15u); ++i) {
    if (at + 2 > data->size()) return 0;
    at += 2 + static_cast<std::size_t>(platform::ReadWord(*data, at)) * 2;
  }
  if (at + 2 > data->size()) return 0;
  const std::size_t length = platform::ReadWord(*data, at);
  at += 2;
  if (at + length * 2 > data->size()) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  // Unused places in a block are stored with length 0, so an empty string cannot be told from a
  // missing one.
  if (length == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (cchBufferMax == 0) {
    // The text in place, read-only and not terminated.
    *reinterpret_cast<const char16_t**>(lpBuffer) = reinterpret_cast<const char16_t*>(data->data() + at);
    return static_cast<int>(length);
  }
  // One place is kept for the terminator: a text of 10 characters in a buffer of 8 is cut to 7,
  // and the answer is 7, not the full length.
  const std::size_t copied = std::min(length, static_cast<std::size_t>(cchBufferMax - 1));
  for (std::size_t i = 0; i < copied; ++i) lpBuffer[i] = static_cast<char16_t>(platform::ReadWord(*data, at + i * 2));
  lpBuffer[copied] = u'\0';
  return static_cast<int>(copied);
}

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool shared = (fuLoad & LR_SHARED) != 0;
  switch (type) {
    case IMAGE_BITMAP: return platform::LoadBitmapImage(hInst, name);
    case IMAGE_ICON:
      // Without a module, the system numbers are tested first and hide icons of the same number in
      // the current module. System images ignore cx, cy and LR_SHARED; other numbers go on to the
      // module search.
      if (hInst == nullptr && IS_INTRESOURCE(name) && platform::IsSystemIcon(reinterpret_cast<UINT_PTR>(name))) {
        return platform::SystemImage(reinterpret_cast<UINT_PTR>(name), false);
      }
      return platform::LoadGroupImage(hInst, name, false, cx, cy, shared);
    case IMAGE_CURSOR:
      if (hInst == nullptr && IS_INTRESOURCE(name) && platform::IsSystemCursor(reinterpret_cast<UINT_PTR>(name))) {
        return platform::SystemImage(reinterpret_cast<UINT_PTR>(name), true);
      }
      return platform::LoadGroupImage(hInst, name, true, cx, cy, shared);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return static_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return static_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_SHARED));
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  // Stricter than LoadImageW: without a module, a number outside the system ranges fails here and
  // is not looked for in the current module. Texts and a null name still go on to LoadImageW.
  if (hInstance == nullptr && lpCursorName != nullptr && IS_INTRESOURCE(lpCursorName)) {
    if (!platform::IsSystemCursor(reinterpret_cast<UINT_PTR>(lpCursorName))) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return platform::SystemImage(reinterpret_cast<UINT_PTR>(lpCursorName), true);
  }
  return static_cast<HCURSOR>(LoadImageW(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

BOOL DestroyIcon(HICON hIcon) { return platform::DestroyIconObject(hIcon) ? TRUE : FALSE; }

// Cursors and icons are both made by MakeIcon, so one function destroys either.
BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

// fIcon is TRUE for cursors too and the hot spot is reported as 0, so a caller learns only that
// the handle is valid.
BOOL GetIconInfo(HICON hIcon, ICONINFO* piconinfo) {
  if (piconinfo == nullptr || !platform::IsIcon(hIcon)) return FALSE;
  *piconinfo = ICONINFO{TRUE, 0, 0, nullptr, nullptr};
  return TRUE;
}
