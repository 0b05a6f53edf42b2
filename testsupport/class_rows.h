// A test of a library's classes against the registry's rows: each class of
// the library's list is made by its record, and every row that names it
// binds its class ID (and its persisted name, where it has one) to it. The
// test program links the registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/seams.h"
#include "registry/tables.h"

namespace class_rows {

inline void ExpectClassesMatchTheirRows(const CRuntimeClass* const* records, size_t count) {
  ASSERT_GT(count, 0u);
  size_t tableCount = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&tableCount);
  for (size_t i = 0; i < count; ++i) {
    const CRuntimeClass* record = records[i];
    std::unique_ptr<CObject> made(record->CreateObject());
    ASSERT_NE(made, nullptr) << record->m_lpszClassName;
    EXPECT_EQ(made->GetRuntimeClass(), record);
    bool found = false;
    for (size_t t = 0; t < tableCount; ++t) {
      for (size_t r = 0; r < tables[t]->count; ++r) {
        const VOKClassRegistration& row = tables[t]->rows[r];
        if (std::string(row.className) != record->m_lpszClassName) continue;
        found = true;
        EXPECT_EQ(ClassRegistryGetClass(row.classId), record) << row.className;
        if (row.persistedName != nullptr) {
          EXPECT_EQ(ClassRegistryFindClass(CString(row.persistedName)), record) << row.className;
        }
      }
    }
    EXPECT_TRUE(found) << record->m_lpszClassName << " has a registration row";
  }
}

}  // namespace class_rows
