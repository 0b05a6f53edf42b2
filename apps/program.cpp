// The start of a service program: the class registry bound to the libraries of
// kLibraries, the libraries started, a missing machine root laid out, then the
// process handed to the service object. The service is chosen by the name the
// program was started under (a link to the one program file), so every service
// runs the same binary.
#include "apps/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "apps/machine_layout.h"
#include "apps/program_arguments.h"
#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/errors.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"
#include "product/classes.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"

namespace {

constexpr VOKClassRecordList kLibraries[] = {
    &InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,      &EngineClassRecords,  &ServiceClassRecords,
    &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords, &ProductClassRecords,
};

// The program's path as it was started: the named program (a link to the
// one program file) in the program file's folder; the program file itself
// without a name.
std::string ProgramPath(const char* program) {
  char16_t buffer[4096];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  std::string path;
  if (length > 0) platform::EncodeUtf8(std::u16string_view(buffer, length), path, false);
  if (program != nullptr && *program != '\0') {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(0, slash + 1) + program;
  }
  return path;
}

CString Wide(const std::string& text) { return CString(platform::DecodeUtf8(text)); }

// Whether the machine root can serve the service: a folder it may write, with
// a machine database it can read. FALSE after saying what is wrong.
bool MachineRootUsable(const CString& serviceName) {
  const std::string root = platform::MachineRoot();
  const CString start = CString(u"The service ") + serviceName + CString(u" cannot start: ");
  struct stat st;
  if (stat(root.c_str(), &st) != 0) return true;  // laid out below
  if (!S_ISDIR(st.st_mode)) {
    CVOKService::ReportStartFailure(start + CString(u"the machine root ") + Wide(root) +
                                    CString(u" is not a folder: ") + CVOKService::ErrorText(ERROR_DIRECTORY));
    return false;
  }
  if (access(root.c_str(), W_OK | X_OK) != 0) {
    CVOKService::ReportStartFailure(start + CString(u"the machine root ") + Wide(root) +
                                    CString(u" cannot be written: ") +
                                    CVOKService::ErrorText(Win32ErrorFromErrno(errno)));
    return false;
  }
  return true;
}

bool MachineDatabaseReadable(const CString& serviceName) {
  const std::string root = platform::MachineRoot();
  DWORD error = ERROR_SUCCESS;
  platform::MachineDb* db = platform::MachineDb::ForRoot(root, error);
  if (db != nullptr) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db->Handle(), "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    if (result == SQLITE_OK) result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    error = result == SQLITE_ROW ? ERROR_SUCCESS : platform::Win32ErrorFromSqlite(result);
  }
  if (error == ERROR_SUCCESS) return true;
  CVOKService::ReportStartFailure(CString(u"The service ") + serviceName +
                                  CString(u" cannot start: the machine database ") + Wide(root + "/machine.db") +
                                  CString(u" cannot be read: ") + CVOKService::ErrorText(error));
  return false;
}

}  // namespace

std::span<const VOKClassRecordList> VOKProgramClassLibraries() { return kLibraries; }

void VOKStartProgramLibraries() {
  RegisterAllClasses(kLibraries);
  InitProductLibrary();
  platform::RegisterMapiModule();
  platform::RegisterAdsiModule();
}

int VOKRunServiceProgram(CVOKService& service, const CString& displayName, const char* program) {
  VOKStartProgramLibraries();

  // Without "Service.dat" the service host ends the program without a trace;
  // the machine root is laid out only for a service that will run.
  if (service.ReadServiceName()) {
    const CString name = service.GetServiceName().GetCString();
    if (!MachineRootUsable(name)) return 1;
    VOKMachineLayout layout;
    layout.serviceName = name;
    layout.displayName = displayName;
    layout.programPath = ProgramPath(program);
    if (!VOKLayOutMachineRootIfMissing(layout)) return 1;
    if (!MachineDatabaseReadable(name)) return 1;
  }

  const int code = AfxWinMain();
  if (service.HasChildrenLeftRunning()) {
    std::fflush(nullptr);
    ::_exit(code);
  }
  return code;
}

int VOKServiceProgramMain(int argc, char** argv, const char* program, const char* summary, CVOKService& service,
                          const CString& displayName) {
  const int answered = VOKProgramArguments(argc, argv, VOKServiceProgramDescription(program, summary));
  return answered >= 0 ? answered : VOKRunServiceProgram(service, displayName, program);
}
