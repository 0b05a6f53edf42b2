// The automation stand-ins under the variant value: BSTR, VARIANT, SAFEARRAY
// and the GUID text.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/guid.h"
#include "platform/ole/taskmem.h"
#include "platform/ole/variant.h"

namespace {

// Exercises strings, variants and arrays mainly through their ownership rules: what is copied when
// a value is stored or fetched, who frees it, and when freeing is refused. Strings come first
// because the variant and array tests store them as payload. Each test allocates its own objects
// and releases them itself or through the container that took them over. The last test covers the
// text form of a GUID and the buffer size it needs.
TEST(AutomationTest, BstrLengthPrefixAndEmbeddedZeros) {
  BSTR a = SysAllocString(u"abc");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SysStringLen(a), 3u);
  EXPECT_EQ(SysStringByteLen(a), 6u);
  // The terminator lies behind the counted characters and is not part of either length.
  EXPECT_EQ(a[3], 0);
  const char16_t withZero[] = {u'x', 0, u'y'};
  // The explicit length carries the inner zero across; SysAllocString would stop at it after one
  // character.
  BSTR b = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(std::u16string(b, 3), std::u16string(withZero, 3));
  BSTR zeros = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(zeros[0], 0);
  EXPECT_EQ(SysStringLen(zeros), 2u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(zeros);
  SysFreeString(nullptr);
}

TEST(AutomationTest, VariantCopyIsDeepAndClearFrees) {
  VARIANT source;
  VariantInit(&source);
  EXPECT_EQ(source.vt, VT_EMPTY);
  source.vt = VT_BSTR;
  // The variant owns this string from here on, so VariantClear frees it and no SysFreeString
  // follows.
  source.bstrVal = SysAllocString(u"text");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"text");
  // Copying a variant onto itself must not free the string first; the text is read again below.
  EXPECT_EQ(VariantCopy(&copy, &copy), S_OK);
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(source.vt, VT_EMPTY);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"text");
  EXPECT_EQ(VariantClear(&copy), S_OK);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(AutomationTest, SafeArraysOwnTheirElements) {
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 3);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(SafeArrayGetDim(texts), 1u);
  // Only index 1 gets a different text, so the later read there would expose an index that is off
  // by one.
  for (LONG i = 0; i < 3; ++i) {
    BSTR t = SysAllocString(i == 1 ? u"one" : u"other");
    EXPECT_EQ(SafeArrayPutElement(texts, &i, t), S_OK);  // stores a copy
    SysFreeString(t);
  }
  // Three elements from lower bound 0 end at index 2, so 3 is the first index outside.
  const LONG outside = 3;
  EXPECT_EQ(SafeArrayPutElement(texts, &outside, nullptr), DISP_E_BADINDEX);
  LONG lower = -1;
  LONG upper = -1;
  SafeArrayGetLBound(texts, 1, &lower);
  SafeArrayGetUBound(texts, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  BSTR got = nullptr;
  const LONG one = 1;
  // The fetched string is a copy that belongs to the caller and is freed separately from the
  // array.
  ASSERT_EQ(SafeArrayGetElement(texts, &one, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"one");
  SysFreeString(got);

  // A variant holding the array frees it (and its texts) when cleared; a
  // copy is independent.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_BSTR;
  // The variant now owns the array, so texts is released through v and never destroyed directly.
  v.parray = texts;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.parray, texts);
  void* data = nullptr;
  // Access locks the array until the matching SafeArrayUnaccessData. The refused clear leaves v
  // intact, so the second one can succeed.
  SafeArrayAccessData(texts, &data);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);  // locked arrays stay
  SafeArrayUnaccessData(texts);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);

  // Arrays of variants, and two dimensions.
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 1, 1);
  VARIANT element;
  VariantInit(&element);
  element.vt = VT_BSTR;
  element.bstrVal = SysAllocString(u"inside");
  const LONG first = 1;
  EXPECT_EQ(SafeArrayPutElement(variants, &first, &element), S_OK);
  // The array holds its own copy of the element, so both this clear and the destroy below free a
  // string.
  VariantClear(&element);
  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
  // Each bound is an element count followed by a lower bound, so {1, 2} is the last cell of a 2 by
  // 3 grid.
  const SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
  SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(SafeArrayGetDim(grid), 2u);
  const LONG at[2] = {1, 2};
  const LONG value = 42;
  EXPECT_EQ(SafeArrayPutElement(grid, at, &value), S_OK);
  LONG read = 0;
  EXPECT_EQ(SafeArrayGetElement(grid, at, &read), S_OK);
  EXPECT_EQ(read, 42);
  EXPECT_EQ(SafeArrayDestroy(grid), S_OK);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

TEST(AutomationTest, GuidRegistryText) {
  const GUID g = {0x0123ABCDu, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(g, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  CoTaskMemFree(text);
  OLECHAR buffer[39];
  // 38 characters plus the terminator need 39 places, and the result counts the terminator. One
  // place fewer gives 0.
  EXPECT_EQ(StringFromGUID2(g, buffer, 39), 39);
  EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);
  EXPECT_EQ(StringFromCLSID(g, nullptr), E_INVALIDARG);
  EXPECT_TRUE(g == g);
  EXPECT_FALSE(g == GUID_NULL);
}

}  // namespace
