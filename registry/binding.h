// Start-up binding of the registration tables to the run-time class records
// that the libraries export.
//
// Each library exports the list of its records (the core's is
// CoreClassRecords). RegisterAllClasses walks the tables in registration
// order, registers every row whose class is built, keeps the rows whose class
// is not built yet on a pending list, and installs the process's registry in
// the core's seam. Nothing registers itself.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "registry/tables.h"

struct CRuntimeClass;

// A library's exported record list.
using VOKClassRecordList = const CRuntimeClass* const* (*)(size_t* count);

// The records of some libraries, found by class name.
class CVOKClassRecordIndex {
 public:
  // The core's records are always included; the lists name further libraries.
  explicit CVOKClassRecordIndex(std::span<const VOKClassRecordList> libraries = {});

  // The record whose class name is exactly the name; null when none is built.
  const CRuntimeClass* Find(const char* className) const;
  size_t GetCount() const { return m_records.size(); }
  // Names exported by two records (a library fault); empty when none.
  const std::vector<const char*>& GetDuplicateNames() const { return m_duplicates; }

 private:
  std::vector<const CRuntimeClass*> m_records;  // sorted by class name
  std::vector<const char*> m_duplicates;
};

// A row that is not (fully) bound: its class is not built (it is not
// registered), or its class is registered but its linked class is not built
// yet (registered without the link).
struct VOKPendingRegistration {
  const VOKRegistrationTable* table;
  const VOKClassRegistration* row;
  BOOL linkOnly;
};

struct VOKRegistrationResult {
  size_t rows = 0;        // rows in all tables
  size_t registered = 0;  // rows registered
  size_t pending = 0;     // rows whose class is not built
  size_t linksPending = 0;
  size_t refused = 0;  // rows the registry refused (capacity)
};

// Empties the process's registry, registers every row whose class is among
// the core's records or the given libraries' records, and installs the
// registry in the core's seam. May run again (tests); each run starts afresh.
VOKRegistrationResult RegisterAllClasses(std::span<const VOKClassRecordList> libraries = {});

// The rows the last RegisterAllClasses left pending, in table order.
const std::vector<VOKPendingRegistration>& PendingRegistrations();

// A short report of the pending rows: per table the count and the first few
// class names.
std::string FormatPendingRegistrations(size_t namesPerTable = 3);
