// String arrays: case-blind comparison of elements, assignment and reordering,
// splitting and joining, replacement by a map, display lists, the pointer list
// and arrays of arrays, and the 8-bit and either-form arrays.
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/values.h"

namespace {

// Strings builds an array from literals and Texts reads one back as a vector, so a single
// comparison states the whole expected content, order and duplicates included. Around these two
// helpers the tests check what a call returns and also what it leaves behind, since some failing
// calls keep the old content while others empty the target. Many checks reuse one array or output
// string, so each step starts from the state the previous one left and cannot be moved alone. The
// last test applies the same kind of checks to the 8-bit and either-form arrays, whose matching
// rules are not the same.
CVOKArrayString Strings(std::initializer_list<LPCWSTR> texts) {
  CVOKArrayString array;
  for (LPCWSTR text : texts) array.Add(text);
  return array;
}

std::vector<CString> Texts(const CVOKArrayString& array) {
  std::vector<CString> texts;
  for (INT i = 0; i < array.GetCount(); ++i) texts.push_back(array.GetAt(i).GetCString());
  return texts;
}

TEST(StringArrayTest, ElementsCompareIgnoringCase) {
  CVOKArrayString array = Strings({u"abc", u"x", u"Abc"});
  // Remove takes out each match, not just the first: both "abc" and "Abc" go, and only "x" stays.
  EXPECT_TRUE(array.Remove(CVOKString(u"ABC")));
  EXPECT_EQ(Texts(array), std::vector<CString>({u"x"}));
  EXPECT_TRUE(array.Contains(CVOKString(u"X")));
  const mDWORD number(1);
  EXPECT_FALSE(array.Remove(&number));
  // The qualified name reaches the base class's Add, which takes a value pointer. A number is
  // refused there too, so the base interface cannot put a foreign element in.
  EXPECT_FALSE(array.CVOKArray::Add(&number));
  EXPECT_TRUE(Strings({u"a", u"B"}).IsEqual(Strings({u"A", u"b"})));
  EXPECT_FALSE(Strings({u"a"}).IsEqual(Strings({u"a", u"b"})));

  const CVOKArrayString list = Strings({u"one", u"Two", u"two"});
  // For IndexOf, TRUE asks for an exact match: "Two" at 1 is passed over and "two" at 2 is found.
  // FALSE ignores case and stops at 1.
  EXPECT_EQ(list.IndexOf(CVOKString(u"two"), TRUE), 2);
  EXPECT_EQ(list.IndexOf(CVOKString(u"two"), FALSE), 1);
  // The flag of FindIndex has the opposite sense to that of IndexOf: here FALSE is the exact
  // search, and TRUE ignores case. The last argument is the index to start from, so starting at 2
  // skips the match at 1.
  EXPECT_EQ(list.FindIndex(CVOKString(u"TWO"), FALSE, 0), -1);
  EXPECT_EQ(list.FindIndex(CVOKString(u"TWO"), TRUE, 2), 2);
  EXPECT_EQ(list.GetStartingWith(CVOKString(u"T"), FALSE).GetCString(), u"Two");
  EXPECT_TRUE(list.AnyStartsWith(CVOKString(u"ON")));
  EXPECT_EQ(list.GetLast().GetCString(), u"two");
  // Index 3 is one past the end. GetAt answers an empty text there, while GetAtPtr answers null,
  // so only the pointer form tells a missing element from an empty one.
  EXPECT_EQ(list.GetAt(3).GetCString(), u"");
  EXPECT_EQ(list.GetAtPtr(3), nullptr);
  CVOKString target;
  EXPECT_TRUE(list.GetAt(1, &target));
  EXPECT_EQ(target.GetCString(), u"Two");
}

TEST(StringArrayTest, AssignmentRules) {
  const CVOKString a(u"a");
  CVOKArrayString fromString;
  EXPECT_TRUE(fromString.SetFrom(&a));
  EXPECT_EQ(fromString.GetCount(), 1);
  CVOKArrayLPWSTR pointers;
  // The pointer array refuses a single string that a plain string array accepts as its one
  // element. It does take another array.
  EXPECT_FALSE(pointers.SetFrom(&a));
  EXPECT_TRUE(pointers.IsEmpty());
  EXPECT_TRUE(pointers.SetFrom(&fromString));
  CVOKArrayStringResource resources;
  EXPECT_TRUE(resources.SetFrom(&pointers));
  EXPECT_EQ(resources.GetCount(), 1);
  EXPECT_TRUE(resources.IsKindOf(RUNTIME_CLASS(CVOKArrayString)));
  const mNULL none;
  // Assigning a null value succeeds and empties the array; a number is refused.
  EXPECT_TRUE(resources.SetFrom(&none));
  EXPECT_TRUE(resources.IsEmpty());
  const mDWORD number(3);
  EXPECT_FALSE(resources.SetFrom(&number));
}

TEST(StringArrayTest, ReorderingOperations) {
  CVOKArrayString array = Strings({u"1", u"2", u"3"});
  array.Reverse();
  EXPECT_EQ(Texts(array), std::vector<CString>({u"3", u"2", u"1"}));
  CVOKArrayString empty;
  empty.Reverse();
  EXPECT_TRUE(empty.IsEmpty());
  CVOKArrayString duplicates = Strings({u"a", u"b", u"a", u"A"});
  duplicates.RemoveDuplicates();
  // Duplicates are judged exactly, unlike Remove: the second "a" goes, but "A" stays. The first
  // occurrence keeps its place.
  EXPECT_EQ(Texts(duplicates), std::vector<CString>({u"a", u"b", u"A"}));
  CVOKArrayString patterns = Strings({u"txt", u".doc", u"*.xls", u""});
  patterns.MakeExtensionPatterns();
  // Only what is missing gets added: "txt" needs star and dot, ".doc" just the star, "*.xls"
  // nothing. The empty text becomes "*.".
  EXPECT_EQ(Texts(patterns), std::vector<CString>({u"*.txt", u"*.doc", u"*.xls", u"*."}));
  CVOKArrayString twice = Strings({u"x"});
  // The array is both source and target. The count must be fixed before elements are added, or the
  // loop would chase its own growing end.
  twice.Append(twice);
  EXPECT_EQ(twice.GetCount(), 2);
}

TEST(StringArrayTest, SplitAndJoin) {
  CVOKArrayString array = Strings({u"kept"});
  // Splitting an empty text succeeds but leaves the array as it was; the next call, with a text,
  // replaces the content.
  EXPECT_TRUE(array.Split(CVOKString(), FALSE, CVOKString(u","), FALSE));
  EXPECT_EQ(Texts(array), std::vector<CString>({u"kept"}));
  EXPECT_TRUE(array.Split(CVOKString(u"a,b,,c"), FALSE, CVOKString(u","), FALSE));
  EXPECT_EQ(Texts(array), std::vector<CString>({u"a", u"b", u"", u"c"}));
  EXPECT_TRUE(array.Split(CVOKString(u"\"a,b\",c"), FALSE, CVOKString(u","), TRUE));
  EXPECT_EQ(Texts(array), std::vector<CString>({u"a,b", u"c"}));
  EXPECT_TRUE(
      array.SplitBracketed(CVOKString(u"A=1;B=<%x;y%>;C=3"), CVOKString(u";"), CVOKString(u"<%"), CVOKString(u"%>")));
  EXPECT_EQ(Texts(array), std::vector<CString>({u"A=1", u"B=<%x;y%>", u"C=3"}));
  // The bracket is never closed, so the call fails and also drops the three items from the call
  // before.
  EXPECT_FALSE(array.SplitBracketed(CVOKString(u"A=<%x;B=1"), CVOKString(u";"), CVOKString(u"<%"), CVOKString(u"%>")));
  EXPECT_TRUE(array.IsEmpty());

  CVOKString out;
  Strings({u"a", u"b"}).JoinText(out, CVOKString(u";"), TRUE);
  EXPECT_EQ(out.GetCString(), u"\"a\";\"b\"");
  Strings({u"a", u"b"}).JoinText(out, CVOKString(u", "), FALSE);
  EXPECT_EQ(out.GetCString(), u"a, b");
  // Joining no elements clears the "a, b" still in the output.
  CVOKArrayString().Join(out, CVOKString(u";"), CVOKString(u"'"));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(StringArrayTest, ReplaceFromMap) {
  CVOKMapStringToString map;
  // An entry with an empty key has no effect; "never" must not show up in any result.
  map.SetAt(u"", u"never");
  map.SetAt(u"a", u"b");
  map.SetAt(u"b", u"c");
  CVOKString text(u"aAb");
  text.ReplaceFromMap(map, FALSE);
  EXPECT_EQ(text.GetCString(), u"cAc");  // the second entry sees the first's result
  CVOKString ignoring(u"aAb");
  // Ignoring case, "aAb" becomes "bbb" through the first entry and "ccc" through the second. The
  // results depend on "a" being applied before "b".
  ignoring.ReplaceFromMap(map, TRUE);
  EXPECT_EQ(ignoring.GetCString(), u"ccc");
  CVOKArrayString array = Strings({u"xa", u"A"});
  // ReplaceInAll ignores case: "A" ends as "c", just as "xa" ends as "xc".
  array.ReplaceInAll(map);
  EXPECT_EQ(Texts(array), std::vector<CString>({u"xc", u"c"}));
}

TEST(StringArrayTest, DisplayList) {
  const CVOKArrayString two = Strings({u"a", u"b"});
  CVOKArrayString out = Strings({u"old"});
  // "Single" is refused for two elements and leaves the output alone. With one element, the
  // element is added after what the output already holds, whereas the other formats here replace
  // the content.
  EXPECT_FALSE(two.GetDisplayTextArray(&out, CString(u"Single")));
  EXPECT_EQ(Texts(out), std::vector<CString>({u"old"}));
  EXPECT_TRUE(Strings({u"x"}).GetDisplayTextArray(&out, CString(u"single")));
  EXPECT_EQ(Texts(out), std::vector<CString>({u"old", u"x"}));
  EXPECT_TRUE(two.GetDisplayTextArray(&out, CString()));
  EXPECT_EQ(Texts(out), Texts(two));
  EXPECT_TRUE(two.GetDisplayTextArray(&out, CString(u"XML")));
  EXPECT_EQ(Texts(out), Texts(two));
  // The element format decides: a name strings do not know fails.
  EXPECT_FALSE(two.GetDisplayTextArray(&out, CString(u"NoSuchFormat")));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(StringArrayTest, PointerListAndArraysOfArrays) {
  CVOKArrayLPWSTR array;
  array.Add(u"one");
  array.Add(u"two");
  ASSERT_EQ(array.BuildPointers(), 2);
  // This compares addresses, not characters: the list points into the elements' own text. That is
  // why Clear must empty the list along with the elements.
  EXPECT_EQ(array.GetPointers().GetAt(1), array.GetAtPtr(1)->GetString());
  array.Clear();
  EXPECT_TRUE(array.GetPointers().IsEmpty());
  array.SetSingle(CVOKString(u"s"));
  // The answer is the number of elements added, 2, not the new total of 3.
  EXPECT_EQ(array.AppendArray(Strings({u"t", u"u"})), 2);
  EXPECT_EQ(array.GetCount(), 3);

  CVOKArrayStringArray arrays;
  EXPECT_TRUE(arrays.SetCount(2));
  // Growing by SetCount creates real, empty inner arrays, so the pointer can be used at once.
  EXPECT_TRUE(arrays.GetObject(1)->IsEmpty());
  const CVOKArrayString inner = Strings({u"i"});
  const CVOKString notArray(u"n");
  EXPECT_TRUE(arrays.Add(&inner));
  EXPECT_FALSE(arrays.Add(&notArray));
  // This cuts three arrays back to one, so the next Add puts the filled array at index 1, where
  // the copy is checked.
  EXPECT_TRUE(arrays.SetCount(1));
  CVOKArrayStringArray copy;
  arrays.Add(&inner);
  EXPECT_TRUE(copy.SetFrom(&arrays));
  ASSERT_EQ(copy.GetCount(), 2);
  // The copy is deep: a different inner object with equal content.
  EXPECT_NE(copy.GetObject(1), arrays.GetObject(1));
  EXPECT_TRUE(copy.GetObject(1)->IsEqual(inner));
}

}  // namespace

#include "core/strings/array_string_ascii.h"

namespace {

TEST(StringArrayKindsTest, EightBitAndEitherFormArrays) {
  CVOKArrayStringASCII bytes;
  EXPECT_FALSE(bytes.IsKindOf(RUNTIME_CLASS(CVOKArray)));
  bytes.Add(CVOKStringASCII("Ab"));
  bytes.Add(CVOKStringASCII("ab"));
  const CVOKStringASCII probe("ab");
  EXPECT_TRUE(bytes.Find(&probe));
  // Here the match is exact, unlike in the wide array: "ab" goes and "Ab" stays.
  EXPECT_TRUE(bytes.Remove(&probe));
  ASSERT_EQ(bytes.GetCount(), 1);
  EXPECT_EQ(bytes.GetAt(0).GetText(), "Ab");
  EXPECT_EQ(bytes.GetAt(3).GetText(), "");
  CVOKString text;
  ASSERT_TRUE(bytes.SaveToText(text));
  CVOKArrayStringASCII back;
  EXPECT_TRUE(back.LoadFromText(text));
  EXPECT_TRUE(back.IsEqual(bytes));
  const CVOKArrayString wide;
  // A wide array is not accepted as a source, and the failed assignment empties the target.
  EXPECT_FALSE(back.SetFrom(&wide));
  EXPECT_TRUE(back.IsEmpty());

  CVOKArrayStringUnicodeOrASCII either;
  const CVOKString wideText(u"Wide");
  const CVOKStringUnicodeOrASCII wideValue(&wideText);
  const CVOKStringUnicodeOrASCII narrowValue(&probe);
  EXPECT_TRUE(either.Add(&wideValue));
  EXPECT_TRUE(either.Add(&narrowValue));
  EXPECT_FALSE(either.Add(&wideText));  // not of the element class
  ASSERT_TRUE(either.SaveToText(text));
  CVOKArrayStringUnicodeOrASCII eitherBack;
  EXPECT_TRUE(eitherBack.LoadFromText(text));
  EXPECT_TRUE(eitherBack.IsEqual(either));
  const CVOKString upperText(u"WIDE");
  const CVOKStringUnicodeOrASCII upper(&upperText);
  // The either-form array finds "Wide" by "WIDE", so it ignores case where the 8-bit array did
  // not.
  EXPECT_TRUE(either.Find(&upper));
}

}  // namespace
