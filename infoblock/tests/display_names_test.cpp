// Display names, texts of each kind, the interface lock and reset from the
// class prototype; associated records appended, copied and named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "core/containers/array_object_values.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/text_kinds.h"

namespace {

class CNamedBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CNamedBlock)

 public:
  CNamedBlock() : CVOKInfoBlock(13099500) {
    AddDataItem(&m_limit, u"Limit", kItemSaved);
    AddDataItem(&m_interface, u"Interface", kItemNotSaved);
  }
  mDWORD m_limit{5};
  CVOKString m_interface;
};

IMPLEMENT_DYNCREATE(CNamedBlock, CVOKInfoBlock)

CString DisplayName(CVOKInfoBlock& block, BOOL* ok = nullptr) {
  CVOKString out;
  const BOOL answered = block.GetDisplayName(out);
  if (ok != nullptr) *ok = answered;
  return out.GetCString();
}

class DisplayNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    m_app.SetText(15000900, u"Class name");
    m_app.SetText(15000901, u"Name from an ID");
    m_app.SetText(15000902, u"C:\\Texts\\Folder");
  }
  CFakeApplication m_app;
  CVOKScopedApplication m_scope{&m_app};
};

TEST_F(DisplayNamesTest, DisplayNameFallsBackFromClassTextToItsItem) {
  CNamedBlock block;
  BOOL ok = FALSE;
  // Neither a class text nor an item: TRUE and empty.
  EXPECT_EQ(DisplayName(block, &ok), CString());
  EXPECT_TRUE(ok);

  // The item in each of its three kinds.
  CVOKString plain(u"Plain name");
  block.AddDataItem(&plain, u"DisplayName", CVOKInfoBlock::kItemSaved);
  EXPECT_EQ(DisplayName(block), CString(u"Plain name"));
  block.RemoveDataItem(u"DisplayName");
  CVOKStringDataItemName named(u"ConfigID");
  block.AddDataItem(&named, u"DisplayName", CVOKInfoBlock::kItemSaved);
  block.SetConfigID(42);
  EXPECT_EQ(DisplayName(block), CString(u"42"));
  block.RemoveDataItem(u"DisplayName");
  mDWORD textId(15000901);
  block.AddDataItem(&textId, u"DisplayName", CVOKInfoBlock::kItemSaved);
  EXPECT_EQ(DisplayName(block), CString(u"Name from an ID"));
  textId.SetValue(15000999);  // no such text
  EXPECT_EQ(DisplayName(block, &ok), CString());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(block.HasErrorCode(16000148));

  // The class's text wins over the item.
  block.SetTextResourceID(1, 15000900);
  EXPECT_EQ(DisplayName(block), CString(u"Class name"));
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(block.GetComputedValue(u"displayname", holder));
  CVOKString text;
  holder.GetPtr()->SaveToText(text);
  EXPECT_EQ(text.GetCString(), CString(u"Class name"));
}

TEST_F(DisplayNamesTest, KindTextsAndTheirFallbacks) {
  CNamedBlock block;
  CVOKString out;
  // Kind 16 without a text: the application's settings folder, with "\".
  m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
  ASSERT_TRUE(block.GetKindText(16, out));
  EXPECT_EQ(out.GetCString(), CString(u"C:\\Settings\\"));
  block.SetTextResourceID(16, 15000902);
  ASSERT_TRUE(block.GetKindText(16, out));
  EXPECT_EQ(out.GetCString(), CString(u"C:\\Texts\\Folder\\"));
  // Kinds 17 and 18 without a text: the display name.
  CVOKString plain(u"Shown");
  block.AddDataItem(&plain, u"DisplayName", CVOKInfoBlock::kItemSaved);
  ASSERT_TRUE(block.GetKindText(18, out));
  EXPECT_EQ(out.GetCString(), CString(u"Shown"));
  block.SetTextResourceID(18, 15000901);
  EXPECT_EQ(block.GetTextResourceID(17), 15000901u);  // kind 17 answers kind 18's
  EXPECT_EQ(block.GetTextResourceID(11), 15000492u);
  EXPECT_EQ(block.GetTextResourceID(15), 15000652u);
  // Any other kind without a text fails with 16000115 then 16000148.
  EXPECT_FALSE(block.GetKindText(4, out));
  EXPECT_TRUE(block.HasErrorCode(16000115));
  EXPECT_TRUE(block.HasErrorCode(16000148));
  EXPECT_EQ(VOKTextKindOfName(u"TextConfigurationFolder"), 16u);
  EXPECT_EQ(VOKTextKindOfName(u"textworking"), 15u);
  EXPECT_EQ(VOKTextKindOfName(u"Other"), 0u);
}

TEST_F(DisplayNamesTest, KindTextsFromResourceFilesWinOverTextIDs) {
  CNamedBlock block;
  m_app.SetResourceFile(u"Working.txt", u"Working on <%Name%>");
  m_app.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
    out = path == CString(u"Name") ? CString(u"Alpha") : CString();
    return path == CString(u"Name") ? TRUE : FALSE;
  });
  block.SetTextResourceID(15, 15000901);
  block.SetTextResourceFile(15, u"Working.txt");
  CVOKString out;
  ASSERT_TRUE(block.GetKindText(15, out));
  EXPECT_EQ(out.GetCString(), CString(u"Working on Alpha"));
  // A missing file fails; without the file the text ID serves again.
  block.SetTextResourceFile(15, u"Missing.txt");
  EXPECT_FALSE(block.GetKindText(15, out));
  block.SetTextResourceFile(15, CString());
  ASSERT_TRUE(block.GetKindText(15, out));
  EXPECT_EQ(out.GetCString(), CString(u"Name from an ID"));
}

// A block's own numbered texts come before its class texts: kinds 17 and 18
// name a description file that is formatted with the block, other kinds are
// the text as it stands. A later text replaces the earlier, and copies keep
// them.
TEST_F(DisplayNamesTest, OwnNumberedTextsComeBeforeClassTexts) {
  CNamedBlock block;
  EXPECT_FALSE(block.HasNumberedTexts());
  m_app.SetResourceFile(u"Rule.ibs", u"Rule limit <%Limit%>");
  m_app.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
    out = path == CString(u"Limit") ? CString(u"5") : CString();
    return path == CString(u"Limit") ? TRUE : FALSE;
  });
  block.SetTextResourceID(4, 15000900);
  block.SetTextResourceID(16, 15000902);
  block.SetTextResourceID(18, 15000901);
  block.SetNumberedText(4, u"First <%Limit%>");
  block.SetNumberedText(4, u"Own <%Limit%>");
  block.SetNumberedText(16, u"D:\\Own");
  block.SetNumberedText(18, u"Rule.ibs");
  EXPECT_TRUE(block.HasNumberedTexts());

  auto kindText = [](CVOKInfoBlock& from, DWORD kind) {
    CVOKString out;
    return from.GetKindText(kind, out) ? out.GetCString() : CString(u"<failed>");
  };
  auto computed = [](CVOKInfoBlock& from, const char16_t* name) {
    CVOKPtrAutoDeleteObject holder;
    CVOKString out;
    if (!from.GetComputedValue(CString(name), holder) || holder.GetObject() == nullptr) return CString(u"<failed>");
    holder.GetObject()->GetDisplayText(out);
    return out.GetCString();
  };
  CString text;
  ASSERT_TRUE(block.GetNumberedText(18, text));
  EXPECT_EQ(text, CString(u"Rule.ibs"));
  EXPECT_FALSE(block.GetNumberedText(5, text));
  EXPECT_EQ(kindText(block, 4), CString(u"Own <%Limit%>"));
  EXPECT_EQ(kindText(block, 16), CString(u"D:\\Own\\"));
  EXPECT_EQ(kindText(block, 18), CString(u"Rule limit 5"));
  EXPECT_EQ(computed(block, u"TextDescription"), CString(u"Rule limit 5"));
  // Kind 17 has no own text: the class text (kind 18's ID) answers.
  EXPECT_EQ(kindText(block, 17), CString(u"Name from an ID"));

  // Both copies keep the texts.
  CVOKPtrAutoDeleteObjectInfoBlock holder;
  ASSERT_TRUE(block.CreateCopy(holder, nullptr));
  CNamedBlock assigned;
  ASSERT_TRUE(assigned.SetFrom(&block));
  for (CVOKInfoBlock* copy : {static_cast<CVOKInfoBlock*>(holder.GetPtr()), static_cast<CVOKInfoBlock*>(&assigned)}) {
    EXPECT_EQ(kindText(*copy, 18), CString(u"Rule limit 5"));
    EXPECT_EQ(kindText(*copy, 4), CString(u"Own <%Limit%>"));
  }
  // A block without own texts keeps its class texts.
  CNamedBlock plain;
  EXPECT_EQ(kindText(plain, 18), CString());
  EXPECT_FALSE(plain.HasNumberedTexts());
}

// Keeps the texts of the log items that reach it.
class CLogTarget : public CNamedBlock {
 public:
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    texts.push_back(item->m_text.GetCString().GetString());
    return TRUE;
  }
  std::vector<std::u16string> texts;
};

TEST_F(DisplayNamesTest, LogMessagesFromAResourceFile) {
  CLogTarget block;
  int expansions = 0;
  m_app.SetResolver([&expansions](const CString& path, const CVOKObject*, CVOKString& out) {
    ++expansions;
    if (path == CString(u"Name")) {
      out = CString(u"Alpha");
      return TRUE;
    }
    // An expansion that brings in a field of its own.
    if (path == CString(u"Subject")) {
      out = CString(u"<%Name%> in the subject");
      return TRUE;
    }
    return FALSE;
  });
  m_app.SetResourceFile(u"Log.txt",
                        u"First <%Name%> and <%Name%>\r\n"
                        u"\r\n"
                        u"Unclosed <%Name\n"
                        u"Subject: <%Subject%>\n"
                        u"Broken: <%Nothing%>\n"
                        u"Plain line");
  ASSERT_TRUE(block.AddLogMessage(u"Log.txt", nullptr, nullptr)) << expansions;
  ASSERT_EQ(block.texts.size(), 4u);
  // Two identical fields take one expansion.
  EXPECT_EQ(block.texts[0], u"First Alpha and Alpha");
  // What an expansion brings in is never expanded again.
  EXPECT_EQ(block.texts[1], u"Subject: <%Name%> in the subject");
  // A field that cannot be expanded shows the block's errors.
  EXPECT_EQ(block.texts[2].rfind(u"Broken: ", 0), 0u);
  EXPECT_TRUE(block.HasErrorCode(16000115));
  EXPECT_EQ(block.texts[3], u"Plain line");
  // No resources or no file: FALSE.
  EXPECT_FALSE(block.AddLogMessage(u"Missing.txt", nullptr, nullptr));
  {
    CVOKScopedApplication none(nullptr);
    EXPECT_FALSE(block.AddLogMessage(u"Log.txt", nullptr, nullptr));
  }
}

TEST_F(DisplayNamesTest, ResetTakesThePrototypeAndKeepsALockedInterface) {
  CNamedBlock prototype;
  prototype.m_limit.SetValue(77);
  m_app.SetClassPrototype(RUNTIME_CLASS(CNamedBlock), &prototype);
  CNamedBlock block;
  block.m_limit.SetValue(3);
  block.SetConfigID(9);
  block.m_interface = CString(u"open handle");
  VOKSetInterfaceLockOpen(block);
  EXPECT_TRUE(block.IsInterfaceOpen());
  ASSERT_TRUE(block.Reset());
  EXPECT_EQ(block.m_limit.GetValue(), 77u);  // the application's prototype
  EXPECT_EQ(block.GetConfigID(), 0u);
  EXPECT_TRUE(block.IsInterfaceOpen());  // held open
  VOKInterfaceClose(block, FALSE);
  EXPECT_TRUE(block.IsInterfaceOpen());
  VOKInterfaceClose(block, TRUE);
  EXPECT_FALSE(block.IsInterfaceOpen());
  EXPECT_FALSE(block.HasDataItem(u"InterfaceLockOpen"));

  // Without the application's prototype a new block of the class serves.
  m_app.SetClassPrototype(RUNTIME_CLASS(CNamedBlock), nullptr);
  block.m_limit.SetValue(3);
  ASSERT_TRUE(block.Reset());
  EXPECT_EQ(block.m_limit.GetValue(), 5u);
}

TEST_F(DisplayNamesTest, AssociatedRecordsAppendCopyAndNameThemselves) {
  CVOKInfoBlocksAssociated source;
  CVOKInfoBlocksAssociated target;
  CVOKArrayPtr pointers;
  pointers.AddPtr(&source);
  EXPECT_TRUE(target.AppendFrom(&source, &pointers));  // empty source
  EXPECT_EQ(pointers.GetCount(), 1);                   // left untouched
  EXPECT_FALSE(target.AppendFrom(nullptr, nullptr));

  for (const char16_t* name : {u"Name k1", u"Name k2"}) {
    CVOKInfoBlockAssociated* record = source.AddNewAssociated();
    ASSERT_NE(record, nullptr);
    record->m_displayName = CString(name);
  }
  ASSERT_TRUE(target.AppendFrom(&source, &pointers));
  ASSERT_EQ(target.GetCount(), 2);
  ASSERT_EQ(pointers.GetCount(), 2);
  EXPECT_EQ(pointers.GetAt(1), target.GetAt(1));
  CVOKString text;
  ASSERT_TRUE(target.GetAt(1)->GetDisplayText(text, CString()));
  EXPECT_EQ(text.GetCString(), CString(u"Name k2"));
  EXPECT_FALSE(target.GetAt(1)->GetDisplayText(text, u"Column"));

  // Without a name of its own and without a list to load its block, a
  // record has no text.
  CVOKInfoBlockAssociated lone;
  EXPECT_FALSE(lone.GetDisplayText(text, CString()));

  // Copying the records item replaces every record, in the source order.
  CVOKInfoBlocksAssociated copy;
  ASSERT_TRUE(copy.AppendFrom(&source, nullptr));
  ASSERT_TRUE(copy.AppendFrom(&source, nullptr));
  EXPECT_EQ(copy.GetCount(), 4);
  CZZVOKInfoBlockDataItemInfo* own = copy.FindDataItemByValue(&copy.GetRecords());
  const CZZVOKInfoBlockDataItemInfo* from = source.FindDataItemByValue(&source.GetRecords());
  ASSERT_NE(own, nullptr);
  ASSERT_NE(from, nullptr);
  ASSERT_TRUE(copy.CopyItemValue(own, from));
  ASSERT_EQ(copy.GetCount(), 2);
  ASSERT_TRUE(copy.GetAt(0)->GetDisplayText(text, CString()));
  EXPECT_EQ(text.GetCString(), CString(u"Name k1"));

  // The two sides of a pair.
  CZIBVOKSourceAndDestination pair;
  CVOKInfoBlock* sourceSide = nullptr;
  CVOKInfoBlock* destinationSide = nullptr;
  CVOKInfoBlock probe;
  EXPECT_FALSE(VOKGetSourceAndDestination(probe, &pair, sourceSide, destinationSide));
  EXPECT_FALSE(VOKGetSourceAndDestination(probe, &source, sourceSide, destinationSide));
}

}  // namespace
