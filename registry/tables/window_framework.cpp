// Registrations of the window framework classes, in registration order:
// class ID, class, persisted name or none, linked class or none.
#include "registry/tables/tables_internal.h"

namespace {

// Supplies the window framework's rows as constant data, which the table at the end hands to
// RegistrationTables(). Classes are named as text, so a row compiles and links even where its
// class is not built; such a row stays pending at start-up. A misspelt name is therefore no build
// error either. The persisted name, not the class name, is what a text look-up matches:
// "WindowWizard" finds CVOKWindowGuide once that is registered, while CVOKWindowTabbed, which has
// none, is reached by its number, "13000421". Whole IDs count: 13000227 and 17000227 are different
// classes.
constexpr VOKClassRegistration kRows[] = {
    {17000277, "CZWVOKWizardStepSingle", nullptr, nullptr},
    {17000243, "CZWVOKWorking", nullptr, nullptr},
    {17000244, "CZWVOKWorkingAuto", nullptr, nullptr},
    {17000181, "CZWGVOKSelectObjectADContainersInclude", nullptr, nullptr},
    {17000182, "CZWGVOKSelectObjectADContainersExclude", nullptr, nullptr},
    {17000183, "CZWGVOKSelectObjectADGroupsInclude", nullptr, nullptr},
    {17000184, "CZWGVOKSelectObjectADGroupsExclude", nullptr, nullptr},
    {17000185, "CZWGVOKSelectObjectADUsersInclude", nullptr, nullptr},
    {17000186, "CZWGVOKSelectObjectExchangeServerExclude", nullptr, nullptr},
    {17000187, "CZWGVOKSelectObjectExchangeStorageGroupsInclude", nullptr, nullptr},
    {17000188, "CZWGVOKSelectObjectExchangeStorageGroupsExclude", nullptr, nullptr},
    {17000189, "CZWGVOKSelectObjectExchangeMailboxStoresInclude", nullptr, nullptr},
    {17000190, "CZWGVOKSelectObjectExchangeMailboxStoresExclude", nullptr, nullptr},
    {17000191, "CZWGVOKSelectObjectExchangeMailboxesInclude", nullptr, nullptr},
    {17000258, "CZWVOKAdvertisement", nullptr, nullptr},
    {13000224, "CVOKWindowGuide", u"WindowWizard", nullptr},
    {17000154, "CZWVOKAbout", nullptr, nullptr},
    {13000233, "CZZVOKWindowItems", u"WindowItems", nullptr},
    {13000102, "CZIBVOKProgress", u"Progress", nullptr},
    {13000082, "CZZVOKWindowItem", nullptr, nullptr},
    {13000300, "CZZVOKWindowEdit", nullptr, nullptr},
    {13000193, "CZZVOKWindowTreeNode", nullptr, nullptr},
    {13000227, "CVOKWindow", u"Window", nullptr},
    {13000232, "CVOKWindowStep", u"WindowStep", nullptr},
    {13000092, "CVOKWindowColumn", nullptr, nullptr},
    {13000093, "CVOKWindowColumns", nullptr, nullptr},
    {13000251, "CVOKDlgCtrl", u"DialogControl", nullptr},
    {17000045, "CZWGVOKProcessRun", nullptr, nullptr},
    {17000230, "CZWGVOKProcessRunNoProgress", nullptr, nullptr},
    {17000070, "CZWGVOKWelcome", nullptr, nullptr},
    {13000096, "CVOKWindowGuideSteps", u"WindowWizardSteps", nullptr},
    {17000121, "CZWGVOKText", nullptr, nullptr},
    {17000227, "CZWGVOKTextScroll", nullptr, nullptr},
    {13000421, "CVOKWindowTabbed", nullptr, nullptr},
    {13000110, "CVOKWindowTabs", nullptr, nullptr},
};

}  // namespace

// The row count comes from the array itself, so a row added above needs no second edit. constinit
// makes the compiler reject any initializer that would have to run at start-up.
constinit const VOKRegistrationTable kWindowFrameworkRegistrations = {"window framework", kRows, std::size(kRows)};
