// The configuration-file names of a block and the joining of stored relative
// paths to a folder.
#include <gtest/gtest.h>

#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config.h"

namespace {

class CNamedFileBlock : public CVOKInfoBlock {
 public:
  // The class ID given here supplies the first eight digits of the file names expected below.
  CNamedFileBlock() : CVOKInfoBlock(13000034) {
    AddDataItem(&m_when, u"When", kItemSaved);
    AddDataItem(&m_label, u"Label", kItemSaved);
  }
  CVOKTime m_when;
  CVOKString m_label;
  // Not registered in the constructor, so the name can first be tested without a list of added
  // items.
  CVOKArrayString m_added;
};

TEST(ConfigHooksTest, FileNamesCarryTheIDsAndTheListedItems) {
  CNamedFileBlock block;
  CVOKString name;
  // No config ID is set yet, so no name can be formed and the block records a general error.
  EXPECT_FALSE(block.GetConfigFileNameWithDataItems(name));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_GENERAL));
  block.SetConfigID(17);
  ASSERT_TRUE(block.GetConfigFileNameWithDataItems(name));
  // The class ID 13000034 is followed by the config ID padded to eight digits: 17 becomes
  // 00000017.
  EXPECT_EQ(name.GetCString().view(), u"1300003400000017");

  block.m_when.SetDateTime(2024, 3, 4, 5, 6, 7);
  block.m_label = CString(u"tail");
  block.AddDataItem(&block.m_added, u"ConfigFilenameAddDataItems", CVOKInfoBlock::kItemNotSaved);
  block.m_added.Add(u"When");
  block.m_added.Add(u"Label");
  ASSERT_TRUE(block.GetConfigFileNameWithDataItems(name));
  CVOKString when;
  block.m_when.SaveToText(when);
  // A time always fills 14 characters, so it may stand before another item. With "tail" the name
  // has 16 + 14 + 4 = 34 characters.
  EXPECT_EQ(when.GetLength(), 14);
  EXPECT_EQ(name.GetCString().view(), u"1300003400000017" + std::u16string(when.GetCString().view()) + u"tail");

  // A text of no fixed length before the last, or a name character a file
  // may not hold, fails.
  block.m_added.Clear();
  block.m_added.Add(u"Label");
  block.m_added.Add(u"When");
  EXPECT_FALSE(block.GetConfigFileNameWithDataItems(name));
  block.m_added.Clear();
  // As the only and last item a label may have any length, so the three failures come from the
  // backslash, the colon and the empty text themselves.
  block.m_added.Add(u"Label");
  for (const char16_t* label : {u"a\\b", u"c:d", u""}) {
    block.m_label = CString(label);
    EXPECT_FALSE(block.GetConfigFileNameWithDataItems(name));
  }

  CVOKString prefix;
  // The prefix is the class ID alone, without the config ID.
  ASSERT_TRUE(block.GetClassFilePrefix(&block, prefix));
  EXPECT_EQ(prefix.GetCString().view(), u"13000034");
  EXPECT_FALSE(block.GetClassFilePrefix(nullptr, prefix));
}

TEST(ConfigHooksTest, RelativePathsFromStoredDataStayInsideTheFolder) {
  struct Case {
    const char16_t* relative;
    const char16_t* joined;  // null: refused
  };
  // The two accepted paths show that the folder's closing backslash is not doubled and that a
  // forward slash becomes a backslash. Any "." or ".." part is refused outright, not resolved, and
  // so are empty parts, leading separators and drive letters, even "D:x.dat" without a separator.
  const Case cases[] = {
      {u"External\\1300003400000001.dat", u"C:\\Ext\\External\\1300003400000001.dat"},
      {u"sub/file.dat", u"C:\\Ext\\sub\\file.dat"},
      {u"..\\outside.dat", nullptr},
      {u"a\\..\\..\\b", nullptr},
      {u"a\\.\\b", nullptr},
      {u"...", nullptr},
      {u"\\\\server\\share\\x", nullptr},
      {u"\\root.dat", nullptr},
      {u"/etc/passwd", nullptr},
      {u"D:\\x.dat", nullptr},
      {u"D:x.dat", nullptr},
      {u"a\\\\b", nullptr},
      {u"name?.dat", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    // A new string for each case, so an empty result after a refusal shows that no partly joined
    // path was written.
    CString out;
    const BOOL joined = VOKAppendRelativePath(u"C:\\Ext\\", c.relative, out);
    if (c.joined == nullptr) {
      EXPECT_FALSE(joined) << CString(c.relative).ToUtf8();
      EXPECT_TRUE(out.IsEmpty());
    } else {
      ASSERT_TRUE(joined) << CString(c.relative).ToUtf8();
      EXPECT_EQ(out.view(), std::u16string_view(c.joined));
    }
  }
}

}  // namespace
