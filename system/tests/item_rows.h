// Test helpers: the data items a block declares, as rows with their value
// class, default text and saved flag, and the factory check of classes
// against the registry's factory settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "infoblock/block/infoblock.h"
#include "registry/binding.h"
#include "registry/factory_settings.h"

namespace system_tests {

// One declared item: name, value class, default as text, saved flag.
struct ItemRow {
  std::u16string name;
  const CRuntimeClass* type;
  std::u16string text;
  BOOL saved;
  bool operator==(const ItemRow&) const = default;
};

inline std::string Show(const std::vector<ItemRow>& rows) {
  std::string out;
  for (const ItemRow& row : rows) {
    out += CString(row.name).ToUtf8() + " " + (row.type != nullptr ? row.type->m_lpszClassName : "?") + " \"" +
           CString(row.text).ToUtf8() + "\" " + (row.saved ? "saved" : "-") + "\n";
  }
  return out;
}

// The items a block declares after those of its base (given as a new object
// of the base class), with their persisted texts.
inline std::vector<ItemRow> ItemsAfter(const CVOKInfoBlock& block, const CVOKInfoBlock& base) {
  std::vector<ItemRow> rows;
  for (INT i = base.GetDataItemCount(); i < block.GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    CVOKString text;
    const CVOKObject* value = record->GetValueObject();
    if (value != nullptr) value->SaveToText(text);
    rows.push_back({record->GetName().GetCString().str(), value != nullptr ? value->GetRuntimeClass() : nullptr,
                    text.GetCString().str(), record->IsSaved()});
  }
  return rows;
}

inline std::u16string TextOf(const CVOKObject& value) {
  CVOKString text;
  value.SaveToText(text);
  return text.GetCString().str();
}

// Runs the factory check of every row of the settings tables that names one
// of the classes: each class must have at least one row, be built, and meet
// every row. The class registry must be filled before.
template <size_t N>
void ExpectFactoriesMeetTheirSettings(const CVOKClassRecordIndex& records, const char* const (&names)[N]) {
  VOKFactoryProbes probes;
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  size_t count = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&count);
  for (const char* name : names) {
    int found = 0;
    for (size_t t = 0; t < count; ++t) {
      for (size_t i = 0; i < tables[t]->count; ++i) {
        const VOKFactorySetting& row = tables[t]->rows[i];
        if (std::strcmp(row.className, name) != 0) continue;
        ++found;
        const VOKFactoryCheck check = CheckFactory(row, records, probes);
        EXPECT_TRUE(check.built) << name;
        EXPECT_EQ(check.problems, "") << name;
      }
    }
    EXPECT_GT(found, 0) << name << " has no factory settings";
  }
}

}  // namespace system_tests
