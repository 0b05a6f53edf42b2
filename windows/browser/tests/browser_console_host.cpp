// The console program of the browser test: the test snap-in served as the
// console program serves the system's own.
//   browser_console_host --folder DIR [--port N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service_snapin.h"
#include "windows/browser/browser_console.h"

int main(int argc, char** argv) {
  std::string folder;
  browser::WebServerOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folder") == 0) {
      folder = argv[i + 1];
    } else if (std::strcmp(argv[i], "--port") == 0) {
      options.port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: browser_console_host --folder DIR [--port N]\n");
    return 2;
  }
  IUnknown* snapin = browser_test::NewServiceSnapin(folder);
  const int code = browser::RunBrowserConsole(snapin, options);
  snapin->Release();
  return code;
}
