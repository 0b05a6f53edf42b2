// The service program's executable without its work: linked with the same
// libraries as the service program, its main returns at once. The service
// benchmark measures the cost of starting and ending a process of that size.
#include "apps/program.h"

int (*volatile g_keepProgram)(CVOKService&, const CString&, const char*) = &VOKRunServiceProgram;

int main() { return 0; }
