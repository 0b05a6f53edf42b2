// The registration tables, one per list; RegistrationTables() orders them.
#pragma once

#include <iterator>

#include "registry/tables.h"

// Lets order.cpp take the address of tables defined in other source files. A namespace-scope const
// object has internal linkage in C++ unless declared extern first, so a file defining one of these
// must include this header or the link fails.
extern const VOKRegistrationTable kDirectoryRegistrations;
extern const VOKRegistrationTable kProductRegistrations;
extern const VOKRegistrationTable kWebFolderRegistrations;
extern const VOKRegistrationTable kWindowFrameworkRegistrations;
extern const VOKRegistrationTable kExchangeRegistrations;
extern const VOKRegistrationTable kInfoBlockCoreRegistrations;
extern const VOKRegistrationTable kMapiObjectRegistrations;
extern const VOKRegistrationTable kMapiMessageActionRegistrations;
extern const VOKRegistrationTable kConsoleRegistrations;
extern const VOKRegistrationTable kCoreValueRegistrations;
extern const VOKRegistrationTable kServiceRegistrations;
extern const VOKRegistrationTable kApplicationRegistrations;
