// The list of the units' factory-settings tables, in the order FactoryTables
// answers them. A new unit's table is added here as well as declared in
// factories_internal.h, or its rows are never checked.
#include "registry/factories/factories_internal.h"

namespace {

constinit const VOKFactoryTable* const kTables[] = {
    &kCoreFactories,       &kProductFactories,       &kApplicationFactories, &kMapiDataFactories,
    &kMapiActionFactories, &kMapiConditionFactories, &kMapiWindowFactories,
};

}  // namespace

const VOKFactoryTable* const* FactoryTables(size_t* count) {
  if (count != nullptr) *count = std::size(kTables);
  return kTables;
}
