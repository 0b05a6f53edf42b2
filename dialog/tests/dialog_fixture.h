// Shared set-up of the dialog tests: the class registry bound as a program
// binds it, the dialog library started, and a block whose configuration
// reads and writes are counted instead of touching files.
#pragma once

#include <gtest/gtest.h>

#include "config/classes.h"
#include "dialog/classes.h"
#include "core/seams.h"
#include "dialog/window/window_block.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/stepping_clock.h"

namespace dialog_tests {

// Binds the classes of every library up to this one and starts it.
inline void BindDialogClasses() {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                      &SystemClassRecords,    &EngineClassRecords,
                                                      &ServiceClassRecords,   &DialogClassRecords};
  RegisterAllClasses(kLibraries);
  InitDialogLibrary();
}

// A block with a configuration file of its own whose saves and reads are
// counted; a save or read fails while the matching flag is set.
class CCountingBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CCountingBlock)

 public:
  CCountingBlock() : CVOKInfoBlock(0) { SetConfigID(12345678); }

  CVOKString GetConfigFileName() const override { return ownFile ? CVOKString(u"Counting") : CVOKString(); }
  BOOL SaveConfig(BOOL cache) override {
    ++saves;
    lastSaveCache = cache;
    if (failSave) return ErrorFail();
    return TRUE;
  }
  BOOL ConfigRead(const CString& /*folder*/, BOOL useCache, BOOL* read) override {
    ++reads;
    lastReadCache = useCache;
    if (read != nullptr) *read = TRUE;
    if (failRead) return ErrorFail();
    return TRUE;
  }

  bool ownFile = true;
  bool failSave = false;
  bool failRead = false;
  int saves = 0;
  int reads = 0;
  BOOL lastSaveCache = FALSE;
  BOOL lastReadCache = FALSE;
};

// Waits of the working windows run on virtual time; each sleep lets 5 ms
// of real time pass, so a working window shows its dialog only after 100 ms.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { BindDialogClasses(); }

  CSteppingClock m_clock{std::chrono::milliseconds(5)};
};

}  // namespace dialog_tests
