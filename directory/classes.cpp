// The directory library's run-time class records and its start-up step, which
// starts the libraries below it and installs the mailbox tests as the engine's
// MailboxConditionHooks. The list holds every class of the library once; a
// class missing from it cannot be made by class ID, so a stored block of it
// does not load.
#include "directory/classes.h"

#include <iterator>

#include "directory/accounts/ad_settings.h"
#include "directory/actions/account_server_actions.h"
#include "directory/actions/display_names_refresh.h"
#include "directory/actions/file_folder_reports_server.h"
#include "directory/actions/locate_actions.h"
#include "directory/actions/object_actions.h"
#include "directory/actions/objects_collect.h"
#include "directory/actions/security_actions.h"
#include "directory/actions/user_group_actions.h"
#include "directory/adsi/adsi_library.h"
#include "directory/conditions/ad_conditions.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/service_admin_master.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/exchange/exchange_holders.h"
#include "directory/conditions/exchange_mailbox_conditions.h"
#include "directory/lists/ad_associated.h"
#include "directory/mailboxes/mailbox_actions.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_props.h"
#include "directory/objects/ad_root.h"
#include "directory/objects/web_server.h"
#include "directory/search/search_parms.h"
#include "service/classes.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kDirectoryClasses[] = {
    RUNTIME_CLASS(CVOKFileDllStubActiveDS),
    RUNTIME_CLASS(CVOKADPtrIADs),
    RUNTIME_CLASS(CVOKADPtrIADsUser),
    RUNTIME_CLASS(CVOKADPtrIADsGroup),
    RUNTIME_CLASS(CVOKADPtrIADsContainer),
    RUNTIME_CLASS(CVOKADPtrIADsSecurityDescriptor),
    RUNTIME_CLASS(CVOKADPtrIADsAccessControlList),
    RUNTIME_CLASS(CVOKADPtrIADsAccessControlEntry),
    RUNTIME_CLASS(CVOKADPtrIDirectorySearch),
    RUNTIME_CLASS(CZIBVOKADProp),
    RUNTIME_CLASS(CZIBVOKADProps),
    RUNTIME_CLASS(CZIBVOKADObjects),
    RUNTIME_CLASS(CZIBVOKADSearchParms),
    RUNTIME_CLASS(CZIBVOKADSearchParmsADUsers),
    RUNTIME_CLASS(CZIBVOKADSearchParmsADContainers),
    RUNTIME_CLASS(CZIBVOKADSearchParmPropsArray),
    RUNTIME_CLASS(CZIBVOKADSearchParmProps),
    RUNTIME_CLASS(CZIBVOKADObject),
    RUNTIME_CLASS(CZIBVOKADUser),
    RUNTIME_CLASS(CZIBVOKADUserCurrent),
    RUNTIME_CLASS(CZIBVOKADContact),
    RUNTIME_CLASS(CZIBVOKADGroup),
    RUNTIME_CLASS(CZIBVOKADContainer),
    RUNTIME_CLASS(CZIBVOKADServer),
    RUNTIME_CLASS(CZIBVOKADServerCurrent),
    RUNTIME_CLASS(CZIBVOKADServerDomainController),
    RUNTIME_CLASS(CZIBVOKIISServer),
    RUNTIME_CLASS(CZIBVOKADRoot),
    RUNTIME_CLASS(CZIBVOKADRootSchema),
    RUNTIME_CLASS(CZIBVOKADSchemaClass),
    RUNTIME_CLASS(CZIBVOKADSchemaProp),
    RUNTIME_CLASS(CZIBVOKADSchemaClasses),
    RUNTIME_CLASS(CZIBVOKADSchemaProps),
    RUNTIME_CLASS(CZAVOKADRootInit),
    RUNTIME_CLASS(CZAVOKADRootInitSchema),
    RUNTIME_CLASS(CZIBVOKADObjectAssociated),
    RUNTIME_CLASS(CZIBVOKADUserAssociated),
    RUNTIME_CLASS(CZIBVOKADContactAssociated),
    RUNTIME_CLASS(CZIBVOKADContainerAssociated),
    RUNTIME_CLASS(CZIBVOKADGroupAssociated),
    RUNTIME_CLASS(CZIBVOKADObjectsAssociated),
    RUNTIME_CLASS(CZIBVOKADUsersAssociated),
    RUNTIME_CLASS(CZIBVOKADContactsAssociated),
    RUNTIME_CLASS(CZIBVOKADGroupsAssociated),
    RUNTIME_CLASS(CZIBVOKADContainersAssociated),
    RUNTIME_CLASS(CZIBVOKADContainers),
    RUNTIME_CLASS(CZIBVOKADOptionsGlobal),
    RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing),
    RUNTIME_CLASS(CZAVOKADObjectOpen),
    RUNTIME_CLASS(CZAVOKADUserOpen),
    RUNTIME_CLASS(CZAVOKADObjectPropRead),
    RUNTIME_CLASS(CZAVOKADObjectPropWrite),
    RUNTIME_CLASS(CZAVOKADObjectPropsWrite),
    RUNTIME_CLASS(CZAVOKADObjectSetInfo),
    RUNTIME_CLASS(CZAVOKADObjectCreate),
    RUNTIME_CLASS(CZAVOKADObjectDelete),
    RUNTIME_CLASS(CZAVOKADObjectEmailAddressesGet),
    RUNTIME_CLASS(CZIBVOKSecurityAccessControlEntry),
    RUNTIME_CLASS(CZIBVOKSecurityAccessControlEntries),
    RUNTIME_CLASS(CZAVOKADObjectOpenSecurity),
    RUNTIME_CLASS(CZAVOKADObjectOpenAccessControlList),
    RUNTIME_CLASS(CZAVOKADObjectSecurityAdd),
    RUNTIME_CLASS(CZAVOKADSearch),
    RUNTIME_CLASS(CZAVOKADObjectLocate),
    RUNTIME_CLASS(CZAVOKADObjectLocateFromAccount),
    RUNTIME_CLASS(CZAVOKADObjectLocateFromLegacyExchangeDN),
    RUNTIME_CLASS(CZAVOKADContainerGroupsGet),
    RUNTIME_CLASS(CZAVOKADContainerContactsGet),
    RUNTIME_CLASS(CZAVOKADContainerSubcontainersGet),
    RUNTIME_CLASS(CZAVOKADContainerUsersGet),
    RUNTIME_CLASS(CZAVOKADUserEnable),
    RUNTIME_CLASS(CZAVOKADUserPasswordSet),
    RUNTIME_CLASS(CZAVOKADUserCreatePropsInitialize),
    RUNTIME_CLASS(CZAVOKADUserCreate),
    RUNTIME_CLASS(CZAVOKADGroupMemberAdd),
    RUNTIME_CLASS(CZAVOKADGroupGetSubGroups),
    RUNTIME_CLASS(CZAVOKADGroupGetSubGroupsNested),
    RUNTIME_CLASS(CZAVOKADServerCurrentNameGet),
    RUNTIME_CLASS(CZAVOKADSchemaClassAttributesAllowedRead),
    RUNTIME_CLASS(CZAVOKInfoBlockDisplayNamesRefresh),
    RUNTIME_CLASS(CZAVOKInfoBlockConfigDisplayNamesRefresh),
    RUNTIME_CLASS(CZAVOKInfoBlockConfigsDisplayNamesRefresh),
    RUNTIME_CLASS(CZCVOKADIsAvailable),
    RUNTIME_CLASS(CZCVOKADObjectIsValid),
    RUNTIME_CLASS(CZCVOKADObjectClass),
    RUNTIME_CLASS(CZCVOKADObjectExists),
    RUNTIME_CLASS(CZCVOKADObjectIsChildOfADObjects),
    RUNTIME_CLASS(CZCVOKADObjectHasMailbox),
    RUNTIME_CLASS(CZCVOKAccountHasMailbox),
    RUNTIME_CLASS(CZCVOKServiceInstallMailboxCreate),
    RUNTIME_CLASS(CZCVOKADObjectBelongsToADContainer),
    RUNTIME_CLASS(CZCVOKADUserBelongsToADContainer),
    RUNTIME_CLASS(CZCVOKADObjectBelongsToADGroup),
    RUNTIME_CLASS(CZCVOKADUserBelongsToADGroup),
    RUNTIME_CLASS(CZCVOKADObjectPropValueWords),
    RUNTIME_CLASS(CZCVOKADObjectWordsDisplayName),
    RUNTIME_CLASS(CZCVOKADUserWordsDisplayName),
    RUNTIME_CLASS(CZCVOKADUserWordsEmailAddress),
    RUNTIME_CLASS(CZCVOKADUserSpecific),
    RUNTIME_CLASS(CZCVOKADObjectPropValue),
    RUNTIME_CLASS(CZEVOKADObjectExists),
    RUNTIME_CLASS(CZEVOKADObjectIsChildOfADObjects),
    RUNTIME_CLASS(CZEVOKAccountHasMailbox),
    RUNTIME_CLASS(CZEVOKADObjectBelongsToADContainer),
    RUNTIME_CLASS(CZEVOKADUserBelongsToADContainer),
    RUNTIME_CLASS(CZEVOKADObjectBelongsToADGroup),
    RUNTIME_CLASS(CZEVOKADUserBelongsToADGroup),
    RUNTIME_CLASS(CZEVOKADObjectWordsDisplayName),
    RUNTIME_CLASS(CZEVOKADUserWordsDisplayName),
    RUNTIME_CLASS(CZEVOKADUserWordsEmailAddress),
    RUNTIME_CLASS(CZEVOKADUserSpecific),
    RUNTIME_CLASS(CZIBVOKExchangeOrganizations),
    RUNTIME_CLASS(CZIBVOKExchangeAdminGroups),
    RUNTIME_CLASS(CZIBVOKExchangeServers),
    RUNTIME_CLASS(CZIBVOKExchangeStorageGroups),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxStores),
    RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups),
    RUNTIME_CLASS(CZIBVOKExchangeMailbox),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxes),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxUserCurrent),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated),
    RUNTIME_CLASS(CZIBVOKExchangeRoot),
    RUNTIME_CLASS(CZIBVOKExchangeOrganization),
    RUNTIME_CLASS(CZIBVOKExchangeAdminGroup),
    RUNTIME_CLASS(CZIBVOKExchangeServer),
    RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
    RUNTIME_CLASS(CZIBVOKExchangeMailboxStore),
    RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup),
    RUNTIME_CLASS(CZIBVOKExchangeContainerSystemObjects),
    RUNTIME_CLASS(CVOKExchangePtrIExchangeManageStore),
    RUNTIME_CLASS(CVOKExchangePtrMailboxStore),
    RUNTIME_CLASS(CZAVOKExchangeSearchByClass),
    RUNTIME_CLASS(CZAVOKExchangeOrganizationsGet),
    RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGet),
    RUNTIME_CLASS(CZAVOKExchangeServersGet),
    RUNTIME_CLASS(CZAVOKExchangeStorageGroupsGet),
    RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGet),
    RUNTIME_CLASS(CZAVOKExchangeRootOrganizationsGet),
    RUNTIME_CLASS(CZAVOKExchangeRootRoutingGroupsGet),
    RUNTIME_CLASS(CZAVOKExchangeOrganizationAdminGroupsGet),
    RUNTIME_CLASS(CZAVOKExchangeAdminGroupServersGet),
    RUNTIME_CLASS(CZAVOKExchangeServerStorageGroupsGet),
    RUNTIME_CLASS(CZAVOKExchangeStorageGroupMailboxStoresGet),
    RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGetAll),
    RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGetAll),
    RUNTIME_CLASS(CZAVOKExchangeRoutingGroupsGetAll),
    RUNTIME_CLASS(CZAVOKExchangeServerAdminGroupGet),
    RUNTIME_CLASS(CZAVOKExchangeServerRoutingGroupGet),
    RUNTIME_CLASS(CZAVOKExchangeMailboxStoreMailboxesGet),
    RUNTIME_CLASS(CZAVOKFileFolderReportsGetServer),
    RUNTIME_CLASS(CZAVOKObjectsCollect),
    RUNTIME_CLASS(CZCVOKExchangeObjectIsChildOfExchangeObjects),
    RUNTIME_CLASS(CZEVOKExchangeObjectIsChildOfExchangeObjects),
    RUNTIME_CLASS(CZAVOKExchangeMailboxCreate),
    RUNTIME_CLASS(CZAVOKExchangeMailboxDelete),
    RUNTIME_CLASS(CZAVOKExchangePermissionsOrganizationViewSet),
    RUNTIME_CLASS(CZAVOKExchangePermissionsServerLogonMailboxesSet),
    RUNTIME_CLASS(CZIBVOKServiceAdminMaster),
};

}  // namespace

// Gives access to the class table, which is private to this source file. The pointer refers to
// static storage, so the caller must not free it and may keep it for the life of the process. The
// table is constant-initialised, so it is complete even when this is called from another static
// initialiser. It has no null entry at its end, so a loop over it has to stop at the count.
const CRuntimeClass* const* DirectoryClassRecords(size_t* count) {
  // The count is optional: a caller that passes null still gets the table. It is taken from the
  // array itself, so a class added to or removed from the table changes it without an edit here; a
  // table of three lines would give 3. It counts entries, not bytes.
  if (count != nullptr) *count = std::size(kDirectoryClasses);
  // The array decays to a pointer to its first entry, and its size is lost with that, which is why
  // the count goes out separately. Both the entries and the records they point to are const for
  // the caller.
  return kDirectoryClasses;
}

// Does not touch the class table: code that registers the classes gets them through
// DirectoryClassRecords. There is no flag for "already started", so a second call runs both steps
// again, and with no return value a caller learns of no failure from here.
void InitDirectoryLibrary() {
  // The library below is started first, so that it is up before this one installs anything. A
  // start-up step added here that relies on the service library belongs after this line.
  InitServiceLibrary();
  // Connects the mailbox tests of this library to the engine through hooks, so the engine can run
  // them without depending on directory code. Until this line has run, the engine does not have
  // these tests from here, so conditions about mailboxes should not be evaluated before start-up
  // is done.
  InstallExchangeMailboxConditionHooks();
}
