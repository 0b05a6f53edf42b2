// GUIDs: comparison, and the registry text
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case digits)
// written into task memory or a caller's buffer.
#include "platform/ole/guid.h"

#include <cstring>

#include "platform/ole/taskmem.h"
#include "platform/win32/hex.h"

namespace {

// Compares GUIDs field by field and writes their registry text. Both public writers share
// WriteGuid, which checks no size, so each must first secure 39 characters, one by allocating them
// and the other by testing the caller's size. This length leaves out the terminator, hence the + 1
// wherever it is used.
constexpr int kGuidTextLength = 38;

// Writes the highest digit first and advances the caller's pointer, so successive calls append;
// four digits use the shifts 12, 8, 4 and 0.
void WriteHex(LPOLESTR& out, DWORD value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *out++ = platform::HexDigit((value >> shift) & 0xF);
}

void WriteGuid(REFGUID g, LPOLESTR out) {
  *out++ = u'{';
  WriteHex(out, g.Data1, 8);
  *out++ = u'-';
  WriteHex(out, g.Data2, 4);
  *out++ = u'-';
  WriteHex(out, g.Data3, 4);
  *out++ = u'-';
  // The first two bytes of Data4 form the fourth group and the other six the last.
  WriteHex(out, g.Data4[0], 2);
  WriteHex(out, g.Data4[1], 2);
  *out++ = u'-';
  for (int i = 2; i < 8; ++i) WriteHex(out, g.Data4[i], 2);
  *out++ = u'}';
  *out = 0;
}

}  // namespace

BOOL IsEqualGUID(REFGUID a, REFGUID b) noexcept {
  return (a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
          std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0)
             ? TRUE
             : FALSE;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) noexcept {
  if (text == nullptr) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
  if (*text == nullptr) return E_OUTOFMEMORY;
  WriteGuid(clsid, *text);
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) noexcept {
  if (buffer == nullptr || size < kGuidTextLength + 1) return 0;
  WriteGuid(guid, buffer);
  return kGuidTextLength + 1;
}
