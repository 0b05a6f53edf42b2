// Factories: the factory settings run against every built class, the checker
// itself on classes of the test, and factories that pass arguments.
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/object.h"
#include "core/seams.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "registry/factory_settings.h"

namespace registry_factory_test {

// An info-block-like base that keeps the construction arguments.
class FakeBlock : public CVOKObject {
  DECLARE_DYNCREATE(FakeBlock)

 public:
  // The defaults let the argument-free factory and the derived constructors that pass only an ID
  // use this one constructor.
  explicit FakeBlock(DWORD classId = 0, const CRuntimeClass* edited = nullptr, DWORD dialog = 0, DWORD title = 0)
      : m_classId(classId), m_edited(edited), m_dialog(dialog), m_title(title) {}
  DWORD m_classId;
  const CRuntimeClass* m_edited;
  DWORD m_dialog;
  DWORD m_title;
};

// It has no default constructor, so its factory must supply the class ID; the macro below passes
// 11000001.
class FakeAction : public FakeBlock {
  DECLARE_DYNCREATE(FakeAction)

 public:
  explicit FakeAction(DWORD classId) : FakeBlock(classId) {}
};

// Built with its base's constructor and adding no data.
class FakeActionReport : public FakeAction {
  DECLARE_DYNCREATE(FakeActionReport)

 public:
  // The constructor carries 11000002, while the fixture registers the class as 11000009. The two
  // differ so that a check against the registry and a check against the row give different
  // results.
  FakeActionReport() : FakeAction(11000002) {}
};

// Claims to add no data but does.
class FakeActionWithData : public FakeAction {
  DECLARE_DYNCREATE(FakeActionWithData)

 public:
  FakeActionWithData() : FakeAction(11000003) {}
  // This member is the added data that the checker must report when a row sets addsNoData.
  DWORD m_extra = 0;
};

class FakeWindow : public FakeBlock {
  DECLARE_DYNCREATE(FakeWindow)

 public:
  // All four arguments are required, so each one that a test reads back must have come through the
  // factory.
  FakeWindow(DWORD classId, const CRuntimeClass* edited, DWORD dialog, DWORD title)
      : FakeBlock(classId, edited, dialog, title) {}
};

// An exception that embeds a condition.
class FakeCondition : public FakeBlock {
  DECLARE_DYNCREATE(FakeCondition)

 public:
  // The ID differs from the 14000002 of the exception that holds this condition, which shows whose
  // ID a check has read.
  FakeCondition() : FakeBlock(14000001) {}
};

class FakeException : public FakeBlock {
  DECLARE_DYNCREATE(FakeException)

 public:
  FakeException() : FakeBlock(14000002) {}
  // Held by value, the condition is built and destroyed together with the exception.
  FakeCondition m_condition;
};

// A value: carries no class ID.
class FakeValue : public CVOKObject {
  // It does not derive from FakeBlock, so each probe below answers FALSE for it.
  DECLARE_DYNCREATE(FakeValue)
};

// A constructor that fails.
class FakeFailing : public CVOKObject {
  DECLARE_DYNCREATE(FakeFailing)

 public:
  FakeFailing() { throw std::runtime_error("constructor failed"); }
};

// For the ARGS form, the values after the base class go to the constructor in its parameter order.
// FakeWindow thus gets its class ID, edited class, dialog template and title text.
IMPLEMENT_DYNCREATE(FakeBlock, CVOKObject)
IMPLEMENT_DYNCREATE_ARGS(FakeAction, FakeBlock, 11000001u)
IMPLEMENT_DYNCREATE(FakeActionReport, FakeAction)
IMPLEMENT_DYNCREATE(FakeActionWithData, FakeAction)
IMPLEMENT_DYNCREATE_ARGS(FakeWindow, FakeBlock, 17000001u, RUNTIME_CLASS(FakeAction), 18001u, 15000001u)
IMPLEMENT_DYNCREATE(FakeCondition, FakeBlock)
IMPLEMENT_DYNCREATE(FakeException, FakeBlock)
IMPLEMENT_DYNCREATE(FakeValue, CVOKObject)
IMPLEMENT_DYNCREATE(FakeFailing, CVOKObject)

namespace {

// Lists the records that count as built for the fixture. A fake class left out of this array would
// be skipped by the checker instead of checked. The array is static because the caller keeps the
// returned pointer, and constinit makes the compiler reject an initialiser that would have to run
// at start-up.
const CRuntimeClass* const* FakeRecords(size_t* count) {
  static constinit const CRuntimeClass* const records[] = {
      RUNTIME_CLASS(FakeBlock),          RUNTIME_CLASS(FakeAction), RUNTIME_CLASS(FakeActionReport),
      RUNTIME_CLASS(FakeActionWithData), RUNTIME_CLASS(FakeWindow), RUNTIME_CLASS(FakeCondition),
      RUNTIME_CLASS(FakeException),      RUNTIME_CLASS(FakeValue),  RUNTIME_CLASS(FakeFailing)};
  *count = std::size(records);
  return records;
}

// Gives null for an object outside the FakeBlock family, which the probes turn into FALSE.
const FakeBlock* AsBlock(const CObject* object) { return DYNAMIC_DOWNCAST(FakeBlock, object); }

// Each probe reports through its return value whether the object has the setting at all, and
// through the output parameter what it is. On FALSE the output is left untouched. This keeps a
// FakeBlock that carries ID 0 apart from a FakeValue that carries no ID.
VOKFactoryProbes FakeProbes() {
  VOKFactoryProbes probes;
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const FakeBlock* block = AsBlock(object);
    if (block == nullptr) return FALSE;
    *id = block->m_classId;
    return TRUE;
  };
  // The answer can be TRUE with a null class: the block has the setting but edits nothing.
  probes.editedClass = [](const CObject* object, const CRuntimeClass** edited) -> BOOL {
    const FakeBlock* block = AsBlock(object);
    if (block == nullptr) return FALSE;
    *edited = block->m_edited;
    return TRUE;
  };
  probes.dialogTemplate = [](const CObject* object, DWORD* number) -> BOOL {
    const FakeBlock* block = AsBlock(object);
    if (block == nullptr) return FALSE;
    *number = block->m_dialog;
    return TRUE;
  };
  probes.titleText = [](const CObject* object, DWORD* textId) -> BOOL {
    const FakeBlock* block = AsBlock(object);
    if (block == nullptr) return FALSE;
    *textId = block->m_title;
    return TRUE;
  };
  // Only FakeException has an embedded object. The class comes from the member's own record, so it
  // is the exact class and not one of its bases.
  probes.embedded = [](const CObject* object, const CRuntimeClass** embedded, DWORD* id) -> BOOL {
    const FakeException* exception = DYNAMIC_DOWNCAST(FakeException, object);
    if (exception == nullptr) return FALSE;
    *embedded = exception->m_condition.GetRuntimeClass();
    *id = exception->m_condition.m_classId;
    return TRUE;
  };
  return probes;
}

using enum VOKFactoryClassID;

// Fills in the name and the class ID rule and leaves the other settings unchecked, with null for
// class names and -1 for the dialog template and title text. Tests then set the fields they need.
// The initialiser is positional and so depends on the order of the fields.
VOKFactorySetting Row(const char* className, VOKFactoryClassID kind, DWORD classId) {
  return VOKFactorySetting{className, kind, classId, nullptr, FALSE, nullptr, -1, -1, nullptr, 0, nullptr};
}

class FactoryCheckTest : public ::testing::Test {
 protected:
  // FakeBlock is left out so that one row can meet an unregistered class. The registry is
  // installed last, and the checker then looks up registered IDs in it.
  void SetUp() override {
    registry.Register(RUNTIME_CLASS(FakeAction), 11000001, nullptr, nullptr);
    registry.Register(RUNTIME_CLASS(FakeActionReport), 11000009, nullptr, nullptr);
    installed.emplace(&registry);
  }

  // Expecting built here makes a class that the index does not hold fail the test instead of
  // passing for a checked one. Rows for such classes must call CheckFactory directly.
  std::string Problems(const VOKFactorySetting& row) {
    const VOKFactoryCheck check = CheckFactory(row, records, probes);
    EXPECT_TRUE(check.built) << row.className;
    return check.problems;
  }

  // The order of these members matters. The index is made from lists, so lists comes first;
  // installed points at registry, so it is declared after it and destroyed before it.
  const VOKClassRecordList lists[1] = {&FakeRecords};
  const CVOKClassRecordIndex records{lists};
  const VOKFactoryProbes probes = FakeProbes();
  CVOKClassRegistry registry;
  // Optional, because the installation waits until SetUp has filled the registry.
  std::optional<CVOKScopedClassRegistry> installed;
};

TEST_F(FactoryCheckTest, ClassIDs) {
  // Registered takes the expected ID from the registry, so the row's own 0 is not compared. Listed
  // compares with the row, None demands that no ID is carried, and Open accepts what it finds.
  EXPECT_EQ(Problems(Row("FakeAction", Registered, 0)), "");
  EXPECT_EQ(Problems(Row("FakeAction", Listed, 11000001)), "");
  EXPECT_EQ(Problems(Row("FakeAction", Listed, 11000002)), "carries class ID 11000001, expected 11000002");
  EXPECT_EQ(Problems(Row("FakeAction", None, 0)), "carries class ID 11000001, expected none");
  EXPECT_EQ(Problems(Row("FakeAction", Open, 0)), "");
  // Built with another class's ID than the one it is registered with.
  EXPECT_EQ(Problems(Row("FakeActionReport", Registered, 0)), "carries class ID 11000002, expected 11000009");
  // The same object passes here because Listed compares its 11000002 with the row and not with the
  // registered 11000009.
  EXPECT_EQ(Problems(Row("FakeActionReport", Listed, 11000002)), "");
  EXPECT_EQ(Problems(Row("FakeBlock", Registered, 0)), "class is not registered");
  // An ID of 0 that the object does carry satisfies a listed 0.
  EXPECT_EQ(Problems(Row("FakeBlock", Listed, 0)), "");
  EXPECT_EQ(Problems(Row("FakeValue", None, 0)), "");
  EXPECT_EQ(Problems(Row("FakeValue", Listed, 13000001)), "carries no class ID, expected 13000001");
}

TEST_F(FactoryCheckTest, ConstructorClassAndAddedData) {
  // One row is changed step by step, so each check also depends on the assignments before it.
  VOKFactorySetting row = Row("FakeActionReport", Listed, 11000002);
  row.constructorClass = "FakeAction";
  row.addsNoData = TRUE;
  EXPECT_EQ(Problems(row), "");
  row.className = "FakeActionWithData";
  row.classId = 11000003;
  EXPECT_EQ(Problems(row), "adds data to FakeAction");
  // FakeWindow and FakeActionWithData share only the base FakeBlock. Clearing addsNoData leaves
  // the wrong constructor class as the single problem.
  row.constructorClass = "FakeWindow";
  row.addsNoData = FALSE;
  EXPECT_EQ(Problems(row), "is not a FakeWindow");
  // A constructor class that is not built yet is not checked.
  row.constructorClass = "CVOKInfoBlock";
  EXPECT_EQ(Problems(row), "");
}

TEST_F(FactoryCheckTest, WindowSettings) {
  VOKFactorySetting row = Row("FakeWindow", Listed, 17000001);
  row.editedClass = "FakeAction";
  row.dialogTemplate = 18001;
  row.titleText = 15000001;
  EXPECT_EQ(Problems(row), "");
  // Three settings are wrong at once: the checker goes on after the first mismatch and joins its
  // findings with semicolons, in the order edited class, dialog template, title text.
  row.editedClass = "FakeBlock";
  row.dialogTemplate = 18002;
  // A title text of 0 is a real expectation and is compared; -1 below turns the check off.
  row.titleText = 0;
  EXPECT_EQ(Problems(row),
            "edits FakeAction, expected FakeBlock; dialog template 18001, expected 18002; title text 15000001, "
            "expected 0");
  row.editedClass = "";  // edits none
  row.dialogTemplate = -1;
  row.titleText = -1;
  EXPECT_EQ(Problems(row), "edits FakeAction, expected nothing");
  row.editedClass = "CZIBVOKShare";  // not built: not checked
  EXPECT_EQ(Problems(row), "");
}

TEST_F(FactoryCheckTest, EmbeddedCondition) {
  // The exception's own ID and that of its condition are separate settings, 14000002 and 14000001.
  VOKFactorySetting row = Row("FakeException", Listed, 14000002);
  row.embeddedClass = "FakeCondition";
  row.embeddedClassId = 14000001;
  EXPECT_EQ(Problems(row), "");
  // This is the exception's own ID, so the mismatch shows that the embedded object's ID is the one
  // compared.
  row.embeddedClassId = 14000002;
  EXPECT_EQ(Problems(row), "embedded condition carries 14000001, expected 14000002");
  // FakeCondition derives from FakeBlock, yet that does not satisfy the row: the embedded class
  // must match exactly.
  row.embeddedClass = "FakeBlock";
  row.embeddedClassId = 14000001;
  EXPECT_EQ(Problems(row), "does not embed FakeBlock");
  // FakeAction has nothing embedded, so the probe answers FALSE and the message differs from that
  // for a wrong class. Its registered ID matches, which leaves this one problem.
  row.className = "FakeAction";
  row.classIdKind = Registered;
  EXPECT_EQ(Problems(row), "embeds no FakeBlock");
}

TEST_F(FactoryCheckTest, FailingFactoryAndClassesNotBuilt) {
  // The constructor's exception does not reach the test; the checker reports it as a factory that
  // made no object.
  EXPECT_EQ(Problems(Row("FakeFailing", None, 0)), "factory made no object");
  // Called directly, since Problems expects a built class and this one is not in FakeRecords.
  const VOKFactoryCheck check = CheckFactory(Row("CZIBVOKFile", Registered, 0), records, probes);
  EXPECT_FALSE(check.built);
  EXPECT_EQ(check.problems, "");
}

TEST(FactoryWithArguments, PassesItsArgumentsToTheConstructorForEveryObject) {
  // CreateObject hands a heap object to the caller, and the unique pointers delete it.
  std::unique_ptr<CObject> first(RUNTIME_CLASS(FakeWindow)->CreateObject());
  std::unique_ptr<CObject> second(RUNTIME_CLASS(FakeWindow)->CreateObject());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  const FakeWindow* window = DYNAMIC_DOWNCAST(FakeWindow, first.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->m_classId, 17000001u);
  EXPECT_EQ(window->m_edited, RUNTIME_CLASS(FakeAction));
  EXPECT_EQ(window->m_dialog, 18001u);
  EXPECT_EQ(window->m_title, 15000001u);
  // Changing one object leaves the other as its factory made it.
  static_cast<FakeWindow*>(first.get())->m_title = 1;
  EXPECT_EQ(DYNAMIC_DOWNCAST(FakeWindow, second.get())->m_title, 15000001u);
  // A class with a base constructor and no data of its own answers its own record.
  std::unique_ptr<CObject> report(RUNTIME_CLASS(FakeActionReport)->CreateObject());
  EXPECT_EQ(report->GetRuntimeClass(), RUNTIME_CLASS(FakeActionReport));
  EXPECT_TRUE(report->IsKindOf(RUNTIME_CLASS(FakeAction)));
  // Equal object sizes in the two records are what adding no data comes down to.
  EXPECT_EQ(RUNTIME_CLASS(FakeActionReport)->m_nObjectSize, RUNTIME_CLASS(FakeAction)->m_nObjectSize);
}

// Every factory of the settings tables, for the classes this build holds.
// Each library that builds classes runs the same check with its records and
// probes; here only the core's records are built.
TEST(FactorySettings, BuiltClassesMeetTheirSettings) {
  // Registration must come first, because rows with a registered ID are compared with what the
  // registry holds.
  RegisterAllClasses();
  const CVOKClassRecordIndex records;
  const VOKFactoryProbes probes;
  size_t count = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&count);
  size_t built = 0;
  size_t skipped = 0;
  for (size_t t = 0; t < count; ++t) {
    size_t tableBuilt = 0;
    for (size_t i = 0; i < tables[t]->count; ++i) {
      const VOKFactorySetting& row = tables[t]->rows[i];
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      // A class without a record in this build is passed over, not failed. It is counted as
      // skipped through the difference between the table's rows and tableBuilt.
      if (!check.built) continue;
      ++tableBuilt;
      EXPECT_EQ(check.problems, "") << tables[t]->name << ": " << row.className;
    }
    built += tableBuilt;
    skipped += tables[t]->count - tableBuilt;
  }
  // Skipped rows do not fail the test, so these totals tell how many rows were really checked.
  std::cout << "Factory settings: " << built << " classes checked, " << skipped << " skipped (not built yet)\n";
}

}  // namespace
}  // namespace registry_factory_test
