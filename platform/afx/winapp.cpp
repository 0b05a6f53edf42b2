// The class library's application object, the one object a program constructs
// statically, and AfxWinMain, to which the program's main hands the process.
// Without windows there is no message loop: when InitInstance answers FALSE the
// program ends with ExitInstance's code.
#include "platform/afx/winapp.h"

#include <atomic>

namespace {

std::atomic<CWinApp*> g_app{nullptr};

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CObject)

CWinApp::CWinApp() { g_app.store(this); }

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return g_app.load(); }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->InitInstance();
  return app->ExitInstance();
}
