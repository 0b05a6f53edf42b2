// The compressed-RTF stream wrapper and RTF synchronisation entry points.
#include <algorithm>
#include <new>
#include <string>

#include "platform/com/stream.h"
#include "platform/mapi/compressed_rtf.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_object.h"

namespace {

// Any flag bit outside these makes WrapCompressedRTFStream answer MAPI_E_UNKNOWN_FLAGS.
constexpr ULONG kWrapFlags = MAPI_MODIFY | MAPI_CREATE | STORE_UNCOMPRESSED_RTF;

// Every byte of a stream from its start.
HRESULT ReadAll(IStream* stream, std::string* bytes) {
  // A zero offset from STREAM_SEEK_SET rewinds the stream, so its earlier position does not
  // matter. After a full read it stands at its end.
  LARGE_INTEGER start{};
  HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  bytes->clear();
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    hr = stream->Read(buffer, sizeof buffer, &read);
    if (FAILED(hr)) return hr;
    // Only a read of zero bytes means the end; a read shorter than the buffer goes round again.
    if (read == 0) return S_OK;
    bytes->append(buffer, read);
  }
}

// A stream of RTF text written by the caller: Commit compresses what it
// holds into the underlying stream (and commits that); what was written and
// not committed is not written.
class CRtfWriteStream : public platform::MapiObject<IStream> {
 public:
  // Takes over the caller's reference to the buffer but adds its own to the target. The destructor
  // gives back one of each.
  CRtfWriteStream(IStream* target, IStream* buffer, bool uncompressed)
      : m_target(target), m_buffer(buffer), m_uncompressed(uncompressed) {
    m_target->AddRef();
  }
  ~CRtfWriteStream() override {
    m_buffer->Release();
    m_target->Release();
  }

  // Reading, writing, seeking and resizing work on the uncompressed text in the buffer; the target
  // stays untouched until Commit.
  HRESULT Read(void* data, ULONG count, ULONG* read) override { return m_buffer->Read(data, count, read); }
  HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    return m_buffer->Write(data, count, written);
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return m_buffer->Seek(move, origin, position);
  }
  HRESULT SetSize(ULARGE_INTEGER size) override { return m_buffer->SetSize(size); }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    return m_buffer->CopyTo(target, count, read, written);
  }
  // Prepares the whole result in memory, then empties the target, writes it in pieces and commits
  // it. The first failing step ends the work and its code is answered.
  HRESULT Commit(DWORD flags) override {
    if (const HRESULT fault = platform::MapiInjectedFault("WrapCompressedRTFStream::Commit"); fault != S_OK) {
      return fault;
    }
    std::string rtf;
    HRESULT hr = ReadAll(m_buffer, &rtf);
    if (FAILED(hr)) return hr;
    // Checked before the target is emptied, so text that is too large leaves the stored RTF as it
    // was.
    if (rtf.size() > platform::kCompressedRtfMaxSize) return MAPI_E_TOO_BIG;
    const std::string compressed = m_uncompressed ? platform::StoreRtfUncompressed(rtf) : platform::CompressRtf(rtf);
    ULARGE_INTEGER none{};
    // Cuts the target to zero length first, or a result shorter than the old content would leave
    // the old tail behind it.
    hr = m_target->SetSize(none);
    LARGE_INTEGER start{};
    if (SUCCEEDED(hr)) hr = m_target->Seek(start, STREAM_SEEK_SET, nullptr);
    std::size_t done = 0;
    while (SUCCEEDED(hr) && done < compressed.size()) {
      // Pieces of at most 1 MiB keep the count within a ULONG: 2.5 MiB goes out as 1, 1 and 0.5
      // MiB. A partial write is made good, because the next piece starts at what was really
      // written.
      const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(compressed.size() - done, 1u << 20));
      ULONG written = 0;
      hr = m_target->Write(compressed.data() + done, chunk, &written);
      // A write that succeeds without taking a byte would keep this loop running for ever, so it
      // is turned into an error.
      if (SUCCEEDED(hr) && written == 0) hr = MAPI_E_DISK_ERROR;
      done += written;
    }
    if (SUCCEEDED(hr)) hr = m_target->Commit(flags);
    return hr;
  }
  HRESULT Revert() override { return m_buffer->Revert(); }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD flags) override { return m_buffer->Stat(stat, flags); }
  // Clears the caller's pointer before refusing, so no stale value is taken for a stream.
  HRESULT Clone(IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 private:
  IStream* m_target;
  IStream* m_buffer;
  bool m_uncompressed;
};

}  // namespace

// With MAPI_MODIFY the caller gets a CRtfWriteStream over an empty buffer and nothing is read from
// the compressed stream. Otherwise the whole stream is decompressed now and answered as a memory
// stream.
HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream) {
  if (lpUncompressedRTFStream == nullptr || lpCompressedRTFStream == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lpUncompressedRTFStream = nullptr;
  if ((ulFlags & ~kWrapFlags) != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (const HRESULT fault = platform::MapiInjectedFault("WrapCompressedRTFStream"); fault != S_OK) return fault;
  const bool uncompressed = (ulFlags & STORE_UNCOMPRESSED_RTF) != 0;
  IStream* buffer = nullptr;
  if ((ulFlags & MAPI_MODIFY) != 0) {
    HRESULT hr = platform::CreateMemoryStream(nullptr, 0, &buffer);
    if (FAILED(hr)) return hr;
    *lpUncompressedRTFStream = new (std::nothrow) CRtfWriteStream(lpCompressedRTFStream, buffer, uncompressed);
    // The buffer changes owner only when the constructor runs, so it has to be released here when
    // the object could not be allocated.
    if (*lpUncompressedRTFStream == nullptr) {
      buffer->Release();
      return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    return S_OK;
  }
  std::string compressed;
  HRESULT hr = ReadAll(lpCompressedRTFStream, &compressed);
  if (FAILED(hr)) return hr;
  std::string rtf;
  // Either form reads back, whatever the store says it keeps.
  if (platform::DecompressRtf(compressed, rtf) != platform::CompressedRtfError::kNone) return MAPI_E_CORRUPT_DATA;
  return platform::CreateMemoryStream(rtf.data(), rtf.size(), lpUncompressedRTFStream);
}

// The library's messages bring PR_BODY, PR_HTML and PR_RTF_COMPRESSED into
// step whenever one of them is written, so there is nothing left to do here.
HRESULT RTFSync(LPMESSAGE lpMessage, ULONG ulFlags, BOOL* lpfMessageUpdated) {
  // Set before the checks, so a caller that passes a null message or an unknown flag still finds
  // FALSE in its variable.
  if (lpfMessageUpdated != nullptr) *lpfMessageUpdated = FALSE;
  if (lpMessage == nullptr || lpfMessageUpdated == nullptr) return MAPI_E_INVALID_PARAMETER;
  if ((ulFlags & ~(RTF_SYNC_RTF_CHANGED | RTF_SYNC_BODY_CHANGED)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  return S_OK;
}
