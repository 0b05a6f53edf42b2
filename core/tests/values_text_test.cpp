// The persisted text forms of the scalar wrappers: Booleans, integers (the
// DWORD reader refusing the "H" form), sizes, doubles, versions, floats that
// keep their fraction and round-trip exactly, and the classes without a text
// form.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/strings/string.h"
#include "core/values.h"

namespace {

std::string TextUtf8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FromBits(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Writes the value and answers the text ("<refused>" when SaveToText fails).
std::string Saved(const CVOKObject& value) {
  CVOKString out(u"<refused>");
  value.SaveToText(out);
  return TextUtf8(out);
}

TEST(ValueTextTest, Bool) {
  EXPECT_EQ(Saved(mBOOL(5)), "1");
  EXPECT_EQ(Saved(mBOOL(-1)), "1");
  EXPECT_EQ(Saved(mBOOL(0)), "0");
  for (LPCWSTR text : {u"1", u"yes", u"Yes", u"TRUE", u"true"}) {
    mBOOL value(0);
    EXPECT_TRUE(value.LoadFromText(text));
    EXPECT_EQ(value.GetValue(), 1) << CString(text).ToUtf8();
  }
  for (LPCWSTR text : {u"2", u"No", u"", u" 1", u"Yess", u"0"}) {
    mBOOL value(1);
    EXPECT_TRUE(value.LoadFromText(text));
    EXPECT_EQ(value.GetValue(), 0) << CString(text).ToUtf8();
  }
}

// The lenient decimal readers: characters that are not digits count 0 and
// nothing fails.
TEST(ValueTextTest, IntegerReadersAndWriters) {
  struct Row {
    const CRuntimeClass* record;
    LPCWSTR text;
    BOOL ok;
    const char* saved;  // what the value read writes back
  };
  const Row rows[] = {
      {RUNTIME_CLASS(mDWORD), u"42", TRUE, "42"},
      {RUNTIME_CLASS(mDWORD), u"4x2", TRUE, "402"},
      {RUNTIME_CLASS(mDWORD), u"-5", TRUE, "5"},
      {RUNTIME_CLASS(mDWORD), u"1,000", TRUE, "10000"},
      {RUNTIME_CLASS(mDWORD), u"AB", TRUE, "111"},
      {RUNTIME_CLASS(mDWORD), u"4294967295", TRUE, "4294967295"},
      {RUNTIME_CLASS(mDWORD), u"4294967296", TRUE, "0"},  // wraps
      {RUNTIME_CLASS(mDWORD), u"", TRUE, "0"},
      {RUNTIME_CLASS(mDWORDID), u"17", TRUE, "17"},
      {RUNTIME_CLASS(mLCID), u"1033", TRUE, "1033"},
      {RUNTIME_CLASS(mUINT), u"3000000000", TRUE, "3000000000"},
      {RUNTIME_CLASS(mULONG), u"4294967295", TRUE, "4294967295"},
      {RUNTIME_CLASS(mBYTE), u"255", TRUE, "255"},
      {RUNTIME_CLASS(mBYTE), u"300", TRUE, "44"},  // the low 8 bits
      {RUNTIME_CLASS(mINT), u"-7", TRUE, "-7"},
      {RUNTIME_CLASS(mINT), u"-2147483648", TRUE, "-2147483648"},
      {RUNTIME_CLASS(mINT), u"2147483647", TRUE, "2147483647"},
      {RUNTIME_CLASS(mINT), u"3000000000", TRUE, "-1294967296"},
      {RUNTIME_CLASS(mINT), u"7-", TRUE, "70"},
      {RUNTIME_CLASS(mINT), u"-", TRUE, "0"},
      {RUNTIME_CLASS(mLONG), u"-12", TRUE, "-12"},
  };
  for (const Row& row : rows) {
    std::unique_ptr<CObject> created(row.record->CreateObject());
    auto* value = static_cast<CVOKObject*>(created.get());
    const CVOKString text(row.text);
    EXPECT_EQ(value->LoadFromText(text), row.ok) << row.record->m_lpszClassName << " " << TextUtf8(text);
    EXPECT_EQ(Saved(*value), row.saved) << row.record->m_lpszClassName << " " << TextUtf8(text);
  }
  EXPECT_EQ(Saved(mINT(INT_MIN)), "-2147483648");
  EXPECT_EQ(Saved(mLONG(-7)), "-7");
  EXPECT_EQ(Saved(mUINT(0xFFFFFFFFu)), "4294967295");
}

TEST(ValueTextTest, DwordRefusesTheHForm) {
  for (LPCWSTR text : {u"H0010", u"h0010", u"H", u"hello"}) {
    mDWORD value(9);
    EXPECT_FALSE(value.LoadFromText(text)) << CString(text).ToUtf8();
    EXPECT_EQ(value.GetValue(), 9u);
    mLCID lcid(1033);
    EXPECT_FALSE(lcid.LoadFromText(text));
    EXPECT_EQ(lcid.GetValue(), 1033u);
  }
  // The other integer readers read "H" as a 0 digit.
  mUINT other(9);
  EXPECT_TRUE(other.LoadFromText(u"H1"));
  EXPECT_EQ(other.GetValue(), 1u);
}

TEST(ValueTextTest, Size) {
  EXPECT_EQ(Saved(mSIZE(1)), "0100000000000000");
  EXPECT_EQ(Saved(mSIZE(0x0123456789ABCDEFull)), "EFCDAB8967452301");
  EXPECT_EQ(Saved(mSIZE(0)), "0000000000000000");
  struct Row {
    LPCWSTR text;
    ULONGLONG value;
  };
  const Row rows[] = {
      {u"0100000000000000", 1},
      {u"efcdab8967452301", 0x0123456789ABCDEFull},
      {u"100000000000000", 1},     // odd: read with a "0" in front
      {u"01", 0},                  // not eight bytes
      {u"010000000000000000", 0},  // nine bytes
      {u"", 0},
      {u"ZZ00000000000000", 0},  // not hexadecimal
  };
  for (const Row& row : rows) {
    mSIZE size(99);
    EXPECT_TRUE(size.LoadFromText(row.text)) << CString(row.text).ToUtf8();
    EXPECT_EQ(size.GetValue(), row.value) << CString(row.text).ToUtf8();
  }
}

TEST(ValueTextTest, Double) {
  EXPECT_EQ(Saved(mDOUBLE(1.0)), "000000000000F03F");
  EXPECT_EQ(Saved(mDOUBLE(-2.0)), "00000000000000C0");
  for (double d : {0.1, -0.0, 1e300, -5e-324, 123456.789}) {
    mDOUBLE value(d);
    CVOKString text;
    ASSERT_TRUE(value.SaveToText(text));
    mDOUBLE back(7.0);
    EXPECT_TRUE(back.LoadFromText(text));
    const double read = back.GetValue();
    EXPECT_EQ(std::memcmp(&read, &d, sizeof d), 0) << TextUtf8(text);
  }
  mDOUBLE value(7.0);
  EXPECT_TRUE(value.LoadFromText(u""));
  EXPECT_EQ(value.GetValue(), 0.0);
  value.SetValue(7.0);
  EXPECT_FALSE(value.LoadFromText(u"0000"));
  EXPECT_EQ(value.GetValue(), 0.0);
  value.SetValue(7.0);
  EXPECT_FALSE(value.LoadFromText(u"000000000000F03FXY"));
  EXPECT_EQ(value.GetValue(), 0.0);
  EXPECT_TRUE(value.LoadFromText(u"00000000000F03F"));  // odd: a "0" in front
  EXPECT_EQ(value.GetValue(), 1.0);
}

TEST(ValueTextTest, Version) {
  EXPECT_EQ(Saved(mVERSION(5, 1, 2600, 0)), "5.1.2600.0");
  EXPECT_EQ(Saved(mVERSION(0xFFFFFFFFu, 0, 0, 1)), "4294967295.0.0.1");
  struct Row {
    LPCWSTR text;
    BOOL ok;
    const char* saved;
  };
  const Row rows[] = {
      {u"1.2.3.4", TRUE, "1.2.3.4"}, {u"1.2.3", FALSE, "0.0.0.0"}, {u"1.2.3.4.5", FALSE, "0.0.0.0"},
      {u"", FALSE, "0.0.0.0"},       {u"...", TRUE, "0.0.0.0"},    {u"6.0.9x.1", TRUE, "6.0.90.1"},
      {u"1..2.", TRUE, "1.0.2.0"},
  };
  for (const Row& row : rows) {
    mVERSION version(7, 7, 7, 7);
    EXPECT_EQ(version.LoadFromText(row.text), row.ok) << CString(row.text).ToUtf8();
    EXPECT_EQ(Saved(version), row.saved) << CString(row.text).ToUtf8();
  }
}

// --- Floats -------------------------------------------------------------------------

TEST(ValueTextTest, FloatWriterKeepsTheFraction) {
  struct Row {
    float value;
    const char* text;
  };
  const Row rows[] = {
      {12.25f, "12.25"},
      {12.05f, "12.05"},
      {7.0f, "7.0"},
      {0.0f, "0.0"},
      {-1.5f, "-1.5"},
      {-0.5f, "-0.5"},
      {0.1f, "0.1"},
      {1e-7f, "0.0000001"},
      {-2147483648.0f, "-2147483648.0"},
      {2147483520.0f, "2147483520.0"},  // the largest float below 2^31
      {16777217.0f, "16777216.0"},      // not a float: its nearest float
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Saved(mFLOAT(row.value)), row.text);
    EXPECT_EQ(Saved(mCURRENCY(row.value, CVOKString(u"$"))), row.text);  // the symbol is not persisted
  }
  // The integer part is that of an mINT: values beyond it, and values that
  // are not numbers, have no text.
  for (float value : {2147483648.0f, -2147483904.0f, 1e20f, INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(Saved(mFLOAT(value)), "<refused>") << value;
  }
}

TEST(ValueTextTest, FloatReader) {
  struct Row {
    LPCWSTR text;
    float value;
  };
  const Row rows[] = {
      {u"12.25", 12.25f},
      {u"12.05", 12.05f},  // leading zeros of the fraction count
      {u"-1.5", -1.5f},    // the sign belongs to the whole number
      {u"-0.5", -0.5f},
      {u"-0.05", -0.05f},
      {u"7", 7.0f},
      {u"12.0", 12.0f},  // the texts written so far
      {u"-3.0", -3.0f},
      {u"", 0.0f},
      {u".5", 0.5f},
      {u"5.", 5.0f},
      {u"0.1234567891", 0.1234567891f},  // more digits than a DWORD holds
      {u"-2147483648.0", -2147483648.0f},
      {u"3000000000.5", 3000000000.5f},
      {u"1.2.3", 1.203f},  // the fraction "2.3": '.' counts 0
      {u"2.1x", 2.1f},
      {u"1,5.25", 105.25f},
      {u"0.A", 1.0f},  // 'A' counts 10 tenths, as StringToNumber values it
  };
  for (const Row& row : rows) {
    mFLOAT value(99.0f);
    EXPECT_TRUE(value.LoadFromText(row.text)) << CString(row.text).ToUtf8();
    EXPECT_EQ(value.GetValue(), row.value) << CString(row.text).ToUtf8();
  }
  // The fraction is read as mDWORD text: the "H" form is refused.
  mFLOAT value(99.0f);
  EXPECT_FALSE(value.LoadFromText(u"12.H5"));
  EXPECT_EQ(value.GetValue(), 99.0f);
  // Negative zero keeps its sign.
  EXPECT_TRUE(value.LoadFromText(u"-0.0"));
  EXPECT_TRUE(std::signbit(value.GetValue()));
  mCURRENCY amount(1.0f, CVOKString(u"EUR"));
  EXPECT_TRUE(amount.LoadFromText(u"-12.05"));
  EXPECT_EQ(amount.GetValue(), -12.05f);
  EXPECT_EQ(amount.GetSymbol().GetCString(), u"EUR");
}

TEST(ValueTextTest, FloatRoundTripsExactly) {
  auto roundTrip = [](float f) {
    CVOKString text;
    ASSERT_TRUE(mFLOAT(f).SaveToText(text)) << f;
    mFLOAT back;
    ASSERT_TRUE(back.LoadFromText(text)) << TextUtf8(text);
    EXPECT_EQ(Bits(back.GetValue()), Bits(f)) << TextUtf8(text);
  };
  for (float f : {FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0f / 3.0f, 2.9f, 0.3f, 1e-30f, 8388607.5f, -16777215.0f,
                  2147483520.0f, -2147483648.0f, -0.0f}) {
    roundTrip(f);
  }
  // A sweep over the finite floats whose integer part fits an mINT.
  const std::uint32_t limit = Bits(2147483648.0f);
  for (std::uint32_t bits = 0; bits < limit; bits += 65521) {
    roundTrip(FromBits(bits));
    roundTrip(-FromBits(bits));
  }
}

TEST(ValueTextTest, ClassesWithoutATextForm) {
  HANDLE fake = reinterpret_cast<HANDLE>(0x20);
  mHANDLE handle(fake);
  mHMODULE module;
  mNULL null;
  mDWORD64 big(5);
  mHRESULT hr(E_FAIL);
  mCOLOURREF colour(5);
  mLONGPTR pointer(5);
  const CVOKObject* values[] = {&null, &big, &hr, &handle, &colour, &pointer, &module};
  for (const CVOKObject* value : values) {
    CVOKString out(u"keep");
    EXPECT_FALSE(value->SaveToText(out)) << value->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(out.GetCString(), u"keep");
  }
  EXPECT_FALSE(big.LoadFromText(u"1"));
  EXPECT_FALSE(hr.LoadFromText(u"1"));
  EXPECT_EQ(big.GetValue(), 5u);
  EXPECT_EQ(hr.GetValue(), E_FAIL);
}

// --- Every prefix of every persisted text -------------------------------------------

TEST(ValueTextTest, ReadersTakeEveryPrefixOfAPersistedText) {
  struct Row {
    const CRuntimeClass* record;
    LPCWSTR text;  // a text the class writes
  };
  const Row rows[] = {
      {RUNTIME_CLASS(mBOOL), u"1"},
      {RUNTIME_CLASS(mBYTE), u"255"},
      {RUNTIME_CLASS(mINT), u"-2147483648"},
      {RUNTIME_CLASS(mLONG), u"-7"},
      {RUNTIME_CLASS(mUINT), u"3000000000"},
      {RUNTIME_CLASS(mULONG), u"4294967295"},
      {RUNTIME_CLASS(mDWORD), u"4294967295"},
      {RUNTIME_CLASS(mDWORDID), u"8"},
      {RUNTIME_CLASS(mLCID), u"1033"},
      {RUNTIME_CLASS(mSIZE), u"EFCDAB8967452301"},
      {RUNTIME_CLASS(mDOUBLE), u"000000000000F03F"},
      {RUNTIME_CLASS(mVERSION), u"5.1.2600.0"},
      {RUNTIME_CLASS(mFLOAT), u"-12.05"},
      {RUNTIME_CLASS(mFLOAT), u"0.0000001"},
      {RUNTIME_CLASS(mFLOAT), u"-2147483648.0"},
      {RUNTIME_CLASS(mCURRENCY), u"1.25"},
  };
  for (const Row& row : rows) {
    const CVOKString whole(row.text);
    // The whole text reads back to a value that writes the same text.
    {
      std::unique_ptr<CObject> created(row.record->CreateObject());
      auto* value = static_cast<CVOKObject*>(created.get());
      EXPECT_TRUE(value->LoadFromText(whole)) << TextUtf8(whole);
      EXPECT_EQ(Saved(*value), TextUtf8(whole)) << row.record->m_lpszClassName;
    }
    for (int length = 0; length <= whole.GetLength(); ++length) {
      const CVOKString prefix = whole.Left(length);
      const CVOKString copy = prefix;
      std::unique_ptr<CObject> created(row.record->CreateObject());
      auto* value = static_cast<CVOKObject*>(created.get());
      value->LoadFromText(prefix);
      value->SetFrom(&prefix);
      CVOKString out;
      value->SaveToText(out);
      EXPECT_EQ(prefix.GetCString(), copy.GetCString()) << "the reader changed its text";
    }
  }
}

}  // namespace
