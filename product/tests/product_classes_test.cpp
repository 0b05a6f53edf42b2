// The product's exported classes against the registry's rows and factory
// settings: each is what the registry makes for its class ID and persisted
// name, and each factory row of a built class is met.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/classes.h"
#include "core/seams.h"
#include "infoblock/block/infoblock.h"
#include "product/classes.h"
#include "product/tests/product_fixture.h"
#include "registry/factory_settings.h"
#include "registry/tables.h"
#include "testsupport/class_rows.h"

namespace product_classes_tests {

class ProductClassesTest : public product_test::ProductFixture {};

// A class of this library, or a framework class it brought.
bool IsProductClass(const char* className) {
  const std::string name(className);
  if (name == "CZEVOKPolicyExclusions" || name == "CZPVOKPolicies") return true;
  size_t count = 0;
  const CRuntimeClass* const* records = ProductClassRecords(&count);
  for (size_t i = 0; i < count; ++i) {
    if (name == records[i]->m_lpszClassName) return true;
  }
  return false;
}

TEST_F(ProductClassesTest, EveryClassIsWhatItsRowNames) {
  size_t count = 0;
  const CRuntimeClass* const* records = ProductClassRecords(&count);
  class_rows::ExpectClassesMatchTheirRows(records, count);
}

TEST_F(ProductClassesTest, BuiltClassesMeetTheirFactorySettings) {
  static constexpr VOKClassRecordList kLibraries[] = {
      &InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,      &EngineClassRecords, &ServiceClassRecords,
      &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords, &ProductClassRecords};
  const CVOKClassRecordIndex records(kLibraries);
  VOKFactoryProbes probes;
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  size_t tableCount = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&tableCount);
  size_t checked = 0;
  for (size_t t = 0; t < tableCount; ++t) {
    for (size_t i = 0; i < tables[t]->count; ++i) {
      const VOKFactorySetting& row = tables[t]->rows[i];
      if (!IsProductClass(row.className)) continue;
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      if (!check.built) continue;
      ++checked;
      EXPECT_EQ(check.problems, "") << row.className;
    }
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace product_classes_tests
