// Chained allocations, the live-object and buffer counts, and the
// fault-injection table.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"

namespace {

// Every block starts with this header, padded to 16 bytes so that what
// follows keeps the alignment of any value.
constexpr ULONG kFirstMagic = 0x4D415046u;  // a first block
constexpr ULONG kMoreMagic = 0x4D41504Du;   // a chained block
// Stamped over the mark of a block right before std::free. It equals neither of the two live
// marks.
constexpr ULONG kFreedMagic = 0xDEADBEEFu;

// With 8-byte pointers the fields take 24 bytes, which alignas(16) rounds up to 32, so the
// caller's data begins 32 bytes into the malloc block.
struct alignas(16) BlockHeader {
  ULONG magic;
  BlockHeader* root;  // the first block of the chain (itself for a first block)
  BlockHeader* next;  // the next chained block (a first block: the first chained one)
};
// HeaderOf and DataOf move by exactly sizeof(BlockHeader). A size that is no multiple of 16 would
// push the caller's data off the alignment malloc gave the block.
static_assert(sizeof(BlockHeader) % 16 == 0);

// Counts first blocks, not chained ones: a buffer with five MAPIAllocateMore blocks hanging on it
// counts as one, and freeing it takes one off.
std::atomic<ULONG> g_liveBuffers{0};
std::atomic<ULONG> g_liveObjects{0};
// Guards the two link assignments in MAPIAllocateMore, so several threads can chain onto one
// buffer at the same time. MAPIFreeBuffer walks the chain without it, so no thread may still be
// adding to a buffer when it is freed.
std::mutex g_chainLock;

// Plain pointer arithmetic without a check: the argument must be the exact address DataOf gave,
// and callers deal with null before they come here.
BlockHeader* HeaderOf(LPVOID buffer) {
  return reinterpret_cast<BlockHeader*>(static_cast<BYTE*>(buffer) - sizeof(BlockHeader));
}

LPVOID DataOf(BlockHeader* header) { return reinterpret_cast<BYTE*>(header) + sizeof(BlockHeader); }

// Answers a block that is its own root with an empty chain; MAPIAllocateMore changes the root
// afterwards. The size is widened before the header is added, so a ULONG near its maximum does not
// wrap where size_t has 64 bits. The memory is not cleared.
BlockHeader* NewBlock(ULONG size, ULONG magic) {
  const std::size_t total = sizeof(BlockHeader) + static_cast<std::size_t>(size);
  // A request for zero bytes gets one spare byte, so the data address still lies inside the block
  // and not just past its end.
  void* memory = std::malloc(total == sizeof(BlockHeader) ? total + 1 : total);
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(memory);
  header->magic = magic;
  header->root = header;
  header->next = nullptr;
  return header;
}

// One planned failure. nth is the number of matching calls still to come, counting the one that
// fails, and goes down with each of them.
struct FaultEntry {
  std::string method;
  ULONG nth;
  HRESULT code;
};

std::mutex g_faultLock;
std::vector<FaultEntry> g_faults;

}  // namespace

// The result pointer is cleared before the allocation, so a caller sees null after a failure. On
// success the caller owns the block and gives it back with MAPIFreeBuffer.
SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
  if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  BlockHeader* header = NewBlock(cbSize, kFirstMagic);
  if (header == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  ++g_liveBuffers;
  *lppBuffer = DataOf(header);
  return S_OK;
}

// lpObject may be the first block or one already chained; the new block joins the root's list
// either way. With B chained onto A and then C onto B, the list runs A, C, B, and freeing A
// releases all three.
SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) {
  if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  if (lpObject == nullptr) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* owner = HeaderOf(lpObject);
  // The mark is read from the bytes in front of lpObject, so this turns away a wrong kind of block
  // but still needs a pointer that came from this allocator.
  if (owner->magic != kFirstMagic && owner->magic != kMoreMagic) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* root = owner->root;
  BlockHeader* header = NewBlock(cbSize, kMoreMagic);
  if (header == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  // Set before the block is linked and handed out, because a later MAPIAllocateMore on this block
  // finds the chain through it.
  header->root = root;
  {
    std::lock_guard<std::mutex> lock(g_chainLock);
    // Inserting right behind the root needs no walk, so the lock is held for two assignments
    // however long the chain is.
    header->next = root->next;
    root->next = header;
  }
  *lppBuffer = DataOf(header);
  return S_OK;
}

// Null counts as success. A chained block is refused and nothing is released, since it belongs to
// its root and goes when the root is freed.
ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
  if (lpBuffer == nullptr) return S_OK;
  BlockHeader* root = HeaderOf(lpBuffer);
  if (root->magic != kFirstMagic) return static_cast<ULONG>(MAPI_E_INVALID_PARAMETER);
  BlockHeader* chained = root->next;
  while (chained != nullptr) {
    // The link lives in the block being released, so it is read before std::free.
    BlockHeader* next = chained->next;
    chained->magic = kFreedMagic;
    std::free(chained);
    chained = next;
  }
  root->magic = kFreedMagic;
  std::free(root);
  --g_liveBuffers;
  return S_OK;
}

// Rows come before the set, because the set holds the pointers to them. A property array allocated
// as a first block is released here; one chained to the set is refused by MAPIFreeBuffer and goes
// with the set in the last call.
void FreeProws(LPSRowSet lpRows) {
  if (lpRows == nullptr) return;
  for (ULONG row = 0; row < lpRows->cRows; ++row) MAPIFreeBuffer(lpRows->aRow[row].lpProps);
  MAPIFreeBuffer(lpRows);
}

// Works as FreeProws does. An entry whose rgPropVals is null is passed over, so a partly filled
// list can be freed if its unused entries were zeroed.
void FreePadrlist(LPADRLIST lpAdrlist) {
  if (lpAdrlist == nullptr) return;
  for (ULONG entry = 0; entry < lpAdrlist->cEntries; ++entry) MAPIFreeBuffer(lpAdrlist->aEntries[entry].rgPropVals);
  MAPIFreeBuffer(lpAdrlist);
}

// Answers null in place of an allocator object, so callers have to use the MAPIAllocateBuffer
// family for memory shared with the library.
LPMALLOC MAPIGetDefaultMalloc() { return nullptr; }

namespace platform {

ULONG MapiLiveObjects() { return g_liveObjects.load(); }

ULONG MapiLiveBuffers() { return g_liveBuffers.load(); }

// Must be matched by one MapiObjectDestroyed. The count is unsigned, so one destruction too many
// at zero shows as 4294967295.
void MapiObjectCreated() { ++g_liveObjects; }

void MapiObjectDestroyed() { --g_liveObjects; }

// nth is 1 for the very next call of the method. A null name or a zero nth is ignored, and entries
// for the same method add up instead of replacing each other.
void SetMapiFault(const char* method, ULONG nth, HRESULT code) {
  if (method == nullptr || nth == 0) return;
  std::lock_guard<std::mutex> lock(g_faultLock);
  g_faults.push_back({method, nth, code});
}

void ClearMapiFaults() {
  std::lock_guard<std::mutex> lock(g_faultLock);
  g_faults.clear();
}

// Asking counts as one call of the method, so a method should ask once per call. With entries (M,
// 1, a) and (M, 3, b), three calls for M answer a, S_OK and b.
HRESULT MapiInjectedFault(const char* method) {
  std::lock_guard<std::mutex> lock(g_faultLock);
  if (g_faults.empty() || method == nullptr) return S_OK;
  HRESULT result = S_OK;
  for (auto entry = g_faults.begin(); entry != g_faults.end();) {
    if (entry->method != method) {
      ++entry;
      continue;
    }
    if (--entry->nth == 0) {
      // When several entries fall due on the same call, the one set first gives the code, and the
      // others are used up with it. The loop still runs on, so that later entries for the method
      // count this call too.
      if (result == S_OK) result = entry->code;
      // erase answers the entry after the removed one, so this branch must not step forward again.
      entry = g_faults.erase(entry);
    } else {
      ++entry;
    }
  }
  return result;
}

}  // namespace platform

namespace platform {

namespace {

// Answers null for a code without a text of its own; NewMapiError then writes the number instead.
const char* ErrorText(HRESULT result) {
  switch (result) {
    case MAPI_E_NOT_FOUND: return "The object could not be found.";
    case MAPI_E_NO_SUPPORT: return "The operation is not supported.";
    case MAPI_E_INVALID_PARAMETER: return "A parameter is not valid.";
    case MAPI_E_NOT_ENOUGH_MEMORY: return "Not enough memory.";
    case MAPI_E_CORRUPT_DATA: return "The data is corrupt.";
    case MAPI_E_CORRUPT_STORE: return "The message store is corrupt.";
    case MAPI_E_COLLISION: return "An object of that name already exists.";
    case MAPI_E_LOGON_FAILED: return "The logon failed.";
    case MAPI_E_USER_CANCEL: return "The operation was cancelled: no dialog can be shown.";
    case MAPI_E_NOT_INITIALIZED: return "The mail library has not been initialized.";
    case MAPI_E_NO_ACCESS: return "Access is denied.";
    case MAPI_E_DISK_ERROR: return "A disk error occurred.";
    case MAPI_E_NETWORK_ERROR: return "The message could not be handed over for delivery.";
    case MAPI_E_TIMEOUT: return "The operation did not end in time.";
    default: return nullptr;
  }
}

// The copy is chained to the given block and is freed with it. The target is set only on success,
// and wide text comes back behind the same LPTSTR type as 8-bit text.
HRESULT CopyText(const std::string& text, bool wide, LPVOID chain, LPTSTR* target) {
  LPVOID block = nullptr;
  if (wide) {
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    const HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(bytes), chain, &block);
    if (FAILED(hr)) return hr;
    auto* out = static_cast<char16_t*>(block);
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[text.size()] = 0;
  } else {
    const HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), chain, &block);
    if (FAILED(hr)) return hr;
    std::memcpy(block, text.c_str(), text.size() + 1);
  }
  *target = static_cast<LPTSTR>(block);
  return S_OK;
}

}  // namespace

namespace {

// What the last failure of this thread named, for its result code.
struct FailureDetail {
  HRESULT result = S_OK;
  std::string text;
};
// One per thread, so a failure noted on one thread does not turn up in the error record of
// another.
thread_local FailureDetail t_failureDetail;

}  // namespace

// Replaces what was noted before on this thread. The text waits until NewMapiError is asked about
// the same result code.
void SetMapiFailureDetail(HRESULT result, std::string detail) {
  t_failureDetail.result = result;
  t_failureDetail.text = std::move(detail);
}

// Builds the record and both texts as one chain, which the caller frees with a single
// MAPIFreeBuffer of the record. MAPI_UNICODE picks the width of both texts.
HRESULT NewMapiError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  if ((flags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  LPVOID block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(sizeof(MAPIERROR), &block);
  if (FAILED(hr)) return hr;
  auto* record = static_cast<LPMAPIERROR>(block);
  // Leaves ulContext at zero and both text pointers null until CopyText fills them.
  std::memset(record, 0, sizeof(MAPIERROR));
  record->ulVersion = MAPI_ERROR_VERSION;
  record->ulLowLevelError = static_cast<ULONG>(result);
  const char* known = ErrorText(result);
  char code[32];
  std::snprintf(code, sizeof code, "Error 0x%08X.", static_cast<unsigned>(result));
  const bool wide = (flags & MAPI_UNICODE) != 0;
  // For a code that ErrorText does not know, such as 0x80040108, the text becomes "Error
  // 0x80040108."
  std::string text = known != nullptr ? known : code;
  // The detail is added only when it was noted for this very code, and is then cleared so that it
  // is told once. A detail for another code stays for a later request.
  if (t_failureDetail.result == result && !t_failureDetail.text.empty()) {
    text += " " + t_failureDetail.text;
    t_failureDetail = FailureDetail();
  }
  hr = CopyText(text, wide, block, &record->lpszError);
  if (SUCCEEDED(hr)) hr = CopyText("Mail library", wide, block, &record->lpszComponent);
  if (FAILED(hr)) {
    // The texts hang on this first block, so freeing it also releases an lpszError that was
    // already copied.
    MAPIFreeBuffer(block);
    return hr;
  }
  *error = record;
  return S_OK;
}

}  // namespace platform
