// The master service's block and its companions (registration, notifications,
// the enterprise master). A master block's configuration folder is the
// application folder when it is the running master's own block, and a folder of
// its own below the external folder when it describes another master, so the
// running master never reads another's settings as its own.
#include "service/communications/service_master.h"

#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "core/seams.h"
#include "service/app.h"
#include "service/communications/service_master_processor.h"
#include "service/service_host.h"
#include "service/service_process.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE_ARGS(CZIBVOKServiceMaster, CZIBVOKService, CZIBVOKServiceMaster::kClassID, nullptr)

CZIBVOKServiceMaster::CZIBVOKServiceMaster(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKService(classId, processorClass) {}

CZIBVOKServiceMaster::~CZIBVOKServiceMaster() = default;

BOOL CZIBVOKServiceMaster::IsRunningServiceBlock() {
  CVOKService* service = CVOKService::GetGlobalService();
  const CRuntimeClass* blockClass = service != nullptr ? service->GetServiceInfoBlockClass() : nullptr;
  if (blockClass == nullptr) return FALSE;
  // In the service program the block lives under the service process,
  // which the application does not hold.
  if (CZPVOKService* process = service->GetServiceProcess()) {
    if (process->FindServiceBlock(service) == this) return TRUE;
  }
  const CVOKLookup lookup(blockClass);
  // Looked up from the application, not from this block, which a lookup
  // by its own class would find first.
  CVOKApp* app = GetApp();
  if (app == nullptr) return FALSE;
  return VOKResolveLookupObject(app, &lookup, FALSE) == this ? TRUE : FALSE;
}

BOOL CZIBVOKServiceMaster::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  if (IsRunningServiceBlock()) {
    const CString path = AppPathGet();
    if (path.IsEmpty()) return ErrorFail();
    out = path;
    return TRUE;
  }
  CString external;
  IVOKApplication* app = GetApplication();
  if (app == nullptr || !app->GetFolderPath(CString(u"FolderPathExternal"), external) || external.IsEmpty()) {
    return ErrorFail();
  }
  CVOKString text;
  if (!text.LoadResourceText(kTextOtherMasterFolder, this, FALSE)) {
    // The folder's name takes the master's key: a master known from nowhere
    // (installed on no server this computer knows) has none to give.
    CVOKString key;
    if (!ReadNamedValue(CString(u"UniqueKey"), &key) || key.IsEmpty()) {
      ClearErrors();
      ErrorAddText(CString(u"The master names no server: it is not installed on a server this computer knows, so "
                           u"it has no settings to read."),
                   0, VOK_ERROR_GENERAL);
      return FALSE;
    }
    return ErrorFailEmpty();
  }
  if (text.IsEmpty()) return ErrorFail();
  // The text may quote the block's names, which can come from another
  // service: it must stay one folder below the external folder.
  CString folder;
  if (!VOKAppendRelativePath(VOKWithTrailingBackslash(external), text.GetCString(), folder)) return ErrorFail();
  out = VOKWithTrailingBackslash(folder);
  return TRUE;
}

BOOL CZIBVOKServiceMaster::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"ExecutableFolderSettings") != 0) return CZIBVOKService::GetComputedValue(name, holder);
  CString folder;
  // A folder the block holds as an item comes first: the service block's
  // own answer is made from its share, which a master known from elsewhere
  // does not carry.
  if (const auto* held = DYNAMIC_DOWNCAST(CVOKString, GetDataItem(u"ExecutableFolder"))) {
    folder = held->GetCString();
  } else if (!IsRunningServiceBlock()) {
    CVOKString executable;
    if (!ReadNamedValue(CString(u"ExecutableFolder"), &executable)) return FALSE;
    folder = executable.GetCString();
  } else {
    folder = AppPathGet();
  }
  if (folder.IsEmpty()) return ErrorFail();
  CVOKString settings;
  if (!LoadTextResource(kTextSettingsFolder, settings, TRUE)) return FALSE;
  holder.HoldObject(new CVOKString(VOKWithTrailingBackslash(VOKWithTrailingBackslash(folder) + settings.GetCString())),
                    TRUE);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKServiceMasterRegistration, CVOKInfoBlock)

CZIBVOKServiceMasterRegistration::CZIBVOKServiceMasterRegistration(DWORD classId) : CVOKInfoBlock(classId) {
  SetEnabledDataItem(&m_enabled, kItemSaved);
  AddDataItem(&m_type, u"Type", kItemSaved);
  const CRuntimeClass* addressClass = ClassRegistryGetClass(kClassEmailAddress);
  m_address = CreateSubBlock(addressClass != nullptr ? addressClass : RUNTIME_CLASS(CVOKInfoBlock), kItemSaved,
                             CString(u"MasterServiceEmailAddress"), -1);
}

CZIBVOKServiceMasterRegistration::~CZIBVOKServiceMasterRegistration() = default;

IMPLEMENT_DYNCREATE(CZIBVOKServiceNotifications, CVOKInfoBlock)

CZIBVOKServiceNotifications::CZIBVOKServiceNotifications(DWORD classId) : CVOKInfoBlock(classId) {
  SetEnabledDataItem(&m_enabled, kItemSaved);
  const CRuntimeClass* listClass = ClassRegistryGetClass(kClassRecipients);
  m_recipients =
      CreateSubBlock(listClass != nullptr ? listClass : RUNTIME_CLASS(CVOKInfoBlock), kItemSaved, CString(), -1);
}

CZIBVOKServiceNotifications::~CZIBVOKServiceNotifications() = default;

IMPLEMENT_DYNCREATE_ARGS(CZIBVOKServiceEnterprise, CZIBVOKServiceMaster, CZIBVOKServiceEnterprise::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster))

CZIBVOKServiceEnterprise::CZIBVOKServiceEnterprise(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKServiceMaster(classId, processorClass) {
  SetConfigID(1);
}

CZIBVOKServiceEnterprise::~CZIBVOKServiceEnterprise() = default;

BOOL CZIBVOKServiceEnterprise::GetProcessedObjectGUIDText(CVOKString& out) {
  out = CVOKString(CString::FromUtf8(std::to_string(GetClassID())));
  return TRUE;
}
