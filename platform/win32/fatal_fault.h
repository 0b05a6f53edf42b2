// The report of a real memory fault.
//
// Code written for Windows guards some calls against access violations and
// goes on after reporting them. On Linux a real memory fault (SIGSEGV,
// SIGBUS) is never resumed: once the report is installed, such a fault writes
// one line to the report's descriptor, naming what the faulting thread was
// guarded for and the fault address, and the process then ends with the
// signal's default action. Guards under test raise the simulated faults of
// platform/com/fault.h instead, which they catch and report as errors.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

namespace platform {

// Names what the calling thread is doing for the length of a guarded call:
// a fault inside is reported with the text and the class ID of the object
// (0: none). The text must outlive the guard (a literal). Guards nest; the
// innermost one is named.
class FatalFaultContext {
 public:
  FatalFaultContext(const char* text, DWORD classId);
  ~FatalFaultContext();
  FatalFaultContext(const FatalFaultContext&) = delete;
  FatalFaultContext& operator=(const FatalFaultContext&) = delete;

 private:
  const char* m_previousText;
  DWORD m_previousClassId;
};

// Installs the report for the whole process, writing to the descriptor (the
// service log's, or 2). Installing again only changes the descriptor. FALSE
// with the last error set when the handlers cannot be installed.
BOOL InstallFatalFaultReport(int fd);

// Formats the report line into the buffer (always terminated, cut to the
// buffer) without allocating, and answers its length. The line ends with a
// line feed.
std::size_t FormatFatalFaultLine(char* buffer, std::size_t size, int signal, const void* address, const char* text,
                                 DWORD classId);

}  // namespace platform
