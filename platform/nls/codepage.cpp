// Code-page conversion between 8-bit texts and UTF-16 over ICU converters, for
// the supported pages only (UTF-8, UTF-7, US-ASCII, ISO 8859, the Windows and
// double-byte pages, OEM 437 and 850, Macintosh and KOI8). An unsupported page
// fails with ERROR_INVALID_PARAMETER rather than converting by another page.
#include "platform/nls/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/win32/errors.h"

namespace {

// Converts between byte texts and UTF-16 by resolving pseudo pages, fetching a converter from a
// per-thread cache and converting into a temporary buffer. The caller's buffer is written only
// once the whole result is known to fit, so a call that fails leaves it untouched. Both directions
// check arguments and flags before they ask for a converter, and set the error callbacks again on
// each call because the cached converter keeps them. Failures go through one helper that sets the
// last error and gives 0.
constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 437;

// The ICU name of a Windows code page; empty for a page not supported.
std::string ConverterName(UINT codePage) {
  switch (codePage) {
    case CP_UTF8: return "UTF-8";
    case CP_UTF7: return "UTF-7";
    case 20127: return "US-ASCII";
    case 437:
    case 850: return "ibm-" + std::to_string(codePage);
    case 932:
    case 936:
    case 949:
    case 950:
    case 874: return "windows-" + std::to_string(codePage);
    case 10000: return "macintosh";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default: break;
  }
  if (codePage >= 1250 && codePage <= 1258) return "windows-" + std::to_string(codePage);
  // The ISO part is the page less 28590: 28592 gives "iso-8859-2" and 28605 gives "iso-8859-15".
  // Pages 28600 to 28602 and 28604 fall through to the empty name.
  if (codePage >= 28591 && codePage <= 28599) return "iso-8859-" + std::to_string(codePage - 28590);
  if (codePage == 28603 || codePage == 28605) return "iso-8859-" + std::to_string(codePage - 28590);
  return std::string();
}

// Resolves one level only: page 1 becomes 437 and page 3 becomes 1252. CP_ACP passes through
// unchanged, so the public functions refuse it before calling here.
UINT ResolvePage(UINT codePage) {
  switch (codePage) {
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return 10000;
    case CP_THREAD_ACP: return GetACP();
    default: return codePage;
  }
}

bool IsUtfPage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_UTF7; }

// One converter per page and thread: ICU converters keep state and may not
// be shared between threads.
class ConverterCache {
 public:
  // Runs when the owning thread ends, since the cache is thread_local; a converter pointer must
  // not outlive its thread.
  ~ConverterCache() {
    for (auto& entry : m_converters) ucnv_close(entry.second);
  }
  UConverter* Get(UINT codePage) {
    auto found = m_converters.find(codePage);
    if (found != m_converters.end()) {
      // Clears shift state or a partial character left by the previous call. It does not restore
      // callbacks or the substitution character, so callers set those themselves.
      ucnv_reset(found->second);
      return found->second;
    }
    const std::string name = ConverterName(codePage);
    // An unsupported page is not remembered; each request for it comes back here and yields null
    // again.
    if (name.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status) || converter == nullptr) return nullptr;
    // Turns off fallback mappings, so a character without an exact counterpart goes to the error
    // callback instead of becoming a lookalike.
    ucnv_setFallback(converter, FALSE);
    m_converters.emplace(codePage, converter);
    return converter;
  }

 private:
  std::unordered_map<UINT, UConverter*> m_converters;
};

UConverter* GetConverter(UINT codePage) {
  thread_local ConverterCache cache;
  return cache.Get(codePage);
}

// Substitutes like ICU's substitute callback and notes that it did.
struct SubstituteContext {
  bool used = false;
};

void CountingSubstitute(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                        UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls back for reset, close and clone, whose reason values are above UCNV_IRREGULAR.
  // Only unassigned, illegal and irregular input may count as a replaced character.
  if (reason <= UCNV_IRREGULAR) {
    static_cast<SubstituteContext*>(const_cast<void*>(context))->used = true;
  }
  // The null context selects ICU's plain substitution; the counting context is meant for this
  // function alone and must not be passed on.
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, status);
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

UINT GetACP() noexcept { return kAnsiCodePage; }

UINT GetOEMCP() noexcept { return kOemCodePage; }

BOOL IsValidCodePage(UINT codePage) noexcept {
  if (codePage == CP_ACP) return FALSE;
  // Opens and caches the converter as a side effect, so the answer reflects what ICU can really
  // open and not just the list of names.
  return GetConverter(ResolvePage(codePage)) != nullptr ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR wide, int wideCount) noexcept {
  // A count of -1 means zero-terminated and is the only negative count accepted. A null buffer is
  // allowed only with a size of 0, which asks for the needed length.
  if (codePage == CP_ACP || text == nullptr || byteCount == 0 || byteCount < -1 || wideCount < 0 ||
      (wide == nullptr && wideCount > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const UINT page = ResolvePage(codePage);
  // MB_PRECOMPOSED is accepted for the other pages but has no effect on the conversion; the UTF
  // pages refuse it.
  const DWORD allowed = IsUtfPage(page) ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if ((flags & ~allowed) != 0) return Fail(ERROR_INVALID_FLAGS);
  UConverter* converter = GetConverter(page);
  if (converter == nullptr) return Fail(ERROR_INVALID_PARAMETER);

  // A text ended by its zero is converted up to it, and the zero is added
  // afterwards: a stateful page (UTF-7) would turn it into other units.
  const bool terminated = byteCount == -1;
  const size_t length = terminated ? std::strlen(text) : static_cast<size_t>(byteCount);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter,
                      (flags & MB_ERR_INVALID_CHARS) != 0 ? UCNV_TO_U_CALLBACK_STOP : UCNV_TO_U_CALLBACK_SUBSTITUTE,
                      nullptr, nullptr, nullptr, &status);
  std::u16string out;
  // The function is noexcept, so a failed allocation has to be caught here or it would end the
  // program.
  try {
    out.resize(length * 2 + 4);  // no page gives more than two code units per byte
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  UChar* target = reinterpret_cast<UChar*>(out.data());
  const char* source = text;
  status = U_ZERO_ERROR;
  // The TRUE flush argument marks the end of input, so a character cut short at the end is
  // reported to the callback instead of being held for a later call.
  ucnv_toUnicode(converter, &target, target + out.size(), &source, text + length, nullptr, TRUE, &status);
  if (U_FAILURE(status)) {
    return Fail(status == U_BUFFER_OVERFLOW_ERROR ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
  }
  // The spare units in the buffer leave room for this zero. "abc" with count -1 has length 3 and a
  // buffer of 10, and produces 4 units.
  if (terminated) *target++ = 0;
  const size_t produced = static_cast<size_t>(target - reinterpret_cast<UChar*>(out.data()));
  if (produced > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
  // The length query comes after the full conversion, so it reports the same errors as a real
  // call, apart from a buffer that is too small.
  if (wideCount == 0) return static_cast<int>(produced);
  if (produced > static_cast<size_t>(wideCount)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(wide, out.data(), produced * sizeof(WCHAR));
  return static_cast<int>(produced);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text, int byteCount,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) noexcept {
  if (codePage == CP_ACP || wide == nullptr || wideCount == 0 || wideCount < -1 || byteCount < 0 ||
      (text == nullptr && byteCount > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const UINT page = ResolvePage(codePage);
  if (IsUtfPage(page)) {
    // Even a null result flag is required here, so that callers cannot expect a replacement report
    // from a UTF page.
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  } else if ((flags & ~(WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS)) != 0) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  UConverter* converter = GetConverter(page);
  if (converter == nullptr) return Fail(ERROR_INVALID_PARAMETER);

  // As in MultiByteToWideChar: the zero is added, never converted.
  const bool terminated = wideCount == -1;
  size_t length = 0;
  if (terminated) {
    while (wide[length] != 0) ++length;
  } else {
    length = static_cast<size_t>(wideCount);
  }
  UErrorCode status = U_ZERO_ERROR;
  if (!IsUtfPage(page)) {
    const char substitute = (defaultChar != nullptr && defaultChar[0] != 0) ? defaultChar[0] : '?';
    // The cached converter still holds the substitute of an earlier call, so it is set each time,
    // back to '?' when the caller names none.
    ucnv_setSubstChars(converter, &substitute, 1, &status);
    // A refused substitute does not fail the call; the status is cleared because ICU functions do
    // nothing when handed an earlier failure.
    status = U_ZERO_ERROR;
  }
  SubstituteContext context;
  if ((flags & WC_ERR_INVALID_CHARS) != 0) {
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  } else {
    ucnv_setFromUCallBack(converter, CountingSubstitute, &context, nullptr, nullptr, &status);
  }
  std::string out;
  try {
    // ICU's largest character size bounds the bytes per code unit, and the 16 extra leave room for
    // shift sequences and the added zero.
    out.resize(length * static_cast<size_t>(ucnv_getMaxCharSize(converter)) + 16);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  char* target = out.data();
  const UChar* source = reinterpret_cast<const UChar*>(wide);
  status = U_ZERO_ERROR;
  ucnv_fromUnicode(converter, &target, out.data() + out.size(), &source, source + length, nullptr, TRUE, &status);
  // The converter stays cached: it must not keep a pointer to this call's
  // context.
  UErrorCode resetStatus = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &resetStatus);
  if (U_FAILURE(status)) {
    return Fail(status == U_BUFFER_OVERFLOW_ERROR ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
  }
  if (terminated) *target++ = 0;
  const size_t produced = static_cast<size_t>(target - out.data());
  if (produced > 0x7FFFFFFF) return Fail(ERROR_INVALID_PARAMETER);
  // Set before the size checks, so it is also filled in for a length query and when the buffer
  // proves too small. A character outside page 1252 gives '?' and TRUE.
  if (usedDefaultChar != nullptr) *usedDefaultChar = context.used ? TRUE : FALSE;
  if (byteCount == 0) return static_cast<int>(produced);
  if (produced > static_cast<size_t>(byteCount)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(text, out.data(), produced);
  return static_cast<int>(produced);
}
