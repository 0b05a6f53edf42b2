// The seams of the info-block library: everything it asks of the layers
// above it, in one list. Each is filled by the Init call of the library that
// answers it; VOKListInfoBlockSeams tells which are filled.
//
//   FileServices()       infoblock/file_services.h: the file layer's classes,
//                        text writes and file display (InitSystemLibrary).
//   ConfigServices()     infoblock/config_services.h: a block's text form,
//                        its configuration and cache files
//                        (InitConfigLibrary).
//   LookupEnvironment()  infoblock/lookup/lookup_resolution.h: the
//                        application block behind the lookup head
//                        "Application" and the application-wide objects of
//                        "ParentOrAppWide" (the service layer's host).
//   WindowServices()     infoblock/block/block_display.h: the windows that show blocks
//                        (the window layer).
//   InfoBlockHooks()     below: the data items' read-action runner
//                        (InitInfoBlockLibrary installs the inline run; tests
//                        replace it) and the library stubs' message source
//                        (the service layer, which keeps the stubs).
//
// Tests replace any of them for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"
#include "infoblock/config_services.h"
#include "infoblock/block/block_display.h"
#include "infoblock/file_services.h"
#include "infoblock/lookup/lookup_resolution.h"

struct VOKInfoBlockHooks {
  // Runs a data item's read action (an object of the item's read-action
  // class) on the block without a thread of its own: sets *isAction when the
  // object is an action and answers its success. While null the block runs
  // an action inline itself.
  BOOL (*runReadAction)(CVOKObject* action, CVOKInfoBlock* block, BOOL* isAction) = nullptr;
  // The message source of a library stub (the class ID a code type names).
  // It answers FALSE when no stub of that class exists; otherwise TRUE with
  // the framework code the stub maps the code to (0 for none) and the stub's
  // module (null when it has none). While null no code type of a stub has a
  // message text.
  BOOL (*libraryStubMessage)(DWORD stubClassId, DWORD code, DWORD* frameworkCode, HMODULE* module) = nullptr;
};
VOKInfoBlockHooks& InfoBlockHooks();

// The read-action runner that InitInfoBlockLibrary installs: the action run
// inline on the block (CVOKAction::Run without a thread).
BOOL VOKRunReadActionInline(CVOKObject* action, CVOKInfoBlock* block, BOOL* isAction);

// The info-block library's seams and whether each is filled.
void VOKListInfoBlockSeams(VOKSeamList& out);
