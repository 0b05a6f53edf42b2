// The order in which the system registers its registration tables. The class
// registry answers the first match in registration order, so where a class ID,
// persisted name or linked class appears in two tables, the table earlier here
// wins; a new table goes here as well as into tables_internal.h, or none of its
// rows is registered.
#include "registry/tables/tables_internal.h"

namespace {

// The order in which the system registers its lists.
constinit const VOKRegistrationTable* const kTables[] = {
    &kDirectoryRegistrations, &kProductRegistrations,       &kWebFolderRegistrations,  &kWindowFrameworkRegistrations,
    &kExchangeRegistrations,  &kInfoBlockCoreRegistrations, &kMapiObjectRegistrations, &kMapiMessageActionRegistrations,
    &kConsoleRegistrations,   &kCoreValueRegistrations,     &kServiceRegistrations,    &kApplicationRegistrations,
};

}  // namespace

const VOKRegistrationTable* const* RegistrationTables(size_t* count) {
  if (count != nullptr) *count = std::size(kTables);
  return kTables;
}
