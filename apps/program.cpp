#include "apps/program.h"

#include <unistd.h>

#include <cstdio>

#include "apps/machine_layout.h"
#include "config/classes.h"
#include "dialog/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/folders.h"
#include "platform/win32/utf8.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"

namespace {

constexpr VOKClassRecordList kLibraries[] = {
    &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
    &ServiceClassRecords,   &DirectoryClassRecords, &DialogClassRecords,
};

std::string ProgramPath() {
  char16_t buffer[4096];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  std::string path;
  if (length > 0) platform::EncodeUtf8(std::u16string_view(buffer, length), path, false);
  return path;
}

}  // namespace

int VOKRunServiceProgram(CVOKService& service, const CString& displayName) {
  RegisterAllClasses(kLibraries);
  InitDirectoryLibrary();
  InitDialogLibrary();
  platform::RegisterMapiModule();
  platform::RegisterAdsiModule();

  // Without "Service.dat" the service host ends the program without a trace;
  // the machine root is laid out only for a service that will run.
  if (service.ReadServiceName()) {
    VOKMachineLayout layout;
    layout.serviceName = service.GetServiceName().GetCString();
    layout.displayName = displayName;
    layout.programPath = ProgramPath();
    if (!VOKLayOutMachineRootIfMissing(layout)) return 1;
  }

  const int code = AfxWinMain();
  if (service.HasChildrenLeftRunning()) {
    std::fflush(nullptr);
    ::_exit(code);
  }
  return code;
}
