// Property values as the mail library hands them out: deep copies into
// MAPIAllocateBuffer chains (freed with the chain's root), comparison for
// sorting and restrictions, the missing-value form (PT_ERROR with
// MAPI_E_NOT_FOUND), and a byte form for keeping a value in a store.
#include "platform/mapi/objects/mapi_props.h"

#include <cstring>
#include <string>

#include "platform/mapi/mapi.h"
#include "platform/win32/ascii.h"
#include "platform/win32/utf8.h"

namespace platform {

namespace {

// Counts UTF-16 units without the terminator. The text must not be null, so callers test for that
// first.
std::size_t WideLength(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The guard keeps the cast to ULONG from cutting off a large size and allocating too little. A
// size of zero asks for one byte, so that a successful call still has a real block behind it.
HRESULT More(std::size_t size, LPVOID chain, LPVOID* out) {
  *out = nullptr;
  if (size > 0xFFFFFFF0u) return MAPI_E_NOT_ENOUGH_MEMORY;
  return MAPIAllocateMore(static_cast<ULONG>(size == 0 ? 1 : size), chain, out);
}

// The target is written only on success. The callers below start with a null local pointer, so
// after a failure they store null and not a stray address.
HRESULT CopyBytes(const void* source, std::size_t size, LPVOID chain, void** target) {
  LPVOID block = nullptr;
  const HRESULT hr = More(size, chain, &block);
  if (FAILED(hr)) return hr;
  if (size > 0) std::memcpy(block, source, size);
  *target = block;
  return S_OK;
}

// Null stays null and does not turn into an empty string; the difference survives the copy.
HRESULT CopyString8(LPSTR source, LPVOID chain, LPSTR* target) {
  if (source == nullptr) {
    *target = nullptr;
    return S_OK;
  }
  void* copy = nullptr;
  const HRESULT hr = CopyBytes(source, std::strlen(source) + 1, chain, &copy);
  *target = static_cast<LPSTR>(copy);
  return hr;
}

HRESULT CopyWide(LPWSTR source, LPVOID chain, LPWSTR* target) {
  if (source == nullptr) {
    *target = nullptr;
    return S_OK;
  }
  void* copy = nullptr;
  const HRESULT hr = CopyBytes(source, (WideLength(source) + 1) * sizeof(char16_t), chain, &copy);
  *target = static_cast<LPWSTR>(copy);
  return hr;
}

// An empty binary always comes out as count 0 with a null pointer, even if the source had a count
// without data or a pointer without a count.
HRESULT CopyBinary(const SBinary& source, LPVOID chain, SBinary* target) {
  target->cb = source.cb;
  target->lpb = nullptr;
  if (source.cb == 0 || source.lpb == nullptr) {
    target->cb = 0;
    return S_OK;
  }
  void* copy = nullptr;
  const HRESULT hr = CopyBytes(source.lpb, source.cb, chain, &copy);
  target->lpb = static_cast<LPBYTE>(copy);
  return hr;
}

// Copies the elements of a multi-valued property into the chain, each with
// `copyOne`, and points `target` at the copy.
template <class Element, class CopyOne>
HRESULT CopyElements(Element* source, ULONG elements, LPVOID chain, Element** target, CopyOne copyOne) {
  void* copy = nullptr;
  // If a later element fails, this block and the copies made so far stay on the chain and go when
  // its root is freed. The target is not changed in that case.
  HRESULT hr = More(sizeof(Element) * elements, chain, &copy);
  if (FAILED(hr)) return hr;
  auto* items = static_cast<Element*>(copy);
  for (ULONG i = 0; i < elements; ++i) {
    hr = copyOne(source[i], chain, &items[i]);
    if (FAILED(hr)) return hr;
  }
  *target = items;
  return S_OK;
}

// Zero means "not a fixed-size type", and callers use it as that test. Text and binary values fall
// there, and so does PT_BOOLEAN, which is handled apart wherever it is supported; a multi-valued
// boolean with elements is therefore refused as an invalid type.
std::size_t FixedElementSize(ULONG type) {
  switch (type) {
    case PT_I2: return sizeof(SHORT);
    case PT_LONG: return sizeof(LONG);
    case PT_R4: return sizeof(float);
    case PT_DOUBLE:
    case PT_APPTIME: return sizeof(double);
    case PT_CURRENCY: return sizeof(CURRENCY);
    case PT_SYSTIME: return sizeof(FILETIME);
    case PT_CLSID: return sizeof(GUID);
    case PT_I8: return sizeof(LARGE_INTEGER);
    default: return 0;
  }
}

// The array of a multi-valued value: count and element pointer, for the
// fixed-size element types.
void* MultiArray(const SPropValue& value, ULONG* count) {
  // Every S*Array has the same shape: a count, then a pointer.
  const SShortArray& shape = value.Value.MVi;
  *count = shape.cValues;
  return shape.lpi;
}

// Appends the bytes as they lie in memory, so the order is that of the machine. On a little-endian
// one a ULONG count of 3 is written as 03 00 00 00.
template <class T>
void PutLe(std::string* bytes, T value) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes->append(reinterpret_cast<const char*>(raw), sizeof(T));
}

void PutCount(std::string* bytes, ULONG count) { PutLe<ULONG>(bytes, count); }

// Walks over encoded bytes without copying them. The position never passes the end, which keeps
// the subtractions in Take and Left from wrapping around. The pointers it gives out are valid only
// as long as the bytes it was made from.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
  bool Take(std::size_t size, const char** data) {
    // Compares with what is left instead of adding size to the position, since that sum could
    // overflow for a huge length read from the bytes. A refused request does not move the
    // position.
    if (m_bytes.size() - m_position < size) return false;
    *data = m_bytes.data() + m_position;
    m_position += size;
    return true;
  }
  bool TakeCount(ULONG* count) {
    const char* data = nullptr;
    if (!Take(sizeof(ULONG), &data)) return false;
    // Copied with memcpy because a count behind a text of odd length is not aligned for a direct
    // read.
    std::memcpy(count, data, sizeof(ULONG));
    return true;
  }
  std::size_t Left() const { return m_bytes.size() - m_position; }

 private:
  std::string_view m_bytes;
  std::size_t m_position = 0;
};

// The element must be at least as large as the type's fixed size. A type without one would append
// nothing and still answer S_OK, so callers check the type before.
HRESULT EncodeFixed(ULONG type, const void* element, std::string* bytes) {
  const std::size_t size = FixedElementSize(type);
  bytes->append(static_cast<const char*>(element), size);
  return S_OK;
}

// Null and empty text both become zero bytes, so a null string comes back from decoding as an
// empty one. Nothing is appended when the text cannot be converted.
HRESULT EncodeWide(LPCWSTR text, std::string* bytes) {
  std::string utf8;
  if (text != nullptr && !EncodeUtf8(std::u16string_view(text, WideLength(text)), utf8, false)) {
    return MAPI_E_BAD_VALUE;
  }
  bytes->append(utf8);
  return S_OK;
}

// The encoded form has no terminator, so one is added before the copy; its length comes from the
// bytes around it.
HRESULT DecodeWide(std::string_view utf8, LPVOID chain, LPWSTR* text) {
  const std::u16string wide = DecodeUtf8(utf8);
  void* copy = nullptr;
  std::u16string terminated = wide;
  terminated.push_back(u'\0');
  const HRESULT hr = CopyBytes(terminated.data(), terminated.size() * sizeof(char16_t), chain, &copy);
  *text = static_cast<LPWSTR>(copy);
  return hr;
}

HRESULT DecodeString8(std::string_view raw, LPVOID chain, LPSTR* text) {
  // A zero inside the text would silently shorten it for every reader that stops at the
  // terminator, so such bytes count as damaged.
  if (raw.find('\0') != std::string_view::npos) return MAPI_E_CORRUPT_DATA;
  std::string terminated(raw);
  terminated.push_back('\0');
  void* copy = nullptr;
  const HRESULT hr = CopyBytes(terminated.data(), terminated.size(), chain, &copy);
  *text = static_cast<LPSTR>(copy);
  return hr;
}

HRESULT DecodeBinary(std::string_view raw, LPVOID chain, SBinary* binary) {
  // The const_cast only satisfies the struct's field type. CopyBinary reads through the pointer
  // and never writes.
  SBinary source{static_cast<ULONG>(raw.size()), reinterpret_cast<LPBYTE>(const_cast<char*>(raw.data()))};
  return CopyBinary(source, chain, binary);
}

// Compares UTF-16 units, not whole characters: U+10000 begins with 0xD800 and so sorts before
// U+FF00. A null text equals an empty one.
int CompareWide(LPCWSTR a, LPCWSTR b, bool ignore_case) {
  if (a == nullptr) a = u"";
  if (b == nullptr) b = u"";
  for (;; ++a, ++b) {
    char16_t x = *a;
    char16_t y = *b;
    if (ignore_case) {
      x = FoldAscii(x);
      y = FoldAscii(y);
    }
    // A shorter text that is a prefix of the other sorts first, because its terminator 0 is
    // compared with a real unit. This also ends the loop before either text is overrun.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

int CompareNarrow(LPCSTR a, LPCSTR b, bool ignore_case) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    // Read as unsigned so that byte 0xE9 sorts after 'z' (0x7A); as a signed char it would be
    // negative and come first.
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (ignore_case) {
      x = static_cast<unsigned char>(FoldAscii(x));
      y = static_cast<unsigned char>(FoldAscii(y));
    }
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Compares the common part byte by byte, then the lengths: 01 02 comes before 01 02 00, and both
// come before 01 03. The memcmp is skipped when one side is empty, since its pointer may be null.
int CompareBinary(const SBinary& a, const SBinary& b) {
  const ULONG common = a.cb < b.cb ? a.cb : b.cb;
  if (common > 0) {
    const int order = std::memcmp(a.lpb, b.lpb, common);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (a.cb == b.cb) return 0;
  return a.cb < b.cb ? -1 : 1;
}

// Uses comparisons and no subtraction, so values far apart cannot overflow. Two values that are
// not ordered, such as a floating-point NaN and a number, count as equal.
template <class T>
int Order(T a, T b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

ULONGLONG FileTimeValue(const FILETIME& time) {
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 with low 0
  // gives 0x100000000.
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The type says which union member is read, so both values must have that type; ComparePropValues
// makes sure of it. Types without a rule here compare as equal.
int CompareSingle(ULONG type, const PV& a, const PV& b, bool ignore_case) {
  switch (type) {
    case PT_I2: return Order(a.i, b.i);
    case PT_LONG: return Order(a.l, b.l);
    case PT_R4: return Order(a.flt, b.flt);
    case PT_DOUBLE: return Order(a.dbl, b.dbl);
    case PT_APPTIME: return Order(a.at, b.at);
    case PT_CURRENCY: return Order(a.cur.int64, b.cur.int64);
    // Any non-zero value counts as true, so 1 and 0xFFFF are equal.
    case PT_BOOLEAN: return Order(a.b != 0, b.b != 0);
    case PT_I8: return Order(a.li.QuadPart, b.li.QuadPart);
    case PT_SYSTIME: return Order(FileTimeValue(a.ft), FileTimeValue(b.ft));
    case PT_STRING8: return CompareNarrow(a.lpszA, b.lpszA, ignore_case);
    case PT_UNICODE: return CompareWide(a.lpszW, b.lpszW, ignore_case);
    case PT_BINARY: return CompareBinary(a.bin, b.bin);
    case PT_CLSID: {
      // A missing GUID sorts before a present one, and two missing ones are equal. Present GUIDs
      // are ordered by their bytes in memory, not by their printed form.
      if (a.lpguid == nullptr || b.lpguid == nullptr) return Order(a.lpguid != nullptr, b.lpguid != nullptr);
      const int order = std::memcmp(a.lpguid, b.lpguid, sizeof(GUID));
      return order == 0 ? 0 : (order < 0 ? -1 : 1);
    }
    case PT_ERROR: return Order(a.err, b.err);
    default: return 0;
  }
}

// The element `index` of a multi-valued value as a single value.
PV Element(const SPropValue& value, ULONG index) {
  PV element{};
  switch (PROP_TYPE(value.ulPropTag) & ~MV_FLAG) {
    case PT_I2: element.i = value.Value.MVi.lpi[index]; break;
    case PT_LONG: element.l = value.Value.MVl.lpl[index]; break;
    case PT_R4: element.flt = value.Value.MVflt.lpflt[index]; break;
    case PT_DOUBLE: element.dbl = value.Value.MVdbl.lpdbl[index]; break;
    case PT_APPTIME: element.at = value.Value.MVat.lpat[index]; break;
    case PT_CURRENCY: element.cur = value.Value.MVcur.lpcur[index]; break;
    case PT_SYSTIME: element.ft = value.Value.MVft.lpft[index]; break;
    case PT_I8: element.li = value.Value.MVli.lpli[index]; break;
    case PT_CLSID: element.lpguid = &value.Value.MVguid.lpguid[index]; break;
    case PT_STRING8: element.lpszA = value.Value.MVszA.lppszA[index]; break;
    case PT_UNICODE: element.lpszW = value.Value.MVszW.lppszW[index]; break;
    case PT_BINARY: element.bin = value.Value.MVbin.lpbin[index]; break;
    default: break;
  }
  return element;
}

// Turns a three-way order into the answer of one operator: with order -1, RELOP_LE and RELOP_NE
// hold and RELOP_EQ does not.
bool Relop(ULONG relop, int order) {
  switch (relop) {
    case RELOP_LT: return order < 0;
    case RELOP_LE: return order <= 0;
    case RELOP_GT: return order > 0;
    case RELOP_GE: return order >= 0;
    case RELOP_EQ: return order == 0;
    case RELOP_NE: return order != 0;
    default: return false;
  }
}

// The lookup needs the whole tag, type included. A column that came back as not found has type
// PT_ERROR and so does not match the tag asked for; the second test covers a restriction that
// itself names a PT_ERROR tag.
const SPropValue* RowValue(ULONG count, const SPropValue* row, ULONG tag) {
  const SPropValue* value = FindProp(count, row, tag);
  if (value == nullptr || PROP_TYPE(value->ulPropTag) == PT_ERROR) return nullptr;
  return value;
}

// The low 16 bits of the level choose full, prefix or substring matching, and any other value
// there is treated as substring. With "port" in "report", the substring search succeeds at
// position 2, while prefix and full string fail. An empty pattern is found in every text, but as a
// full string only in an empty one.
bool ContainsAt(std::u16string_view text, std::u16string_view pattern, ULONG level, bool ignore_case) {
  auto equal = [ignore_case](char16_t a, char16_t b) { return ignore_case ? FoldAscii(a) == FoldAscii(b) : a == b; };
  auto matchAt = [&](std::size_t at) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (!equal(text[at + i], pattern[i])) return false;
    }
    return true;
  };
  // Has to come before matchAt, which reads pattern.size() units without checking the end of the
  // text.
  if (pattern.size() > text.size()) return false;
  switch (level & 0xFFFFu) {
    case FL_FULLSTRING: return text.size() == pattern.size() && matchAt(0);
    case FL_PREFIX: return matchAt(0);
    default:
      for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        if (matchAt(at)) return true;
      }
      return false;
  }
}

// Brings text of both widths and binary data into one form so that ContainsAt can compare them.
// Each byte becomes one unit of the same number, so an 8-bit pattern can be found in a wide column
// and a byte pattern in a binary one.
std::u16string WideOf(ULONG type, const PV& value) {
  if (type == PT_UNICODE) {
    return value.lpszW == nullptr ? std::u16string() : std::u16string(value.lpszW, WideLength(value.lpszW));
  }
  if (type == PT_STRING8) {
    std::u16string wide;
    for (const char* c = value.lpszA == nullptr ? "" : value.lpszA; *c != 0; ++c) {
      wide.push_back(static_cast<unsigned char>(*c));
    }
    return wide;
  }
  if (type == PT_BINARY) {
    std::u16string wide;
    for (ULONG i = 0; i < value.bin.cb; ++i) wide.push_back(value.bin.lpb[i]);
    return wide;
  }
  return std::u16string();
}

// Text is measured in bytes with its terminator: "abc" is 4 as PT_STRING8 and 8 as PT_UNICODE. A
// null text is 0.
std::size_t SizeOf(const SPropValue& value) {
  const ULONG type = PROP_TYPE(value.ulPropTag);
  switch (type) {
    case PT_STRING8: return value.Value.lpszA == nullptr ? 0 : std::strlen(value.Value.lpszA) + 1;
    case PT_UNICODE: return value.Value.lpszW == nullptr ? 0 : (WideLength(value.Value.lpszW) + 1) * sizeof(char16_t);
    case PT_BINARY: return value.Value.bin.cb;
    case PT_BOOLEAN: return sizeof(USHORT);
    default: return FixedElementSize(type);
  }
}

// Evaluates the restriction tree by recursion. Two outcomes are kept apart: a malformed tree fails
// with MAPI_E_TOO_COMPLEX, while a row that lacks the property, or has it in an unsuitable type,
// gives S_OK with no match. The answer is false from the start, so the cases simply return when
// there is nothing to compare.
HRESULT Match(const SRestriction* restriction, ULONG count, const SPropValue* row, int depth, bool* match) {
  *match = false;
  // The depth limit bounds the stack use and also ends a tree that points back into itself. The
  // root is depth 0, so up to 65 levels are accepted.
  if (restriction == nullptr || depth > 64) return MAPI_E_TOO_COMPLEX;
  const auto& res = restriction->res;
  switch (restriction->rt) {
    case RES_AND:
    case RES_OR: {
      const bool isAnd = restriction->rt == RES_AND;
      const ULONG parts = isAnd ? res.resAnd.cRes : res.resOr.cRes;
      const SRestriction* list = isAnd ? res.resAnd.lpRes : res.resOr.lpRes;
      if (parts > 0 && list == nullptr) return MAPI_E_TOO_COMPLEX;
      // Starting value for no parts at all: an empty AND matches every row, an empty OR none.
      bool result = isAnd;
      for (ULONG i = 0; i < parts; ++i) {
        bool part = false;
        // The loop does not stop once the result is settled, so a malformed part fails the call
        // even behind a part that has already decided the answer.
        const HRESULT hr = Match(&list[i], count, row, depth + 1, &part);
        if (FAILED(hr)) return hr;
        if (isAnd && !part) result = false;
        if (!isAnd && part) result = true;
      }
      *match = result;
      return S_OK;
    }
    // Turns "no match" into a match whatever the cause, so NOT around a comparison also accepts
    // rows that lack the property.
    case RES_NOT: {
      bool inner = false;
      const HRESULT hr = Match(res.resNot.lpRes, count, row, depth + 1, &inner);
      if (FAILED(hr)) return hr;
      *match = !inner;
      return S_OK;
    }
    case RES_CONTENT: {
      const SContentRestriction& content = res.resContent;
      if (content.lpProp == nullptr) return MAPI_E_TOO_COMPLEX;
      const ULONG patternType = PROP_TYPE(content.lpProp->ulPropTag);
      const std::u16string pattern = WideOf(patternType, content.lpProp->Value);
      const bool ignoreCase = (content.ulFuzzyLevel & (FL_IGNORECASE | FL_LOOSE)) != 0;
      const SPropValue* value = RowValue(count, row, content.ulPropTag);
      if (value == nullptr) return S_OK;
      const ULONG type = PROP_TYPE(value->ulPropTag);
      if ((type & MV_FLAG) != 0) {
        ULONG elements = 0;
        MultiArray(*value, &elements);
        // A multi-valued column matches as soon as one of its elements does.
        for (ULONG i = 0; i < elements && !*match; ++i) {
          *match = ContainsAt(WideOf(type & ~MV_FLAG, Element(*value, i)), pattern, content.ulFuzzyLevel, ignoreCase);
        }
        return S_OK;
      }
      if (type != PT_UNICODE && type != PT_STRING8 && type != PT_BINARY) return S_OK;
      *match = ContainsAt(WideOf(type, value->Value), pattern, content.ulFuzzyLevel, ignoreCase);
      return S_OK;
    }
    case RES_PROPERTY: {
      const SPropertyRestriction& property = res.resProperty;
      if (property.lpProp == nullptr || property.relop > RELOP_NE) return MAPI_E_TOO_COMPLEX;
      const SPropValue* value = RowValue(count, row, property.ulPropTag);
      if (value == nullptr) return S_OK;
      // Without equal types there is no match, not even for RELOP_NE. ComparePropValues would
      // otherwise order the two by their type numbers and give an answer unrelated to the values.
      if (PROP_TYPE(value->ulPropTag) != PROP_TYPE(property.lpProp->ulPropTag)) return S_OK;
      *match = Relop(property.relop, ComparePropValues(*value, *property.lpProp));
      return S_OK;
    }
    case RES_COMPAREPROPS: {
      const SComparePropsRestriction& compare = res.resCompareProps;
      if (compare.relop > RELOP_NE) return MAPI_E_TOO_COMPLEX;
      const SPropValue* a = RowValue(count, row, compare.ulPropTag1);
      const SPropValue* b = RowValue(count, row, compare.ulPropTag2);
      // Both columns must be present and of one type; two missing columns do not count as equal.
      if (a == nullptr || b == nullptr || PROP_TYPE(a->ulPropTag) != PROP_TYPE(b->ulPropTag)) return S_OK;
      *match = Relop(compare.relop, ComparePropValues(*a, *b));
      return S_OK;
    }
    case RES_BITMASK: {
      const SBitMaskRestriction& mask = res.resBitMask;
      const SPropValue* value = RowValue(count, row, mask.ulPropTag);
      if (value == nullptr || PROP_TYPE(value->ulPropTag) != PT_LONG) return S_OK;
      // Example: value 6 (binary 110) with mask 1 has no common bit, so BMR_EQZ matches; with mask
      // 2 it does not, and the other relation does.
      const bool zero = (value->Value.ul & mask.ulMask) == 0;
      *match = mask.relBMR == BMR_EQZ ? zero : !zero;
      return S_OK;
    }
    case RES_SIZE: {
      const SSizeRestriction& size = res.resSize;
      if (size.relop > RELOP_NE) return MAPI_E_TOO_COMPLEX;
      const SPropValue* value = RowValue(count, row, size.ulPropTag);
      if (value == nullptr) return S_OK;
      *match = Relop(size.relop, Order<std::size_t>(SizeOf(*value), size.cb));
      return S_OK;
    }
    case RES_EXIST: {
      const ULONG tag = res.resExist.ulPropTag;
      for (ULONG i = 0; i < count; ++i) {
        // Compares the ID only, unlike the cases above: a column present in another type still
        // exists, but one holding PT_ERROR does not.
        if (PROP_ID(row[i].ulPropTag) == PROP_ID(tag) && PROP_TYPE(row[i].ulPropTag) != PT_ERROR) *match = true;
      }
      return S_OK;
    }
    default: return MAPI_E_TOO_COMPLEX;
  }
}

}  // namespace

// Keeps the ID of the tag asked for, so the caller can tell which property is missing: 0x3001001F
// becomes 0x3001000A.
SPropValue NotFoundValue(ULONG tag) {
  SPropValue value{};
  value.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
  value.Value.err = MAPI_E_NOT_FOUND;
  return value;
}

// The struct assignment brings over the tag and all plain numbers; types with pointers then
// replace those with copies on the chain. The chain has to be the root of a MAPIAllocateBuffer
// block, because MAPIAllocateMore hangs the copies on it. After a failure the target may still
// point into the source, so callers have to discard it.
HRESULT CopyPropValue(SPropValue* target, const SPropValue& source, LPVOID chain) {
  if (target == nullptr || chain == nullptr) return MAPI_E_INVALID_PARAMETER;
  *target = source;
  const ULONG type = PROP_TYPE(source.ulPropTag);
  switch (type) {
    case PT_STRING8: return CopyString8(source.Value.lpszA, chain, &target->Value.lpszA);
    case PT_UNICODE: return CopyWide(source.Value.lpszW, chain, &target->Value.lpszW);
    case PT_BINARY: return CopyBinary(source.Value.bin, chain, &target->Value.bin);
    case PT_CLSID: {
      if (source.Value.lpguid == nullptr) return S_OK;
      void* copy = nullptr;
      const HRESULT hr = CopyBytes(source.Value.lpguid, sizeof(GUID), chain, &copy);
      target->Value.lpguid = static_cast<LPGUID>(copy);
      return hr;
    }
    default: break;
  }
  if ((type & MV_FLAG) == 0) return S_OK;
  // Drops the instance bit along with the multi-value bit, so that the plain element type is left
  // for the switch.
  const ULONG element = type & ~(MV_FLAG | MV_INSTANCE);
  ULONG elements = 0;
  void* array = MultiArray(source, &elements);
  // Either half missing makes the array empty; count and pointer are reset together so that no
  // reader meets one without the other.
  if (elements == 0 || array == nullptr) {
    target->Value.MVi.cValues = 0;
    target->Value.MVi.lpi = nullptr;
    return S_OK;
  }
  switch (element) {
    case PT_STRING8:
      return CopyElements(source.Value.MVszA.lppszA, elements, chain, &target->Value.MVszA.lppszA, CopyString8);
    case PT_UNICODE:
      return CopyElements(source.Value.MVszW.lppszW, elements, chain, &target->Value.MVszW.lppszW, CopyWide);
    case PT_BINARY:
      return CopyElements(source.Value.MVbin.lpbin, elements, chain, &target->Value.MVbin.lpbin, CopyBinary);
    default: {
      const std::size_t size = FixedElementSize(element);
      if (size == 0) return MAPI_E_INVALID_TYPE;
      void* copy = nullptr;
      const HRESULT hr = CopyBytes(array, size * elements, chain, &copy);
      // Writing through MVi serves every fixed-size type, because the array structs share one
      // layout. The count is already there from the struct assignment.
      target->Value.MVi.lpi = static_cast<SHORT*>(copy);
      return hr;
    }
  }
}

// The array is the root of the chain and all copied data hangs on it, so one MAPIFreeBuffer frees
// everything, here after a failure as well as later at the caller. A count of zero still gives a
// block to free.
HRESULT CopyPropValues(ULONG count, const SPropValue* source, LPSPropValue* target) {
  if (target == nullptr || (count > 0 && source == nullptr)) return MAPI_E_INVALID_PARAMETER;
  *target = nullptr;
  LPVOID block = nullptr;
  const std::size_t size = sizeof(SPropValue) * (count == 0 ? 1 : count);
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(size), &block);
  if (FAILED(hr)) return hr;
  auto* values = static_cast<LPSPropValue>(block);
  std::memset(values, 0, size);
  for (ULONG i = 0; i < count; ++i) {
    hr = CopyPropValue(&values[i], source[i], block);
    if (FAILED(hr)) {
      MAPIFreeBuffer(block);
      return hr;
    }
  }
  *target = values;
  return S_OK;
}

// A null tag pointer is accepted with a count of zero, which is what an empty vector may pass. The
// tags are copied, so the caller's list can go away afterwards.
HRESULT NewPropTagArray(ULONG count, const ULONG* tags, LPSPropTagArray* target) {
  if (target == nullptr || (count > 0 && tags == nullptr)) return MAPI_E_INVALID_PARAMETER;
  *target = nullptr;
  LPVOID block = nullptr;
  const HRESULT hr = MAPIAllocateBuffer(CbNewSPropTagArray(count), &block);
  if (FAILED(hr)) return hr;
  auto* array = static_cast<LPSPropTagArray>(block);
  array->cValues = count;
  if (count > 0) std::memcpy(array->aulPropTag, tags, sizeof(ULONG) * count);
  *target = array;
  return S_OK;
}

// Matches the whole tag: 0x3001001F is not found where the row has 0x3001001E. With duplicates the
// first one wins. The pointer leads into the caller's array and lives no longer than that.
const SPropValue* FindProp(ULONG count, const SPropValue* values, ULONG tag) {
  if (values == nullptr) return nullptr;
  for (ULONG i = 0; i < count; ++i) {
    if (values[i].ulPropTag == tag) return &values[i];
  }
  return nullptr;
}

// Values of different types are ordered by type number, which keeps a sort consistent even though
// the values cannot be compared. Multi-valued ones go element by element, then by count: {1, 2}
// comes before {1, 2, 3}, and {1, 5} after it.
int ComparePropValues(const SPropValue& a, const SPropValue& b, bool ignore_case) {
  const ULONG typeA = PROP_TYPE(a.ulPropTag);
  const ULONG typeB = PROP_TYPE(b.ulPropTag);
  if (typeA != typeB) return Order(typeA, typeB);
  if ((typeA & MV_FLAG) == 0) return CompareSingle(typeA, a.Value, b.Value, ignore_case);
  ULONG countA = 0;
  ULONG countB = 0;
  MultiArray(a, &countA);
  MultiArray(b, &countB);
  const ULONG common = countA < countB ? countA : countB;
  const ULONG element = typeA & ~(MV_FLAG | MV_INSTANCE);
  for (ULONG i = 0; i < common; ++i) {
    const int order = CompareSingle(element, Element(a, i), Element(b, i), ignore_case);
    if (order != 0) return order;
  }
  return Order(countA, countB);
}

// Starts the recursion at depth 0. The row is only read, and the match is false whenever an error
// is returned.
HRESULT MatchRestriction(const SRestriction* restriction, ULONG count, const SPropValue* row, bool* match) {
  if (match == nullptr) return MAPI_E_INVALID_PARAMETER;
  return Match(restriction, count, row, 0, match);
}

// The bytes do not say what type they hold, so the tag has to be kept beside them for
// DecodePropValue. A multi-valued value is a count followed by its elements, and text or binary
// elements carry their length: PT_STRING8 elements "ab" and "" take 4 + (4 + 2) + (4 + 0) = 14
// bytes. After a failure the string may hold a part of the value and must not be stored.
HRESULT EncodePropValue(const SPropValue& value, std::string* bytes) {
  if (bytes == nullptr) return MAPI_E_INVALID_PARAMETER;
  bytes->clear();
  const ULONG type = PROP_TYPE(value.ulPropTag);
  switch (type) {
    // Reduces any true value to 1, since decoding refuses everything except 0 and 1.
    case PT_BOOLEAN: PutLe<USHORT>(bytes, value.Value.b != 0 ? 1 : 0); return S_OK;
    case PT_STRING8:
      if (value.Value.lpszA != nullptr) bytes->append(value.Value.lpszA);
      return S_OK;
    case PT_UNICODE: return EncodeWide(value.Value.lpszW, bytes);
    case PT_BINARY:
      if (value.Value.bin.cb > 0) bytes->append(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
      return S_OK;
    case PT_CLSID:
      if (value.Value.lpguid == nullptr) return MAPI_E_BAD_VALUE;
      return EncodeFixed(type, value.Value.lpguid, bytes);
    case PT_I2:
    case PT_LONG:
    case PT_R4:
    case PT_DOUBLE:
    case PT_APPTIME:
    case PT_CURRENCY:
    case PT_SYSTIME:
    // Each member of the union begins at its address, so the same call serves all of these types
    // and the type sets how many bytes are taken.
    case PT_I8: return EncodeFixed(type, &value.Value, bytes);
    default: break;
  }
  if ((type & MV_FLAG) == 0) return MAPI_E_INVALID_TYPE;
  const ULONG element = type & ~(MV_FLAG | MV_INSTANCE);
  ULONG elements = 0;
  void* array = MultiArray(value, &elements);
  if (elements > 0 && array == nullptr) return MAPI_E_BAD_VALUE;
  PutCount(bytes, elements);
  for (ULONG i = 0; i < elements; ++i) {
    const PV item = Element(value, i);
    std::string piece;
    switch (element) {
      case PT_STRING8:
        if (item.lpszA != nullptr) piece = item.lpszA;
        break;
      case PT_UNICODE: {
        const HRESULT hr = EncodeWide(item.lpszW, &piece);
        if (FAILED(hr)) return hr;
        break;
      }
      case PT_BINARY:
        if (item.bin.cb > 0) piece.assign(reinterpret_cast<const char*>(item.bin.lpb), item.bin.cb);
        break;
      // Leaves the switch by continuing the loop, which skips the length written below; elements
      // of fixed size have none, and the decoder expects none.
      case PT_CLSID: EncodeFixed(element, item.lpguid, bytes); continue;
      default:
        if (FixedElementSize(element) == 0) return MAPI_E_INVALID_TYPE;
        EncodeFixed(element, &item, bytes);
        continue;
    }
    PutCount(bytes, static_cast<ULONG>(piece.size()));
    bytes->append(piece);
  }
  return S_OK;
}

// Reverse of EncodePropValue, and strict: a wrong length, a count that does not fit or bytes left
// over all give MAPI_E_CORRUPT_DATA. The bytes may come from a store, so each length is checked
// before it is used. Copies land on the chain, and after a failure they stay there until the root
// is freed.
HRESULT DecodePropValue(ULONG tag, std::string_view bytes, LPVOID chain, SPropValue* value) {
  if (value == nullptr || chain == nullptr) return MAPI_E_INVALID_PARAMETER;
  *value = SPropValue{};
  value->ulPropTag = tag;
  const ULONG type = PROP_TYPE(tag);
  switch (type) {
    case PT_BOOLEAN: {
      if (bytes.size() != sizeof(USHORT)) return MAPI_E_CORRUPT_DATA;
      USHORT flag = 0;
      std::memcpy(&flag, bytes.data(), sizeof flag);
      if (flag > 1) return MAPI_E_CORRUPT_DATA;  // stored values are 0 or 1
      value->Value.b = flag;
      return S_OK;
    }
    case PT_STRING8: return DecodeString8(bytes, chain, &value->Value.lpszA);
    case PT_UNICODE: return DecodeWide(bytes, chain, &value->Value.lpszW);
    case PT_BINARY: return DecodeBinary(bytes, chain, &value->Value.bin);
    case PT_CLSID: {
      if (bytes.size() != sizeof(GUID)) return MAPI_E_CORRUPT_DATA;
      void* copy = nullptr;
      const HRESULT hr = CopyBytes(bytes.data(), sizeof(GUID), chain, &copy);
      value->Value.lpguid = static_cast<LPGUID>(copy);
      return hr;
    }
    case PT_I2:
    case PT_LONG:
    case PT_R4:
    case PT_DOUBLE:
    case PT_APPTIME:
    case PT_CURRENCY:
    case PT_SYSTIME:
    case PT_I8:
      // The exact length is needed here, because the copy below writes as many bytes into the
      // union as were given.
      if (bytes.size() != FixedElementSize(type)) return MAPI_E_CORRUPT_DATA;
      std::memcpy(&value->Value, bytes.data(), bytes.size());
      return S_OK;
    default: break;
  }
  if ((type & MV_FLAG) == 0) return MAPI_E_INVALID_TYPE;
  const ULONG element = type & ~(MV_FLAG | MV_INSTANCE);
  Reader reader(bytes);
  ULONG elements = 0;
  if (!reader.TakeCount(&elements)) return MAPI_E_CORRUPT_DATA;
  const std::size_t fixed = FixedElementSize(element);
  const bool variable = element == PT_STRING8 || element == PT_UNICODE || element == PT_BINARY;
  if (!variable && fixed == 0) return MAPI_E_INVALID_TYPE;
  // Every element takes at least four bytes (a length) or its fixed size:
  // a count the bytes cannot hold is refused before anything is allocated.
  const std::size_t least = variable ? sizeof(ULONG) : fixed;
  if (elements > reader.Left() / least) return MAPI_E_CORRUPT_DATA;
  // The value was zeroed at the top, so an empty array needs nothing more: count 0 and a null
  // pointer, the same form CopyPropValue gives.
  if (elements == 0) {
    if (reader.Left() != 0) return MAPI_E_CORRUPT_DATA;
    return S_OK;
  }
  if (!variable) {
    // The count was held against the bytes above, so this product cannot overflow. With equality
    // shown here, the Take below cannot fail and its result is not tested.
    if (reader.Left() != fixed * elements) return MAPI_E_CORRUPT_DATA;
    const char* data = nullptr;
    reader.Take(fixed * elements, &data);
    void* copy = nullptr;
    const HRESULT hr = CopyBytes(data, fixed * elements, chain, &copy);
    if (FAILED(hr)) return hr;
    value->Value.MVi.cValues = elements;
    value->Value.MVi.lpi = static_cast<SHORT*>(copy);
    return S_OK;
  }
  // An array of binaries holds the structs themselves, an array of text only pointers.
  const std::size_t slot = element == PT_BINARY ? sizeof(SBinary) : sizeof(void*);
  void* array = nullptr;
  HRESULT hr = More(slot * elements, chain, &array);
  if (FAILED(hr)) return hr;
  std::memset(array, 0, slot * elements);
  for (ULONG i = 0; i < elements; ++i) {
    ULONG length = 0;
    const char* data = nullptr;
    // A length is taken first and then tested against the remaining bytes, so a false one cannot
    // lead the read past the end.
    if (!reader.TakeCount(&length) || !reader.Take(length, &data)) return MAPI_E_CORRUPT_DATA;
    const std::string_view piece(data, length);
    if (element == PT_STRING8) {
      hr = DecodeString8(piece, chain, &static_cast<LPSTR*>(array)[i]);
    } else if (element == PT_UNICODE) {
      hr = DecodeWide(piece, chain, &static_cast<LPWSTR*>(array)[i]);
    } else {
      hr = DecodeBinary(piece, chain, &static_cast<SBinary*>(array)[i]);
    }
    if (FAILED(hr)) return hr;
  }
  if (reader.Left() != 0) return MAPI_E_CORRUPT_DATA;
  // Set only after every element has decoded and no bytes are left. On each earlier failure the
  // value still has count 0, so nobody walks a half-filled array.
  value->Value.MVi.cValues = elements;
  value->Value.MVi.lpi = static_cast<SHORT*>(array);
  return S_OK;
}

}  // namespace platform
