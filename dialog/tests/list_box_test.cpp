// The list box: lines from a string array and back, the line limit, lines
// upside down, the tail of a text file, and owner-drawn lines with a link
// part under the mouse.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/seams.h"
#include "list_fixture.h"
#include "platform/ui/gdi.h"
#include "platform/ui/messages.h"
#include "platform/win32/paths.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {
namespace {

// Ties the item described in the window to the control in the host; both are added under this
// number.
constexpr int kBox = 1005;

class ListBoxTest : public ListControlTest {
 protected:
  // Describes the box to the window. The tests call it before Open, which fills the control from
  // the named source.
  CZZVOKWindowListBox* AddBoxItem(DWORD type, const char16_t* source, DWORD maximumLines = 0) {
    CZZVOKWindowListBox* item = m_window.AddItemListBox(kBox, CVOKLookup(CString(source)), FALSE, 0);
    item->SetType(type);
    item->SetMaximumNumberOfLines(maximumLines);
    return item;
  }
  CVOKDlgCtrlListBox* MakeBox(DWORD style = LBS_NOTIFY | LBS_EXTENDEDSEL) {
    return m_host->Add<CVOKDlgCtrlListBox>(kListBoxClassName, kBox, style);
  }
  // Joins the lines with commas so that one comparison covers both their content and their order.
  static CString Lines(CVOKDlgCtrlListBox* box) { return box->GetAllText(CString(u",")); }

  CFakeApplication m_app;
  // Declared after m_app because it holds its address; members are destroyed in reverse order, so
  // the scope ends first.
  CVOKScopedApplication m_scope{&m_app};
};

TEST_F(ListBoxTest, TheLinesAreTheSourceStringsAndGoBackWithoutEmptyOnes) {
  m_folder.m_lines.Add(CString(u"one"));
  m_folder.m_lines.Add(CString(u"two"));
  AddBoxItem(0, u"InfoBlock.Lines");
  CVOKDlgCtrlListBox* box = MakeBox();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(Lines(box), CString(u"one,two"));
  EXPECT_FALSE(box->IsOwnerDrawn());
  // Placed between filled lines, so saving has to skip it and not merely stop there: four lines in
  // the box give three strings.
  box->AddLine(CString());
  box->AddLine(CString(u"three"));
  EXPECT_TRUE(m_host->Save());
  ASSERT_EQ(m_folder.m_lines.GetCount(), 3);
  EXPECT_EQ(m_folder.m_lines.GetAt(2).GetCString(), CString(u"three"));
}

TEST_F(ListBoxTest, AnAppendKeepsAtMostOneLineMoreThanTheLimit) {
  AddBoxItem(0, u"InfoBlock.Lines", 3);
  CVOKDlgCtrlListBox* box = MakeBox();
  ASSERT_TRUE(m_host->Open());
  for (const char16_t* line : {u"a", u"b", u"c"}) box->AddLine(CString(line));
  // With a limit of 3, adding d makes four lines and none is removed. Adding e would make five, so
  // the oldest line, a, goes and four remain.
  box->AppendLimitedLine(CString(u"d"));
  EXPECT_EQ(Lines(box), CString(u"a,b,c,d"));
  box->AppendLimitedLine(CString(u"e"));
  EXPECT_EQ(Lines(box), CString(u"b,c,d,e"));
  // The extent follows the widest line kept.
  EXPECT_EQ(box->GetListBoxWnd().GetLineWidths().size(), 4u);
}

TEST_F(ListBoxTest, UpsideDownABatchShowsInReverseOrder) {
  CZZVOKWindowListBox* item = AddBoxItem(0, u"InfoBlock.Lines");
  item->SetDisplayUpsideDown(TRUE);
  CVOKDlgCtrlListBox* box = MakeBox();
  ASSERT_TRUE(m_host->Open());
  CVOKArrayString batch;
  batch.Add(CString(u"first"));
  batch.Add(CString(u"second"));
  // The box was empty, so the result shows the batch alone: the line added last comes out on top.
  box->AddLines(batch);
  EXPECT_EQ(Lines(box), CString(u"second,first"));
}

TEST_F(ListBoxTest, TheDependsOnKindsAnswerBySelectedLines) {
  for (const char16_t* line : {u"a", u"b"}) m_folder.m_lines.Add(CString(line));
  AddBoxItem(0, u"InfoBlock.Lines");
  CVOKDlgCtrlListBox* box = MakeBox();
  ASSERT_TRUE(m_host->Open());
  HWND window = box->GetListBoxWnd().GetHwnd();
  auto answers = [&]() {
    std::vector<BOOL> out;
    // Over no, one and two selected lines, kinds 0 and 1 answer TRUE from one line up, 2 for
    // exactly one, 5 in all three cases, 7 for at most one, and 3 in none. The answers below keep
    // this order of kinds.
    for (DWORD kind : {0u, 1u, 2u, 5u, 7u, 3u}) {
      CZZVOKWindowDependsOn record;
      record.SetKind(kind);
      out.push_back(box->IsValueSet(&record));
    }
    return out;
  };
  EXPECT_EQ(answers(), (std::vector<BOOL>{FALSE, FALSE, FALSE, TRUE, TRUE, FALSE}));
  // Compared as a difference, so the check does not depend on clicks counted earlier.
  const int clicks = m_host->listBoxClicks;
  ASSERT_TRUE(platform::automation::SelectRow(window, 0));
  EXPECT_EQ(m_host->listBoxClicks, clicks + 1);
  EXPECT_EQ(answers(), (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, TRUE, FALSE}));
  // The control key adds the second line to the selection instead of replacing the first, which
  // needs the LBS_EXTENDEDSEL style.
  ASSERT_TRUE(platform::automation::SelectRow(window, 1, MK_CONTROL));
  // Two lines are selected now, so kinds 2 and 7 turn to FALSE.
  EXPECT_EQ(answers(), (std::vector<BOOL>{TRUE, TRUE, FALSE, TRUE, FALSE, FALSE}));
  std::vector<INT> selected;
  box->GetSelectedLines(selected);
  EXPECT_EQ(selected, (std::vector<INT>{0, 1}));
}

// The tail of a file on the machine's drive C.
class ListBoxFileTest : public ListBoxTest {
 protected:
  void SetUp() override {
    ListBoxTest::SetUp();
    // The directory under the test's machine root that stands for drive C, where Write puts the
    // file.
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    m_file.SetFullPath(CString(u"C:\\tail.log"));
    // The name must match the source given to the box item below, since that is how the box finds
    // the file block.
    m_window.AddSubBlock(&m_file, 0, CString(u"Tailed"));
    AddBoxItem(CVOKDlgCtrlListBox::kTypeFileTail, u"Tailed", 100);
    // The host is not opened here, because each test decides whether the file exists at that
    // moment.
    m_box = MakeBox();
  }
  void TearDown() override {
    ListBoxTest::TearDown();
    // m_file belongs to this class and is destroyed before the base fixture's members, so the
    // window must let go of its address first.
    m_window.RemoveSubBlock(&m_file);
  }
  void Write(const std::string& text, time_t seconds) {
    const std::string path = m_root.Path() + "/drive_c/tail.log";
    // The temporary stream closes at the end of this statement. Setting the time must come after
    // it, or the write would replace that time.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Access and modification time are both fixed, so the test and not the clock decides whether
    // the file looks changed.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  platform::ScopedMachineRoot m_root;
  CZIBVOKFileText m_file;
  CVOKDlgCtrlListBox* m_box = nullptr;
};

// Each line ends with a line feed, as in a log.
TEST_F(ListBoxFileTest, NewLinesAreAppendedOnlyWhenTheFileTimeChanges) {
  // Written before Open, so opening the host does the first read.
  Write("one\ntwo\n", 1700000000);
  ASSERT_TRUE(m_host->Open());
  ASSERT_EQ(m_box->GetSourceBlock(), &m_file);
  EXPECT_EQ(Lines(m_box), CString(u"one,two"));

  Write("one\ntwo\nthree\n", 1700000010);
  EXPECT_TRUE(m_box->RefreshFileTail());
  EXPECT_EQ(Lines(m_box), CString(u"one,two,three"));

  // Another content with the same time is not read.
  Write("changed\n", 1700000010);
  // An unchanged time counts as success: TRUE is returned although the new content is not read.
  EXPECT_TRUE(m_box->RefreshFileTail());
  EXPECT_EQ(Lines(m_box), CString(u"one,two,three"));

  // The last shown line is gone from the file: the whole file again.
  Write("fresh\nstart\n", 1700000020);
  // The last line shown was "three", which the new content lacks, so there is no place to continue
  // from and the old lines are replaced.
  EXPECT_TRUE(m_box->RefreshFileTail());
  EXPECT_EQ(Lines(m_box), CString(u"fresh,start"));
}

TEST_F(ListBoxFileTest, AMissingFileShowsNoLinesAndIsReadWhenItComes) {
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(Lines(m_box), CString());
  // A missing file leaves the time at zero, so the first real file time counts as a change.
  EXPECT_EQ(m_box->GetFileTime().GetDate(), 0.0);
  Write("arrived\n", 1700000000);
  EXPECT_TRUE(m_box->RefreshFileTail());
  EXPECT_EQ(Lines(m_box), CString(u"arrived"));
}

TEST_F(ListBoxTest, AnOwnerDrawnLineDrawsItsLinkPartUnderlinedAndTheMouseFindsIt) {
  AddBoxItem(0, u"");
  CVOKDlgCtrlListBox* box = MakeBox(LBS_NOTIFY | LBS_OWNERDRAWFIXED);
  ASSERT_TRUE(m_host->Open());
  EXPECT_TRUE(box->IsOwnerDrawn());
  // The paired $$ marks enclose the link part and are not drawn themselves. The line refers to
  // this object by address, so it must live as long as the line is used.
  CVOKString text(CString(u"see $$here$$ now"));
  const INT line = box->AddObjectLine(&text);
  ASSERT_EQ(line, 0);
  HWND window = box->GetListBoxWnd().GetHwnd();
  HDC dc = GetDC(window);
  // Drops what was drawn while opening and adding, so that only the DrawItem call below is
  // examined.
  platform::ClearRecordedDrawing(window);
  // Filled in by hand, as the system would for an owner-drawn line, so drawing can be tested
  // without waiting for a paint.
  DRAWITEMSTRUCT item{};
  item.itemID = 0;
  item.hDC = dc;
  item.hwndItem = window;
  item.rcItem = RECT{0, 0, 200, 16};
  item.itemData = reinterpret_cast<ULONG_PTR>(&text);
  box->GetListBoxWnd().DrawItem(&item);
  ReleaseDC(window, dc);

  std::vector<std::u16string> texts;
  std::vector<COLORREF> colours;
  std::vector<BYTE> underlines;
  for (const platform::DrawCall& call : platform::RecordedDrawing(window)) {
    // Only text calls matter here; backgrounds and other drawing are passed over.
    if (call.kind != platform::DrawCall::Kind::kText) continue;
    texts.push_back(call.text);
    colours.push_back(call.colour);
    LOGFONTW font{};
    GetObjectW(call.font, sizeof(font), &font);
    underlines.push_back(font.lfUnderline);
  }
  // The line is split into three pieces around the link, with a space put in front of the first.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u" see ", u"here", u" now"}));
  // A COLORREF holds blue in its high byte, so 0xFF0000 is blue, not red.
  EXPECT_EQ(colours, (std::vector<COLORREF>{0x000000, 0xFF0000, 0x000000}));
  EXPECT_EQ(underlines, (std::vector<BYTE>{0, 1, 0}));

  const CVOKDlgCtrlHotTrack::Link* link = box->GetListBoxWnd().GetHotTrack().FindLink(0);
  ASSERT_NE(link, nullptr);
  // Taken from the link's own rectangle, because its position depends on the width of the text
  // before it.
  const LONG middle = (link->rect.left + link->rect.right) / 2;
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(middle, 4));
  EXPECT_TRUE(box->GetListBoxWnd().GetHotTrack().IsActive());
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // Moving over the link also selects its line, without a click.
  EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 0);
  // Still at height 4 within the same line but 30 pixels past the link, so it is leaving the link
  // part, not the line, that ends the tracking.
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(link->rect.right + 30, 4));
  EXPECT_FALSE(box->GetListBoxWnd().GetHotTrack().IsActive());
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

}  // namespace
}  // namespace dialog_tests
