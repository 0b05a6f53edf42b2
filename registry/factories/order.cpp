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
