#include "directory/classes.h"

#include <iterator>

#include "directory/adsi/adsi_library.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_props.h"
#include "directory/objects/ad_root.h"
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
    RUNTIME_CLASS(CZIBVOKADRoot),
    RUNTIME_CLASS(CZIBVOKADRootSchema),
    RUNTIME_CLASS(CZIBVOKADSchemaClass),
    RUNTIME_CLASS(CZIBVOKADSchemaProp),
    RUNTIME_CLASS(CZIBVOKADSchemaClasses),
    RUNTIME_CLASS(CZIBVOKADSchemaProps),
    RUNTIME_CLASS(CZAVOKADRootInit),
    RUNTIME_CLASS(CZAVOKADRootInitSchema),
};

}  // namespace

const CRuntimeClass* const* DirectoryClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kDirectoryClasses);
  return kDirectoryClasses;
}

void InitDirectoryLibrary() { InitServiceLibrary(); }
