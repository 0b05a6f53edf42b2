// Start-up binding: the tables bound to the records the libraries export, the
// rows still waiting for their class, and creation through the registry.
#include "registry/binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>

#include "core/classes.h"
#include "core/seams.h"
#include "core/strings/string.h"
#include "core/binary/rect.h"
#include "core/values.h"
#include "registry/class_registry.h"

// Stand-ins of classes of higher libraries, under their real names, exported
// through a list of their own as a higher library would.
namespace registry_binding_test {

class CVOKPtrInfoBlock : public CVOKObject {
  DECLARE_DYNCREATE(CVOKPtrInfoBlock)
};
class CZIBVOKADUser : public CVOKObject {
  DECLARE_DYNCREATE(CZIBVOKADUser)
};
class CZIBVOKADUserCurrent : public CZIBVOKADUser {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)
};
class CZWVOKADUserSingle : public CVOKObject {
  DECLARE_DYNCREATE(CZWVOKADUserSingle)
};
class CZWVOKADGroupSingle : public CVOKObject {
  DECLARE_DYNCREATE(CZWVOKADGroupSingle)
};

IMPLEMENT_DYNCREATE(CVOKPtrInfoBlock, CVOKObject)
IMPLEMENT_DYNCREATE(CZIBVOKADUser, CVOKObject)
IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CZIBVOKADUser)
IMPLEMENT_DYNCREATE(CZWVOKADUserSingle, CVOKObject)
IMPLEMENT_DYNCREATE(CZWVOKADGroupSingle, CVOKObject)

namespace {

const CRuntimeClass* const* StandInRecords(size_t* count) {
  static constinit const CRuntimeClass* const records[] = {
      RUNTIME_CLASS(CVOKPtrInfoBlock), RUNTIME_CLASS(CZIBVOKADUser), RUNTIME_CLASS(CZIBVOKADUserCurrent),
      RUNTIME_CLASS(CZWVOKADUserSingle), RUNTIME_CLASS(CZWVOKADGroupSingle)};
  *count = std::size(records);
  return records;
}

// TRUE when the class's row is on the pending list; *linkOnly tells whether
// only its link waits.
bool FindPending(const char* className, BOOL* linkOnly) {
  for (const VOKPendingRegistration& p : PendingRegistrations()) {
    if (std::strcmp(p.row->className, className) == 0) {
      *linkOnly = p.linkOnly;
      return true;
    }
  }
  return false;
}

// The rows whose class is among the given libraries' exported records.
size_t RowsWithBuiltClass(std::initializer_list<VOKClassRecordList> libraries) {
  size_t tableCount = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&tableCount);
  size_t built = 0;
  for (size_t t = 0; t < tableCount; ++t) {
    for (size_t r = 0; r < tables[t]->count; ++r) {
      const char* name = tables[t]->rows[r].className;
      bool found = false;
      for (VOKClassRecordList list : libraries) {
        size_t n = 0;
        const CRuntimeClass* const* records = list(&n);
        for (size_t i = 0; i < n && !found; ++i) found = records[i]->IsNamed(name);
      }
      built += found ? 1 : 0;
    }
  }
  return built;
}

bool IsPending(const char* className) {
  BOOL linkOnly = FALSE;
  return FindPending(className, &linkOnly) && !linkOnly;
}

// Only the core library is built below the registry: its values bind.
class CoreBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { result = RegisterAllClasses(); }
  VOKRegistrationResult result;
};

TEST_F(CoreBindingTest, RegistersTheBuiltValueClassesAndKeepsTheRestPending) {
  const size_t built = RowsWithBuiltClass({&CoreClassRecords});
  EXPECT_EQ(result.rows, 1304u);
  EXPECT_GE(built, 14u);  // at least the scalar wrappers
  EXPECT_EQ(result.registered, built);
  EXPECT_EQ(result.pending, 1304u - built);
  EXPECT_EQ(result.refused, 0u);
  EXPECT_EQ(PendingRegistrations().size(), result.pending + result.linksPending);
  EXPECT_EQ(TheClassRegistry().GetCount(), static_cast<int>(built));
  // A class the core does not build waits for it; a built one does not.
  EXPECT_TRUE(IsPending("CZIBVOKADOptionsGlobal"));
  EXPECT_FALSE(IsPending("mBOOL"));
}

TEST_F(CoreBindingTest, ValueClassesAnswerTheirIDsAndNames) {
  struct Case {
    const char16_t* reference;
    const CRuntimeClass* expected;
  };
  const Case cases[] = {
      {u"Boolean", RUNTIME_CLASS(mBOOL)},
      {u"DWORDConfigID", RUNTIME_CLASS(mDWORDID)},
      {u"SizeBytes", RUNTIME_CLASS(mSIZE)},
      {u"Colour", RUNTIME_CLASS(mCOLOURREF)},
      {u"DWORD", RUNTIME_CLASS(mDWORD)},
      {u"13000317", RUNTIME_CLASS(mDWORD)},
      {u"String", RUNTIME_CLASS(CVOKString)},
      {u"13000318", RUNTIME_CLASS(CVOKString)},
      {u"CURRENCY", RUNTIME_CLASS(mCURRENCY)},
      {u"Version", RUNTIME_CLASS(mVERSION)},
      {u"boolean", nullptr},
      {u"BOOLEAN", nullptr},
      {u"string", nullptr},
      {u"mBOOL", nullptr},
      {u"", nullptr},
      {u"0", nullptr},
      {u"Rectangle", RUNTIME_CLASS(CVOKRect)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ClassRegistryFindClass(CString(cases[i].reference)), cases[i].expected) << "case " << i;
  }
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(mBOOL)), 99u);
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(mDWORD)), 13000317u);
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(CVOKString)), 13000318u);
  // Built but not registered: answers 0 even though its base is registered.
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(mLCID)), 0u);
  EXPECT_EQ(ClassRegistryGetIndex(RUNTIME_CLASS(mLCID)), -1);
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(CVOKObject)), 0u);
  EXPECT_EQ(std::u16string(ClassRegistryGetPersistedName(RUNTIME_CLASS(mSIZE))), u"SizeBytes");
  EXPECT_EQ(ClassRegistryFindNameIndex(u"Boolean"), ClassRegistryGetIndex(RUNTIME_CLASS(mBOOL)));
  // No window of the values' lists names a linked class.
  EXPECT_EQ(ClassRegistryFindLinkedID(RUNTIME_CLASS(mBOOL)), 0u);
  EXPECT_EQ(ClassRegistryFindDerivedClass(RUNTIME_CLASS(mDWORD)), RUNTIME_CLASS(mDWORDID));
  EXPECT_EQ(ClassRegistryFindDerivedClass(RUNTIME_CLASS(mFLOAT)), RUNTIME_CLASS(mCURRENCY));
  EXPECT_EQ(ClassRegistryFindDerivedClass(RUNTIME_CLASS(CVOKObject)), nullptr);
}

TEST_F(CoreBindingTest, PointerHolderRowWaitsForItsClass) {
  // ID 99 belongs to the pointer holder, registered before the values that
  // share it (LibraryBindingTest shows the answer once the class is built).
  EXPECT_TRUE(IsPending("CVOKPtrInfoBlock"));
  EXPECT_EQ(ClassRegistryGetIndex(RUNTIME_CLASS(mBOOL)), ClassRegistryFindNameIndex(u"Boolean"));
}

TEST_F(CoreBindingTest, CreatesThroughRecordIDAndPersistedName) {
  std::unique_ptr<CObject> fromRecord(RUNTIME_CLASS(mDWORD)->CreateObject());
  ASSERT_NE(fromRecord, nullptr);
  EXPECT_EQ(fromRecord->GetRuntimeClass(), RUNTIME_CLASS(mDWORD));

  const CRuntimeClass* byId = ClassRegistryGetClass(13000318);
  ASSERT_NE(byId, nullptr);
  std::unique_ptr<CObject> fromId(byId->CreateObject());
  ASSERT_NE(fromId, nullptr);
  EXPECT_TRUE(fromId->IsKindOf(RUNTIME_CLASS(CVOKString)));
  EXPECT_EQ(fromId->GetRuntimeClass(), RUNTIME_CLASS(CVOKString));

  const CRuntimeClass* byName = ClassRegistryFindClass(CString(u"Boolean"));
  ASSERT_NE(byName, nullptr);
  std::unique_ptr<CObject> fromName(byName->CreateObject());
  ASSERT_NE(fromName, nullptr);
  EXPECT_EQ(fromName->GetRuntimeClass(), RUNTIME_CLASS(mBOOL));

  // Nothing is created for an unregistered ID or an unknown name.
  EXPECT_EQ(ClassRegistryGetClass(13000034), nullptr);
  EXPECT_EQ(ClassRegistryFindClass(CString(u"File")), nullptr);
}

TEST_F(CoreBindingTest, StartUpReportsThePendingRows) {
  const std::string report = FormatPendingRegistrations();
  std::cout << "Registered " << result.registered << " of " << result.rows << " rows; pending:\n" << report;
  EXPECT_NE(report.find("directory: 117 of 117 classes not built; CZIBVOKADOptionsGlobal, CZWTVOKADOptionsGlobal, "
                        "CZAVOKADContainerGroupsGet, ..."),
            std::string::npos);
  // The core builds every class of its own list.
  EXPECT_EQ(report.find("core library values: "), std::string::npos);
  // At most one line per table, each for a table with pending rows.
  EXPECT_LE(static_cast<size_t>(std::count(report.begin(), report.end(), '\n')), 12u);
}

// A higher library's list joins the core's.
class LibraryBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const VOKClassRecordList libraries[] = {&StandInRecords, &CoreClassRecords};
    result = RegisterAllClasses(libraries);
  }
  void TearDown() override { RegisterAllClasses(); }
  VOKRegistrationResult result;
};

TEST_F(LibraryBindingTest, PointerHolderAnswersForID99) {
  EXPECT_EQ(result.registered, RowsWithBuiltClass({&StandInRecords, &CoreClassRecords}));
  EXPECT_EQ(ClassRegistryGetClass(99), RUNTIME_CLASS(CVOKPtrInfoBlock));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"PointerInfoBlock")), RUNTIME_CLASS(CVOKPtrInfoBlock));
  // The values that share 99 are still found by name.
  EXPECT_EQ(ClassRegistryFindClass(CString(u"Boolean")), RUNTIME_CLASS(mBOOL));
  EXPECT_FALSE(IsPending("CVOKPtrInfoBlock"));
}

TEST_F(LibraryBindingTest, LinksBindToBuiltClassesAndWaitForTheOthers) {
  EXPECT_EQ(ClassRegistryFindClass(CString(u"ADUser")), RUNTIME_CLASS(CZIBVOKADUser));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"13000019")), RUNTIME_CLASS(CZIBVOKADUser));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"aduser")), nullptr);
  EXPECT_EQ(ClassRegistryFindLinkedID(RUNTIME_CLASS(CZIBVOKADUser)), 17000261u);
  // A registered subclass without a window of its own takes its base's.
  EXPECT_EQ(ClassRegistryFindLinkedID(RUNTIME_CLASS(CZIBVOKADUserCurrent)), 17000261u);
  EXPECT_EQ(ClassRegistryFindDerivedClass(RUNTIME_CLASS(CZIBVOKADUser)), RUNTIME_CLASS(CZIBVOKADUserCurrent));
  // The group window is built, its group class is not: the window is
  // registered without its link, and the link is reported as pending.
  EXPECT_EQ(ClassRegistryGetClass(17000276), RUNTIME_CLASS(CZWVOKADGroupSingle));
  EXPECT_EQ(TheClassRegistry().GetLinkedClassAt(ClassRegistryGetIndex(RUNTIME_CLASS(CZWVOKADGroupSingle))), nullptr);
  BOOL linkOnly = FALSE;
  ASSERT_TRUE(FindPending("CZWVOKADGroupSingle", &linkOnly));
  EXPECT_TRUE(linkOnly);
  EXPECT_EQ(result.linksPending, 1u);
  EXPECT_NE(FormatPendingRegistrations().find("directory: 113 of 117 classes not built, linked class not built for 1;"),
            std::string::npos);
  // Registration order within the tables is kept.
  EXPECT_LT(ClassRegistryGetIndex(RUNTIME_CLASS(CZWVOKADUserSingle)),
            ClassRegistryGetIndex(RUNTIME_CLASS(CZIBVOKADUser)));
  EXPECT_LT(ClassRegistryGetIndex(RUNTIME_CLASS(CVOKPtrInfoBlock)), ClassRegistryGetIndex(RUNTIME_CLASS(mBOOL)));
}

TEST(ClassRecordIndex, FindsByExactNameAndReportsTwoRecordsUnderOneName) {
  const CVOKClassRecordIndex core;
  EXPECT_EQ(core.Find("mBOOL"), RUNTIME_CLASS(mBOOL));
  EXPECT_EQ(core.Find("mbool"), nullptr);
  EXPECT_EQ(core.Find(nullptr), nullptr);
  EXPECT_EQ(core.Find("CVOKPtrInfoBlock"), nullptr);
  EXPECT_TRUE(core.GetDuplicateNames().empty());

  // The core's list given again adds nothing; a second record under a core
  // name is reported.
  static constinit const CRuntimeClass impostor = {"mBOOL", 1, 0xFFFF, nullptr, RUNTIME_CLASS(CVOKObject)};
  const VOKClassRecordList lists[] = {&CoreClassRecords, [](size_t* count) -> const CRuntimeClass* const* {
                                        static constinit const CRuntimeClass* const records[] = {&impostor};
                                        *count = 1;
                                        return records;
                                      }};
  const CVOKClassRecordIndex both(lists);
  EXPECT_EQ(both.GetCount(), core.GetCount());
  ASSERT_EQ(both.GetDuplicateNames().size(), 1u);
  EXPECT_STREQ(both.GetDuplicateNames()[0], "mBOOL");
  EXPECT_EQ(both.Find("mBOOL"), RUNTIME_CLASS(mBOOL));
}

}  // namespace
}  // namespace registry_binding_test
