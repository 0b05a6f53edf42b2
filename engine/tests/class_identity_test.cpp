// A class's identity: its run-time record, the registration rows that name
// it, the class ID its factory gives, and what the class registry creates.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "core/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "platform/afx/object.h"
#include "registry/binding.h"
#include "registry/factory_settings.h"
#include "registry/tables.h"
#include "system/classes.h"

namespace {

constexpr VOKClassRecordList kLibraries[] = {&CoreClassRecords, &InfoBlockClassRecords, &ConfigClassRecords,
                                             &SystemClassRecords, &EngineClassRecords};

std::map<std::string, std::vector<const VOKClassRegistration*>> RowsByClassName() {
  std::map<std::string, std::vector<const VOKClassRegistration*>> rows;
  size_t tableCount = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&tableCount);
  for (size_t t = 0; t < tableCount; ++t) {
    for (size_t r = 0; r < tables[t]->count; ++r) rows[tables[t]->rows[r].className].push_back(&tables[t]->rows[r]);
  }
  return rows;
}

// Every exported record's factory makes an object of that very record, and a
// record with registration rows is what the registry creates for each class
// ID and persisted name that names it alone.
TEST(ClassIdentity, ExportedRecordsAgreeWithTheirRows) {
  RegisterAllClasses(kLibraries);
  const auto rows = RowsByClassName();
  // A class ID or persisted name that several rows share (99, the holder
  // rows) names no one class.
  std::map<DWORD, int> idUses;
  std::map<std::u16string, int> nameUses;
  for (const auto& [name, classRows] : rows) {
    for (const VOKClassRegistration* row : classRows) {
      ++idUses[row->classId];
      if (row->persistedName != nullptr) ++nameUses[row->persistedName];
    }
  }
  size_t withRows = 0;
  for (VOKClassRecordList library : kLibraries) {
    size_t count = 0;
    const CRuntimeClass* const* records = library(&count);
    for (size_t i = 0; i < count; ++i) {
      const CRuntimeClass* record = records[i];
      SCOPED_TRACE(record->m_lpszClassName);
      std::unique_ptr<CObject> made(record->m_pfnCreateObject != nullptr ? record->CreateObject() : nullptr);
      if (record->m_pfnCreateObject != nullptr) {
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetRuntimeClass(), record);
      }
      const auto found = rows.find(record->m_lpszClassName);
      if (found == rows.end()) continue;
      ++withRows;
      for (const VOKClassRegistration* row : found->second) {
        if (idUses[row->classId] == 1) {
          EXPECT_EQ(ClassRegistryGetClass(row->classId), record) << "class ID " << row->classId;
        }
        if (row->persistedName != nullptr && nameUses[row->persistedName] == 1) {
          EXPECT_EQ(ClassRegistryFindClass(CString(row->persistedName)), record) << "class ID " << row->classId;
        }
      }
    }
  }
  EXPECT_GT(withRows, 0u);
}

// Every factory settings row of an exported class is met: the factory makes
// distinct objects of exactly that class, from the listed constructor, with
// the listed class ID.
TEST(ClassIdentity, ExportedClassesMeetTheirFactorySettings) {
  RegisterAllClasses(kLibraries);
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
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      if (!check.built) continue;
      ++checked;
      EXPECT_EQ(check.problems, "") << row.className;
    }
  }
  EXPECT_GT(checked, 0u);
}

TEST(ClassIdentity, NoClassNameIsExportedTwice) {
  CVOKClassRecordIndex index(kLibraries);
  EXPECT_TRUE(index.GetDuplicateNames().empty());
}

}  // namespace
