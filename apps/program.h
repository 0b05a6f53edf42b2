// The start of a service program: the class registry bound, the libraries
// started, a missing machine root laid out, then the process handed to the
// service object.
#pragma once

#include "service/service_host.h"

// Runs the program around the service object (constructed statically by the
// program) and answers its exit code. The display name goes into the
// service's record of a new machine root. A service that stopped with
// children still running ends the process here, without destroying what
// they use.
int VOKRunServiceProgram(CVOKService& service, const CString& displayName);
