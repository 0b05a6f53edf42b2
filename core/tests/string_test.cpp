// CVOKString and its kinds: construction, conversions and root operations,
// sizes and task-memory copies, display texts, and a persisted text that is the
// text itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/strings/string.h"
#include "core/values.h"
#include "platform/ole/taskmem.h"

namespace {

// Checks the string class and its derived kinds through their public calls, comparing results as
// UTF-8. The tests are independent, and many share one method: the target first holds a known text
// such as "old", so that a call which replaces, empties or leaves it alone can be told apart.
// Several pass one object as both source and target, where writing before reading would lose the
// text. Refusal is checked by return value and by what remains, because SetFrom empties its target
// while Add leaves its result untouched.
std::string StringU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

TEST(StringValue, KindsAndFactories) {
  const CRuntimeClass* kinds[] = {RUNTIME_CLASS(CVOKString), RUNTIME_CLASS(CVOKStringLPCTSTR),
                                  RUNTIME_CLASS(CVOKStringWCHAR), RUNTIME_CLASS(CVOKStringDisplayText),
                                  RUNTIME_CLASS(CVOKStringADDN)};
  for (const CRuntimeClass* kind : kinds) {
    SCOPED_TRACE(kind->m_lpszClassName);
    // The caller owns what CreateObject returns; the pointer deletes it even when an ASSERT leaves
    // the test early.
    std::unique_ptr<CObject> object(kind->CreateObject());
    ASSERT_NE(object, nullptr);
    // Compares the exact class, so a kind that merely inherited its base's runtime class would
    // fail here.
    EXPECT_EQ(object->GetRuntimeClass(), kind);
    const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, object.get());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsEmpty());
    EXPECT_TRUE(text->IsKindOf(RUNTIME_CLASS(CVOKObject)));
  }
  EXPECT_FALSE(mDWORD(1).IsKindOf(RUNTIME_CLASS(CVOKString)));
}

TEST(StringValue, Construction) {
  // A zero character gives the empty text, not a text of length 1 holding a terminator.
  EXPECT_TRUE(CVOKStringWCHAR(0).IsEmpty());
  EXPECT_EQ(StringU8(CVOKStringWCHAR(u'x')), "x");
  EXPECT_EQ(CVOKStringWCHAR(u'x').GetLength(), 1);
  EXPECT_TRUE(CVOKStringLPCTSTR(nullptr).IsEmpty());
  EXPECT_EQ(StringU8(CVOKStringLPCTSTR(u"ab")), "ab");
  EXPECT_TRUE(CVOKString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  const CVOKString original(u"shared");
  const CVOKString copy(original);
  EXPECT_EQ(StringU8(copy), "shared");
  EXPECT_EQ(StringU8(CVOKString(original.GetCString())), "shared");
}

TEST(StringValue, SetTextAndAssignText) {
  CVOKString s(u"abc");
  s.SetText(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.SetText(u"hello");
  EXPECT_EQ(StringU8(s), "hello");
  s.SetText(s.GetString() + 2);  // a pointer into the string itself
  EXPECT_EQ(StringU8(s), "llo");
  // The same overlap as above: the argument points into the buffer being replaced, and "llo" from
  // position 1 is "lo".
  s.AssignText(s.GetString() + 1);
  EXPECT_EQ(StringU8(s), "lo");
  s.AssignText(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(StringValue, AppendAndJoin) {
  CVOKString s(u"ab");
  s.Append(CVOKString(u"cd"));
  EXPECT_EQ(StringU8(s), "abcd");
  // Source and target are one object, so the length to append has to be the one before growth: 4
  // characters become 8, no more.
  s.Append(s);
  EXPECT_EQ(StringU8(s), "abcdabcd");
  const CVOKString a(u"x"), b(u"y");
  EXPECT_EQ(StringU8(a + b), "xy");
  EXPECT_EQ(StringU8(a), "x");
  EXPECT_EQ(StringU8(b), "y");
}

TEST(StringValue, SizesAndTaskMemoryCopy) {
  struct Case {
    const char16_t* text;
    // Two bytes per UTF-16 unit, terminator included: four characters give (4 + 1) * 2 = 10, and
    // the empty text still gives 2.
    SIZE_T bytes;
  } const cases[] = {{u"", 2}, {u"a", 4}, {u"abc\u00E9", 10}};
  for (const Case& c : cases) {
    const CVOKString s(c.text);
    SCOPED_TRACE(StringU8(s));
    EXPECT_EQ(s.GetSizeInBytes(), c.bytes);
    // A value that no case expects, so a count left unwritten shows up.
    DWORD count = 12345;
    LPWSTR copy = s.CopyToCoTaskMem(&count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, c.bytes);
    // The byte count includes the terminator, so this compares that as well.
    EXPECT_EQ(std::memcmp(copy, s.GetString(), c.bytes), 0);
    EXPECT_EQ(copy[s.GetLength()], 0);
    // The copy belongs to the caller and has to be released with the task-memory allocator.
    CoTaskMemFree(copy);
  }
}

TEST(StringValue, HasNonAsciiCharacters) {
  EXPECT_FALSE(CVOKString(u"").HasNonAsciiCharacters());
  // U+007F is the last ASCII character and U+0080 the first beyond it, so these two lines pin the
  // boundary.
  EXPECT_FALSE(CVOKString(u"abc\u007F").HasNonAsciiCharacters());
  EXPECT_TRUE(CVOKString(u"a\u0080").HasNonAsciiCharacters());
  EXPECT_TRUE(CVOKString(u"\u00E9").HasNonAsciiCharacters());
}

TEST(StringValue, CountedView) {
  const CVOKString s(u"ab");
  const UNICODE_STRING view = s.GetCountedView();
  // Lengths here are in bytes without the terminator: 2 characters make 4, where GetSizeInBytes
  // would give 6.
  EXPECT_EQ(view.Length, 4);
  EXPECT_EQ(view.MaximumLength, 4);
  // The view borrows the string's own buffer, so it must not be used after the string is changed
  // or destroyed.
  EXPECT_EQ(view.Buffer, s.GetString());
  // The temporary string is gone after this statement; the checks below only compare the pointer
  // and do not follow it.
  const UNICODE_STRING empty = CVOKString().GetCountedView();
  EXPECT_EQ(empty.Length, 0);
  EXPECT_EQ(empty.MaximumLength, 0);
  EXPECT_EQ(empty.Buffer, nullptr);
  // A text too long for the counted form is cut, not wrapped.
  CVOKString longText;
  // 40000 characters need 80000 bytes, but the field has 16 bits. Wrapping would give 80000 -
  // 65536 = 14464; the cut gives 0xFFFE, the largest even count, so no character is halved.
  longText.SetSpaces(40000);
  EXPECT_EQ(longText.GetCountedView().Length, 0xFFFE);
}

TEST(StringValue, ClearAndIsEmpty) {
  CVOKString s(u"x");
  EXPECT_FALSE(s.IsEmpty());
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetLength(), 0);
  // An emptied string still gives a pointer that is not null, unlike the Buffer of an empty
  // counted view.
  EXPECT_NE(s.GetString(), nullptr);
  EXPECT_FALSE(s.IsNumber());
}

TEST(StringValue, DisplayTextAndFormats) {
  const CVOKString s(u"a\\b <%x%>");
  CVOKString out(u"old");
  EXPECT_TRUE(s.GetDisplayText(out, CString()));
  EXPECT_EQ(StringU8(out), StringU8(s));
  out = CString(u"old");
  // An unknown format name is refused and the output keeps what it held.
  EXPECT_FALSE(s.GetDisplayText(out, CString(u"Upper")));
  EXPECT_EQ(StringU8(out), "old");
  // The format name is accepted in either case or empty, and the markup characters in the text
  // come out unescaped.
  for (const char16_t* xml : {u"XML", u"xml", u""}) {
    CVOKString formatted;
    EXPECT_TRUE(s.FormatText(formatted, CString(xml)));
    EXPECT_EQ(StringU8(formatted), StringU8(s));
  }
}

TEST(StringValue, PersistedTextIsTheTextItself) {
  const CVOKString s(u"C:\\dir\\<%Name%>");
  CVOKString saved(u"old");
  EXPECT_TRUE(s.SaveToText(saved));
  EXPECT_EQ(StringU8(saved), StringU8(s));
  CVOKStringDisplayText display;
  EXPECT_TRUE(s.SaveToText(display));
  EXPECT_EQ(StringU8(display), StringU8(s));
  CVOKString loaded(u"old");
  EXPECT_TRUE(loaded.LoadFromText(s));
  EXPECT_EQ(StringU8(loaded), StringU8(s));
  // An empty persisted text is valid input: it succeeds and replaces the old text with nothing.
  EXPECT_TRUE(loaded.LoadFromText(CVOKString()));
  EXPECT_TRUE(loaded.IsEmpty());
  // Saved into itself and loaded from itself: nothing changes.
  CVOKString self(u"keep");
  EXPECT_TRUE(self.SaveToText(self));
  EXPECT_TRUE(self.LoadFromText(self));
  EXPECT_EQ(StringU8(self), "keep");
}

// Assignment with coercion into every string kind: strings give text, mNULL
// gives the empty text, everything else is refused with the text emptied.
TEST(StringValue, SetFromCoercion) {
  const CVOKString plain(u"text");
  const CVOKStringLPCTSTR lpctstr(u"lpctstr");
  const CVOKStringADDN addn;
  CVOKStringADDN dn;
  dn.AssignString(CVOKString(u"CN=x,DC=y"));
  const CVOKStringWCHAR ch(u'c');
  CVOKStringDisplayText display;
  display.AssignString(CVOKString(u"<%Resource=1%>"));
  const mNULL null;
  const mDWORD number(5);
  const mBOOL flag(TRUE);
  struct Case {
    const char* name;
    const CVOKObject* source;
    // Needed beside the text, because a null pointer and mNULL both leave "" and differ only in
    // this answer.
    BOOL result;
    const char* text;
  } const cases[] = {
      {"null pointer", nullptr, FALSE, ""},
      {"mNULL", &null, TRUE, ""},
      {"mDWORD", &number, FALSE, ""},
      {"mBOOL", &flag, FALSE, ""},
      {"CVOKString", &plain, TRUE, "text"},
      {"CVOKStringLPCTSTR", &lpctstr, TRUE, "lpctstr"},
      {"CVOKStringADDN", &dn, TRUE, "CN=x,DC=y"},
      {"empty CVOKStringADDN", &addn, TRUE, ""},
      {"CVOKStringWCHAR", &ch, TRUE, "c"},
      {"CVOKStringDisplayText", &display, TRUE, "<%Resource=1%>"},
  };
  // CVOKStringDisplayText is left out because it does not follow this table for numbers; its own
  // test is below.
  const CRuntimeClass* targets[] = {RUNTIME_CLASS(CVOKString), RUNTIME_CLASS(CVOKStringLPCTSTR),
                                    RUNTIME_CLASS(CVOKStringWCHAR), RUNTIME_CLASS(CVOKStringADDN)};
  for (const CRuntimeClass* kind : targets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind->m_lpszClassName) + " from " + c.name);
      std::unique_ptr<CObject> object(kind->CreateObject());
      auto* target = static_cast<CVOKString*>(object.get());
      // Without an old text, a refusal that forgot to empty the target would pass unnoticed.
      target->SetText(u"old");
      EXPECT_EQ(target->SetFrom(c.source), c.result);
      EXPECT_EQ(StringU8(*target), c.text);
    }
  }
}

TEST(StringValue, SetFromItselfChangesNothing) {
  CVOKString s(u"keep");
  // Emptying the target before reading the source would lose the text here.
  EXPECT_TRUE(s.SetFrom(&s));
  EXPECT_EQ(StringU8(s), "keep");
  CVOKStringDisplayText d;
  d.AssignString(CVOKString(u"keep too"));
  EXPECT_TRUE(d.SetFrom(&d));
  EXPECT_EQ(StringU8(d), "keep too");
  CVOKString viaRoot(u"root");
  // Repeats the self-assignment through a reference to the root class, the way generic code calls
  // it.
  CVOKObject& asObject = viaRoot;
  EXPECT_TRUE(asObject.SetFrom(&viaRoot));
  EXPECT_EQ(StringU8(viaRoot), "root");
}

TEST(StringValue, DisplayTextStringTakesTheDefaultDisplayText) {
  CVOKStringDisplayText d;
  d.AssignString(CVOKString(u"old"));
  // A null source is refused and still empties the text, as with the other kinds.
  EXPECT_FALSE(d.SetFrom(nullptr));
  EXPECT_TRUE(d.IsEmpty());

  const CVOKString text(u"from text");
  EXPECT_TRUE(d.SetFrom(&text));
  EXPECT_EQ(StringU8(d), "from text");

  // A number gives whatever its default display text is.
  const mDWORD five(5);
  CVOKString expected;
  const BOOL expectedResult = five.GetDisplayText(expected);
  // The answer, too, has to be the one GetDisplayText gave, not just the text.
  EXPECT_EQ(d.SetFrom(&five), expectedResult);
  EXPECT_EQ(StringU8(d), StringU8(expected));

  // The kinds share the plain string's assignment otherwise.
  CVOKString plain;
  d.AssignString(CVOKString(u"shown"));
  EXPECT_TRUE(plain.SetFrom(&d));
  EXPECT_EQ(StringU8(plain), "shown");
}

TEST(StringValue, AddJoinsIntoTheResultsKind) {
  const CVOKString ab(u"ab"), cd(u"cd"), one(u"1"), two(u"2");
  CVOKString text(u"old");
  // The result is replaced, not extended: "old" does not appear in it.
  EXPECT_TRUE(ab.Add(&cd, &text));
  EXPECT_EQ(StringU8(text), "abcd");

  mDWORD number(99);
  // The operands are joined as text and the number then takes the joined text: "1" and "2" give
  // 12, not 3.
  EXPECT_TRUE(one.Add(&two, &number));
  EXPECT_EQ(number.GetValue(), 12u);

  const mDWORD operand(3);
  CVOKString untouched(u"untouched");
  // The operand is a number, not a string kind, so nothing is joined and the result is not
  // written.
  EXPECT_FALSE(ab.Add(&operand, &untouched));
  EXPECT_EQ(StringU8(untouched), "untouched");
  EXPECT_FALSE(ab.Add(nullptr, &untouched));
  EXPECT_EQ(StringU8(untouched), "untouched");
  EXPECT_FALSE(ab.Add(&cd, nullptr));

  // A string kind operand, and this string as its own result.
  CVOKString self(u"x");
  // One object is both operands and the result, so both have to be read before it is written: "x"
  // becomes "xx".
  EXPECT_TRUE(self.Add(&self, &self));
  EXPECT_EQ(StringU8(self), "xx");
  const CVOKStringWCHAR y(u'y');
  EXPECT_TRUE(self.Add(&y, &self));
  EXPECT_EQ(StringU8(self), "xxy");
}

TEST(StringValue, AssignStringOfTheKinds) {
  CVOKStringDisplayText d;
  // Each kind is assigned by its own AssignString, which has to report success as well as store
  // the text.
  EXPECT_TRUE(d.AssignString(CVOKString(u"a")));
  EXPECT_EQ(StringU8(d), "a");
  CVOKStringADDN dn;
  EXPECT_TRUE(dn.AssignString(CVOKString(u"CN=a")));
  EXPECT_EQ(StringU8(dn), "CN=a");
}

}  // namespace
