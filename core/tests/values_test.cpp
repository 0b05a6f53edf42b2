// The scalar value wrappers: kinds, assignment with coercion, numeric
// conversions and arithmetic. Text forms are in values_text_test.cpp, the
// handle wrappers in values_handles_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/strings/string.h"
#include "core/values.h"
#include "platform/win32/handles.h"

namespace {

// --- Reading any wrapper as a short text, for tables -----------------------------

std::string FloatText(double value) {
  // A stream prints six significant digits by default, which hides the error of widening a float:
  // -2.9f reads "-2.9" and 1e10f reads "1e+10", where std::to_string would give "-2.900000".
  std::ostringstream s;
  s << value;
  return s.str();
}

// The number of a registered handle is not known in advance, so a table can state just whether one
// is held.
std::string HandleText(const void* handle) { return handle == nullptr ? "0" : "set"; }

// The value a wrapper holds, written so a table can state it.
std::string Describe(const CVOKObject* o) {
  // DYNAMIC_DOWNCAST also accepts derived classes, so mDWORDID and mLCID are read by the mDWORD
  // line and mCURRENCY by the mFLOAT line, which shows its amount without the symbol.
  if (o->IsKindOf(RUNTIME_CLASS(mNULL))) return "-";
  if (auto* v = DYNAMIC_DOWNCAST(mBOOL, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mBYTE, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mINT, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mLONG, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mUINT, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mULONG, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mDWORD, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mHRESULT, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mCOLOURREF, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mDWORD64, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mSIZE, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mFLOAT, o)) return FloatText(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mDOUBLE, o)) return FloatText(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mLONGPTR, o)) return std::to_string(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mVERSION, o)) {
    return std::to_string(v->GetMajor()) + "." + std::to_string(v->GetMinor()) + "." + std::to_string(v->GetBuild()) +
           "." + std::to_string(v->GetRevision());
  }
  if (auto* v = DYNAMIC_DOWNCAST(mHANDLE, o)) return HandleText(v->GetValue());
  // mHANDLEClose does not derive from mHANDLE, so it needs a line of its own.
  if (auto* v = DYNAMIC_DOWNCAST(mHANDLEClose, o)) return HandleText(v->GetValue());
  if (auto* v = DYNAMIC_DOWNCAST(mHMODULE, o)) return HandleText(v->GetValue());
  // No target row expects "?", so a class added to the target table needs a line above before its
  // row can pass.
  return "?";
}

// An object with no behaviour, there to be registered so that the table of open handles has
// something to count.
class Probe : public platform::HandleObject {};
// Answers as a module, for the handles that are made with RegisterModule and held by mHMODULE.
class ModuleProbe : public platform::HandleObject {
 public:
  bool IsModule() const override { return true; }
};

// --- Assignment with coercion -----------------------------------------------------

struct Source {
  // Serves as the key into TargetRow::outcomes, and the test recognises "self" by this text, so a
  // renamed source has to be renamed in the target tables too.
  std::string name;
  std::function<std::unique_ptr<CVOKObject>()> make;  // null: a missing source
};

// The values sit at the edges of the conversions: 3000000000 and 0x80000000 exceed a signed 32-bit
// number, 1e10 exceeds an unsigned one too, and -2.9 shows truncation. "null" and "self" both lack
// a factory; the test tells them apart by name.
std::vector<Source> Sources() {
  return {
      {"null", nullptr},
      {"mNULL", [] { return std::make_unique<mNULL>(); }},
      {"mBOOL 1", [] { return std::make_unique<mBOOL>(TRUE); }},
      {"mBYTE 200", [] { return std::make_unique<mBYTE>(200); }},
      {"mINT -5", [] { return std::make_unique<mINT>(-5); }},
      {"mLONG 5", [] { return std::make_unique<mLONG>(5); }},
      {"mLONG -1", [] { return std::make_unique<mLONG>(-1); }},
      {"mUINT 3e9", [] { return std::make_unique<mUINT>(3000000000u); }},
      {"mULONG max", [] { return std::make_unique<mULONG>(0xFFFFFFFFu); }},
      {"mDWORD 2^31", [] { return std::make_unique<mDWORD>(0x80000000u); }},
      {"mDWORDID 8", [] { return std::make_unique<mDWORDID>(8); }},
      {"mHRESULT", [] { return std::make_unique<mHRESULT>(E_FAIL); }},
      {"mFLOAT -2.9", [] { return std::make_unique<mFLOAT>(-2.9f); }},
      {"mCURRENCY 1.5", [] { return std::make_unique<mCURRENCY>(1.5f, CVOKString(u"$")); }},
      {"mFLOAT 1e10", [] { return std::make_unique<mFLOAT>(1e10f); }},
      {"mSIZE 4", [] { return std::make_unique<mSIZE>(4); }},
      {"mVERSION", [] { return std::make_unique<mVERSION>(1, 2, 3, 4); }},
      {"mCOLOURREF", [] { return std::make_unique<mCOLOURREF>(0x112233u); }},
      {"string 12", [] { return std::make_unique<CVOKString>(u"12"); }},
      {"mDOUBLE 0.5", [] { return std::make_unique<mDOUBLE>(0.5); }},
      {"self", nullptr},
  };
}

// One target class: how to make it with a value, the outcome of every source
// not listed, and the outcomes that differ. An outcome is "T:" or "F:" (the
// result of SetFrom) followed by the value afterwards.
struct TargetRow {
  std::string name;
  std::function<std::unique_ptr<CVOKObject>()> make;
  // Used for each source whose name has no entry in outcomes, so a newly added source is checked
  // against this text in every row until it is listed.
  std::string others;
  // Keyed by Source::name. A key that matches no source is never looked up, and that source is
  // then judged by others.
  std::map<std::string, std::string> outcomes;
};

// Targets start from 7, or from a handle that is set, so the text afterwards tells three cases
// apart: "F:7" is a refusal that left the value alone, "F:0" a refusal after clearing, and "T:" an
// accepted source.
std::vector<TargetRow> Targets() {
  // An owning wrapper closes its handle, so it gets a registered one that the open-handle count
  // can follow. The plain mHANDLE row can use the made-up value 0x7 because that wrapper leaves
  // its handle open.
  auto registeredHandle = [] {
    return std::make_unique<mHANDLEClose>(platform::RegisterHandle(std::make_shared<Probe>()));
  };
  // mHMODULE frees what it holds when cleared or destroyed, so it too needs a registered object.
  auto registeredModule = [] {
    return std::make_unique<mHMODULE>(platform::RegisterModule(std::make_shared<ModuleProbe>()));
  };
  // The unsigned classes that read strings and take mNULL.
  const std::map<std::string, std::string> dwordKinds = {
      {"null", "F:7"},       {"mNULL", "T:0"},      {"mBOOL 1", "T:1"},
      {"mLONG 5", "T:5"},    {"mLONG -1", "F:7"},   {"mDWORD 2^31", "T:2147483648"},
      {"mDWORDID 8", "T:8"}, {"string 12", "T:12"}, {"self", "T:7"}};
  // The signed classes: anything whose GetValueINT succeeds, nothing else.
  const std::map<std::string, std::string> signedKinds = {{"mBYTE 200", "T:200"},
                                                          {"mINT -5", "T:-5"},
                                                          {"mLONG 5", "T:5"},
                                                          {"mLONG -1", "T:-1"},
                                                          {"mUINT 3e9", "T:-1294967296"},
                                                          {"mDWORDID 8", "T:8"},
                                                          {"mFLOAT -2.9", "T:-2"},
                                                          {"mCURRENCY 1.5", "T:1"},
                                                          {"self", "T:7"}};
  // The numeric sources taken here are the float and the currency, and they keep their fraction:
  // -2.9 stays -2.9 where the signed classes store -2. An integer such as mLONG 5 falls under
  // "F:0", cleared and refused, and so does mDOUBLE 0.5.
  const std::map<std::string, std::string> floatKinds = {{"null", "F:7"},
                                                         {"mNULL", "T:0"},
                                                         {"mFLOAT -2.9", "T:-2.9"},
                                                         {"mCURRENCY 1.5", "T:1.5"},
                                                         {"mFLOAT 1e10", "T:1e+10"},
                                                         {"string 12", "T:12"},
                                                         {"self", "T:7"}};
  // Classes with nothing of their own: the root rule clears, takes mNULL and
  // reads no text.
  auto rootOnly = [](std::string kept, std::string cleared) {
    // A missing source fails and leaves the value, mNULL succeeds by clearing it, and
    // self-assignment succeeds without clearing. For a handle, kept is "set" and cleared is "0".
    return std::map<std::string, std::string>{{"null", "F:" + kept}, {"mNULL", "T:" + cleared}, {"self", "T:" + kept}};
  };

  // The third column separates two habits. mINT, mLONG, mSIZE and mCOLOURREF keep their value when
  // they refuse a source ("F:7"), while the other numeric classes are cleared first ("F:0"). A
  // negative mLONG is an exception for the mDWORD kinds and mULONG: it is refused with the 7 still
  // in place. mBOOL accepts the string "12" yet ends as 0.
  return {
      {"mNULL", [] { return std::make_unique<mNULL>(); }, "T:-", {{"null", "F:-"}}},
      {"mBOOL",
       [] { return std::make_unique<mBOOL>(7); },
       "F:0",
       {{"null", "F:7"}, {"mNULL", "T:0"}, {"mBOOL 1", "T:1"}, {"string 12", "T:0"}, {"self", "T:7"}}},
      {"mBYTE",
       [] { return std::make_unique<mBYTE>(7); },
       "F:0",
       {{"null", "F:7"}, {"mNULL", "T:0"}, {"mBYTE 200", "T:200"}, {"string 12", "T:12"}, {"self", "T:7"}}},
      {"mINT", [] { return std::make_unique<mINT>(7); }, "F:7", signedKinds},
      {"mLONG", [] { return std::make_unique<mLONG>(7); }, "F:7", signedKinds},
      {"mUINT",
       [] { return std::make_unique<mUINT>(7); },
       "F:0",
       {{"null", "F:7"}, {"mNULL", "T:0"}, {"mUINT 3e9", "T:3000000000"}, {"string 12", "T:12"}, {"self", "T:7"}}},
      {"mULONG",
       [] { return std::make_unique<mULONG>(7); },
       "F:0",
       {{"null", "F:7"},
        {"mNULL", "T:0"},
        {"mLONG 5", "T:5"},
        {"mLONG -1", "F:7"},
        {"mULONG max", "T:4294967295"},
        {"string 12", "T:12"},
        {"self", "T:7"}}},
      {"mDWORD", [] { return std::make_unique<mDWORD>(7); }, "F:0", dwordKinds},
      {"mDWORDID", [] { return std::make_unique<mDWORDID>(7); }, "F:0", dwordKinds},
      {"mLCID", [] { return std::make_unique<mLCID>(7); }, "F:0", dwordKinds},
      {"mHRESULT",
       [] { return std::make_unique<mHRESULT>(7); },
       "F:0",
       {{"null", "F:7"}, {"mNULL", "T:0"}, {"mHRESULT", "T:-2147467259"}, {"self", "T:7"}}},
      {"mFLOAT", [] { return std::make_unique<mFLOAT>(7.0f); }, "F:0", floatKinds},
      {"mCURRENCY", [] { return std::make_unique<mCURRENCY>(7.0f); }, "F:0", floatKinds},
      {"mSIZE", [] { return std::make_unique<mSIZE>(7); }, "F:7", {{"mSIZE 4", "T:4"}, {"self", "T:7"}}},
      {"mVERSION",
       [] { return std::make_unique<mVERSION>(7, 7, 7, 7); },
       "F:0.0.0.0",
       {{"null", "F:7.7.7.7"}, {"mNULL", "T:0.0.0.0"}, {"mVERSION", "T:1.2.3.4"}, {"self", "T:7.7.7.7"}}},
      {"mCOLOURREF",
       [] { return std::make_unique<mCOLOURREF>(7); },
       "F:7",
       {{"mCOLOURREF", "T:1122867"}, {"self", "T:7"}}},
      // The double reads strings, but "12" is not eight bytes; another
      // mDOUBLE is not taken either.
      {"mDOUBLE", [] { return std::make_unique<mDOUBLE>(7.0); }, "F:0", rootOnly("7", "0")},
      {"mDWORD64", [] { return std::make_unique<mDWORD64>(7); }, "F:0", rootOnly("7", "0")},
      {"mLONGPTR", [] { return std::make_unique<mLONGPTR>(7); }, "F:0", rootOnly("7", "0")},
      {"mHANDLE", [] { return std::make_unique<mHANDLE>(reinterpret_cast<HANDLE>(0x7)); }, "F:0", rootOnly("set", "0")},
      {"mHANDLEClose", registeredHandle, "F:0", rootOnly("set", "0")},
      {"mHMODULE", registeredModule, "F:0", rootOnly("set", "0")},
  };
}

TEST(ValueAssignmentTest, CoercionTable) {
  // Taken before any target exists. The targets and sources live inside the inner loop, so by the
  // final comparison each registered handle must have been closed by its wrapper.
  const std::size_t openAtStart = platform::OpenHandleCount();
  const std::vector<Source> sources = Sources();
  for (const TargetRow& row : Targets()) {
    for (const Source& source : sources) {
      // Each pair gets a new target, since an assignment that cleared or replaced the value would
      // spoil the starting 7 for the next source.
      std::unique_ptr<CVOKObject> target = row.make();
      std::unique_ptr<CVOKObject> value = source.make ? source.make() : nullptr;
      // For "self" the target's own address is passed, while value stays null. For "null" the
      // pointer passed is null.
      const CVOKObject* from = source.name == "self" ? target.get() : value.get();
      const BOOL result = target->SetFrom(from);
      const std::string outcome = std::string(result ? "T:" : "F:") + Describe(target.get());
      const auto listed = row.outcomes.find(source.name);
      // A source without an entry of its own falls back to the row's general outcome.
      const std::string& expected = listed != row.outcomes.end() ? listed->second : row.others;
      EXPECT_EQ(outcome, expected) << row.name << " from " << source.name;
      // The source is never changed by the assignment.
      if (value && source.make) {
        // A second object from the same factory shows what the source looked like before the
        // assignment, so no copy has to be taken. "null" and "self" have no factory and skip this
        // check.
        EXPECT_EQ(Describe(value.get()), Describe(source.make().get())) << row.name << " from " << source.name;
      }
    }
  }
  EXPECT_EQ(platform::OpenHandleCount(), openAtStart) << "every handle was closed";
}

TEST(ValueAssignmentTest, CurrencyTakesTheAmountOnly) {
  // The two symbols differ so that the test can tell SetFrom, which leaves the target's symbol
  // alone, from CopyFrom, which brings the source's symbol along.
  mCURRENCY target(1.0f, CVOKString(u"EUR"));
  const mCURRENCY source(2.5f, CVOKString(u"$"));
  EXPECT_TRUE(target.SetFrom(&source));
  // Exact comparison works because 2.5, like the 1.25 used below, has an exact binary form.
  EXPECT_EQ(target.GetValue(), 2.5f);
  EXPECT_EQ(target.GetSymbol().GetCString(), u"EUR");
  // Clearing resets the amount and keeps the symbol.
  EXPECT_TRUE(target.Clear());
  EXPECT_EQ(target.GetValue(), 0.0f);
  EXPECT_EQ(target.GetSymbol().GetCString(), u"EUR");
  // Unlike SetFrom above, this replaces the symbol as well, so "EUR" becomes "$".
  target.CopyFrom(source);
  EXPECT_EQ(target.GetValue(), 2.5f);
  EXPECT_EQ(target.GetSymbol().GetCString(), u"$");
  target.SetAmount(-1.25f);
  EXPECT_EQ(target.GetValue(), -1.25f);
}

// --- Kinds ----------------------------------------------------------------------------

struct KindRow {
  const CRuntimeClass* record;
  // The name of the direct base, not of the root: mDWORDID and mLCID state mDWORD, and mCURRENCY
  // states mFLOAT.
  const char* baseName;
  BOOL isNumber;
  // TRUE just for mINT and mLONG in this table. The floating-point classes and mHRESULT answer
  // FALSE although they can hold negative values.
  BOOL isSigned;
};

TEST(ValueKindTest, RecordsFactoriesAndKindAnswers) {
  // IsNumber does not follow from how a value is stored: handles, modules and colours answer TRUE,
  // while mBOOL, mSIZE, mVERSION and mLONGPTR answer FALSE. Code that branches on it depends on
  // these answers.
  const KindRow rows[] = {
      {RUNTIME_CLASS(mNULL), "CVOKObject", FALSE, FALSE},       {RUNTIME_CLASS(mBOOL), "CVOKObject", FALSE, FALSE},
      {RUNTIME_CLASS(mBYTE), "CVOKObject", TRUE, FALSE},        {RUNTIME_CLASS(mINT), "CVOKObject", TRUE, TRUE},
      {RUNTIME_CLASS(mLONG), "CVOKObject", TRUE, TRUE},         {RUNTIME_CLASS(mUINT), "CVOKObject", TRUE, FALSE},
      {RUNTIME_CLASS(mULONG), "CVOKObject", TRUE, FALSE},       {RUNTIME_CLASS(mDWORD), "CVOKObject", TRUE, FALSE},
      {RUNTIME_CLASS(mDWORDID), "mDWORD", TRUE, FALSE},         {RUNTIME_CLASS(mLCID), "mDWORD", TRUE, FALSE},
      {RUNTIME_CLASS(mDWORD64), "CVOKObject", TRUE, FALSE},     {RUNTIME_CLASS(mSIZE), "CVOKObject", FALSE, FALSE},
      {RUNTIME_CLASS(mFLOAT), "CVOKObject", TRUE, FALSE},       {RUNTIME_CLASS(mCURRENCY), "mFLOAT", TRUE, FALSE},
      {RUNTIME_CLASS(mDOUBLE), "CVOKObject", TRUE, FALSE},      {RUNTIME_CLASS(mVERSION), "CVOKObject", FALSE, FALSE},
      {RUNTIME_CLASS(mHRESULT), "CVOKObject", TRUE, FALSE},     {RUNTIME_CLASS(mHANDLE), "CVOKObject", TRUE, FALSE},
      {RUNTIME_CLASS(mHANDLEClose), "CVOKObject", TRUE, FALSE}, {RUNTIME_CLASS(mCOLOURREF), "CVOKObject", TRUE, FALSE},
      {RUNTIME_CLASS(mLONGPTR), "CVOKObject", FALSE, FALSE},    {RUNTIME_CLASS(mHMODULE), "CVOKObject", TRUE, FALSE},
  };
  for (const KindRow& row : rows) {
    // Adds the class name to each failure message of this round, so the checks below need not
    // repeat it.
    SCOPED_TRACE(row.record->m_lpszClassName);
    // An ASSERT, because the next line reads through the base pointer and would crash on null.
    ASSERT_NE(row.record->m_pBaseClass, nullptr);
    EXPECT_STREQ(row.record->m_pBaseClass->m_lpszClassName, row.baseName);
    std::unique_ptr<CObject> created(row.record->CreateObject());
    ASSERT_NE(created, nullptr);
    // CreateObject returns a CObject. The cast holds because each class in the table derives from
    // CVOKObject, directly or through mDWORD or mFLOAT.
    auto* value = static_cast<CVOKObject*>(created.get());
    // The object must report the very record that created it; a class that merely inherited
    // GetRuntimeClass would report its base's record here.
    EXPECT_EQ(value->GetRuntimeClass(), row.record);
    EXPECT_EQ(value->IsNumber(), row.isNumber);
    EXPECT_EQ(value->IsSigned(), row.isSigned);
    // Every default is empty: 0, null, 0.0.0.0 (IsEmpty of their own) or the
    // root's TRUE.
    EXPECT_TRUE(value->IsEmpty());
    const std::string text = Describe(value);
    // The three texts are those Describe gives for a zero or null value, for mNULL and for an
    // empty version. A "?" would fail here as well.
    EXPECT_TRUE(text == "0" || text == "-" || text == "0.0.0.0") << text;
  }
}

TEST(ValueKindTest, KindTestsFollowTheRecords) {
  mDWORDID id(1);
  mLONG number(1);
  mHANDLEClose handle;
  mCURRENCY amount;
  EXPECT_TRUE(id.IsKindOf(RUNTIME_CLASS(mDWORD)));
  EXPECT_TRUE(amount.IsKindOf(RUNTIME_CLASS(mFLOAT)));
  // mINT and mLONG both hold signed numbers but are siblings under CVOKObject, so neither passes a
  // kind test for the other.
  EXPECT_FALSE(number.IsKindOf(RUNTIME_CLASS(mINT)));
  // Code that looks for mHANDLE will not find an owning wrapper; the two have to be tested for
  // separately.
  EXPECT_FALSE(handle.IsKindOf(RUNTIME_CLASS(mHANDLE)));
  EXPECT_TRUE(handle.GetCloseFlag());
  EXPECT_FALSE(mHANDLE().GetCloseFlag());
}

TEST(ValueKindTest, IsEmptyOnlyWhereTheClassHasItsOwnTest) {
  // A class without an IsEmpty of its own gets the root's answer, TRUE whatever it holds, so
  // mDWORD 5 counts as empty while mDWORDID 5 does not. To learn whether such a number is 0, use
  // IsZero.
  struct Row {
    const char* name;
    std::unique_ptr<CVOKObject> value;
    BOOL empty;
  };
  Row rows[] = {
      {"mDWORD 5 (root answer)", std::make_unique<mDWORD>(5), TRUE},
      {"mINT -1 (root answer)", std::make_unique<mINT>(-1), TRUE},
      {"mFLOAT 1 (root answer)", std::make_unique<mFLOAT>(1.0f), TRUE},
      {"mDWORDID 5", std::make_unique<mDWORDID>(5), FALSE},
      {"mDWORDID 0", std::make_unique<mDWORDID>(0), TRUE},
      {"mHRESULT E_FAIL", std::make_unique<mHRESULT>(E_FAIL), FALSE},
      {"mSIZE 1", std::make_unique<mSIZE>(1), FALSE},
      {"mVERSION 0.0.0.1", std::make_unique<mVERSION>(0, 0, 0, 1), FALSE},
      {"mHMODULE null", std::make_unique<mHMODULE>(), TRUE},
  };
  for (Row& row : rows) {
    // The text is taken before the call so that the last check can show that asking left the value
    // as it was.
    const std::string before = Describe(row.value.get());
    EXPECT_EQ(row.value->IsEmpty(), row.empty) << row.name;
    EXPECT_EQ(Describe(row.value.get()), before) << row.name << ": IsEmpty changed the value";
  }
}

TEST(ValueKindTest, IsZero) {
  EXPECT_TRUE(mDWORD(0).IsZero());
  EXPECT_FALSE(mINT(-1).IsZero());
  EXPECT_TRUE(mHRESULT().IsZero());
  EXPECT_FALSE(mCOLOURREF(1).IsZero());
  EXPECT_TRUE(mBYTE(0).IsZero());
  EXPECT_FALSE(mBYTE(1).IsZero());
  // Negative zero compares equal to zero in floating point although its sign bit is set, so a test
  // of the raw bits would fail here.
  EXPECT_TRUE(mFLOAT(-0.0f).IsZero());
  EXPECT_FALSE(mCURRENCY(0.5f).IsZero());
  EXPECT_TRUE(mDOUBLE(0.0).IsZero());
  // The low 32 bits of 2^40 are all 0, so a test that cut the value to a DWORD would wrongly
  // answer TRUE.
  EXPECT_FALSE(mDWORD64(1ull << 40).IsZero());
  EXPECT_TRUE(mHANDLE().IsZero());
  // The handle value is made up, which works because a plain mHANDLE does not close what it holds.
  EXPECT_FALSE(mHANDLE(reinterpret_cast<HANDLE>(0x10)).IsZero());
}

// --- Numeric conversions --------------------------------------------------------------

TEST(ValueConversionTest, GetValueIntAndDword) {
  // Each row states both conversions of one value. asInt and asDword count just when the flag
  // before them is TRUE; otherwise the result must stay untouched and the 0 written in the row is
  // not used.
  struct Row {
    const char* name;
    std::unique_ptr<CVOKObject> value;
    BOOL intOk;
    INT asInt;
    BOOL dwordOk;
    DWORD asDword;
  };
  // The mDWORD kinds and mULONG refuse a signed result from 0x7FFFFFFF upwards, so 0x7FFFFFFE is
  // the largest that passes. mUINT reinterprets its bits instead: 3000000000 - 4294967296 =
  // -1294967296. Floats drop the fraction towards zero, so -2.9 gives -2, or 0xFFFFFFFE as a
  // DWORD. 3e9 fits a DWORD but not an INT, and 1e10, NaN and infinity fit neither. Classes such
  // as mBOOL and mSIZE refuse both whatever their value.
  Row rows[] = {
      {"mDWORD 0x80000000", std::make_unique<mDWORD>(0x80000000u), FALSE, 0, TRUE, 0x80000000u},
      {"mDWORD 0x7FFFFFFF", std::make_unique<mDWORD>(0x7FFFFFFFu), FALSE, 0, TRUE, 0x7FFFFFFFu},
      {"mDWORD 0x7FFFFFFE", std::make_unique<mDWORD>(0x7FFFFFFEu), TRUE, 0x7FFFFFFE, TRUE, 0x7FFFFFFEu},
      {"mLCID 1033", std::make_unique<mLCID>(1033), TRUE, 1033, TRUE, 1033},
      {"mULONG 0x7FFFFFFF", std::make_unique<mULONG>(0x7FFFFFFFu), FALSE, 0, TRUE, 0x7FFFFFFFu},
      {"mUINT 3000000000", std::make_unique<mUINT>(3000000000u), TRUE, -1294967296, TRUE, 3000000000u},
      {"mINT -1", std::make_unique<mINT>(-1), TRUE, -1, TRUE, 0xFFFFFFFFu},
      {"mINT min", std::make_unique<mINT>(INT_MIN), TRUE, INT_MIN, TRUE, 0x80000000u},
      {"mLONG -2", std::make_unique<mLONG>(-2), TRUE, -2, TRUE, 0xFFFFFFFEu},
      {"mBYTE 255", std::make_unique<mBYTE>(255), TRUE, 255, TRUE, 255},
      {"mFLOAT 2.9", std::make_unique<mFLOAT>(2.9f), TRUE, 2, TRUE, 2},
      {"mFLOAT -2.9", std::make_unique<mFLOAT>(-2.9f), TRUE, -2, TRUE, 0xFFFFFFFEu},
      {"mCURRENCY 7.5", std::make_unique<mCURRENCY>(7.5f), TRUE, 7, TRUE, 7},
      {"mFLOAT -2^31", std::make_unique<mFLOAT>(-2147483648.0f), TRUE, INT_MIN, TRUE, 0x80000000u},
      {"mFLOAT 3e9", std::make_unique<mFLOAT>(3e9f), FALSE, 0, TRUE, 3000000000u},
      {"mFLOAT 1e10", std::make_unique<mFLOAT>(1e10f), FALSE, 0, FALSE, 0},
      {"mFLOAT nan", std::make_unique<mFLOAT>(NAN), FALSE, 0, FALSE, 0},
      {"mFLOAT -inf", std::make_unique<mFLOAT>(-INFINITY), FALSE, 0, FALSE, 0},
      {"mBOOL 1", std::make_unique<mBOOL>(1), FALSE, 0, FALSE, 0},
      {"mHRESULT 5", std::make_unique<mHRESULT>(5), FALSE, 0, FALSE, 0},
      {"mSIZE 5", std::make_unique<mSIZE>(5), FALSE, 0, FALSE, 0},
      {"mDWORD64 5", std::make_unique<mDWORD64>(5), FALSE, 0, FALSE, 0},
      {"mDOUBLE 5", std::make_unique<mDOUBLE>(5.0), FALSE, 0, FALSE, 0},
      {"mCOLOURREF 5", std::make_unique<mCOLOURREF>(5), FALSE, 0, FALSE, 0},
  };
  for (Row& row : rows) {
    // No row expects 99, so finding it afterwards proves that a refused conversion wrote nothing.
    mINT i(99);
    mDWORD d(99);
    EXPECT_EQ(row.value->GetValueINT(&i), row.intOk) << row.name;
    EXPECT_EQ(i.GetValue(), row.intOk ? row.asInt : 99) << row.name;
    EXPECT_EQ(row.value->GetValueDWORD(&d), row.dwordOk) << row.name;
    EXPECT_EQ(d.GetValue(), row.dwordOk ? row.asDword : 99u) << row.name;
    // A missing result is refused even for rows whose conversion would succeed.
    EXPECT_FALSE(row.value->GetValueINT(nullptr)) << row.name;
  }
}

// --- Arithmetic -----------------------------------------------------------------------

TEST(ValueArithmeticTest, DwordAddAndSubtractWrapAndGoThroughTheResultsAssignment) {
  // The sums are taken modulo 2^32 and an overflow still answers TRUE: 5 - 7 gives 0xFFFFFFFE, and
  // 0xFFFFFFFF + 7 gives 6.
  mDWORD five(5);
  mDWORD result;
  mDWORD seven(7);
  EXPECT_TRUE(five.Subtract(&seven, &result));
  EXPECT_EQ(result.GetValue(), 0xFFFFFFFEu);
  mDWORD max(0xFFFFFFFFu);
  EXPECT_TRUE(max.Add(&seven, &result));
  EXPECT_EQ(result.GetValue(), 6u);
  // Any operand whose GetValueDWORD succeeds.
  mBYTE three(3);
  EXPECT_TRUE(five.Add(&three, &result));
  EXPECT_EQ(result.GetValue(), 8u);
  mINT minusOne(-1);
  // The operand is read as a DWORD, so -1 becomes 0xFFFFFFFF, and 5 + 0xFFFFFFFF wraps to 4, the
  // same as subtracting 1.
  EXPECT_TRUE(five.Add(&minusOne, &result));
  EXPECT_EQ(result.GetValue(), 4u);
  // The result takes the outcome by its own SetFrom.
  mINT signedResult(1);
  EXPECT_TRUE(five.Add(&three, &signedResult));
  EXPECT_EQ(signedResult.GetValue(), 8);
  EXPECT_FALSE(five.Subtract(&seven, &signedResult));  // 0xFFFFFFFE does not fit
  // The 8 from the addition is still there because mINT refuses a source without clearing itself
  // first.
  EXPECT_EQ(signedResult.GetValue(), 8);
  // Refused operands and missing arguments.
  mSIZE size(1);
  // A value that none of the calls below would produce, so the last check shows that each refusal
  // left the result alone.
  result.SetValue(42);
  // mSIZE offers no DWORD conversion, so it is refused even though its value of 1 would fit.
  EXPECT_FALSE(five.Add(&size, &result));
  EXPECT_FALSE(five.Add(nullptr, &result));
  EXPECT_FALSE(five.Subtract(&three, nullptr));
  EXPECT_EQ(result.GetValue(), 42u);
  // mDWORDID and mLCID share the arithmetic.
  mLCID lcid(1033);
  EXPECT_TRUE(lcid.Subtract(&three, &result));
  EXPECT_EQ(result.GetValue(), 1030u);
}

TEST(ValueArithmeticTest, SizeAndFloatArithmetic) {
  // The largest 64-bit value makes both operations wrap modulo 2^64: adding 2 gives 1, and
  // subtracting it from 2 gives 3.
  mSIZE big(0xFFFFFFFFFFFFFFFFull);
  mSIZE two(2);
  mSIZE result;
  EXPECT_TRUE(big.Add(&two, &result));
  EXPECT_EQ(result.GetValue(), 1u);
  EXPECT_TRUE(two.Subtract(&big, &result));
  EXPECT_EQ(result.GetValue(), 3u);
  mDWORD dword(1);
  // Size arithmetic takes another mSIZE as its operand and does not convert, so even an mDWORD
  // holding 1 is refused.
  EXPECT_FALSE(two.Add(&dword, &result));
  EXPECT_FALSE(two.Subtract(&dword, &result));
  // The result must take an mSIZE: an mDWORD does not.
  EXPECT_FALSE(two.Add(&two, &dword));

  // The amounts are multiples of a quarter, which binary floating point holds exactly, so the
  // differences can be compared with EXPECT_EQ.
  mFLOAT value(5.5f);
  mFLOAT difference;
  mDWORD two32(2);
  EXPECT_TRUE(value.Subtract(&two32, &difference));
  EXPECT_EQ(difference.GetValue(), 3.5f);
  mCURRENCY quarter(0.25f);
  EXPECT_TRUE(value.Subtract(&quarter, &difference));
  EXPECT_EQ(difference.GetValue(), 5.25f);
  mINT signedTwo(2);
  // An mDWORD operand is accepted above, but an mINT with the same value 2 is not.
  EXPECT_FALSE(value.Subtract(&signedTwo, &difference));
  EXPECT_FALSE(value.Add(&quarter, &difference));  // floats do not add
  // Both refused calls left the 5.25 of the last successful subtraction in place.
  EXPECT_EQ(difference.GetValue(), 5.25f);
}

TEST(ValueArithmeticTest, PercentOf) {
  // The value's class decides which totals it accepts. mDWORD and mINT take a total that converts
  // to their own kind, so mINT refuses an mDWORD of 0x80000000; float takes a float or currency,
  // and size takes a size. mLONG has no percentage at all.
  struct Row {
    const char* name;
    std::unique_ptr<CVOKObject> value;
    std::unique_ptr<CVOKObject> total;
    BOOL ok;
    float percent;
  };
  Row rows[] = {
      {"dword 50 of 200", std::make_unique<mDWORD>(50), std::make_unique<mDWORD>(200), TRUE, 25.0f},
      {"dword of 0", std::make_unique<mDWORD>(50), std::make_unique<mDWORD>(0), TRUE, 0.0f},
      {"dword of a byte", std::make_unique<mDWORDID>(1), std::make_unique<mBYTE>(4), TRUE, 25.0f},
      {"dword of a size", std::make_unique<mDWORD>(1), std::make_unique<mSIZE>(4), FALSE, 0.0f},
      {"int -50 of 200", std::make_unique<mINT>(-50), std::make_unique<mINT>(200), TRUE, -25.0f},
      {"int of a large dword", std::make_unique<mINT>(1), std::make_unique<mDWORD>(0x80000000u), FALSE, 0.0f},
      {"long has none", std::make_unique<mLONG>(50), std::make_unique<mLONG>(200), FALSE, 0.0f},
      {"float 1 of 4", std::make_unique<mFLOAT>(1.0f), std::make_unique<mFLOAT>(4.0f), TRUE, 25.0f},
      {"currency of a float", std::make_unique<mCURRENCY>(3.0f), std::make_unique<mFLOAT>(12.0f), TRUE, 25.0f},
      {"float of a dword", std::make_unique<mFLOAT>(1.0f), std::make_unique<mDWORD>(4), FALSE, 0.0f},
      {"float of 0", std::make_unique<mFLOAT>(1.0f), std::make_unique<mFLOAT>(0.0f), TRUE, 0.0f},
      {"size 512 of 1024", std::make_unique<mSIZE>(512), std::make_unique<mSIZE>(1024), TRUE, 50.0f},
      {"size of a dword", std::make_unique<mSIZE>(512), std::make_unique<mDWORD>(1024), FALSE, 0.0f},
  };
  for (Row& row : rows) {
    // Starts at -1, which no row expects, so a refused call can be seen to have written nothing. A
    // total of 0 is not a refusal: it answers TRUE and stores 0.
    mFLOAT result(-1.0f);
    EXPECT_EQ(row.value->PercentOf(row.total.get(), &result), row.ok) << row.name;
    EXPECT_FLOAT_EQ(result.GetValue(), row.ok ? row.percent : -1.0f) << row.name;
    EXPECT_FALSE(row.value->PercentOf(row.total.get(), nullptr)) << row.name;
    EXPECT_FALSE(row.value->PercentOf(nullptr, &result)) << row.name;
  }
  // The percentage reaches an integer result through its assignment.
  mDWORD half(1);
  // 1 of 3 is about 33.33 percent, and the mINT result drops the fraction when it is assigned,
  // leaving 33.
  mDWORD whole(3);
  mINT truncated;
  EXPECT_TRUE(half.PercentOf(&whole, &truncated));
  EXPECT_EQ(truncated.GetValue(), 33);
  // The divisor is total x 0.01 in single precision (0.01f), not a division
  // by 100.
  mDWORD one(1);
  mDWORD three(3);
  mFLOAT exact;
  EXPECT_TRUE(one.PercentOf(&three, &exact));
  // The expected value repeats the same steps in the same precision, so the match has to be exact.
  // Computing 1 / 3 x 100 instead may round differently in the last bit, which EXPECT_FLOAT_EQ in
  // the table above would let through.
  EXPECT_EQ(exact.GetValue(), 1.0f / (3.0f * 0.01f));
}

TEST(ValueArithmeticTest, AddToValue) {
  // The sum is stored back into the first argument and wraps like DWORD arithmetic: 1 + (-1) gives
  // 0, and 0xFFFFFFFF + 2 gives 1.
  mDWORD target(1);
  mLONG minusOne(-1);
  EXPECT_TRUE(AddToValue(&target, &minusOne));
  EXPECT_EQ(target.GetValue(), 0u);
  mDWORDID id(0xFFFFFFFFu);
  mLCID two(2);
  EXPECT_TRUE(AddToValue(&id, &two));
  EXPECT_EQ(id.GetValue(), 1u);
  mINT signedTarget(1);
  mINT signedOperand(1);
  mUINT unsignedOperand(1);
  // The classes of both arguments matter, not their values: an mINT target is refused, and so are
  // mINT and mUINT operands, although an mLONG holding -1 was accepted above.
  EXPECT_FALSE(AddToValue(&signedTarget, &minusOne));
  EXPECT_FALSE(AddToValue(&target, &signedOperand));
  EXPECT_FALSE(AddToValue(&target, &unsignedOperand));
  EXPECT_FALSE(AddToValue(&target, nullptr));
  EXPECT_FALSE(AddToValue(nullptr, &minusOne));
  // Still the 0 from the first addition, so the refused calls did not touch the target.
  EXPECT_EQ(target.GetValue(), 0u);
}

TEST(ValueArithmeticTest, SizeComparisonsAndInPlaceChanges) {
  mSIZE small(1);
  // 2^32 needs the high half of the 64-bit value; cut to 32 bits it would be 0 and the comparisons
  // below would turn around.
  mSIZE large(0x100000000ull);
  mDWORD dword(0);
  EXPECT_TRUE(small.IsLessThan(&large));
  EXPECT_FALSE(small.IsGreaterThan(&large));
  EXPECT_TRUE(large.IsGreaterThan(&small));
  // The comparisons that take a pointer answer FALSE for null or another class, so FALSE does not
  // mean "not greater": 2^32 does exceed the 0 held here.
  EXPECT_FALSE(large.IsGreaterThan(&dword));
  EXPECT_FALSE(small.IsLessThan(nullptr));
  EXPECT_TRUE(small.IsLess(large));
  EXPECT_TRUE(small.IsLessOrEqual(small));
  EXPECT_TRUE(large.IsGreater(small));
  EXPECT_TRUE(small.IsNotEqual(large));
  EXPECT_FALSE(small.IsEqual(large));
  // The two halves of a 64-bit count: the high one counts 2^32.
  EXPECT_TRUE(large.IsEqual(0, 1));
  EXPECT_FALSE(large.IsEqual(1, 0));
  // The low half comes first and the high half second: 0x12345678 x 2^32 + 9.
  EXPECT_TRUE(mSIZE(0x1234567800000009ull).IsEqual(9, 0x12345678));
  // The low half has to be widened as an unsigned number. Widened with its sign, 0xFFFFFFFF would
  // fill the high half too and no longer match.
  EXPECT_TRUE(mSIZE(0xFFFFFFFFull).IsEqual(0xFFFFFFFF, 0));

  mSIZE size(1);
  // 1 - 2^32 wraps to 0xFFFFFFFF00000001, and adding the same size wraps back to 1, so the
  // in-place changes undo each other even through an underflow.
  size.SubtractSize(large);
  EXPECT_EQ(size.GetValue(), 0xFFFFFFFF00000001ull);
  size.AddSize(large);
  EXPECT_EQ(size.GetValue(), 1u);
  EXPECT_TRUE(size.Assign(&large));
  EXPECT_TRUE(size.IsEqual(large));
  // Assign answers FALSE for a source that is not an mSIZE and keeps the old value, as the next
  // line checks.
  EXPECT_FALSE(size.Assign(&dword));
  EXPECT_TRUE(size.IsEqual(large));

  EXPECT_EQ(mSIZE(3 * 1048576ull).GetMegabytes(), 3.0);
  // A megabyte is 1048576 bytes here, and the fraction is kept: 1572864 / 1048576 = 1.5.
  EXPECT_EQ(mSIZE(1572864).GetMegabytes(), 1.5);
}

TEST(ValueArithmeticTest, VersionComparisons) {
  // The first part that differs decides, so minor 10 beats minor 9 whatever build and revision
  // say. Compared as text, "1.10" would sort before "1.9".
  const mVERSION newer(1, 10, 0, 0);
  const mVERSION older(1, 9, 9, 9);
  EXPECT_TRUE(newer.IsGreater(older));
  EXPECT_FALSE(older.IsGreater(newer));
  EXPECT_TRUE(older.IsLess(newer));
  EXPECT_TRUE(newer.IsGreaterOrEqual(older));
  EXPECT_FALSE(older.IsGreaterOrEqual(newer));
  EXPECT_FALSE(newer.IsEqual(older));
  // Each part is an unsigned 32-bit number.
  EXPECT_TRUE(mVERSION(0, 0, 0, 0x80000000u).IsGreater(mVERSION(0, 0, 0, 1)));
  // Equal versions satisfy IsGreaterOrEqual as well as IsEqual, which the copy is used to check.
  mVERSION copy;
  copy.CopyParts(newer);
  EXPECT_TRUE(copy.IsEqual(newer));
  EXPECT_TRUE(copy.IsGreaterOrEqual(newer));
  copy.SetVersion(6, 0, 2900, 5512);
  EXPECT_EQ(copy.GetMajor(), 6u);
  EXPECT_EQ(copy.GetMinor(), 0u);
  EXPECT_EQ(copy.GetBuild(), 2900u);
  EXPECT_EQ(copy.GetRevision(), 5512u);
  EXPECT_TRUE(copy.Clear());
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(ValueArithmeticTest, LocaleHexTexts) {
  // The text is padded with a zero to four digits: 1033 is 0x409 and reads "0409".
  EXPECT_EQ(mLCID(1033).GetHexText().GetCString(), u"0409");
  EXPECT_EQ(mLCID(2057).GetHexText().GetCString(), u"0809");
  // The default keeps the primary language, the low ten bits, and sets sublanguage 1: 0x0809 has
  // primary language 0x09, and 0x400 + 0x09 gives 0x0409. 1031 is 0x0407, which already has
  // sublanguage 1 and stays the same.
  EXPECT_EQ(mLCID(2057).GetDefaultLanguageHexText().GetCString(), u"0409");
  EXPECT_EQ(mLCID(1031).GetDefaultLanguageHexText().GetCString(), u"0407");
  EXPECT_EQ(mLCID(0x10407).GetHexText().GetCString(), u"0407");  // four digits: the last four
}

}  // namespace
