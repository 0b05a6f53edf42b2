// The class library's application object: CWinApp, the one object a program
// constructs statically, and AfxWinMain, which the program's main hands the
// process to. A program without windows has no message loop: when
// InitInstance answers FALSE the program ends with ExitInstance's code.
#pragma once

#include "platform/afx/thread.h"

class CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Registers the object as the process's application (the last one
  // constructed wins; its destructor removes it).
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The program's start-up; TRUE would run a message loop, which this
  // library does not have, so a TRUE answer ends the program as FALSE does.
  virtual BOOL InitInstance();
  // The process's exit code after InitInstance; 0 by default.
  virtual int ExitInstance();
};

// The process's application object; null when none is constructed.
CWinApp* AfxGetApp();

// Runs the application object's InitInstance and answers ExitInstance's
// code; -1 when there is no application object.
int AfxWinMain();
