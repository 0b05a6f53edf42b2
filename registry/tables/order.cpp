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
