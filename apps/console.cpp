// QKConsole.exe: the suite's console on the machine root the service
// programs use (VOK_MACHINE_ROOT, else the folder "machine" beside the
// program), served as a page to a browser on this computer.
//
//   QKConsole.exe [--help | --version] [--port N]
//
// It prints the address to open (with the random token that admits the
// browser) and runs until Ctrl-C or SIGTERM.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "apps/console/console_start.h"
#include "apps/program_arguments.h"
#include "core/seams.h"
#include "infoblock/block/infoblock.h"
#include "platform/ui/resources.h"
#include "platform/win32/paths.h"
#include "windows/browser/browser_console.h"
#include "windows/console/mmc_console.h"
#include "windows/console/mmc_snapin.h"

namespace {

// The product's console root node and the console block it shows.
constexpr DWORD kProductRootNode = 27000020;
constexpr DWORD kProductConsoleBlock = 22000016;

// The console snap-in's class (its node type).
constexpr GUID kConsoleSnapin = {0x3f6b2d41, 0x8c27, 0x4e0a, {0xb1, 0x5d, 0x62, 0x7e, 0x90, 0x13, 0xa4, 0xc8}};

constexpr VOKProgramDescription kConsole = {
    "QKConsole.exe",
    "The console of Mail Steward: the servers, policies, assignments and services\n"
    "of the organisation, administered from a browser on this computer. It works\n"
    "on the machine root the services use and makes none.\n",
    "[--port N]",
    "It prints the address to open in a browser, with the random token that\n"
    "admits it, and runs until Ctrl-C or SIGTERM.\n",
    "  --port N    the loopback port the page is served on (default: one the\n"
    "              system chooses)\n",
    "  <machine root>/    the machine the console administers\n",
};

// The page's own words, from the shipped resource texts.
std::u16string ViewTextOf(browser::ViewText which) {
  CVOKString text;
  text.LoadResourceText(which == browser::ViewText::kNoItems ? CVOKMMCConsoleInterface::kNoItemsTextID
                                                             : CVOKMMCConsoleInterface::kMoreRowsTextID,
                        nullptr, FALSE);
  return std::u16string(text.GetCString().view());
}

}  // namespace

int main(int argc, char** argv) {
  browser::WebServerOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || port < 0 || port > 65535) return VOKProgramUsage(kConsole);
      options.port = static_cast<std::uint16_t>(port);
    } else {
      return VOKProgramArgument(argv[i], kConsole);
    }
  }

  // The console works on the machine the service laid out; it makes none.
  const std::string root = platform::MachineRoot();
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr,
                 "The console cannot start: there is no machine root at %s (VOK_MACHINE_ROOT names one; "
                 "the service lays one out when it first runs).\n",
                 root.c_str());
    return 1;
  }

  VOKStartConsoleLibraries();
  platform::ScopedResourceModule resources(VOKConsoleResources());

  // The product's tree when its root node is built; until then a plain root.
  DWORD rootNode = 0;
  if (ClassRegistryGetClass(kProductRootNode) != nullptr) rootNode = kProductRootNode;
  std::unique_ptr<CObject> made;
  if (const CRuntimeClass* blockClass = ClassRegistryGetClass(kProductConsoleBlock); blockClass != nullptr) {
    made.reset(blockClass->CreateObject());
  }
  std::unique_ptr<CVOKInfoBlock> plain;
  CVOKInfoBlock* rootBlock = made != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get()) : nullptr;
  if (rootBlock == nullptr) {
    plain = std::make_unique<CVOKInfoBlock>();
    rootBlock = plain.get();
  }

  CVOKMMCConsole* snapin = VOKCreateConsoleSnapin(rootNode, rootBlock, kConsoleSnapin);
  // An item that could not be filled says why in place of "nothing here".
  const auto texts = [snapin](browser::ViewText which) {
    if (which == browser::ViewText::kNoItems) {
      std::u16string note = snapin->GetShownNote();
      if (!note.empty()) return note;
    }
    return ViewTextOf(which);
  };
  const int code = browser::RunBrowserConsole(static_cast<IComponentData*>(snapin), options, texts);
  snapin->Release();
  return code;
}
