// Registrations of the console classes, in registration order:
// class ID, class, persisted name or none, linked class or none.
#include "registry/tables/tables_internal.h"

namespace {

constexpr VOKClassRegistration kRows[] = {
    {11000270, "CZAVOKMMCNodeAutomaticRefresh", nullptr, nullptr},
    {11000271, "CZAVOKMMCNodeAutomaticRefreshConfigFile", nullptr, nullptr},
};

}  // namespace

constinit const VOKRegistrationTable kConsoleRegistrations = {"console", kRows, std::size(kRows)};
