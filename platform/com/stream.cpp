// IStream: a reference-counted byte stream with a seek position, as a memory
// stream and a file stream. The file stream keeps the file's bytes in memory;
// Commit writes them back in one atomic rewrite (ReplaceFileContents), and
// Revert drops the changes since the last commit, so the file holds the old
// bytes or the new, never a mix.
#include "platform/com/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ole/taskmem.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace {

// The bytes and the position of a stream; the file stream adds its file.
class ByteStream : public platform::ComObject<IStream> {
 public:
  // Takes over the vector passed in; writable is fixed for the stream's life.
  ByteStream(std::vector<BYTE> bytes, bool writable) : m_bytes(std::move(bytes)), m_writable(writable) {}

  HRESULT Read(void* data, ULONG count, ULONG* read) override {
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    ULONG done = 0;
    if (m_position < m_bytes.size()) {
      const ULONGLONG left = m_bytes.size() - m_position;
      // The comparison is made in 64 bits before narrowing, since more than 4 GB may be left. With
      // 10 bytes, position 6 and count 8, 4 bytes are copied and the position becomes 10.
      done = left < count ? static_cast<ULONG>(left) : count;
      std::memcpy(data, m_bytes.data() + m_position, done);
      m_position += done;
    }
    if (read != nullptr) *read = done;
    return S_OK;
  }

  HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    if (!m_writable) return STG_E_ACCESSDENIED;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Seek keeps the position within the signed 64-bit range, so adding a 32-bit count cannot wrap
    // the unsigned sum. The limit is checked before resizing, so a refused write changes neither
    // bytes nor position.
    const ULONGLONG end = m_position + count;
    if (end > kLimit) return STG_E_MEDIUMFULL;
    if (end > m_bytes.size()) m_bytes.resize(static_cast<size_t>(end));
    if (count > 0) std::memcpy(m_bytes.data() + m_position, data, count);
    m_position = end;
    if (written != nullptr) *written = count;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move.QuadPart;
    // A position before the start is refused and the old one kept. One past the end is allowed:
    // reads there give 0 bytes, and a later write fills the gap with zeros.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (position != nullptr) position->QuadPart = m_position;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!m_writable) return STG_E_ACCESSDENIED;
    if (size.QuadPart > kLimit) return STG_E_MEDIUMFULL;
    std::lock_guard<std::mutex> lock(m_mutex);
    // New bytes are zero. The position stays where it is, even when the stream becomes shorter
    // than that.
    m_bytes.resize(static_cast<size_t>(size.QuadPart));
    return S_OK;
  }

  // Copies from the current position in chunks of up to 64 KB, stopping at count, at the end of
  // this stream or at a failed write. A count of 150000 takes chunks of 65536, 65536 and 18928
  // bytes. The mutex is held only inside each Read, so the target is called without it.
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    ULONGLONG total = 0;
    ULONGLONG totalWritten = 0;
    BYTE chunk[65536];
    HRESULT result = S_OK;
    while (total < count.QuadPart) {
      const ULONGLONG want = count.QuadPart - total;
      ULONG got = 0;
      // The request is compared in 64 bits first, so a huge count meaning "everything" is not
      // truncated to a small ULONG.
      Read(chunk, want < sizeof(chunk) ? static_cast<ULONG>(want) : static_cast<ULONG>(sizeof(chunk)), &got);
      if (got == 0) break;
      total += got;
      ULONG put = 0;
      result = target->Write(chunk, got, &put);
      // Counted before the result is tested, so a partly failed write is still included. The total
      // read may then exceed the total written, and this stream's position is already past the
      // whole chunk.
      totalWritten += put;
      if (result < 0) break;
    }
    if (read != nullptr) read->QuadPart = total;
    if (written != nullptr) written->QuadPart = totalWritten;
    return result;
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    // Clearing first leaves the name null under STATFLAG_NONAME and the file times zero.
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      stat->cbSize.QuadPart = m_bytes.size();
    }
    // Only writability is remembered, so a file opened with STGM_WRITE reports STGM_READWRITE as
    // well.
    stat->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
    if ((flags & STATFLAG_NONAME) == 0) {
      const std::u16string name = Name();
      stat->pwcsName = CoTaskMemCopyText(name);
      if (stat->pwcsName == nullptr) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT Clone(IStream** stream) override {
    if (stream == nullptr) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    return E_NOTIMPL;
  }

 protected:
  virtual std::u16string Name() const { return std::u16string(); }

  // Streams stay within what a 32-bit-counted write can address many times
  // over; beyond this the medium counts as full.
  static constexpr ULONGLONG kLimit = 1ull << 40;
  // Guards the bytes and the position, and in the file stream the committed copy too.
  mutable std::mutex m_mutex;
  std::vector<BYTE> m_bytes;
  ULONGLONG m_position = 0;
  // Set only at construction, which is why it is read without the mutex.
  bool m_writable;
};

class FileStream : public ByteStream {
 public:
  // The base is initialised before the members, so it must copy bytes, which are moved into
  // m_committed afterwards. Moving them into the base would leave m_committed empty and make
  // Revert discard the file's contents.
  FileStream(std::u16string path, std::vector<BYTE> bytes, bool writable)
      : ByteStream(bytes, writable), m_path(std::move(path)), m_committed(std::move(bytes)) {}

  HRESULT Commit(DWORD) override {
    if (!m_writable) return S_OK;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mutex stays held during the rewrite so that the bytes saved and the bytes recorded as
    // committed are the same.
    if (!platform::ReplaceFileContents(m_path.c_str(), m_bytes.data(), m_bytes.size())) {
      return GetLastError() == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    // Reached only after a successful rewrite; after a failure Revert still returns to the
    // previous commit.
    m_committed = m_bytes;
    return S_OK;
  }

  HRESULT Revert() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The position is not reset and may now lie past the end.
    m_bytes = m_committed;
    return S_OK;
  }

 protected:
  std::u16string Name() const override {
    // Accepts both separators: for C:\dir\a.txt the name is a.txt, and a path without a separator
    // is returned whole.
    const size_t slash = m_path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
  }

 private:
  std::u16string m_path;
  // What Revert restores: the bytes loaded at opening, or those of the last successful Commit. For
  // a stream opened with STGM_CREATE for writing it starts empty.
  std::vector<BYTE> m_committed;
};

}  // namespace

namespace platform {

HRESULT CreateMemoryStream(const void* data, SIZE_T size, IStream** stream) {
  if (stream == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  // The bytes are copied, so the caller's buffer may go away afterwards. Null data gives an empty
  // stream whatever the size.
  if (data != nullptr && size > 0) bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  *stream = new ByteStream(std::move(bytes), true);
  return S_OK;
}

HRESULT CreateFileStream(LPCWSTR path, DWORD mode, IStream** stream) {
  if (stream == nullptr) return E_POINTER;
  *stream = nullptr;
  if (path == nullptr) return STG_E_INVALIDPOINTER;
  // The low two bits hold the access mode: 0x1002 gives 2, read and write with creation, while a
  // value of 3 matches no mode and is refused.
  const DWORD access = mode & 0x3;
  if (access > STGM_READWRITE) return STG_E_INVALIDFLAG;
  std::string linuxPath;
  if (!MapPath(path, linuxPath)) return STG_E_FILENOTFOUND;
  std::vector<BYTE> bytes;
  // A write-only stream also loads the existing file, because Commit replaces the whole file and
  // would otherwise lose the bytes not overwritten. STGM_CREATE has no effect with read access.
  // When it applies, the file on disk is left untouched until Commit.
  if ((mode & STGM_CREATE) == 0 || access == STGM_READ) {
    FILE* file = std::fopen(linuxPath.c_str(), "rb");
    if (file == nullptr) return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    BYTE chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
    // The file is not kept open; from here on the stream works on its copy, and Commit goes by the
    // path.
    std::fclose(file);
  }
  *stream = new FileStream(path, std::move(bytes), access != STGM_READ);
  return S_OK;
}

}  // namespace platform
