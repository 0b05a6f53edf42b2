// Global memory blocks (the handles data transfer hands around) and a stream
// that reads and writes one.
//
// A handle names a block whose bytes may move when it grows; GlobalLock
// answers where they are now. A handle that is not a live block is refused
// (null, 0 or FALSE with ERROR_INVALID_HANDLE), never followed.
#pragma once

#include "platform/com/stream.h"
#include "platform/win32/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A new block of the size (0 allowed); its bytes are zero whatever the flags.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) noexcept;
// The block's bytes (null for an empty block or a bad handle).
LPVOID GlobalLock(HGLOBAL block) noexcept;
// FALSE with NO_ERROR: the lock count is not kept.
BOOL GlobalUnlock(HGLOBAL block) noexcept;
SIZE_T GlobalSize(HGLOBAL block) noexcept;
// Null when freed; the handle itself when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL block) noexcept;

// A stream over the block's bytes, position 0, its size the block's size:
// writes past the end grow the block, SetSize resizes it. A null block makes
// a new empty one. With deleteOnRelease the block is freed with the stream's
// last reference. E_INVALIDARG for a null out pointer or a bad handle.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) noexcept;
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for
// another stream.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) noexcept;
