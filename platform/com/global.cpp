// Global memory blocks, the handles data transfer hands around, and a stream
// over one. A handle's bytes may move when it grows and GlobalLock answers
// where they are now; a handle that is not a live block is refused (null, 0 or
// FALSE with ERROR_INVALID_HANDLE), never followed.
#include "platform/com/global.h"

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/win32/errors.h"

namespace {

// Implements a process-wide registry of heap-allocated byte blocks, where a handle is the block's
// own address and counts as valid only while that address is in the live set. One mutex guards the
// set, the bytes of the blocks and the positions of the streams over them. A stream keeps the
// handle rather than a byte pointer and looks the block up again on each read, write, seek or
// resize, so it notices when the block has been freed elsewhere. The mutex is not recursive: code
// that holds it must use FindBlock, because the Global functions lock it themselves.
struct GlobalBlock {
  std::vector<BYTE> bytes;
};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds the mutex constructed.
std::mutex& BlockMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_set<GlobalBlock*>& LiveBlocks() {
  static std::unordered_set<GlobalBlock*> blocks;
  return blocks;
}

// The live block of a handle (the caller holds the mutex), else null.
GlobalBlock* FindBlock(HGLOBAL handle) {
  auto* block = static_cast<GlobalBlock*>(handle);
  // Only the pointer value is compared, so a stale or arbitrary handle is rejected without being
  // dereferenced.
  return LiveBlocks().count(block) != 0 ? block : nullptr;
}

// The largest block in bytes, 2^31 - 1, applied alike to allocation, to writes that grow a block
// and to SetSize.
constexpr ULONGLONG kLimit = 0x7FFFFFFFull;

class HGlobalStream : public platform::ComObject<IStream> {
 public:
  HGlobalStream(HGLOBAL block, bool free_on_release) : m_block(block), m_free(free_on_release) {}
  ~HGlobalStream() override {
    // GlobalFree takes the mutex itself, so it must not be held here. If the block was already
    // freed elsewhere, the call is refused and only sets the last error.
    if (m_free) GlobalFree(m_block);
  }
  HGLOBAL Block() const { return m_block; }

  HRESULT Read(void* data, ULONG count, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(BlockMutex());
    GlobalBlock* block = FindBlock(m_block);
    if (block == nullptr) return E_HANDLE;
    ULONG done = 0;
    // After a seek past the end, or after the block shrank, the position may exceed the size. The
    // test keeps the unsigned subtraction below from wrapping, and such a read succeeds with 0
    // bytes.
    if (m_position < block->bytes.size()) {
      const ULONGLONG left = block->bytes.size() - m_position;
      done = left < count ? static_cast<ULONG>(left) : count;
      std::memcpy(data, block->bytes.data() + m_position, done);
      m_position += done;
    }
    if (read != nullptr) *read = done;
    return S_OK;
  }

  HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(BlockMutex());
    GlobalBlock* block = FindBlock(m_block);
    if (block == nullptr) return E_HANDLE;
    const ULONGLONG end = m_position + count;
    if (end > kLimit) return STG_E_MEDIUMFULL;
    // Growth zero-fills any gap left by a seek: with 4 bytes, position 10 and count 3, end is 13
    // and bytes 4 to 9 become zero. Resizing may move the bytes, so a pointer obtained earlier
    // from GlobalLock can become invalid.
    if (end > block->bytes.size()) block->bytes.resize(static_cast<size_t>(end));
    if (count > 0) std::memcpy(block->bytes.data() + m_position, data, count);
    m_position = end;
    if (written != nullptr) *written = count;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::lock_guard<std::mutex> lock(BlockMutex());
    GlobalBlock* block = FindBlock(m_block);
    if (block == nullptr) return E_HANDLE;
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(block->bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // The offset is signed: with 10 bytes, STREAM_SEEK_END and -3 give position 7. Targets past
    // the end are accepted, and a refused seek leaves the position as it was.
    const LONGLONG target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (position != nullptr) position->QuadPart = m_position;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kLimit) return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> lock(BlockMutex());
    GlobalBlock* block = FindBlock(m_block);
    if (block == nullptr) return E_HANDLE;
    // The position is not adjusted, so after shrinking it may lie past the end.
    block->bytes.resize(static_cast<size_t>(size.QuadPart));
    return S_OK;
  }

  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // Writes go straight into the block, so there is nothing to commit, and Revert cannot bring
  // earlier bytes back.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // GlobalSize locks the mutex, so this method must not hold it. For a freed block the size is
    // reported as 0 and the call still succeeds.
    stat->cbSize.QuadPart = GlobalSize(m_block);
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }
  HRESULT Clone(IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return E_NOTIMPL;
  }

 private:
  HGLOBAL m_block;
  bool m_free;
  // Belongs to this stream, not to the block: two streams over one block move independently.
  ULONGLONG m_position = 0;
};

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) noexcept {
  if (bytes > kLimit) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* block = new GlobalBlock;
  block->bytes.assign(bytes, 0);
  // The block is filled before it enters the live set, so no other thread can find it half built.
  std::lock_guard<std::mutex> lock(BlockMutex());
  LiveBlocks().insert(block);
  return block;
}

LPVOID GlobalLock(HGLOBAL handle) noexcept {
  std::lock_guard<std::mutex> lock(BlockMutex());
  GlobalBlock* block = FindBlock(handle);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An empty block also gives null but leaves the last error alone. The pointer is used after the
  // mutex is released, so it holds only until the block is resized or freed.
  return block->bytes.empty() ? nullptr : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) noexcept {
  std::lock_guard<std::mutex> lock(BlockMutex());
  SetLastError(FindBlock(handle) == nullptr ? ERROR_INVALID_HANDLE : NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) noexcept {
  std::lock_guard<std::mutex> lock(BlockMutex());
  GlobalBlock* block = FindBlock(handle);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL handle) noexcept {
  std::lock_guard<std::mutex> lock(BlockMutex());
  GlobalBlock* block = FindBlock(handle);
  if (block == nullptr) {
    // Freeing null answers null without setting an error.
    if (handle != nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  LiveBlocks().erase(block);
  delete block;
  return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) noexcept {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  if (block == nullptr) {
    block = GlobalAlloc(GHND, 0);
    if (block == nullptr) return E_OUTOFMEMORY;
  } else {
    // The lock covers only this check. The other branch calls GlobalAlloc, which locks the same
    // mutex.
    std::lock_guard<std::mutex> lock(BlockMutex());
    if (FindBlock(block) == nullptr) return E_INVALIDARG;
  }
  *stream = new HGlobalStream(block, deleteOnRelease != FALSE);
  return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) noexcept {
  if (block == nullptr) return E_INVALIDARG;
  *block = nullptr;
  // The cast recognises this file's own stream class; a null stream also yields null and is
  // refused. The handle handed out stays under the stream's ownership if it was created with
  // deleteOnRelease.
  auto* own = dynamic_cast<HGlobalStream*>(stream);
  if (own == nullptr) return E_INVALIDARG;
  *block = own->Block();
  return S_OK;
}
