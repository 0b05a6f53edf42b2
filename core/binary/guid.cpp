// GUID values, persisted in the registry form with braces
// ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"). A text that is no GUID reads as
// the empty GUID and the read fails, never as a partly filled one.
#include "core/binary/guid.h"

#include <cstring>

#include "core/binary/binary.h"
#include "core/containers/array.h"
#include "core/utility.h"
#include "platform/ole/taskmem.h"

// Holds one GUID in m_guid and converts it to and from text, sixteen bytes and other value
// objects. Text and byte input meet in SetFromTextOrderBytes, which builds the fields from bytes
// in the order the text shows them; ToBinary is the reverse. The readers clear the value first and
// fill it only once the length is known to fit, so rejected text or bytes leave the null GUID.
IMPLEMENT_DYNCREATE(CVOKGUID, CVOKObject)

namespace {

// The framework's failure rule for a numeric result of a library call.
bool IsFailedResult(HRESULT hr) { return hr < 0 || (hr > 16000000 && hr < 16000050); }

}  // namespace

CVOKGUID::CVOKGUID(const GUID* guid) {
  if (guid != nullptr) m_guid = *guid;
}

CVOKGUID::CVOKGUID(CVOKString text) { SetFromText(text); }

CVOKGUID::CVOKGUID(DWORD a, DWORD b, DWORD c, DWORD d) {
  m_guid.Data1 = a;
  m_guid.Data2 = static_cast<WORD>(b >> 16);
  m_guid.Data3 = static_cast<WORD>(b & 0xFFFF);
  for (int i = 0; i < 4; ++i) {
    // The top byte goes first: c = 0x01020304 gives Data4[0..3] = 01 02 03 04, and d fills
    // Data4[4..7] likewise.
    m_guid.Data4[i] = static_cast<BYTE>(c >> (24 - 8 * i));
    m_guid.Data4[4 + i] = static_cast<BYTE>(d >> (24 - 8 * i));
  }
}

CVOKGUID& CVOKGUID::operator=(const CVOKGUID& other) {
  m_guid = other.m_guid;
  return *this;
}

BOOL CVOKGUID::Clear() {
  m_guid = GUID_NULL;
  return TRUE;
}

BOOL CVOKGUID::IsEmpty() const { return IsEqualGUID(m_guid, GUID_NULL); }

BOOL CVOKGUID::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  return GetText(out);
}

BOOL CVOKGUID::SaveToText(CVOKString& out) const {
  // The null GUID is stored as an empty text, which LoadFromText turns back into the null GUID.
  if (IsEmpty()) {
    out.Clear();
    return TRUE;
  }
  return GetText(out);
}

// A text it cannot read leaves the null GUID; the answer is always TRUE.
BOOL CVOKGUID::LoadFromText(const CVOKString& text) {
  if (text.IsEmpty()) {
    Clear();
  } else {
    SetFromText(text);
  }
  return TRUE;
}

BOOL CVOKGUID::SetFrom(const CVOKObject* source) {
  // Without this test, the Clear below would wipe the source before it is copied.
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKGUID* other = DYNAMIC_DOWNCAST(CVOKGUID, source)) {
    m_guid = other->m_guid;
    return TRUE;
  }
  if (const CVOKBinary* binary = DYNAMIC_DOWNCAST(CVOKBinary, source)) return SetFromBinary(*binary);
  if (const CVOKArrayBYTE* bytes = DYNAMIC_DOWNCAST(CVOKArrayBYTE, source)) {
    if (bytes->GetCount() != 16) return FALSE;
    SetFromTextOrderBytes(&bytes->ElementAt(0));
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

BOOL CVOKGUID::IsEqual(const CVOKGUID& other) const { return IsEqualGUID(m_guid, other.m_guid); }

BOOL CVOKGUID::GetText(CVOKString& out) const {
  out.Clear();
  if (IsEmpty()) return TRUE;
  LPOLESTR text = nullptr;
  const HRESULT hr = StringFromCLSID(m_guid, &text);
  if (IsFailedResult(hr)) return FALSE;
  out.SetText(text);
  // StringFromCLSID allocates the text with the COM task allocator, so the caller frees it, and
  // only after SetText has read it.
  CoTaskMemFree(text);
  return out.IsEmpty() ? FALSE : TRUE;
}

BOOL CVOKGUID::SetFromText(const CVOKString& text) {
  Clear();
  BYTE bytes[16] = {};
  int digits = 0;
  for (const WCHAR ch : text.GetCString().view()) {
    if (ch == u'{' || ch == u'}' || ch == u'-') continue;
    // The first digit of a pair ends up in the high half: "3F" gives 3, then 3 * 16 + 15 = 63. The
    // bound keeps a 33rd digit from writing past bytes[15]; the count below then rejects the text.
    if (digits < 32) bytes[digits / 2] = static_cast<BYTE>(bytes[digits / 2] * 16 + HexDigitValue(ch));
    if (++digits > 32) return FALSE;
  }
  if (digits != 32) return FALSE;
  SetFromTextOrderBytes(bytes);
  return TRUE;
}

void CVOKGUID::ToBinary(CVOKBinary& out) const {
  BYTE bytes[16];
  // Shifting gives the same order on any machine: Data1 = 0x01020304 yields 01 02 03 04.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(m_guid.Data1 >> (24 - 8 * i));
  bytes[4] = HIBYTE(m_guid.Data2);
  bytes[5] = LOBYTE(m_guid.Data2);
  bytes[6] = HIBYTE(m_guid.Data3);
  bytes[7] = LOBYTE(m_guid.Data3);
  std::memcpy(bytes + 8, m_guid.Data4, 8);
  out.SetData(bytes, 16);
}

BOOL CVOKGUID::SetFromBinary(const CVOKBinary& bytes) {
  Clear();
  if (bytes.GetSize() != 16) return FALSE;
  SetFromTextOrderBytes(bytes.GetData());
  return TRUE;
}

void CVOKGUID::SetFromTextOrderBytes(const BYTE* b) {
  // The casts come before the shifts because a BYTE promotes to signed int, where a first byte of
  // 0x80 or more would reach the sign bit.
  m_guid.Data1 =
      (static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) | (static_cast<DWORD>(b[2]) << 8) | b[3];
  m_guid.Data2 = static_cast<WORD>((b[4] << 8) | b[5]);
  m_guid.Data3 = static_cast<WORD>((b[6] << 8) | b[7]);
  std::memcpy(m_guid.Data4, b + 8, 8);
}
