// The assignment kinds: the conditions and exceptions each adds to select
// its objects, what a saved assignment reads back, switching the object
// selections off, and "Enabled" of an assignment kept in an external
// configuration file, which its server's external settings decide.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/xml/block_xml.h"
#include "config/xml/external_config.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "engine/assignment.h"
#include "engine/tests/engine_fixture.h"
#include "platform/win32/paths.h"
#include "config/files/file_blocks.h"
#include "system/shares/share_blocks.h"

namespace engine_tests {
namespace {

constexpr DWORD kScheduleClassID = 14000078;

// One selection block of a kind: its class ID and whether the
// administrator switches it on (user) or it stays as built (fixed).
struct SelectionBlock {
  DWORD classId;
  bool user;
};

struct KindCase {
  const char* name;
  std::function<std::unique_ptr<CZPVOKAssignment>()> make;
  std::vector<SelectionBlock> blocks;
  // The class IDs of the blocks that select objects one by one or by store.
  std::vector<DWORD> selections;
};

std::vector<KindCase> Kinds() {
  return {
      {"mailboxes",
       [] { return std::make_unique<CZPVOKAssignmentExchangeMailboxes>(); },
       {{14000178, true},
        {14000176, true},
        {14000174, true},
        {14000173, false},
        {14000175, true},
        {14000177, true},
        {14000179, true}},
       {14000174, 14000175, 14000176, 14000177, 14000178, 14000179}},
      {"public folders",
       [] { return std::make_unique<CZPVOKAssignmentExchangePublicFolders>(); },
       {{14000189, true}, {14000192, false}, {14000128, false}, {14000191, true}, {14000200, true}, {14000203, true}},
       {14000189, 14000191}},
      {"PST files",
       [] { return std::make_unique<CZPVOKAssignmentPSTFiles>(); },
       {{14000180, true},
        {14000231, true},
        {14000223, false},
        {14000228, true},
        {14000229, true},
        {14000230, true},
        {14000181, true},
        {14000233, true},
        {14000234, true},
        {14000235, true},
        {14000236, true}},
       {}},
  };
}

// The sub-blocks the kind adds, in order: every sub-block but the schedule.
std::vector<CVOKInfoBlock*> SelectionBlocks(CZPVOKAssignment& assignment) {
  std::vector<CVOKInfoBlock*> blocks;
  for (INT i = 0; i < assignment.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = assignment.GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() != kScheduleClassID) blocks.push_back(block);
  }
  return blocks;
}

CVOKInfoBlock* BlockOfClass(CZPVOKAssignment& assignment, DWORD classId) {
  for (CVOKInfoBlock* block : SelectionBlocks(assignment)) {
    if (block->GetClassID() == classId) return block;
  }
  return nullptr;
}

void SetEnabled(CVOKInfoBlock& block, BOOL enabled) {
  const mBOOL value(enabled);
  ASSERT_TRUE(block.SetDataItemValue(u"Enabled", &value)) << ErrorsOf(block);
}

using AssignmentKindsTest = MailObjectsTest;

TEST_F(AssignmentKindsTest, EachKindAddsItsSelectionBlocksInOrder) {
  for (const KindCase& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CZPVOKAssignment> assignment = kind.make();
    const std::vector<CVOKInfoBlock*> blocks = SelectionBlocks(*assignment);
    ASSERT_EQ(blocks.size(), kind.blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(kind.blocks[i].classId);
      EXPECT_EQ(blocks[i]->GetClassID(), kind.blocks[i].classId);
      EXPECT_EQ(blocks[i]->IsUserConfigured(), kind.blocks[i].user ? TRUE : FALSE);
      // The administrator's blocks start switched off; the fixed ones hold.
      EXPECT_EQ(blocks[i]->IsEnabled(), kind.blocks[i].user ? FALSE : TRUE);
      EXPECT_EQ(blocks[i]->GetParent(), assignment.get());
    }
    EXPECT_FALSE(assignment->HasObjectSelections());
  }
}

// Every kind lists the message-folder process and the assignment among its
// process classes, and keeps its image in "CacheIcon" by its schedule type.
TEST_F(AssignmentKindsTest, EachKindListsItsProcessClassesAndCachesItsIcon) {
  struct IconCase {
    DWORD scheduleType;
    INT icon;
  } icons[] = {{0, 40}, {1, 38}, {2, 42}, {3, 39}, {7, 38}};
  for (const KindCase& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CZPVOKAssignment> assignment = kind.make();
    const CVOKArrayDWORD& classes = assignment->GetSecondNumberList();
    ASSERT_EQ(classes.GetCount(), 2);
    EXPECT_EQ(classes.GetAt(0), 12000004u);
    EXPECT_EQ(classes.GetAt(1), 12000097u);
    for (const IconCase& row : icons) {
      SCOPED_TRACE(row.scheduleType);
      std::unique_ptr<CZPVOKAssignment> fresh = kind.make();
      const mDWORD type(row.scheduleType);
      ASSERT_TRUE(fresh->GetSchedule().SetDataItemValue(u"ScheduleType", &type));
      CVOKPtrAutoDeleteObject holder;
      ASSERT_TRUE(fresh->GetComputedValue(u"CacheIcon", holder));
      const auto* cached = DYNAMIC_DOWNCAST(mINT, holder.GetPtr());
      ASSERT_NE(cached, nullptr);
      EXPECT_EQ(cached->GetValue(), row.icon);
      // Computed once: a later schedule type does not change it.
      const mDWORD other(row.scheduleType == 0 ? 2 : 0);
      fresh->GetSchedule().SetDataItemValue(u"ScheduleType", &other);
      EXPECT_EQ(fresh->GetImageIndex(FALSE), row.icon);
    }
    // An assignment that does not pass its gate shows the switched-off image.
    std::unique_ptr<CZPVOKAssignment> off = kind.make();
    SetEnabled(*off, FALSE);
    EXPECT_EQ(off->GetImageIndex(FALSE), 41);
  }
}

TEST_F(AssignmentKindsTest, PSTKindSelectsArchiveFilesAndTitlesItsExceptions) {
  CZPVOKAssignmentPSTFiles assignment;
  CZCVOKFileExtension& extension = assignment.GetExtensionCondition();
  ASSERT_EQ(extension.GetExtensions().GetCount(), 1);
  EXPECT_EQ(extension.GetExtensions().GetAt(0).GetCString(), CString(u"pst"));

  auto* words = static_cast<CZEVOKPSTFileWordsName*>(BlockOfClass(assignment, 14000233));
  auto* size = static_cast<CZEVOKPSTFileSize*>(BlockOfClass(assignment, 14000234));
  auto* date = static_cast<CZEVOKPSTFileDateCreated*>(BlockOfClass(assignment, 14000235));
  CVOKInfoBlock* folder = BlockOfClass(assignment, 14000236);
  ASSERT_TRUE(words != nullptr && size != nullptr && date != nullptr && folder != nullptr);
  EXPECT_EQ(words->GetEmbeddedCondition().GetEditorTitleTextID(), 15001383u);
  EXPECT_EQ(size->GetEmbeddedCondition().GetEditorTitleTextID(), 15001379u);
  EXPECT_EQ(date->GetEmbeddedCondition().GetEditorTitleTextID(), 15001340u);
  EXPECT_EQ(date->GetEmbeddedCondition().GetDateTexts().optionLabels[0], 15001339u);
  EXPECT_EQ(folder->GetEditorWindowClassID(), 17000255u);

  // The fixed condition holds for archive files only.
  CZIBVOKFile archive;
  CZIBVOKFile text;
  archive.SetFullPath(u"C:\\Mail\\old.PST");
  text.SetFullPath(u"C:\\Mail\\notes.txt");
  BOOL answer = FALSE;
  ASSERT_TRUE(extension.EvaluateObject(&archive, &answer)) << ErrorsOf(extension);
  EXPECT_TRUE(answer);
  ASSERT_TRUE(extension.EvaluateObject(&text, &answer)) << ErrorsOf(extension);
  EXPECT_FALSE(answer);
}

// A saved assignment reads back into a new one of its kind: every block is
// found again by its class, none is added twice, and the administrator's
// settings come back.
TEST_F(AssignmentKindsTest, SavedAssignmentReadsBackWithoutDuplicates) {
  for (const KindCase& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CZPVOKAssignment> saved = kind.make();
    const SelectionBlock& switched = kind.blocks.back();
    SetEnabled(*BlockOfClass(*saved, switched.classId), TRUE);
    CString text;
    ASSERT_TRUE(VOKWriteBlockText(*saved, saved.get(), text)) << ErrorsOf(*saved);

    std::unique_ptr<CZPVOKAssignment> read = kind.make();
    const std::u16string whole(text.view());
    std::vector<std::u16string_view> lines;
    for (size_t start = 0; start < whole.size();) {
      size_t end = whole.find(u'\n', start);
      if (end == std::u16string::npos) end = whole.size();
      std::u16string_view line(whole.data() + start, end - start);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      lines.push_back(line);
      start = end + 1;
    }
    ASSERT_TRUE(VOKReadBlockFromLines(*read, read.get(), lines, FALSE)) << ErrorsOf(*read);
    const std::vector<CVOKInfoBlock*> blocks = SelectionBlocks(*read);
    ASSERT_EQ(blocks.size(), kind.blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(kind.blocks[i].classId);
      EXPECT_EQ(blocks[i]->GetClassID(), kind.blocks[i].classId);
      const BOOL expected = (!kind.blocks[i].user || kind.blocks[i].classId == switched.classId) ? TRUE : FALSE;
      EXPECT_EQ(blocks[i]->IsEnabled(), expected);
    }
  }
}

// Any one of a kind's selection blocks switched on is an object selection;
// clearing them empties their lists and switches them all off again.
TEST_F(AssignmentKindsTest, ObjectSelectionsAreSeenAndCleared) {
  for (const KindCase& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<CZPVOKAssignment> assignment = kind.make();
    // Blocks that select by other means are no object selections.
    for (const SelectionBlock& block : kind.blocks) {
      bool listed = false;
      for (DWORD id : kind.selections) listed = listed || id == block.classId;
      if (!listed && block.user) SetEnabled(*BlockOfClass(*assignment, block.classId), TRUE);
    }
    EXPECT_FALSE(assignment->HasObjectSelections());
    for (DWORD id : kind.selections) {
      SCOPED_TRACE(id);
      CVOKInfoBlock* block = BlockOfClass(*assignment, id);
      ASSERT_NE(block, nullptr);
      SetEnabled(*block, TRUE);
      EXPECT_TRUE(assignment->HasObjectSelections());
      assignment->ClearObjectSelections();
      EXPECT_FALSE(assignment->HasObjectSelections());
      EXPECT_FALSE(block->IsEnabled());
      EXPECT_TRUE(block->IsUserConfigured());
    }
  }

  CZPVOKAssignmentExchangeMailboxes mailboxes;
  CZCVOKExchangeMailboxSpecific& specific = mailboxes.GetMailboxSpecific();
  CTestObject mailbox;
  mailbox.Set(7, u"Sales");
  ASSERT_NE(specific.GetSelected().AddAssociatedFrom(&mailbox), nullptr);
  SetEnabled(specific, TRUE);
  EXPECT_TRUE(mailboxes.HasObjectSelections());
  mailboxes.ClearObjectSelections();
  EXPECT_EQ(specific.GetSelected().GetCount(), 0);
  EXPECT_FALSE(mailboxes.HasObjectSelections());
  // The blocks stay where they were.
  EXPECT_EQ(specific.GetParent(), &mailboxes);
  EXPECT_EQ(SelectionBlocks(mailboxes).size(), Kinds()[0].blocks.size());
}

// --- "Enabled" of assignments kept in external configuration files -----------------------

class CTestServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestServer)

 public:
  CTestServer() : CVOKInfoBlock(13990201) {}
};
IMPLEMENT_DYNCREATE(CTestServer, CVOKInfoBlock)

class ExternalEnabledTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    VOKSetServerBlockClass(RUNTIME_CLASS(CTestServer));
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    std::filesystem::create_directories(std::string(m_machine.Path()) + "/drive_c/Settings");
  }
  void TearDown() override { VOKSetServerBlockClass(nullptr); }

  // An assignment read from another server's folder, under this server.
  std::unique_ptr<CZPVOKAssignment> External(CVOKInfoBlock& server, DWORD configId, const char16_t* name) {
    auto assignment = std::make_unique<CZPVOKAssignmentPSTFiles>();
    assignment->SetConfigID(configId);
    const CVOKString displayName{CString(name)};
    EXPECT_TRUE(assignment->SetDataItemValue(u"DisplayName", &displayName));
    const CVOKString relative(u"Server2\\");
    assignment->AddDataItemCopy(&relative, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemNotSaved);
    server.AddSubBlock(assignment.get(), 0);
    return assignment;
  }
  static BOOL Computed(CZPVOKAssignment& assignment, BOOL& enabled) {
    CVOKPtrAutoDeleteObject holder;
    if (!assignment.GetComputedValue(u"Enabled", holder)) return FALSE;
    const auto* value = DYNAMIC_DOWNCAST(mBOOL, holder.GetPtr());
    if (value == nullptr) return FALSE;
    enabled = value->GetValue();
    return TRUE;
  }
  static BOOL SetEnabledValue(CZPVOKAssignment& assignment, BOOL enabled) {
    const mBOOL value(enabled);
    return assignment.SetDataItemValue(u"Enabled", &value);
  }
  std::filesystem::path SettingsFile() const {
    return std::filesystem::path(m_machine.Path()) / "drive_c" / "Settings" / "1300048700000001.dat";
  }

  platform::ScopedMachineRoot m_machine;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(ExternalEnabledTest, EnabledFollowsTheServerSettingsAcrossAReload) {
  {
    CTestServer server;
    auto first = External(server, 501, u"Archive sweep");
    auto second = External(server, 502, u"Archive sweep");
    // The value is computed, never an item of the assignment.
    EXPECT_EQ(first->GetDataItem(u"Enabled"), nullptr);
    EXPECT_FALSE(first->IsEnabled());
    ASSERT_TRUE(SetEnabledValue(*first, TRUE)) << ErrorsOf(*first);
    EXPECT_TRUE(first->IsEnabled());
    // The same display name under another ConfigID is another assignment.
    EXPECT_FALSE(second->IsEnabled());
    BOOL enabled = FALSE;
    ASSERT_TRUE(Computed(*first, enabled)) << ErrorsOf(*first);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
    CZIBVOKAssignmentsExternalSettings* settings = first->GetAssignmentsExternalSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetConfigID(), 1u);
    EXPECT_EQ(settings->GetAssignments().GetCount(), 1);
    server.RemoveSubBlock(first.get());
    server.RemoveSubBlock(second.get());
  }
  // A new server block reads the list from the settings' own file.
  {
    CTestServer server;
    auto first = External(server, 501, u"Archive sweep");
    auto second = External(server, 502, u"Archive sweep");
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_TRUE(first->ConditionsCheckBeforeRun());
    EXPECT_FALSE(second->IsEnabled());
    ASSERT_TRUE(SetEnabledValue(*second, TRUE)) << ErrorsOf(*second);
    ASSERT_TRUE(SetEnabledValue(*first, FALSE)) << ErrorsOf(*first);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    server.RemoveSubBlock(first.get());
    server.RemoveSubBlock(second.get());
  }
  CTestServer server;
  auto first = External(server, 501, u"Archive sweep");
  auto second = External(server, 502, u"Archive sweep");
  BOOL enabled = TRUE;
  ASSERT_TRUE(Computed(*first, enabled));
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(second->IsEnabled());
  server.RemoveSubBlock(first.get());
  server.RemoveSubBlock(second.get());
}

TEST_F(ExternalEnabledTest, RefusedValuesAndMissingServerFail) {
  CTestServer server;
  auto assignment = External(server, 601, u"Sweep");
  const mDWORD notABool(1);
  EXPECT_FALSE(assignment->SetDataItemValue(u"Enabled", &notABool));
  EXPECT_TRUE(assignment->HasErrorCode(16000115));
  EXPECT_FALSE(assignment->IsEnabled());
  server.RemoveSubBlock(assignment.get());

  // Without a server above there are no settings to ask.
  CVOKInfoBlock parent;
  parent.AddSubBlock(assignment.get(), 0);
  assignment->ClearErrors();
  EXPECT_FALSE(SetEnabledValue(*assignment, TRUE));
  EXPECT_TRUE(assignment->HasErrorCode(16000115));
  BOOL enabled = FALSE;
  EXPECT_FALSE(Computed(*assignment, enabled));
  EXPECT_FALSE(assignment->IsEnabled());
  parent.RemoveSubBlock(assignment.get());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// Workers enabling their assignments at once share one settings block and
// every assignment ends up listed.
TEST_F(ExternalEnabledTest, AssignmentsEnabledFromSeveralThreadsShareOneSettingsBlock) {
  CTestServer server;
  std::vector<std::unique_ptr<CZPVOKAssignment>> assignments;
  for (DWORD i = 0; i < 8; ++i) assignments.push_back(External(server, 701 + i, u"Sweep"));
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (auto& assignment : assignments) {
    workers.emplace_back([&failures, item = assignment.get()] {
      if (!SetEnabledValue(*item, TRUE) || !item->IsEnabled()) ++failures;
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  int settingsBlocks = 0;
  for (int i = 0; i < server.GetSubBlockCount(); ++i) {
    if (server.GetSubBlockAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKAssignmentsExternalSettings))) ++settingsBlocks;
  }
  EXPECT_EQ(settingsBlocks, 1);
  CZIBVOKAssignmentsExternalSettings* settings = assignments.front()->GetAssignmentsExternalSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetAssignments().GetCount(), 8);
  for (auto& assignment : assignments) server.RemoveSubBlock(assignment.get());
}

// An ordinary assignment keeps "Enabled" in its own items.
TEST_F(ExternalEnabledTest, OrdinaryAssignmentKeepsItsOwnEnabled) {
  CTestServer server;
  CZPVOKAssignmentPSTFiles assignment;
  server.AddSubBlock(&assignment, 0);
  ASSERT_NE(assignment.GetDataItem(u"Enabled"), nullptr);
  ASSERT_TRUE(SetEnabledValue(assignment, FALSE));
  EXPECT_FALSE(assignment.IsEnabled());
  ASSERT_TRUE(SetEnabledValue(assignment, TRUE));
  EXPECT_TRUE(assignment.IsEnabled());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  server.RemoveSubBlock(&assignment);
}

}  // namespace
}  // namespace engine_tests
