// The start-up configuration of the running service: the service process
// finds the service's own block, reads it from its configuration file (a
// service of its own, until it saved one, from the file its installation
// deployed beside the executable) and, for a service that works for a
// server, first reads that server's block from its file beside the
// executable and moves the application to the server's share. Both reads
// go through the configuration road (infoblock/storage/config_road.h).
#include "core/containers/ptr.h"
#include "core/seams.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/config_services.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/paths.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_log.h"
#include "service/service_process.h"
#include "service/app.h"
#include "config/filesystem/file_system.h"
#include "system/shares/share_blocks.h"

BOOL CZPVOKService::ReadExecutableFolder(CVOKFileSystem& fileSystem, CString& folder) {
  return fileSystem.GetModuleFolder(folder);
}

BOOL CZPVOKService::LoadServiceConfiguration(CVOKService* service) {
  if (service == nullptr) return ErrorFail();
  CVOKFileSystem fileSystem;
  CString executableFolder;
  if (!ReadExecutableFolder(fileSystem, executableFolder)) return ErrorFailFrom(&fileSystem);
  if (executableFolder.IsEmpty()) return ErrorFailNullObject();
  // The folder beside the executable, as a folder the configuration road
  // reads a block's file in.
  CString besideExecutable = executableFolder;
  if (besideExecutable[besideExecutable.GetLength() - 1] != u'\\') besideExecutable += u'\\';

  const CRuntimeClass* blockClass = service->GetServiceInfoBlockClass();
  CVOKPtrAutoDeleteObjectInfoBlock instance;
  if (blockClass == nullptr || !instance.CreateObjectOfClass(CVOKPtrRuntimeClass(blockClass))) return ErrorFail();
  auto* prototype = DYNAMIC_DOWNCAST(CZIBVOKService, instance.GetPtr());
  if (prototype == nullptr) return ErrorFail();

  CZIBVOKService* block = nullptr;
  if (prototype->GetServerProcessedID() != 0) {
    CVOKInfoBlock* server = CreateSubBlock(ClassRegistryGetClass(prototype->GetServerProcessedID()), 0, CString(), -1);
    if (server == nullptr || !VOKIsServerBlock(server)) return ErrorFail();
    server->SetConfigID(1);
    server->RemoveDataItem(u"ConfigFilenameAddDataItems");
    // The server's file beside the executable is read on the configuration
    // road like every block's file: its read state and file stamp are kept,
    // and a missing file leaves the server at its defaults.
    if (!VOKConfigReadIfNeeded(*server, besideExecutable, FALSE)) return ErrorFailFrom(server);
    // A lookup that finds nothing may leave no reason: the failure then
    // still carries the general one.
    const auto failFromServer = [this, server, &besideExecutable] {
      ErrorFailFrom(server);
      if (GetErrorCount() == 0) ErrorFail();
      // A server's file that is missing leaves the server at its defaults:
      // the failure says which file the program looked for.
      CVOKString name;
      BOOL exists = TRUE;
      const VOKConfigServices& services = ConfigServices();
      if (server->GetConfigFileNameWithDataItems(name) && !name.IsEmpty() && services.pathExists != nullptr) {
        const CString path = besideExecutable + name.GetCString() + CString(u".dat");
        if (services.pathExists(server, path, FALSE, exists) && !exists) {
          std::string linuxPath;
          const CString shown =
              platform::MapPath(std::u16string(path.view()), linuxPath) ? CString::FromUtf8(linuxPath) : path;
          ErrorAddText(CString(u"The configuration file of the server the service works for, ") + shown +
                           CString(u", does not exist beside the program: install the service from the console, "
                                   u"which writes the file there, or copy the server's file into the program's "
                                   u"folder."),
                       0, 16000163);
        }
      }
      return FALSE;
    };
    CVOKLookup byClass(blockClass);
    block = DYNAMIC_DOWNCAST(CZIBVOKService, VOKResolveLookupObject(server, &byClass, TRUE));
    if (block == nullptr) return failFromServer();
    CVOKPtrAutoDeleteObject sharePath;
    const CVOKLookup shareLookup(CString(u"Share.FullPath"));
    if (!VOKResolveLookupInto(server, &shareLookup, sharePath)) return failFromServer();
    CVOKString path;
    if (sharePath.GetPtr() != nullptr) sharePath.GetPtr()->GetDisplayText(path, CString());
    if (path.IsEmpty()) return ErrorFail();
    ::WriteLogMessage(CVOKString(CString(u"Server Share Path: ") + path.GetCString()));
    ::WriteLogMessage(CVOKString(u"Updating Resources..."));
    CVOKApp* app = service->GetApplicationObject();
    if (app == nullptr) return ErrorFail();
    // The texts loaded at start-up came from the executable's folder: they
    // are read again from the share.
    app->GetResources().ClearResourceTexts();
    app->SetAppPath(path.GetCString());
    if (!app->LoadResources()) return ErrorFailFrom(app);
  } else {
    block = DYNAMIC_DOWNCAST(CZIBVOKService, CreateSubBlock(blockClass, 0, CString(), -1));
    if (block == nullptr) return ErrorFail();
  }

  SetActionObject(block);
  // The running service's own configuration is configuration 1, the file
  // its installation deploys.
  if (block->GetConfigID() == 0) block->SetConfigID(1);
  // A service of its own (working for no server) reads the configuration
  // its installation deployed beside the executable, until it has saved
  // one in its configuration folder.
  CString folder;
  if (prototype->GetServerProcessedID() == 0) {
    BOOL exists = FALSE;
    if (!VOKConfigFileExists(*block, exists)) {
      block->ClearErrors();
    } else if (!exists) {
      folder = besideExecutable;
    }
  }
  if (!VOKConfigReadIfNeeded(*block, folder, FALSE)) return ErrorFailFrom(block);
  block->SetFolderInstalledFullPath(executableFolder);
  return TRUE;
}
