// The directory library's classes against the factory settings of the class
// registry: each settings row of a class this library builds is met.
#include <gtest/gtest.h>

#include "config/classes.h"
#include "core/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "registry/binding.h"
#include "registry/factory_settings.h"
#include "registry/tables.h"
#include "service/classes.h"
#include "system/classes.h"

namespace {

// Takes the rows of the factory tables one by one, lets CheckFactory test each against the class
// records of these libraries, and fails on any built class that reports a problem. The same array
// feeds the registration and the index, so both cover the same classes.
constexpr VOKClassRecordList kDirectoryLibraries[] = {
    &CoreClassRecords,   &InfoBlockClassRecords, &ConfigClassRecords,   &SystemClassRecords,
    &EngineClassRecords, &ServiceClassRecords,   &DirectoryClassRecords};

TEST(DirectoryClasses, BuiltClassesMeetTheirFactorySettings) {
  InitDirectoryLibrary();
  RegisterAllClasses(kDirectoryLibraries);
  const CVOKClassRecordIndex records(kDirectoryLibraries);
  VOKFactoryProbes probes;
  // Hands out a class ID only for info blocks; for other objects it returns FALSE and leaves id
  // unwritten.
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  size_t tableCount = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&tableCount);
  for (size_t t = 0; t < tableCount; ++t) {
    for (size_t i = 0; i < tables[t]->count; ++i) {
      const VOKFactorySetting& row = tables[t]->rows[i];
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      // A row whose class was not built is passed over, so settings of classes outside these
      // libraries do not fail the test.
      if (!check.built) continue;
      EXPECT_EQ(check.problems, "") << row.className;
    }
  }
  EXPECT_TRUE(records.GetDuplicateNames().empty());
}

}  // namespace
