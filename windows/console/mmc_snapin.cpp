// Making the console's snap-in: the object a console host loads.
//
// This file defines what mmc_snapin.h declares.
#include "windows/console/mmc_snapin.h"

CVOKMMCConsole* VOKCreateConsoleSnapin(DWORD rootWindowClassId, CVOKInfoBlock* rootBlock, const GUID& snapinGuid) {
  auto* console = new CVOKMMCConsole(rootWindowClassId, snapinGuid, GUID_NULL, kVOKConsoleFolderLarge,
                                     kVOKConsoleFolderSmall, CVOKMMCConsole::kStripLarge, CVOKMMCConsole::kStripSmall);
  console->SetInfoBlock(rootBlock);
  console->AddRef();
  return console;
}
