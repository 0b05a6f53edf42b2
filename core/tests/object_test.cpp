// The root value's operations: the default of each, the XML format giving the
// persisted text, the root's assignment rule, generic equality and ordering by
// kind, comparison by unique keys, emptiness and fixed lengths, and the tests
// that go through installed layers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/object.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"

namespace {

// An object identified by a key, as info blocks are by their unique key.
class KeyedObject : public CVOKObject {
  DECLARE_DYNCREATE(KeyedObject)
 public:
  // Creation through the runtime class calls the constructor without arguments, so it must stay
  // beside the one taking a key.
  KeyedObject() = default;
  explicit KeyedObject(LPCWSTR key) : m_key(key) {}
  // The key is handed out as the address of a member, so it is valid only as long as the object
  // and is not the caller's to delete.
  const CVOKObject* GetUniqueKey() const override { return &m_key; }

 private:
  CVOKString m_key;
};
IMPLEMENT_DYNCREATE(KeyedObject, CVOKObject)

// Stand-ins for classes of higher layers that the root algorithms test for.
class FakeInfoBlock : public CVOKObject {
  DECLARE_DYNCREATE(FakeInfoBlock)
};
IMPLEMENT_DYNCREATE(FakeInfoBlock, CVOKObject)

class FakeResultSet : public CVOKObject {
  DECLARE_DYNCREATE(FakeResultSet)
};
IMPLEMENT_DYNCREATE(FakeResultSet, CVOKObject)

TEST(RootObjectTest, DefaultsOfEveryOperation) {
  // CreateObject returns a new object owned by the caller. The smart pointer frees it through the
  // virtual destructor of CObject, while root below only borrows it.
  std::unique_ptr<CObject> created(RUNTIME_CLASS(CVOKObject)->CreateObject());
  ASSERT_NE(created, nullptr);
  auto* root = static_cast<CVOKObject*>(created.get());
  mINT i(3);
  mDWORD d(4);
  CVOKString s(u"keep");
  // Seven is neither of the outcomes Compare gives elsewhere in these tests (0 and 1), so finding
  // it again shows that a refused comparison wrote nothing.
  int outcome = 7;
  EXPECT_FALSE(root->Clear());
  EXPECT_FALSE(root->IsNumber());
  EXPECT_FALSE(root->IsSigned());
  EXPECT_TRUE(root->IsEmpty());
  EXPECT_FALSE(root->GetValueINT(&i));
  EXPECT_FALSE(root->GetValueDWORD(&d));
  // The refused reads above must leave their targets alone, so 3 and 4 are still there.
  EXPECT_EQ(i.GetValue(), 3);
  EXPECT_EQ(d.GetValue(), 4u);
  EXPECT_FALSE(root->GetDisplayTextArray(nullptr, CString()));
  EXPECT_FALSE(root->GetDisplayText(s, u""));
  EXPECT_EQ(s.GetCString(), u"keep");
  EXPECT_EQ(root->GetFixedTextLength(), 0);
  EXPECT_FALSE(root->SaveToText(s));
  EXPECT_FALSE(root->LoadFromText(s));
  EXPECT_FALSE(root->Subtract(&i, &d));
  EXPECT_FALSE(root->Add(&i, &d));
  EXPECT_FALSE(root->CopyValuesTo(&d));
  EXPECT_FALSE(root->PercentOf(&i, &d));
  EXPECT_FALSE(root->IsLessThan(&i));
  EXPECT_FALSE(root->IsGreaterThan(&i));
  EXPECT_FALSE(root->Compare(nullptr, outcome));
  EXPECT_EQ(outcome, 7);
  EXPECT_EQ(root->GetObject(), root);
  EXPECT_EQ(root->GetImageIndex(TRUE), -1);
  EXPECT_EQ(root->GetUniqueKey(), nullptr);
  EXPECT_FALSE(root->AddToParentChain(nullptr, nullptr));
  // The root refuses a missing source but accepts itself, although it has no value to copy.
  EXPECT_FALSE(root->SetFrom(nullptr));
  EXPECT_TRUE(root->SetFrom(root));
  CVOKBase base;
  EXPECT_TRUE(base.IsKindOf(RUNTIME_CLASS(CVOKObject)));
}

TEST(RootObjectTest, FormatTextDispatchesXmlToThePersistedText) {
  mDWORD number(42);
  CVOKString out;
  EXPECT_TRUE(number.FormatText(out, u"XML"));
  EXPECT_EQ(out.GetCString(), u"42");
  // Emptied in between, so that the second check cannot pass on the text left by the first call.
  out = u"";
  EXPECT_TRUE(number.FormatText(out, u"xml"));
  EXPECT_EQ(out.GetCString(), u"42");

  // The text holds a backslash and a piece that looks like a display placeholder. Both must come
  // out unchanged, since the XML format gives the persisted text and expands nothing.
  CVOKString text(u"a\\b <%x%>");
  EXPECT_TRUE(text.FormatText(out, u"Xml"));
  EXPECT_EQ(out.GetCString(), u"a\\b <%x%>");
  out = u"";
  EXPECT_TRUE(text.FormatText(out, u""));  // default display
  EXPECT_EQ(out.GetCString(), u"a\\b <%x%>");
  // The qualified name bypasses virtual dispatch and runs the root's own version on a string.
  EXPECT_TRUE(text.CVOKObject::GetDisplayText(out));
  EXPECT_FALSE(text.FormatText(out, u"NoSuchFormat"));
}

TEST(RootObjectTest, RootAssignmentRule) {
  // mDWORD follows the root rule for what it does not accept directly.
  mDWORD d(7);
  mNULL null;
  // A null value counts as zero for an mDWORD, while the mSIZE below refuses it and keeps its 7.
  EXPECT_TRUE(d.SetFrom(&null));
  EXPECT_EQ(d.GetValue(), 0u);

  mSIZE size(7);
  EXPECT_FALSE(size.SetFrom(&null));
  EXPECT_EQ(size.GetValue(), 7u);

  d.SetValue(9);
  // Taken bit for bit, -1 would become 4294967295. The source is refused instead and the 9 stays.
  mLONG negative(-1);
  EXPECT_FALSE(d.SetFrom(&negative));
  EXPECT_EQ(d.GetValue(), 9u);
  mLONG five(5);
  EXPECT_TRUE(d.SetFrom(&five));
  EXPECT_EQ(d.GetValue(), 5u);

  CVOKString twelve(u"12");
  mINT i(3);
  EXPECT_FALSE(i.SetFrom(&twelve));  // strings are not parsed
  EXPECT_EQ(i.GetValue(), 3);
  // The same string that the mINT refused is parsed here: an mDWORD reads "12" as 12.
  EXPECT_TRUE(d.SetFrom(&twelve));
  EXPECT_EQ(d.GetValue(), 12u);

  // Here FALSE does not mean unchanged. The target held 12 and ends at 0, unlike after the
  // negative mLONG, which left the old value in place.
  mHRESULT hr(E_FAIL);
  EXPECT_FALSE(d.SetFrom(&hr));
  EXPECT_EQ(d.GetValue(), 0u);  // cleared first

  // A missing source is refused without touching the value.
  d.SetValue(4);
  EXPECT_FALSE(d.SetFrom(nullptr));
  EXPECT_EQ(d.GetValue(), 4u);
}

TEST(RootObjectTest, LookupResultSetsGoThroughTheLookupLayer) {
  // UpperLayerClasses() gives access to shared state that the lines below change, so the scope
  // object comes before the first change.
  const CVOKScopedSeam<VOKUpperLayerClasses> upper(UpperLayerClasses());
  FakeResultSet set;
  mDWORD target(5);
  // Without the lookup layer a result set is just an unknown source.
  EXPECT_FALSE(target.SetFrom(&set));

  // Static, because the hook below captures nothing and could not reach an ordinary local
  // variable.
  static const CVOKObject* seenSource = nullptr;
  UpperLayerClasses().lookupResultSet = RUNTIME_CLASS(FakeResultSet);
  UpperLayerClasses().assignFromLookupResultSet = [](CVOKObject*, const CVOKObject* source) -> BOOL {
    seenSource = source;
    return TRUE;
  };
  // A plain root refuses unknown sources, so the TRUE below can only come from the installed hook,
  // which also receives the source itself and not a copy.
  CVOKObject root;
  EXPECT_TRUE(root.SetFrom(&set));
  EXPECT_EQ(seenSource, &set);
}

// The order of the arguments matters: mDWORD against mDWORDID with the same 5 is equal, the
// reverse is not. The two string kinds behave the same way.
TEST(RootObjectTest, GenericEquality) {
  struct Case {
    const char* name;
    std::unique_ptr<CVOKObject> first;
    std::unique_ptr<CVOKObject> second;
    BOOL equal;
  };
  auto str = [](LPCWSTR t) { return std::make_unique<CVOKString>(t); };
  // Equal contents are not enough for some kinds: two mBYTE, mSIZE or mDOUBLE values that match
  // still give FALSE. Bools compare by stored number, so 1 and 2 differ although both are true.
  // NaN differs from itself as in IEEE arithmetic, and two unset times are not equal either.
  Case cases[] = {
      {"strings ignoring case", str(u"Abc"), str(u"aBC"), TRUE},
      {"different strings", str(u"Abc"), str(u"Abd"), FALSE},
      {"string kinds", str(u"x"), std::make_unique<CVOKStringLPCTSTR>(u"X"), TRUE},
      {"string kind first", std::make_unique<CVOKStringLPCTSTR>(u"X"), str(u"x"), FALSE},
      {"dword and dword id", std::make_unique<mDWORD>(5), std::make_unique<mDWORDID>(5), TRUE},
      {"dword id and dword", std::make_unique<mDWORDID>(5), std::make_unique<mDWORD>(5), FALSE},
      {"two bytes", std::make_unique<mBYTE>(5), std::make_unique<mBYTE>(5), FALSE},
      {"two floats", std::make_unique<mFLOAT>(0.5f), std::make_unique<mFLOAT>(0.5f), TRUE},
      {"nan", std::make_unique<mFLOAT>(NAN), std::make_unique<mFLOAT>(NAN), FALSE},
      {"bools", std::make_unique<mBOOL>(1), std::make_unique<mBOOL>(2), FALSE},
      {"ints", std::make_unique<mINT>(-3), std::make_unique<mINT>(-3), TRUE},
      {"int and long", std::make_unique<mINT>(3), std::make_unique<mLONG>(3), FALSE},
      {"hresults", std::make_unique<mHRESULT>(E_FAIL), std::make_unique<mHRESULT>(E_FAIL), TRUE},
      {"sizes", std::make_unique<mSIZE>(1), std::make_unique<mSIZE>(1), FALSE},
      {"doubles", std::make_unique<mDOUBLE>(1.0), std::make_unique<mDOUBLE>(1.0), FALSE},
      {"versions", std::make_unique<mVERSION>(1, 2, 3, 4), std::make_unique<mVERSION>(1, 2, 3, 4), TRUE},
      {"other versions", std::make_unique<mVERSION>(1, 2, 3, 4), std::make_unique<mVERSION>(1, 2, 3, 5), FALSE},
      {"roots", std::make_unique<CVOKObject>(), std::make_unique<CVOKObject>(), FALSE},
      {"times", std::make_unique<CVOKTime>(2020, 5, 1, 10, 0, 0), std::make_unique<CVOKTime>(2020, 5, 1, 10, 0, 0),
       TRUE},
      {"other times", std::make_unique<CVOKTime>(2020, 5, 1, 10, 0, 0),
       std::make_unique<CVOKTime>(2020, 5, 1, 10, 0, 1), FALSE},
      {"invalid times", std::make_unique<CVOKTime>(), std::make_unique<CVOKTime>(), FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AreObjectsEqual(c.first.get(), c.second.get()), c.equal) << c.name;
  }
  mDWORD d(1);
  EXPECT_FALSE(AreObjectsEqual(&d, nullptr));
  EXPECT_FALSE(AreObjectsEqual(nullptr, &d));
  EXPECT_FALSE(IsOfSameClass(&d, nullptr));
}

// The return value says whether a comparison took place. The outcome is 1 for equal and 0 for
// different, and gives no order. Keys are strings and ignore case, so "K1" equals "k1".
TEST(RootObjectTest, CompareUsesUniqueKeysWhenBothHaveOne) {
  KeyedObject a(u"K1");
  KeyedObject b(u"k1");
  KeyedObject c(u"K2");
  KeyedObject empty(u"");
  int outcome = -1;
  EXPECT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 1);
  EXPECT_TRUE(a.Compare(&c, outcome));
  EXPECT_EQ(outcome, 0);
  // With an empty key the objects themselves are compared, and objects of
  // this kind are never equal.
  EXPECT_TRUE(a.Compare(&empty, outcome));
  EXPECT_EQ(outcome, 0);
  // Even the very same object gives 0 here: its empty key sends the comparison to the objects, and
  // no rule makes this kind equal.
  EXPECT_TRUE(empty.Compare(&empty, outcome));
  EXPECT_EQ(outcome, 0);

  // Numbers have no unique key, so generic equality decides. The mDWORD has to come first, as the
  // reverse order is unequal.
  mDWORD five(5);
  mDWORDID alsoFive(5);
  EXPECT_TRUE(five.Compare(&alsoFive, outcome));
  EXPECT_EQ(outcome, 1);
}

TEST(RootObjectTest, OrderingByKind) {
  // Read as signed, 0x80000000 would be -2147483648 and lose to 1; as unsigned it is 2147483648
  // and wins.
  mDWORD big(0x80000000u), one(1);
  mINT minusOne(-1), plusOne(1);
  mFLOAT half(0.5f), quarter(0.25f);
  mBYTE b2(2), b1(1);
  EXPECT_TRUE(IsObjectGreater(&big, &one));  // unsigned
  // The opposite trap: read as unsigned, -1 would be 4294967295 and wrongly exceed 1.
  EXPECT_FALSE(IsObjectGreater(&minusOne, &plusOne));
  EXPECT_TRUE(IsObjectGreater(&plusOne, &minusOne));
  EXPECT_TRUE(IsObjectGreater(&half, &quarter));
  EXPECT_FALSE(IsObjectGreater(&quarter, &half));
  // Bytes have no order here, so 2 is not greater than 1. FALSE therefore does not prove "less or
  // equal"; it may also mean that the two cannot be ordered.
  EXPECT_FALSE(IsObjectGreater(&b2, &b1));
  EXPECT_FALSE(IsObjectGreater(&big, &plusOne));  // not the same class
  EXPECT_FALSE(IsObjectGreater(nullptr, &one));
  // The two are one second apart across a year's end. Every field but the year is smaller in the
  // later time, so the year must weigh most.
  CVOKTime later(2021, 1, 1, 0, 0, 0), earlier(2020, 12, 31, 23, 59, 59);
  EXPECT_TRUE(IsObjectGreater(&later, &earlier));
  EXPECT_FALSE(IsObjectGreater(&earlier, &later));
}

TEST(RootObjectTest, InfoBlockTestGoesThroughTheInstalledClass) {
  const CVOKScopedSeam<VOKUpperLayerClasses> upper(UpperLayerClasses());
  FakeInfoBlock block;
  // With no class installed the test answers FALSE even for a block; the same object passes once
  // its class is entered.
  EXPECT_FALSE(IsInfoBlock(&block));
  UpperLayerClasses().infoBlock = RUNTIME_CLASS(FakeInfoBlock);
  EXPECT_TRUE(IsInfoBlock(&block));
  mDWORD d;
  EXPECT_FALSE(IsInfoBlock(&d));
  EXPECT_FALSE(IsInfoBlock(nullptr));
}

TEST(RootObjectTest, EmptinessAndFixedLengths) {
  mDWORD five(5);
  mDWORDID id(5);
  mDWORDID zero(0);
  CVOKString text(u"x");
  EXPECT_TRUE(five.IsEmpty());  // no test of its own
  // Unlike the plain number above, an id has a test of its own: 5 is filled and 0 is empty.
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_TRUE(zero.IsEmpty());
  const CVOKObject* values[] = {&five, &id, &text};
  for (const CVOKObject* v : values) EXPECT_EQ(v->GetFixedTextLength(), 0);
  // The length belongs to the kind and not to the value: a time never set still answers 14.
  CVOKTime time;
  EXPECT_EQ(time.GetFixedTextLength(), 14);
}

}  // namespace
