// Start-up binding of the registration tables to the run-time class records the
// libraries export. RegisterAllClasses walks the tables in registration order
// (tables/order.cpp), registers every row whose class is built, keeps the rows
// whose class or linked class is not built yet on a pending list that the tests
// can read, and installs the process's registry in the core's seam. Nothing
// registers itself, so the tables alone say what a class ID or a persisted name
// in a stored file means.
#include "registry/binding.h"

#include <algorithm>
#include <cstring>

#include "core/classes.h"
#include "core/seams.h"
#include "registry/class_registry.h"

namespace {

bool NameLess(const CRuntimeClass* a, const CRuntimeClass* b) {
  return std::strcmp(a->m_lpszClassName, b->m_lpszClassName) < 0;
}

void AddRecords(std::vector<const CRuntimeClass*>& out, VOKClassRecordList list) {
  if (list == nullptr) return;
  size_t count = 0;
  const CRuntimeClass* const* records = list(&count);
  if (records == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    if (records[i] != nullptr && records[i]->m_lpszClassName != nullptr) out.push_back(records[i]);
  }
}

std::vector<VOKPendingRegistration>& PendingList() {
  static std::vector<VOKPendingRegistration> pending;
  return pending;
}

}  // namespace

CVOKClassRecordIndex::CVOKClassRecordIndex(std::span<const VOKClassRecordList> libraries) {
  AddRecords(m_records, &CoreClassRecords);
  for (VOKClassRecordList list : libraries) {
    if (list != &CoreClassRecords) AddRecords(m_records, list);
  }
  std::stable_sort(m_records.begin(), m_records.end(), NameLess);
  // The same record exported twice is harmless; two records under one name
  // are reported and the first kept.
  std::vector<const CRuntimeClass*> unique;
  unique.reserve(m_records.size());
  for (const CRuntimeClass* record : m_records) {
    if (!unique.empty() && std::strcmp(unique.back()->m_lpszClassName, record->m_lpszClassName) == 0) {
      if (unique.back() != record) m_duplicates.push_back(record->m_lpszClassName);
      continue;
    }
    unique.push_back(record);
  }
  m_records.swap(unique);
}

const CRuntimeClass* CVOKClassRecordIndex::Find(const char* className) const {
  if (className == nullptr) return nullptr;
  auto it = std::lower_bound(
      m_records.begin(), m_records.end(), className,
      [](const CRuntimeClass* r, const char* name) { return std::strcmp(r->m_lpszClassName, name) < 0; });
  return (it != m_records.end() && std::strcmp((*it)->m_lpszClassName, className) == 0) ? *it : nullptr;
}

VOKRegistrationResult RegisterAllClasses(std::span<const VOKClassRecordList> libraries) {
  const CVOKClassRecordIndex index(libraries);
  CVOKClassRegistry& registry = TheClassRegistry();
  registry.Reset();
  std::vector<VOKPendingRegistration>& pending = PendingList();
  pending.clear();

  VOKRegistrationResult result;
  size_t tableCount = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&tableCount);
  for (size_t t = 0; t < tableCount; ++t) {
    const VOKRegistrationTable* table = tables[t];
    for (size_t r = 0; r < table->count; ++r) {
      const VOKClassRegistration& row = table->rows[r];
      ++result.rows;
      const CRuntimeClass* runtimeClass = index.Find(row.className);
      if (runtimeClass == nullptr) {
        pending.push_back(VOKPendingRegistration{table, &row, FALSE});
        ++result.pending;
        continue;
      }
      const CRuntimeClass* linkedClass = index.Find(row.linkedClassName);
      if (!registry.Register(runtimeClass, row.classId, row.persistedName, linkedClass)) {
        ++result.refused;
        continue;
      }
      ++result.registered;
      if (row.linkedClassName != nullptr && linkedClass == nullptr) {
        pending.push_back(VOKPendingRegistration{table, &row, TRUE});
        ++result.linksPending;
      }
    }
  }
  SetClassRegistry(&registry);
  return result;
}

const std::vector<VOKPendingRegistration>& PendingRegistrations() { return PendingList(); }

std::string FormatPendingRegistrations(size_t namesPerTable) {
  std::string out;
  const std::vector<VOKPendingRegistration>& pending = PendingList();
  size_t i = 0;
  while (i < pending.size()) {
    const VOKRegistrationTable* table = pending[i].table;
    size_t classes = 0;
    size_t links = 0;
    std::string names;
    size_t shown = 0;
    for (; i < pending.size() && pending[i].table == table; ++i) {
      if (pending[i].linkOnly) {
        ++links;
        continue;
      }
      ++classes;
      if (shown < namesPerTable) {
        names += shown == 0 ? " " : ", ";
        names += pending[i].row->className;
        ++shown;
      }
    }
    out += table->name;
    out += ": ";
    out += std::to_string(classes);
    out += " of ";
    out += std::to_string(table->count);
    out += " classes not built";
    if (links > 0) {
      out += ", linked class not built for ";
      out += std::to_string(links);
    }
    if (classes > 0) {
      out += ";";
      out += names;
      if (classes > shown) out += ", ...";
    }
    out += "\n";
  }
  return out;
}
