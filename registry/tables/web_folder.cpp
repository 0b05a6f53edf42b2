// Registrations of the web folder classes, in registration order:
// class ID, class, persisted name or none, linked class or none.
#include "registry/tables/tables_internal.h"

namespace {

constexpr VOKClassRegistration kRows[] = {
    {13000219, "CZIBVOKIISServer", u"WebServer", nullptr},
    {13000057, "CZIBVOKFolderWeb", u"FolderWeb", nullptr},
    {11000169, "CZAVOKIISServerPathWWWRootRead", nullptr, nullptr},
    {17000067, "CZWIBVOKFolderWeb", nullptr, "CZIBVOKFolderWeb"},
};

}  // namespace

constinit const VOKRegistrationTable kWebFolderRegistrations = {"web folder", kRows, std::size(kRows)};
