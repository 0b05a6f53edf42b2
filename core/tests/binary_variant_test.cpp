// Variant values: strings into BSTRs, scalar values and safe arrays in and out
// of them, and arrays of variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/binary/variant.h"
#include "core/containers/array.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/values.h"

namespace {

std::string VariantU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// Owns a safe array of BSTRs built from texts.
SAFEARRAY* TextArray(const std::vector<std::u16string>& texts) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    BSTR t = SysAllocString(texts[static_cast<size_t>(i)].c_str());
    SafeArrayPutElement(array, &i, t);
    SysFreeString(t);
  }
  return array;
}

void HoldArray(CVOKVariant& v, VARTYPE vt, SAFEARRAY* array) {
  v.Clear();
  v.GetVariant().vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  v.GetVariant().parray = array;
}

TEST(VariantTest, SetStringAndScalarValues) {
  CVOKVariant v;
  const mDWORD number(5);
  EXPECT_FALSE(v.SetString(&number));
  EXPECT_EQ(v.GetVariant().vt, VT_EMPTY);
  const CVOKString text(u"hello");
  EXPECT_TRUE(v.SetString(&text));
  ASSERT_EQ(v.GetVariant().vt, VT_BSTR);
  EXPECT_EQ(std::u16string(v.GetVariant().bstrVal), u"hello");
  EXPECT_NE(static_cast<const void*>(v.GetVariant().bstrVal), static_cast<const void*>(text.GetString()));
  EXPECT_TRUE(v.SetValue(&text));  // the old BSTR is freed (ASan would see a leak)

  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(v.GetValue(holder));
  ASSERT_TRUE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKString)));
  EXPECT_EQ(VariantU8(*static_cast<CVOKString*>(holder.GetPtr())), "hello");

  v.Clear();
  v.GetVariant().vt = VT_I4;
  v.GetVariant().lVal = -5;
  ASSERT_TRUE(v.GetValue(holder));
  ASSERT_TRUE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(mLONG)));
  EXPECT_EQ(static_cast<mLONG*>(holder.GetPtr())->GetValue(), -5);
  v.GetVariant().vt = VT_UI1;
  v.GetVariant().bVal = 200;
  ASSERT_TRUE(v.GetValue(holder));
  EXPECT_EQ(static_cast<mBYTE*>(holder.GetPtr())->GetValue(), 200);
  v.GetVariant().vt = VT_R8;
  v.GetVariant().dblVal = 1.5;
  EXPECT_FALSE(v.GetValue(holder));
  EXPECT_EQ(holder.GetPtr(), nullptr);

  mINT target(1);
  v.GetVariant().vt = VT_I4;
  v.GetVariant().lVal = 42;
  EXPECT_TRUE(v.AssignTo(&target));
  EXPECT_EQ(target.GetValue(), 42);
  EXPECT_FALSE(v.AssignTo(nullptr));
  CVOKString refuses;
  EXPECT_FALSE(v.AssignTo(&refuses));  // a string does not take a number

  CVOKVariant copy(v);
  EXPECT_EQ(copy.GetVariant().lVal, 42);
}

TEST(VariantTest, SafeArrays) {
  CVOKVariant v;
  CVOKPtrAutoDeleteObject holder;

  // Three BSTRs: the array's texts stay with the safe array (freed once,
  // by the variant).
  HoldArray(v, VT_BSTR, TextArray({u"a", u"bb", u"ccc"}));
  ASSERT_TRUE(v.GetValue(holder));
  auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->GetCount(), 3);
  EXPECT_EQ(VariantU8(texts->GetAt(2)), "ccc");
  ASSERT_TRUE(v.GetArrayValue(holder));  // converting twice frees nothing twice
  EXPECT_EQ(DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr())->GetCount(), 3);

  // Bytes.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
  for (LONG i = 0; i < 4; ++i) {
    const BYTE b = static_cast<BYTE>(10 * i);
    SafeArrayPutElement(bytes, &i, &b);
  }
  HoldArray(v, VT_UI1, bytes);
  ASSERT_TRUE(v.GetValue(holder));
  auto* byteArray = DYNAMIC_DOWNCAST(CVOKArrayBYTE, holder.GetPtr());
  ASSERT_NE(byteArray, nullptr);
  ASSERT_EQ(byteArray->GetCount(), 4);
  EXPECT_EQ(byteArray->ElementAt(3), 30);

  // Empty arrays: an empty array of texts, an mNULL for variants.
  HoldArray(v, VT_BSTR, SafeArrayCreateVector(VT_BSTR, 0, 0));
  ASSERT_TRUE(v.GetValue(holder));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr())->GetCount(), 0);
  HoldArray(v, VT_VARIANT, SafeArrayCreateVector(VT_VARIANT, 0, 0));
  ASSERT_TRUE(v.GetValue(holder));
  EXPECT_TRUE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(mNULL)));

  // Two dimensions and unsupported element types are refused.
  const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  HoldArray(v, VT_BSTR, SafeArrayCreate(VT_BSTR, 2, bounds));
  EXPECT_FALSE(v.GetValue(holder));
  HoldArray(v, VT_I4, SafeArrayCreateVector(VT_I4, 0, 2));
  EXPECT_FALSE(v.GetValue(holder));
}

TEST(VariantTest, ArraysOfVariants) {
  auto variantArray = [](const std::vector<VARIANT>& items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
      SafeArrayPutElement(array, &i, &items[static_cast<size_t>(i)]);
    }
    return array;
  };
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"first");
  VARIANT text2;
  VariantInit(&text2);
  text2.vt = VT_BSTR;
  text2.bstrVal = SysAllocString(u"second");
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 3;

  CVOKVariant v;
  CVOKPtrAutoDeleteObject holder;
  HoldArray(v, VT_VARIANT, variantArray({text, text2}));
  ASSERT_TRUE(v.GetValue(holder));
  auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->GetCount(), 2);
  EXPECT_EQ(VariantU8(texts->GetAt(0)), "first");
  EXPECT_EQ(VariantU8(texts->GetAt(1)), "second");

  // A number after a text fails by the string's assignment rules; the
  // elements before it stay.
  HoldArray(v, VT_VARIANT, variantArray({text, number}));
  EXPECT_FALSE(v.GetValue(holder));
  // A first element without an array kind is refused.
  HoldArray(v, VT_VARIANT, variantArray({number}));
  EXPECT_FALSE(v.GetValue(holder));

  VariantClear(&text);
  VariantClear(&text2);
}

}  // namespace
