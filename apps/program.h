// The start of a service program: the class registry bound, the libraries
// started, a missing machine root laid out, then the process handed to the
// service object.
#pragma once

#include <span>

#include "registry/binding.h"
#include "service/service_host.h"

// The libraries whose classes the programs register, in registration order.
std::span<const VOKClassRecordList> VOKProgramClassLibraries();
// The start of the libraries a program runs on: the class registry bound to
// their classes, their seams filled, and the built-in mail and directory
// libraries registered with the loader.
void VOKStartProgramLibraries();

// Runs the program around the service object (constructed statically by the
// program) and answers its exit code. The display name goes into the
// service's record of a new machine root. A service that stopped with
// children still running ends the process here, without destroying what
// they use. The program's file name (null: the program file's own) makes
// the program path of that record.
int VOKRunServiceProgram(CVOKService& service, const CString& displayName, const char* program = nullptr);

// The main function of a service program: answers --help, --version and an
// unknown argument (program_arguments.h) with the program's file name and
// summary, else runs the program as VOKRunServiceProgram does.
int VOKServiceProgramMain(int argc, char** argv, const char* program, const char* summary, CVOKService& service,
                          const CString& displayName);

// The service object of a program that runs one kind of service block: the
// block's class is chosen by the program.
class CVOKProgramService : public CVOKService {
 public:
  explicit CVOKProgramService(const CRuntimeClass* serviceBlockClass) { SetServiceInfoBlockClass(serviceBlockClass); }
};
