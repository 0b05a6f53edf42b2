// The windows library's classes against the registry's rows and factory
// settings, and each window against its template: every control a window
// names (its items and the controls of its rules) is in the template.
#include <memory>
#include <set>
#include <string>

#include "core/seams.h"
#include "dialog/host/dlg_template.h"
#include "dialog/window/window_records.h"
#include "service/assignments_processor.h"
#include "windows/service/service_windows.h"
#include "registry/factory_settings.h"
#include "registry/tables.h"
#include "windows/engine/assignment_guide.h"
#include "windows/console/mmc_node_window.h"
#include "windows/directory/browse_windows.h"
#include "windows/mail/hidden_rich_text_window.h"
#include "windows/tests/windows_fixture.h"
#include "testsupport/class_rows.h"

namespace windows_tests {
namespace {

class WindowsClassesTest : public WindowsTest {};

bool IsWindowsClass(const char* className) {
  size_t count = 0;
  const CRuntimeClass* const* records = WindowsClassRecords(&count);
  for (size_t i = 0; i < count; ++i) {
    if (std::string(className) == records[i]->m_lpszClassName) return true;
  }
  return false;
}

TEST_F(WindowsClassesTest, EveryClassIsWhatItsRowNames) {
  size_t count = 0;
  const CRuntimeClass* const* records = WindowsClassRecords(&count);
  class_rows::ExpectClassesMatchTheirRows(records, count);
}

TEST_F(WindowsClassesTest, BuiltClassesMeetTheirFactorySettings) {
  size_t libraryCount = 0;
  const VOKClassRecordList* libraries = WindowsProgramLibraries(&libraryCount);
  const CVOKClassRecordIndex records(std::span<const VOKClassRecordList>(libraries, libraryCount));
  VOKFactoryProbes probes;
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  probes.editedClass = [](const CObject* object, const CRuntimeClass** edited) -> BOOL {
    // A console node's edited class is the class of the blocks it shows.
    if (const auto* node = DYNAMIC_DOWNCAST(CVOKWindowMMCNode, const_cast<CObject*>(object))) {
      *edited = node->GetNodeClass();
      return TRUE;
    }
    const auto* window = DYNAMIC_DOWNCAST(CVOKWindow, const_cast<CObject*>(object));
    if (window == nullptr) return FALSE;
    *edited = window->GetInfoBlockClass();
    return TRUE;
  };
  probes.dialogTemplate = [](const CObject* object, DWORD* number) -> BOOL {
    const auto* window = DYNAMIC_DOWNCAST(CVOKWindow, const_cast<CObject*>(object));
    if (window == nullptr) return FALSE;
    *number = window->GetTemplateID();
    return TRUE;
  };
  probes.titleText = [](const CObject* object, DWORD* textId) -> BOOL {
    const auto* window = DYNAMIC_DOWNCAST(CVOKWindow, const_cast<CObject*>(object));
    if (window == nullptr) return FALSE;
    *textId = window->GetTitleTextID();
    return TRUE;
  };
  size_t tableCount = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&tableCount);
  size_t checked = 0;
  for (size_t t = 0; t < tableCount; ++t) {
    for (size_t i = 0; i < tables[t]->count; ++i) {
      const VOKFactorySetting& row = tables[t]->rows[i];
      if (!IsWindowsClass(row.className)) continue;
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      if (!check.built) continue;
      ++checked;
      EXPECT_TRUE(check.problems.empty()) << row.className << ": " << check.problems;
    }
  }
  EXPECT_GT(checked, 0u);
}

TEST_F(WindowsClassesTest, EveryControlAWindowNamesIsInItsTemplate) {
  size_t count = 0;
  const CRuntimeClass* const* records = WindowsClassRecords(&count);
  // The address window that reads by picking a user opens the user tree:
  // nobody is picked there.
  platform::automation::ReadyScript pickNobody;
  pickNobody.OnDialog(18406, [](HWND dialog) { platform::automation::Click(GetDlgItem(dialog, IDCANCEL)); });
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<CObject> made(records[i]->CreateObject());
    auto* window = DYNAMIC_DOWNCAST(CVOKWindow, made.get());
    if (window == nullptr) continue;
    // The address window that only picks a user shows no dialog of its own;
    // the hidden rich-text window has no items, only its control.
    if (window->IsKindOf(RUNTIME_CLASS(CZWIBVOKEmailAddressBrowseADUsers))) continue;
    if (window->IsKindOf(RUNTIME_CLASS(CZWVOKHiddenRichText))) {
      std::optional<platform::DialogTemplate> rich = FindDialogTemplate(CZWVOKHiddenRichText::kTemplate);
      ASSERT_TRUE(rich.has_value());
      ASSERT_EQ(rich->items.size(), 1u);
      EXPECT_EQ(rich->items[0].id, CZWVOKHiddenRichText::kRichEdit);
      continue;
    }
    SCOPED_TRACE(records[i]->m_lpszClassName);
    // Windows that build their items when they read do so for a new block
    // of the class they edit.
    std::unique_ptr<CObject> edited;
    if (window->GetInfoBlockClass() != nullptr) edited.reset(window->GetInfoBlockClass()->CreateObject());
    // A window that needs more of its block than a new one holds.
    if (window->IsKindOf(RUNTIME_CLASS(CZWTVOKServiceProcessing))) {
      auto* service = DYNAMIC_DOWNCAST(CVOKInfoBlock, edited.get());
      ASSERT_NE(service, nullptr);
      ASSERT_NE(service->CreateSubBlock(RUNTIME_CLASS(CZPVOKAssignmentsProcessor), 0, CString(), -1), nullptr);
    }
    if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, edited.get())) {
      window->SetShownBlock(block);
      window->ReadListedConfigs(block, nullptr);
    }
    // A guide shows the guide frame; the guides' templates are a module of
    // their own.
    const bool guide = window->IsKindOf(RUNTIME_CLASS(CVOKWindowGuide));
    // A tabbed window has no template of its own: its pages are windows of
    // their own, checked in their turn. Nor have the pages that only serve
    // as the bases of others and as the pages of plain windows.
    if (!guide && window->GetTemplateID() == 0) {
      window->SetShownBlock(nullptr);
      continue;
    }
    const UINT templateId = guide ? kGuideFrame : window->GetTemplateID();
    std::optional<platform::DialogTemplate> found = FindDialogTemplate(templateId);
    if (!found.has_value()) {
      platform::ScopedResourceModule guides{VOKWindowsGuideResources()};
      found = FindDialogTemplate(templateId);
    }
    ASSERT_TRUE(found.has_value()) << "template " << templateId;
    std::set<DWORD> controls;
    for (const platform::DialogItemTemplate& item : found->items) controls.insert(item.id);
    // A guide's step names the guide's buttons too, which its frame holds.
    if (window->IsKindOf(RUNTIME_CLASS(CVOKWindowStep))) {
      controls.insert({CVOKWindowGuide::kFinish, CVOKWindowGuide::kCancel, CVOKWindowGuide::kNext,
                       CVOKWindowGuide::kBack, CVOKWindowGuide::kHelp, CVOKWindowGuide::kClose});
    }
    std::set<DWORD> named;
    CZZVOKWindowItems& items = window->GetItems();
    for (INT j = 0; j < items.GetSubBlockCount(); ++j) {
      if (auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowItem, items.GetSubBlockAt(j))) named.insert(item->GetID());
    }
    CVOKArrayWindowDependsOn& rules = window->GetDependsOn();
    for (INT j = 0; j < rules.GetCount(); ++j) {
      named.insert(rules.GetObject(j)->GetDependent());
      named.insert(rules.GetObject(j)->GetSource());
    }
    EXPECT_FALSE(named.empty());
    for (DWORD id : named)
      EXPECT_TRUE(controls.count(id) == 1) << "control " << id << " of template " << window->GetTemplateID();
    window->SetShownBlock(nullptr);
  }
}

}  // namespace
}  // namespace windows_tests
