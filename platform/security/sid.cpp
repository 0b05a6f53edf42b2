// Security identifiers in their binary form: revision, sub-authority count, the
// six-byte identifier authority (most significant byte first) and the 32-bit
// sub-authorities little-endian, read byte by byte so any alignment works; and
// their "S-1-..." text form, refused with ERROR_INVALID_SID when malformed.
#include "platform/security/sid.h"

#include <cstring>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "platform/win32/hex.h"

namespace {

// The SID is read byte by byte: callers pass buffers of any alignment.
const BYTE* AsBytes(PSID sid) { return static_cast<const BYTE*>(sid); }

void AppendDecimal(std::u16string& out, ULONGLONG value) {
  char buffer[24];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += static_cast<char16_t>(buffer[--n]);
}

// Reads a decimal or "0x" hexadecimal number up to the next "-" or the end;
// false for an empty number, a stray character or a value above `max`.
bool ReadNumber(LPCWSTR& p, ULONGLONG max, ULONGLONG& value) {
  unsigned base = 10;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
    base = 16;
    p += 2;
  }
  value = 0;
  int digits = 0;
  for (; *p != 0 && *p != u'-'; ++p, ++digits) {
    const int digit = base == 16 ? platform::HexDigitValue(*p) : (*p >= u'0' && *p <= u'9' ? *p - u'0' : -1);
    if (digit < 0) return false;
    const auto d = static_cast<unsigned>(digit);
    if (value > (max - d) / base) return false;
    value = value * base + d;
  }
  return digits > 0;
}

}  // namespace

BOOL IsValidSid(PSID sid) noexcept {
  const BYTE* s = AsBytes(sid);
  return (s != nullptr && s[0] == SID_REVISION && s[1] <= SID_MAX_SUB_AUTHORITIES) ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID sid) noexcept {
  if (!IsValidSid(sid)) return 0;
  return 8u + 4u * AsBytes(sid)[1];
}

BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) noexcept {
  if (sid == nullptr || text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *text = nullptr;
  if (!IsValidSid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  const BYTE* s = AsBytes(sid);
  std::u16string out;
  try {
    out = u"S-1-";
    const BYTE* a = s + 2;
    if (a[0] == 0 && a[1] == 0) {
      AppendDecimal(out, (static_cast<ULONGLONG>(a[2]) << 24) | (static_cast<ULONGLONG>(a[3]) << 16) |
                             (static_cast<ULONGLONG>(a[4]) << 8) | a[5]);
    } else {
      out += u"0x";
      platform::AppendHex(out, a, 6);
    }
    for (BYTE i = 0; i < s[1]; ++i) {
      DWORD sub;
      std::memcpy(&sub, s + 8 + 4 * i, sizeof sub);
      out += u'-';
      AppendDecimal(out, sub);
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  auto* copy = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (out.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  *text = copy;
  return TRUE;
}

BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid) noexcept {
  if (text == nullptr || sid == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *sid = nullptr;
  LPCWSTR p = text;
  if ((p[0] != u'S' && p[0] != u's') || p[1] != u'-') {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  p += 2;
  ULONGLONG revision = 0;
  ULONGLONG authority = 0;
  if (!ReadNumber(p, 0xFF, revision) || revision != SID_REVISION || *p != u'-') {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  ++p;
  if (!ReadNumber(p, 0xFFFFFFFFFFFFull, authority)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  DWORD subs[SID_MAX_SUB_AUTHORITIES];
  int count = 0;
  while (*p == u'-') {
    ++p;
    ULONGLONG value = 0;
    if (count == SID_MAX_SUB_AUTHORITIES || !ReadNumber(p, 0xFFFFFFFFull, value)) {
      SetLastError(ERROR_INVALID_SID);
      return FALSE;
    }
    subs[count++] = static_cast<DWORD>(value);
  }
  if (*p != 0) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  const SIZE_T length = 8 + 4 * static_cast<SIZE_T>(count);
  auto* bytes = static_cast<BYTE*>(LocalAlloc(LPTR, length));
  if (bytes == nullptr) return FALSE;
  bytes[0] = SID_REVISION;
  bytes[1] = static_cast<BYTE>(count);
  for (int i = 0; i < 6; ++i) bytes[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  std::memcpy(bytes + 8, subs, 4 * static_cast<SIZE_T>(count));
  *sid = bytes;
  return TRUE;
}
