// Shared set-up of the windows' tests: every class of the programs bound as
// the console binds them, the windows library started, a fresh machine
// root, a fake application for the resource texts, the templates of the
// windows as the current resource module and the automation interface.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "infoblock/errors/error_record.h"
#include "config/classes.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "dialog/classes.h"
#include "dialog/window/window_block.h"
#include "dialog/wizard/guide.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "platform/adsi/adsi.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/resources.h"
#include "platform/win32/paths.h"
#include "product/classes.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"
#include "testsupport/fake_application.h"
#include "testsupport/stepping_clock.h"
#include "windows/classes.h"

namespace windows_tests {

// The frame template of the guides.
inline constexpr WORD kGuideFrame = 18013;

// The error codes, in order, each followed by a blank.
inline std::string Codes(const CVOKErrors& errors) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) out += std::to_string(errors.GetError(i)->GetCode()) + " ";
  return out;
}

// The names of the guide's steps, in order.
inline std::vector<std::string> StepNames(CVOKWindowGuide& guide) {
  std::vector<std::string> names;
  for (INT i = 0; i < guide.GetStepCount(); ++i) names.push_back(guide.GetStepAt(i)->GetName().GetCString().ToUtf8());
  return names;
}

inline std::string ErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, TRUE, FALSE);
  return text.GetCString().ToUtf8();
}

// The libraries whose classes the windows' programs bind.
inline const VOKClassRecordList* WindowsProgramLibraries(size_t* count) {
  static constexpr VOKClassRecordList kLibraries[] = {
      &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
      &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords,
      &ProductClassRecords,   &DialogClassRecords,    &WindowsClassRecords};
  *count = std::size(kLibraries);
  return kLibraries;
}

// The block's persisted text read back into a fresh block of its class: the
// block as a configuration file gives it.
template <class T>
void ReadBackInto(CVOKInfoBlock& from, T& to) {
  CVOKErrors errors;
  CString text;
  ASSERT_TRUE(VOKWriteBlockText(errors, &from, text)) << ErrorsOf(errors);
  std::vector<std::u16string_view> lines;
  SplitLinesView(text.view(), lines);
  ASSERT_TRUE(VOKReadBlockFromLines(errors, &to, lines)) << ErrorsOf(errors) << text.ToUtf8();
}

inline HWND Control(HWND dialog, DWORD id) { return GetDlgItem(dialog, static_cast<int>(id)); }

inline bool IsChecked(HWND dialog, DWORD id) {
  return SendMessageW(Control(dialog, id), BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

inline std::u16string TreeItemText(HWND tree, HTREEITEM item) {
  char16_t buffer[256] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = 256;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return buffer;
}

// The texts of the item's children (the roots for null).
inline std::vector<std::u16string> TreeChildTexts(HWND tree, HTREEITEM item) {
  std::vector<std::u16string> texts;
  auto child = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, item == nullptr ? TVGN_ROOT : TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
  for (; child != nullptr; child = reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
    texts.push_back(TreeItemText(tree, child));
  }
  return texts;
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitWindowsLibrary();
    size_t count = 0;
    const VOKClassRecordList* libraries = WindowsProgramLibraries(&count);
    RegisterAllClasses(std::span<const VOKClassRecordList>(libraries, count));
    platform::automation::Start();
  }

  // The script, then the close box when the dialog is still open, so that a
  // failing script never leaves a modal loop running.
  static std::function<void(HWND)> Closing(std::function<void(HWND)> script) {
    return [script = std::move(script)](HWND dialog) {
      script(dialog);
      if (IsWindow(dialog)) platform::automation::Close(dialog);
    };
  }

  // Shows the window for the block while the script drives the dialog made
  // from the template; the script runs once.
  BOOL ShowDriven(CVOKWindow& window, CVOKObject* block, DWORD templateId, std::function<void(HWND)> script) {
    platform::automation::ReadyScript ready;
    ready.OnDialog(static_cast<WORD>(templateId), Closing(std::move(script)));
    const BOOL result = window.ShowWindowDialog(block, nullptr);
    EXPECT_EQ(ready.Runs(), 1) << "the dialog " << templateId << " ran its script";
    return result;
  }

  // Edits the block in the window as a console does (on a copy, taken over
  // on OK) while the script drives the dialog; the script runs once.
  BOOL EditDriven(CVOKWindow& window, CVOKInfoBlock& block, DWORD templateId, std::function<void(HWND)> script) {
    platform::automation::ReadyScript ready;
    ready.OnDialog(static_cast<WORD>(templateId), Closing(std::move(script)));
    CZZVOKInfoBlockDisplaySettings settings;
    settings.GetWindowHolder().HoldObject(&window, FALSE);
    settings.SetWindowClassID(window.GetClassID());
    const BOOL result = VOKDisplayForEdit(block, &settings);
    EXPECT_EQ(ready.Runs(), 1) << "the dialog " << templateId << " ran its script";
    return result;
  }

  // One editor of a block: how to make the window and read the block, the
  // dialog's template, what to type, and what the block holds after OK and
  // after Cancel.
  struct EditCase {
    const char* name;
    std::function<std::unique_ptr<CVOKWindow>()> makeWindow;
    std::function<std::unique_ptr<CVOKInfoBlock>()> readBlock;
    DWORD templateId;
    std::function<void(HWND)> type;
    std::function<void(CVOKInfoBlock&)> expectTyped;
    std::function<void(CVOKInfoBlock&)> expectKept;
  };

  // Edits each case's block twice, typing then OK and typing then Cancel;
  // either way the dialog is gone afterwards.
  void EditEachTwice(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
      for (const bool ok : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (ok ? ", OK" : ", Cancel"));
        std::unique_ptr<CVOKWindow> window = c.makeWindow();
        std::unique_ptr<CVOKInfoBlock> block = c.readBlock();
        const BOOL result = EditDriven(*window, *block, c.templateId, [&](HWND dialog) {
          c.type(dialog);
          EXPECT_TRUE(platform::automation::Click(Control(dialog, ok ? IDOK : IDCANCEL)));
        });
        EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(*window) << ErrorsOf(*block);
        if (ok) {
          c.expectTyped(*block);
        } else {
          c.expectKept(*block);
        }
        EXPECT_EQ(platform::automation::FindDialog(static_cast<WORD>(c.templateId)), nullptr);
      }
    }
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
  platform::ScopedResourceModule m_resources{VOKWindowsResources()};
  CSteppingClock m_clock{std::chrono::milliseconds(5)};
};

// The same against the program's private directory server with the test
// organisation, with an application whose directory root knows it.
class WindowsDirectoryTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // Placeholders name what the lookup language finds (the directory's
    // templates of DNs use them).
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKLookup lookup(path);
      return lookup.GetText(context, out);
    });
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_application.SetProductTexts();
    m_application.Install();
    // The application's objects are the real application's; its texts stay
    // the test's.
    SetApplication(&m_app);
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
  }
  void TearDown() override { m_application.EndApplication(); }

  CVOKApp m_application;
};

}  // namespace windows_tests
