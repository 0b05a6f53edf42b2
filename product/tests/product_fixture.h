// The product's test fixture: every class of the programs registered, a
// fresh machine root with a settings folder, and a fake application that
// names it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "mapi/classes.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/classes.h"
#include "platform/win32/paths.h"
#include "product/classes.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"

namespace product_test {

inline std::string ErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, FALSE, FALSE);
  return text.GetCString().ToUtf8();
}

// A message whose size is known without a store.
class CSizedMessage : public CZIBVOKMapiMessage {
 public:
  explicit CSizedMessage(ULONGLONG size) : m_size(size) {}
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (IsSameName(name, u"Size")) {
      holder.HoldObject(new mSIZE(m_size), TRUE);
      return TRUE;
    }
    return CZIBVOKMapiMessage::GetComputedValue(name, holder);
  }

 private:
  ULONGLONG m_size;
};

class ProductFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitProductLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    std::filesystem::create_directories(Linux("Settings/Policies PST"));
    std::filesystem::create_directories(Linux("Settings/Policies Mailbox"));
  }

  // The Linux path of a path under drive C: of the machine root.
  std::string Linux(const std::string& rest) const { return m_root.Path() + "/drive_c/" + rest; }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
};

// Turns the block's "Enabled" on or off.
inline void Switch(CVOKInfoBlock* block, BOOL on) {
  ASSERT_NE(block, nullptr);
  const mBOOL value(on);
  ASSERT_TRUE(block->SetDataItemValue(u"Enabled", &value));
}

// Whether the block's flag of the name is there and on.
inline BOOL FlagItem(CVOKInfoBlock* block, const char16_t* name) {
  const auto* flag = block != nullptr ? DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(CString(name))) : nullptr;
  return flag != nullptr && flag->GetValue() ? TRUE : FALSE;
}

// The first direct sub-block of the class.
template <class T>
T* FindOf(CVOKInfoBlock* block) {
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

}  // namespace product_test
