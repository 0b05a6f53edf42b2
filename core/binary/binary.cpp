// Byte-block values: a block of bytes and a security identifier (SID) in its
// binary form. The persisted text is the upper-case hexadecimal form, two
// digits per byte; the reader never refuses a text (characters that are not
// hexadecimal digits count 0), so an old or damaged file still loads.
#include "core/binary/binary.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/containers/array.h"
#include "core/containers/ptr.h"
#include "core/numbers.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/utility.h"
#include "platform/ole/guid.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"

// Keeps a growable block of bytes in m_bytes and converts it from and to SIDs, strings, byte
// arrays and hexadecimal text. SetFrom chooses the conversion by the runtime class of its source,
// while LoadFromText and SaveToText go through the hexadecimal form. SetData and Append do the raw
// copying and accept a pointer into the block itself. CVOKSID adds no data, just the conversion to
// SID text. A size change can move the storage, so a pointer from GetData must be fetched again
// afterwards.
IMPLEMENT_DYNCREATE(CVOKBinary, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKSID, CVOKBinary)

namespace {

// TRUE when p points into the `count` bytes at `start` (total pointer order).
bool PointsInto(const BYTE* p, const BYTE* start, INT_PTR count) {
  if (start == nullptr || count <= 0) return false;
  // The built-in < on pointers into unrelated arrays has an unspecified result; std::less orders
  // them consistently.
  const std::less<const BYTE*> before;
  return !before(p, start) && before(p, start + count);
}

}  // namespace

// --- Construction ----------------------------------------------------------

CVOKBinary::CVOKBinary(const void* sid) { SetFromSid(sid); }

// A constructor cannot pass on SetFrom's FALSE: an object of a class that SetFrom does not take
// leaves the block empty.
CVOKBinary::CVOKBinary(const CVOKObject* value) { SetFrom(value); }

CVOKBinary::CVOKBinary(const CVOKString& hexText) { SetFromHexText(hexText); }

CVOKBinary& CVOKBinary::operator=(const CVOKBinary& other) {
  Copy(other);
  return *this;
}

// --- Root operations ---------------------------------------------------------

BOOL CVOKBinary::Clear() {
  m_bytes.RemoveAll();
  m_bytes.FreeExtra();
  return TRUE;
}

BOOL CVOKBinary::IsEmpty() const { return m_bytes.IsEmpty(); }

BOOL CVOKBinary::SaveToText(CVOKString& out) const {
  out = GetHexText();
  return TRUE;
}

// The text "41" becomes the single byte 0x41 here, whereas SetFrom with the same string stores its
// characters: 34 00 31 00 00 00.
BOOL CVOKBinary::LoadFromText(const CVOKString& text) {
  SetFromHexText(text);
  return TRUE;
}

// Strings give their bytes with a terminator; they are never read as
// hexadecimal here (LoadFromText does that).
BOOL CVOKBinary::SetFrom(const CVOKObject* source) {
  // This test must precede Clear, which would otherwise wipe the source. From there on a refused
  // source leaves the block empty, not with its old bytes.
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKBinary* binary = DYNAMIC_DOWNCAST(CVOKBinary, source)) {
    m_bytes.Copy(binary->m_bytes);
    return TRUE;
  }
  if (const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, source)) {
    const int length = text->GetLength();
    // "ab" needs (2 + 1) * 2 = 6 bytes: 61 00 62 00 00 00. The loop writes the first four; the
    // last two keep the zeros that SetSize gives new bytes, which holds because the block was
    // cleared before.
    if (!m_bytes.SetSize((static_cast<INT_PTR>(length) + 1) * 2)) return FALSE;
    BYTE* out = m_bytes.GetData();
    for (int i = 0; i < length; ++i) {
      const WCHAR unit = text->GetAt(i);
      out[2 * i] = LOBYTE(unit);
      out[2 * i + 1] = HIBYTE(unit);
    }
    return TRUE;  // the last two bytes are the zero terminator
  }
  if (const CVOKStringASCII* ascii = DYNAMIC_DOWNCAST(CVOKStringASCII, source)) {
    // The added 1 takes the terminator along, so "ab" gives three bytes: 61 62 00.
    SetData(reinterpret_cast<const BYTE*>(ascii->GetString()), ascii->GetLength() + 1);
    return TRUE;
  }
  if (const CVOKStringUnicodeOrASCII* either = DYNAMIC_DOWNCAST(CVOKStringUnicodeOrASCII, source)) {
    // The result depends on the form held: "ab" gives six bytes when wide and three when ASCII.
    if (either->IsWide()) return SetFrom(&either->GetWide());
    return SetFrom(&either->GetASCII());
  }
  if (const CVOKArrayBYTE* bytes = DYNAMIC_DOWNCAST(CVOKArrayBYTE, source)) {
    CopyElements(*bytes);
    return TRUE;
  }
  return FALSE;
}

// --- Operations of their own -------------------------------------------------

void CVOKBinary::SetFromSid(const void* sid) {
  Clear();
  if (sid == nullptr) return;
  // The byte count is read from the SID's own header, so the pointer must refer to a valid SID.
  SetData(static_cast<const BYTE*>(sid), GetLengthSid(const_cast<void*>(sid)));
}

void CVOKBinary::Copy(const CVOKBinary& other) {
  if (&other != this) m_bytes.Copy(other.m_bytes);
}

void CVOKBinary::CopyElements(const CVOKArrayBYTE& bytes) {
  const INT count = bytes.GetCount();
  // An empty array has no element 0 whose address could be taken below.
  if (count <= 0) {
    Clear();
    return;
  }
  SetData(&bytes.ElementAt(0), count);
}

BOOL CVOKBinary::IsEqual(const CVOKBinary* other) const {
  if (!IsValidPointer(other)) return FALSE;
  return IsEqualData(*other);
}

BOOL CVOKBinary::IsEqualData(const CVOKBinary& other) const {
  const INT_PTR count = GetSize();
  if (count != other.GetSize()) return FALSE;
  // Empty blocks may have no buffer, and memcmp must not be given null pointers even for a length
  // of 0.
  if (count == 0) return TRUE;
  return std::memcmp(GetData(), other.GetData(), static_cast<size_t>(count)) == 0 ? TRUE : FALSE;
}

BOOL CVOKBinary::IsNotEqualData(const CVOKBinary& other) const { return IsEqualData(other) ? FALSE : TRUE; }

void CVOKBinary::SetData(const BYTE* bytes, INT_PTR count) {
  if (bytes == nullptr || count <= 0) {
    Clear();
    return;
  }
  // Resizing could free or cut off the source bytes, so they are read from a temporary copy at the
  // same offset. For a pointer to byte 4 of this block, the second call reads from byte 4 of the
  // copy; that address is outside this block, so the recursion ends there.
  if (PointsInto(bytes, GetData(), GetSize())) {
    const CVOKBinary copy(*this);  // the bytes lie inside this block
    SetData(copy.GetData() + (bytes - GetData()), count);
    return;
  }
  if (!m_bytes.SetSize(count)) {
    Clear();
    return;
  }
  std::memcpy(m_bytes.GetData(), bytes, static_cast<size_t>(count));
}

INT_PTR CVOKBinary::Append(const BYTE* bytes, INT_PTR count) {
  if (bytes == nullptr || count <= 0) return 0;
  if (PointsInto(bytes, GetData(), GetSize())) {
    const CVOKBinary copy(*this);
    return Append(copy.GetData() + (bytes - GetData()), count);
  }
  // The old size is kept because it is the offset at which the new bytes start once the block has
  // grown.
  const INT_PTR old = GetSize();
  if (!m_bytes.SetSize(old + count)) return 0;
  std::memcpy(m_bytes.GetData() + old, bytes, static_cast<size_t>(count));
  return count;
}

// The byte form copies the bytes first when they lie in this block, so
// other may be this block.
void CVOKBinary::Append(const CVOKBinary& other) { Append(other.GetData(), other.GetSize()); }

INT_PTR CVOKBinary::AddByte(BYTE value) { return m_bytes.Add(value); }

void CVOKBinary::SetSize(INT_PTR count) {
  if (count >= 0 && count != GetSize()) m_bytes.SetSize(count);
}

INT_PTR CVOKBinary::GetLengthWithoutTrailingZeros() const {
  for (INT_PTR i = GetSize(); i > 0; --i) {
    if (m_bytes.GetAt(i - 1) != 0) return i;
  }
  return 0;
}

// Compares the position of the first zero byte with the length up to the last non-zero byte. 41 42
// 00 00 gives 2 and 2, so TRUE; 41 00 42 00 gives 1 and 3, so FALSE. An empty or all-zero block
// gives 0 and 0, so TRUE.
BOOL CVOKBinary::IsSingleByteText() const {
  INT_PTR beforeZero = 0;
  while (beforeZero < GetSize() && m_bytes.GetAt(beforeZero) != 0) ++beforeZero;
  return beforeZero == GetLengthWithoutTrailingZeros() ? TRUE : FALSE;
}

BOOL CVOKBinary::GetGUIDBytes(GUID& guid) const {
  if (GetSize() != 16) return FALSE;
  // Copying field by field with memcpy puts no alignment demand on the byte buffer. Nothing is
  // swapped: on little-endian Windows 78 56 34 12 gives Data1 = 0x12345678.
  std::memcpy(&guid.Data1, GetData(), 4);
  std::memcpy(&guid.Data2, GetData() + 4, 2);
  std::memcpy(&guid.Data3, GetData() + 6, 2);
  std::memcpy(guid.Data4, GetData() + 8, 8);
  return TRUE;
}

CVOKString CVOKBinary::GetHexText() const { return BytesToHexText(GetData(), static_cast<SIZE_T>(GetSize())); }

void CVOKBinary::SetFromHexText(const CVOKString& text) {
  m_bytes.RemoveAll();
  if (text.IsEmpty()) {
    Clear();
    return;
  }
  std::vector<BYTE> bytes;
  ReadHexBytesLeniently(text.GetCString().view(), bytes);  // the text is never changed
  if (!m_bytes.SetSize(static_cast<INT_PTR>(bytes.size()))) return;
  std::copy(bytes.begin(), bytes.end(), m_bytes.GetData());
}

// Runs through the key in rounds that get one byte shorter, then starts over. A key of 4 bytes is
// used at indexes 0 1 2, 0 1, 0, then 0 1 2 again. The sequence depends on the key alone, not on
// the data, which is why a second pass undoes the first.
void CVOKBinary::XorWithKey(const CVOKBinary& key, BOOL everySecond) {
  const INT_PTR keyLength = key.GetSize();
  if (keyLength == 0 || GetSize() == 0) return;
  // Without the copy, bytes already changed would be read back as key bytes.
  const CVOKBinary keyCopy(key);  // the key may be this block
  const BYTE* k = keyCopy.GetData();
  const INT_PTR step = everySecond ? 2 : 1;
  INT_PTR n = keyLength - 1;
  INT_PTR j = 0;
  INT_PTR index = 0;
  BYTE* bytes = m_bytes.GetData();
  for (INT_PTR p = 0; p < GetSize(); p += step) {
    // The key index moves on once per changed byte, not per position, so with a step of 2 the
    // bytes at 0, 2 and 4 take the first three key indexes.
    bytes[p] ^= k[index];
    ++index;
    ++j;
    if (j >= n) {
      index = 0;
      j = 0;
      --n;
      // A round length below 1 starts the cycle again. For a key of one byte n stays at 0 and
      // index 0 serves throughout.
      if (n < 1) n = keyLength - 1;
    }
  }
}

// --- SID -----------------------------------------------------------------------

CVOKSID::CVOKSID(const CVOKObject* value) { SetFrom(value); }

CVOKString CVOKSID::GetStringSid() const {
  // A SID's fixed header takes 8 bytes, and IsValidSid reads it, so shorter blocks must be turned
  // away first.
  if (GetSize() < 8) return CVOKString();
  // Only bytes that hold the whole SID are handed to the conversion.
  BYTE* sid = const_cast<BYTE*>(GetData());
  // The SID states its own length: with one subauthority, as in S-1-5-18, it is 8 + 4 = 12 bytes.
  // Bytes beyond that length are tolerated.
  if (!IsValidSid(sid) || static_cast<INT_PTR>(GetLengthSid(sid)) > GetSize()) return CVOKString();
  CVOKPtrLocalMemory<char16_t> text;
  if (!ConvertSidToStringSidW(sid, text.Receive())) return CVOKString();
  return CVOKString(text.GetTyped());
}

void CVOKBinary::RemoveByte(INT_PTR index) {
  if (index < 0 || index >= GetSize()) return;
  m_bytes.RemoveAt(index);
}

void CVOKBinary::InsertByte(INT_PTR index, BYTE value) {
  if (index >= GetSize()) {
    AddByte(value);
    return;
  }
  m_bytes.InsertAt(index < 0 ? 0 : index, value);
}

void CVOKBinary::SetFromText(const CVOKString& text) {
  const std::u16string_view units = text.GetCString().view();
  SetSize(static_cast<INT_PTR>(units.size() * 2 + 2));
  BYTE* out = GetData();
  for (size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
  }
  // The terminator is written explicitly because SetSize clears just newly added bytes; a block
  // that was already long enough still holds old ones here.
  out[units.size() * 2] = 0;
  out[units.size() * 2 + 1] = 0;
}
