// The factory settings tables, one per unit; FactoryTables() lists them.
#pragma once

#include <iterator>

#include "registry/factory_settings.h"

extern const VOKFactoryTable kCoreFactories;
extern const VOKFactoryTable kProductFactories;
extern const VOKFactoryTable kApplicationFactories;
extern const VOKFactoryTable kMapiDataFactories;
extern const VOKFactoryTable kMapiActionFactories;
extern const VOKFactoryTable kMapiConditionFactories;
extern const VOKFactoryTable kMapiWindowFactories;
