// Arrays: element operations following the element class, removal keeping the
// order, assignment between arrays, display forms, owning arrays adding copies
// of their own class and deleting what they own, reordering that checks the
// whole permutation first, borrowed pointers and class arrays.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/tests/counted_value.h"
#include "core/time/array_time.h"
#include "core/time/map_time.h"
#include "core/values.h"

namespace {

// A subclass of mDWORD with a runtime class of its own. ClassArrays uses it to tell an exact class
// match from a kind-of match.
class Derived : public mDWORD {
  DECLARE_DYNCREATE(Derived)
};
IMPLEMENT_DYNCREATE(Derived, mDWORD)

CVOKArrayDWORD Dwords(std::initializer_list<DWORD> values) {
  CVOKArrayDWORD array;
  for (DWORD v : values) array.Add(v);
  return array;
}

TEST(TypedArrayTest, ElementOperationsFollowTheElementClass) {
  CVOKArrayDWORD array = Dwords({5, 7, 5});
  const mLONG longFive(5);
  // The number matches but the class does not: an mLONG is refused with FALSE and the array keeps
  // its three elements.
  EXPECT_FALSE(array.Remove(&longFive));
  EXPECT_EQ(array.GetCount(), 3);
  const mDWORDID seven(7);
  // An mDWORDID is accepted because it derives from the element class mDWORD.
  EXPECT_TRUE(array.Find(&seven));
  const mDWORD five(5);
  // Both fives go in one call, so the count falls from 3 to 1.
  EXPECT_TRUE(array.Remove(&five));
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_EQ(array.GetAt(0), 7u);
  // Duplicates are allowed: adding the same value twice takes the count from 1 to 3.
  EXPECT_TRUE(array.Add(&seven));
  EXPECT_TRUE(array.Add(&seven));
  EXPECT_EQ(array.GetCount(), 3);

  mDWORD target(99);
  // Index 3 equals the count, so it is out of range. A failed read must leave the target at 99.
  EXPECT_FALSE(array.GetAt(3, &target));
  EXPECT_EQ(target.GetValue(), 99u);
  mLONG longTarget;
  // The index is valid here; the read fails because an mLONG cannot receive a DWORD element.
  EXPECT_FALSE(array.GetAt(0, &longTarget));
  EXPECT_TRUE(array.GetAt(0, &target));
  EXPECT_EQ(target.GetValue(), 7u);
  EXPECT_FALSE(array.RemoveAt(3));
  EXPECT_FALSE(array.RemoveAt(-1));
  // Growing from 3 to 5 fills the new places with zero.
  EXPECT_TRUE(array.SetCount(5));
  EXPECT_EQ(array.GetAt(4), 0u);
  // GetObjectAt gives the address of the raw element, hence the cast to DWORD* and not to mDWORD*.
  // Past the end it gives null.
  EXPECT_EQ(*static_cast<DWORD*>(array.GetObjectAt(0)), 7u);
  EXPECT_EQ(array.GetObjectAt(5), nullptr);
  EXPECT_TRUE(array.Clear());
  EXPECT_TRUE(array.IsEmpty());
  // The base array refuses even an mDWORD, which the typed array above accepts.
  CVOKArray bare;
  EXPECT_FALSE(bare.Add(&five));
  EXPECT_TRUE(bare.IsEmpty());
}

TEST(TypedArrayTest, RemovingAValueKeepsTheOthersInOrder) {
  struct Case {
    std::vector<DWORD> before;
    DWORD removed;
    std::vector<DWORD> after;
  };
  const Case cases[] = {
      {{5, 1, 5, 2, 5, 3}, 5, {1, 2, 3}},
      {{1, 2, 3}, 5, {1, 2, 3}},
      {{5, 5, 5}, 5, {}},
      {{}, 5, {}},
      {{5, 1, 2}, 5, {1, 2}},
      {{1, 2, 5}, 5, {1, 2}},
  };
  for (const Case& c : cases) {
    CVOKArrayDWORD array;
    for (const DWORD value : c.before) array.Add(value);
    const mDWORD removed(c.removed);
    // Remove answers TRUE even when nothing matches, as in the second case and the empty one. The
    // result says the value was of a usable class, not that something was removed.
    EXPECT_TRUE(array.Remove(&removed));
    std::vector<DWORD> kept;
    for (INT i = 0; i < array.GetCount(); ++i) kept.push_back(array.GetAt(i));
    EXPECT_EQ(kept, c.after);
  }
}

TEST(TypedArrayTest, AssignmentBetweenArrays) {
  const CVOKArrayDWORD source = Dwords({1, 2, 3});
  CVOKArrayDWORD copy;
  EXPECT_TRUE(copy.SetFrom(&source));
  EXPECT_TRUE(copy.IsEqual(source));

  CVOKArrayLONG longs;
  longs.AppendElement(-4);
  CVOKArrayDWORD dwords = Dwords({9});
  // A refused source still empties the target: the 9 held before is gone. Callers cannot count on
  // the old contents after FALSE.
  EXPECT_FALSE(dwords.SetFrom(&longs));
  EXPECT_TRUE(dwords.IsEmpty());
  CVOKArrayBYTE bytes;
  EXPECT_FALSE(bytes.SetFrom(&source));
  EXPECT_TRUE(bytes.IsEmpty());
  // The family's rule copies element by element between equal classes.
  CVOKArrayINT ints;
  ints.AppendElement(3);
  ints.AppendElement(-1);
  CVOKArrayINT intsCopy;
  EXPECT_TRUE(intsCopy.SetFrom(&ints));
  EXPECT_TRUE(intsCopy.IsEqualData(ints));

  CVOKString text;
  // The text written by SaveToText must be readable by SetFrom, so the round trip has to give back
  // 1, 2, 3.
  ASSERT_TRUE(source.SaveToText(text));
  CVOKArrayDWORD fromText;
  EXPECT_TRUE(fromText.SetFrom(&text));
  EXPECT_TRUE(fromText.IsEqual(source));
  const mNULL none;
  // An mNULL also empties the array, but as a success, unlike a source of the wrong class.
  EXPECT_TRUE(fromText.SetFrom(&none));
  EXPECT_TRUE(fromText.IsEmpty());
}

TEST(TypedArrayTest, DwordOperations) {
  // The sum wraps at 32 bits: 0xFFFFFFFF + 2 is 0x100000001, of which 1 remains.
  EXPECT_EQ(Dwords({0xFFFFFFFF, 2}).SumValues(), 1u);
  const CVOKArrayDWORD held = Dwords({4, 9, 4});
  // With 4 at positions 0 and 2, the first one is reported.
  EXPECT_EQ(held.FindIndex(4), 0);
  EXPECT_EQ(held.FindIndex(5), -1);
  CVOKArrayDWORD sorted = Dwords({3, 0x80000001, 1});
  // Sorting compares the values as signed numbers. 0x80000001 is then negative and comes before 1;
  // an unsigned order would put it last. FALSE sorts ascending, TRUE descending.
  sorted.Sort(FALSE);
  EXPECT_TRUE(sorted.IsEqualData(Dwords({0x80000001, 1, 3})));
  sorted.Sort(TRUE);
  EXPECT_TRUE(sorted.IsEqualData(Dwords({3, 1, 0x80000001})));
  CVOKArrayBYTE a, b;
  EXPECT_TRUE(a.IsEqualData(b));
  a.AppendElement(1);
  a.AppendElement(2);
  b.AppendElement(1);
  b.AppendElement(3);
  // {1, 2} and {1, 3} have the same count and first byte, so the comparison must reach the last
  // element.
  EXPECT_FALSE(a.IsEqualData(b));
  // The two constructor arguments are two elements, not a count and a fill value.
  EXPECT_TRUE(CVOKArrayDWORD(4, 5).IsEqualData(Dwords({4, 5})));

  CVOKArrayDWORD64 wide;
  wide.SetCount(2);
  // This value needs 33 bits; passing it through a DWORD anywhere would leave 0.
  const mDWORD64 big(0x100000000ull);
  EXPECT_TRUE(wide.SetAt(1, &big));
  // Index 2 equals the count, and SetAt does not grow the array.
  EXPECT_FALSE(wide.SetAt(2, &big));
  EXPECT_FALSE(wide.SetAt(0, &a));
  EXPECT_EQ(wide.ElementAt(1), 0x100000000ull);
}

TEST(TypedArrayTest, DisplayForms) {
  const CVOKArrayDWORD three = Dwords({1, 2, 3});
  CVOKString size;
  CVOKString expected;
  const BOOL sizeShown = three.GetDisplayText(size, CString(u"size"));
  // The expected text comes from an mDWORD holding the count, 3, so the test does not fix whether
  // a plain mDWORD has a display text. The texts are compared only if there is one.
  EXPECT_EQ(sizeShown, mDWORD(3).GetDisplayText(expected));
  if (sizeShown) {
    EXPECT_EQ(size.GetCString(), expected.GetCString());
  }

  CVOKArrayLONG two;
  two.AppendElement(1);
  two.AppendElement(2);
  CVOKString out(u"kept");
  // With two elements and an empty form name there is no single text to show, and the output
  // string must keep its old value.
  EXPECT_FALSE(two.GetDisplayText(out, CString()));
  EXPECT_EQ(out.GetCString(), u"kept");

  CVOKArrayString list;
  // The "Single" form is refused for two elements and adds nothing to the list, while "XML" below
  // gives one text per element.
  EXPECT_FALSE(two.GetDisplayTextArray(&list, CString(u"Single")));
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_TRUE(two.GetDisplayTextArray(&list, CString(u"XML")));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(1).GetCString(), u"2");
}

// --- Owning arrays ----------------------------------------------------------------------

TEST(OwningArrayTest, AddsCopiesOfTheirOwnClass) {
  CVOKArrayObject array;
  mDWORD five(5);
  ASSERT_TRUE(array.Add(&five));
  // Changing the original after Add must not reach the array: it still holds 5, in an object at
  // another address.
  five.SetValue(6);
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_NE(array.GetObject(0), &five);
  EXPECT_EQ(static_cast<mDWORD*>(array.GetObject(0))->GetValue(), 5u);
  const CVOKString text(u"t");
  array.Add(&text);
  CVOKArrayObject copy;
  EXPECT_TRUE(copy.SetFrom(&array));
  ASSERT_EQ(copy.GetCount(), 2);
  // The copy keeps the class of each element, so the string stays a CVOKString beside the mDWORD.
  EXPECT_EQ(copy.GetObject(1)->GetRuntimeClass(), RUNTIME_CLASS(CVOKString));
  // A single value as source replaces the two elements with one copy of itself.
  EXPECT_TRUE(copy.SetFrom(&five));
  EXPECT_EQ(copy.GetCount(), 1);

  // The general editing calls are refused here, even for a valid index, and the count stays at 2.
  EXPECT_FALSE(array.SetCount(0));
  EXPECT_FALSE(array.RemoveAt(0));
  EXPECT_FALSE(array.Remove(&five));
  EXPECT_FALSE(array.Find(&five));
  mDWORD target;
  EXPECT_FALSE(array.GetAt(5, &target));
  EXPECT_EQ(array.GetCount(), 2);
}

TEST(OwningArrayTest, DeletesWhatItOwns) {
  // The counter is static and shared between tests, so it must be reset before any object is made.
  CountedValue::live = 0;
  {
    // The array lives in an inner block so that its destructor has run before the final check for
    // zero live objects.
    CVOKArrayOwned<CountedValue> array;
    EXPECT_TRUE(array.SetSize(3));
    EXPECT_EQ(CountedValue::live, 3);
    // Shrinking from 3 to 1 must delete the two dropped objects, not merely forget their pointers.
    EXPECT_TRUE(array.SetSize(1));
    EXPECT_EQ(CountedValue::live, 1);
    const mDWORD plain(4);
    EXPECT_FALSE(array.Add(&plain));  // not of the element class
    // A null source still gives a new element. The array owns it; the returned pointer is
    // borrowed.
    CountedValue* second = array.AddCopy(nullptr, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(array.RemoveObject(second));
    // The object was deleted by the call before, so the pointer may serve only as an address to
    // look for. Reading through it would touch freed memory.
    EXPECT_FALSE(array.RemoveObject(second));
    EXPECT_EQ(CountedValue::live, 1);
  }
  EXPECT_EQ(CountedValue::live, 0);
}

TEST(OwningArrayTest, ReorderChecksTheWholePermutationFirst) {
  struct Case {
    std::initializer_list<INT> order;
    BOOL ascending;
    BOOL result;
    std::initializer_list<DWORD> expected;
  };
  // Each order entry names the old index of the object for that place: {2, 0, 1} turns 10, 20, 30
  // into 30, 10, 20. With FALSE the places are filled from the back, giving 20, 10, 30. Accepting
  // {0, 0, 1} would put one object in two places, to be deleted twice, and lose the 30.
  const Case cases[] = {
      {{2, 0, 1}, TRUE, TRUE, {30, 10, 20}},  {{2, 0, 1}, FALSE, TRUE, {20, 10, 30}},
      {{0, 0, 1}, TRUE, FALSE, {10, 20, 30}},  // not a permutation: nothing moves
      {{1, 2, 3}, TRUE, FALSE, {10, 20, 30}},  // out of range
      {{1, 0}, TRUE, FALSE, {10, 20, 30}},     // wrong count
  };
  for (const Case& c : cases) {
    CountedValue::live = 0;
    {
      CVOKArrayOwned<CountedValue> array;
      array.SetSize(3);
      for (INT i = 0; i < 3; ++i) array.GetObject(i)->SetValue(10 * (i + 1));
      CVOKArrayINT order;
      for (INT v : c.order) order.AppendElement(v);
      EXPECT_EQ(array.Reorder(order, c.ascending), c.result);
      INT i = 0;
      for (DWORD v : c.expected) EXPECT_EQ(array.GetObject(i++)->GetValue(), v);
    }
    EXPECT_EQ(CountedValue::live, 0);  // each object deleted exactly once
  }
}

// --- Pointer arrays ------------------------------------------------------------------------

TEST(PointerArrayTest, PointersAreBorrowed) {
  // These values live on the stack, so an array that deleted its pointers would corrupt memory
  // here.
  mDWORD x(1), y(2);
  CVOKArrayPtr array;
  array.AddPtr(&x);
  array.AddPtr(nullptr);
  array.AddPtr(&x);
  EXPECT_EQ(array.IndexOf(&x), 0);
  // The null added above is stored, at index 1, yet searching for null answers -1.
  EXPECT_EQ(array.IndexOf(nullptr), -1);
  // Indexes outside the array are ignored, so the count is still 3.
  array.RemovePtrAt(-1);
  array.RemovePtrAt(3);
  EXPECT_EQ(array.GetCount(), 3);
  // Removes both entries for x and leaves the null, which now stands at index 0.
  array.RemoveValue(&x);
  EXPECT_EQ(array.GetCount(), 1);

  CVOKPtrObject notVoid(&y);
  // The element class is CVOKPtrVoid; another kind of pointer holder is refused although it also
  // wraps an address.
  EXPECT_FALSE(array.Remove(&notVoid));
  CVOKPtrVoid holder(&y);
  EXPECT_TRUE(array.Add(&holder));
  EXPECT_TRUE(array.Find(&holder));
  EXPECT_EQ(array.GetAt(1), &y);
  CVOKPtrVoid target;
  EXPECT_FALSE(array.GetAt(1, &target));  // a holder refuses another holder

  CVOKArrayPtr other;
  EXPECT_TRUE(other.SetFrom(&array));
  EXPECT_TRUE(other.IsEqual(array));
  EXPECT_EQ(other.Append(array), 2);
  EXPECT_EQ(other.GetCount(), 4);
  // The array holds null and &y, and the other one holds that pair twice. Everything goes, so
  // nulls are matched here although IndexOf does not find them.
  EXPECT_TRUE(other.RemoveEachOf(array));
  EXPECT_TRUE(other.IsEmpty());

  CVOKArrayPtrObject objects;
  objects.AddPtr(&x);
  // Object pointer arrays take the object itself, not a holder. Removing y, which is not in the
  // array, still answers TRUE.
  EXPECT_TRUE(objects.Remove(&y));
  EXPECT_TRUE(objects.Remove(&x));
  EXPECT_TRUE(objects.IsEmpty());
  objects.AddPtr(&x);
  // Here a refused source leaves the contents alone. The info-block array below is emptied
  // instead.
  EXPECT_FALSE(objects.SetFrom(&x));
  EXPECT_EQ(objects.GetCount(), 1);

  // Info-block pointer arrays: the two-block constructor skips nulls; they
  // are set only from their own kind, and object arrays take their pointers.
  const CVOKArrayPtrInfoBlock pair(&x, &y);
  ASSERT_EQ(pair.GetCount(), 2);
  EXPECT_EQ(pair.GetAt(0), &x);
  EXPECT_EQ(CVOKArrayPtrInfoBlock(nullptr, &y).GetCount(), 1);
  CVOKArrayPtrInfoBlock blocks;
  blocks.AddPtr(&y);
  EXPECT_TRUE(blocks.SetFrom(&pair));
  EXPECT_TRUE(blocks.IsEqual(pair));
  EXPECT_FALSE(blocks.SetFrom(&array));  // a plain pointer array is refused
  EXPECT_EQ(blocks.GetCount(), 0);
  EXPECT_TRUE(objects.SetFrom(&pair));
  ASSERT_EQ(objects.GetCount(), 2);
  EXPECT_EQ(objects.GetAt(1), &y);
}

// Knows mDWORD alone, by the number 7 and by the text "7".
class FakeRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD id) const override { return id == 7 ? RUNTIME_CLASS(mDWORD) : nullptr; }
  const CRuntimeClass* FindClass(const CString& text) const override {
    return text == u"7" ? RUNTIME_CLASS(mDWORD) : nullptr;
  }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
};

TEST(PointerArrayTest, ClassArrays) {
  CVOKArrayPtrRuntimeClass classes;
  classes.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(mDWORD)));
  classes.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKString)));
  const CVOKPtrRuntimeClass base(RUNTIME_CLASS(mDWORD));
  const CVOKPtrRuntimeClass derived(RUNTIME_CLASS(Derived));
  EXPECT_TRUE(classes.Find(&base));
  // Find needs the exact class, so Derived is not found through its base. IsInstanceOfAny below
  // does accept a Derived object, because it is a kind of mDWORD.
  EXPECT_FALSE(classes.Find(&derived));
  const Derived object;
  EXPECT_TRUE(classes.IsInstanceOfAny(&object));
  EXPECT_FALSE(classes.IsInstanceOfAny(nullptr));

  // SetAt past the end is ignored. SetAtGrow extends the array to 6 and leaves indexes 2 to 4
  // without a class.
  classes.SetAt(5, base);
  EXPECT_EQ(classes.GetCount(), 2);
  classes.SetAtGrow(5, derived);
  ASSERT_EQ(classes.GetCount(), 6);
  EXPECT_EQ(classes.GetClassAt(3), nullptr);
  EXPECT_EQ(classes.GetClassAt(5), RUNTIME_CLASS(Derived));
  CVOKPtrRuntimeClass target;
  // Unlike the plain pointer array, this one can fill a holder passed as the target.
  EXPECT_TRUE(classes.GetAt(1, &target));
  EXPECT_EQ(target.GetClass(), RUNTIME_CLASS(CVOKString));

  FakeRegistry registry;
  CVOKScopedClassRegistry installed(&registry);
  CVOKArrayPtrRuntimeClass fromText;
  const CVOKString id(u"7");
  // The text is resolved through the installed registry, so the installer has to be in scope
  // before this call.
  EXPECT_TRUE(fromText.SetFrom(&id));
  EXPECT_EQ(fromText.GetClassAt(0), RUNTIME_CLASS(mDWORD));
  const CVOKString empty;
  // An empty text fails and also drops the class read before.
  EXPECT_FALSE(fromText.SetFrom(&empty));
  EXPECT_TRUE(fromText.IsEmpty());
}

TEST(PointerArrayTest, OwningHolderArrayCopiesAreSeparate) {
  // Held by pointer so that the source can be destroyed while its copy lives on.
  auto source = std::make_unique<CVOKArrayPtrAutoDeleteObject>();
  const mDWORD five(5);
  const CVOKPtrAutoDeleteObject holder(&five);
  ASSERT_TRUE(source->Add(&holder));
  // The elements are holders, so a bare value is refused; ContainsEqual, however, compares with
  // the held values.
  EXPECT_FALSE(source->Add(&five));
  EXPECT_TRUE(source->ContainsEqual(&five));
  CVOKArrayPtrAutoDeleteObject copy;
  EXPECT_EQ(copy.CopyFrom(*source), 1);
  // Two owning holders with the same pointer would both delete it. The copy must therefore have
  // its own object, which still answers after the source is gone.
  EXPECT_NE(copy.GetObject(0)->GetPtr(), source->GetObject(0)->GetPtr());
  source.reset();
  EXPECT_TRUE(copy.ContainsEqual(&five));
  EXPECT_FALSE(copy.SetFrom(&five));
  EXPECT_TRUE(copy.IsEmpty());
}

}  // namespace

namespace {

// Time elements: equal by status and, for valid times, by day number; null
// times equal each other, invalid ones nothing.
TEST(TimeArrayTest, ElementsKeepDateAndStatus) {
  CVOKArrayTime times;
  EXPECT_EQ(times.GetElementClass(), RUNTIME_CLASS(CVOKTime));
  const CVOKTime first(2004, 1, 2, 3, 4, 5);
  CVOKTime null;
  null.SetStatus(VOK_TIME_NULL);
  // Has the same date as the first time, so only its status can explain why Find misses it later.
  CVOKTime invalid(2004, 1, 2, 3, 4, 5);
  invalid.SetStatus(VOK_TIME_INVALID);
  ASSERT_TRUE(times.Add(&first));
  ASSERT_TRUE(times.Add(&null));
  ASSERT_TRUE(times.Add(&invalid));
  const mDWORD number(1);
  EXPECT_FALSE(times.Add(&number));
  ASSERT_EQ(times.GetCount(), 3);

  CVOKTime out;
  ASSERT_TRUE(times.GetAt(0, &out));
  EXPECT_EQ(out.GetYear(), 2004);
  EXPECT_EQ(out.GetSecond(), 5);
  ASSERT_TRUE(times.GetAt(1, &out));
  EXPECT_EQ(out.GetStatus(), VOK_TIME_NULL);

  EXPECT_TRUE(times.Find(&first));
  CVOKTime otherNull;
  otherNull.SetStatus(VOK_TIME_NULL);
  EXPECT_TRUE(times.Find(&otherNull));
  EXPECT_FALSE(times.Find(&invalid));  // an invalid time equals nothing
  // Since an invalid time equals nothing, not even its own copy, Remove succeeds without removing
  // it. It has to be taken out by index, as RemoveAt(1) does below.
  EXPECT_TRUE(times.Remove(&invalid));
  EXPECT_EQ(times.GetCount(), 3);
  EXPECT_TRUE(times.Remove(&first));
  EXPECT_EQ(times.GetCount(), 2);

  // A copy holds the same elements, but the invalid time keeps it from
  // comparing equal.
  CVOKArrayTime copy;
  EXPECT_TRUE(copy.SetFrom(&times));
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_FALSE(copy.IsEqual(times));
  EXPECT_TRUE(copy.RemoveAt(1));
  EXPECT_TRUE(times.RemoveAt(1));
  EXPECT_TRUE(copy.IsEqual(times));
}

}  // namespace

namespace {

TEST(TimeMapTest, TimesKeepDateAndStatusAndCopy) {
  CVOKMapStringToTime map;
  const CVOKTime noon(2010, 6, 7, 12, 0, 0);
  // The map stores plain date values, not CVOKTime objects, so a reader turns them back with
  // SetDateValue.
  map.SetAt(CString(u"start"), noon.GetDateValue());
  CVOKTime null;
  null.SetStatus(VOK_TIME_NULL);
  map.SetAt(CString(u"end"), null.GetDateValue());
  map.SetAt(CString(u"start"), noon.GetDateValue());  // replaces
  ASSERT_EQ(map.GetCount(), 2);
  VOKDateValue found{};
  ASSERT_TRUE(map.Lookup(CString(u"start"), found));
  CVOKTime back;
  back.SetDateValue(found);
  EXPECT_EQ(back.GetHour(), 12);
  CVOKMapStringToTime copy;
  EXPECT_EQ(copy.CopyFrom(map), 2);
  // Setting "start" again did not move it: "end" is still the second entry, and its null status
  // survives the copy.
  EXPECT_EQ(copy.GetValueAt(1).status, VOK_TIME_NULL);
}

}  // namespace
