// The list of the info-block library's seams (what it asks of the layers above
// it: file services, configuration services, the lookup environment, windows),
// for VOKListInfoBlockSeams, so that the seams test can check every program
// fills them. Each seam is filled by the Init call of the library that answers
// it.
#include "infoblock/seams.h"

#include "infoblock/rules/action.h"

// Holds the hooks that upper layers install and reports which of the library's seams are filled.
// InfoBlockHooks returns one shared object by reference, so an assignment through it is seen by
// every later caller. It is a function-local static, built on the first call, so an Init call in
// another source file can use it whatever the order of static construction. Both hooks start null.
// VOKRunReadActionInline has the signature of the runReadAction hook, and VOKListInfoBlockSeams
// reads that hook with the other seams.
VOKInfoBlockHooks& InfoBlockHooks() {
  static VOKInfoBlockHooks hooks;
  return hooks;
}

// The two results must be read together: FALSE with *isAction FALSE means the object was no action
// and nothing ran, while FALSE with *isAction TRUE means the action ran and failed. isAction is
// written unconditionally, so it must not be null.
BOOL VOKRunReadActionInline(CVOKObject* action, CVOKInfoBlock* block, BOOL* isAction) {
  auto* runnable = DYNAMIC_DOWNCAST(CVOKAction, action);
  *isAction = runnable != nullptr ? TRUE : FALSE;
  // The null test comes first, so Run is never called on an object that failed the cast.
  return runnable != nullptr && runnable->Run(block, FALSE) ? TRUE : FALSE;
}

// Seams are read as they stand at the call, so the Init calls must come before it. The list is
// written by hand: a member added to a seam struct stays unreported until it gets a line here. out
// is not cleared first.
void VOKListInfoBlockSeams(VOKSeamList& out) {
  const VOKFileServices& files = FileServices();
  VOKAddSeam(out, "FileServices().fileSystemClass", files.fileSystemClass);
  VOKAddSeam(out, "FileServices().fileObjectClass", files.fileObjectClass);
  VOKAddSeam(out, "FileServices().fileClass", files.fileClass);
  VOKAddSeam(out, "FileServices().eventLogFileClass", files.eventLogFileClass);
  VOKAddSeam(out, "FileServices().eventLogReportFileClass", files.eventLogReportFileClass);
  VOKAddSeam(out, "FileServices().fileWriteText", files.fileWriteText);
  VOKAddSeam(out, "FileServices().displayFile", files.displayFile);
  const VOKConfigServices& config = ConfigServices();
  VOKAddSeam(out, "ConfigServices().writeBlockText", config.writeBlockText);
  VOKAddSeam(out, "ConfigServices().readBlockText", config.readBlockText);
  VOKAddSeam(out, "ConfigServices().writeBlockItemsText", config.writeBlockItemsText);
  VOKAddSeam(out, "ConfigServices().pathExists", config.pathExists);
  VOKAddSeam(out, "ConfigServices().loadBlockFile", config.loadBlockFile);
  VOKAddSeam(out, "ConfigServices().saveBlockFile", config.saveBlockFile);
  VOKAddSeam(out, "ConfigServices().deleteBlockFile", config.deleteBlockFile);
  VOKAddSeam(out, "ConfigServices().listFolderFiles", config.listFolderFiles);
  VOKAddSeam(out, "ConfigServices().createFolder", config.createFolder);
  VOKAddSeam(out, "ConfigServices().createFileExclusive", config.createFileExclusive);
  VOKAddSeam(out, "ConfigServices().cacheWrite", config.cacheWrite);
  VOKAddSeam(out, "ConfigServices().cacheRead", config.cacheRead);
  VOKAddSeam(out, "ConfigServices().cacheDelete", config.cacheDelete);
  const VOKLookupEnvironment& environment = LookupEnvironment();
  VOKAddSeam(out, "LookupEnvironment().application", environment.application);
  VOKAddSeam(out, "LookupEnvironment().appWideObject", environment.appWideObject);
  const VOKWindowServices& windows = WindowServices();
  VOKAddSeam(out, "WindowServices().isWindow", windows.isWindow);
  VOKAddSeam(out, "WindowServices().setNoWrite", windows.setNoWrite);
  VOKAddSeam(out, "WindowServices().getInfoBlock", windows.getInfoBlock);
  VOKAddSeam(out, "WindowServices().isLookupSet", windows.isLookupSet);
  VOKAddSeam(out, "WindowServices().setTitleTextID", windows.setTitleTextID);
  VOKAddSeam(out, "WindowServices().showWindowDialog", windows.showWindowDialog);
  VOKAddSeam(out, "WindowServices().topLevelDialog", windows.topLevelDialog);
  VOKAddSeam(out, "WindowServices().infoBlockClass", windows.infoBlockClass);
  VOKAddSeam(out, "WindowServices().showMessage", windows.showMessage);
  // A null runReadAction is still listed, although blocks then run actions inline themselves.
  const VOKInfoBlockHooks& hooks = InfoBlockHooks();
  VOKAddSeam(out, "InfoBlockHooks().runReadAction", hooks.runReadAction);
  VOKAddSeam(out, "InfoBlockHooks().libraryStubMessage", hooks.libraryStubMessage);
}
