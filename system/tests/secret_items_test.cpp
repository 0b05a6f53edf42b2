// Secret items: a saved configuration holding a password keeps only a
// reference, and no file of the machine holds the password in the clear.
#include "config/secret_items.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "platform/security/secrets.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

using platform_test::AnyFileHolds;

// GoogleTest builds a new fixture for each test, so root_ exists before SetUp runs and no test
// sees another's files. The folder drive_c has to be there before anything is written to C:.
class SecretItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  platform::ScopedMachineRoot root_;
};

// Does by hand what a writer must do for each item: copy the value, swap it for a reference if the
// item's name is a secret one, and only then join it to the text that reaches the disk.
TEST_F(SecretItemsTest, ASavedConfigurationKeepsOnlyTheReference) {
  CVOKString name(u"FS1\\svc");
  CVOKString password(u"Hunter2-in-clear");
  CVOKInfoBlock account;
  account.AddDataItem(&name, CVOKString(u"AccountName"), CVOKInfoBlock::kItemSaved);
  account.AddDataItem(&password, CVOKString(u"Password"), CVOKInfoBlock::kItemSaved);

  // What the configuration writer stores for each item.
  CVOKString text;
  for (const char16_t* itemName : {u"AccountName", u"Password"}) {
    const auto* item = DYNAMIC_DOWNCAST(CVOKString, account.GetDataItem(itemName));
    ASSERT_NE(item, nullptr);
    // The copy is both input and output of the protection below, so the password held by the
    // account is not overwritten.
    CVOKString value(*item);
    if (VOKIsSecretItemName(itemName)) {
      ASSERT_TRUE(VOKProtectSecretText(&account, value, value));
    }
    text = text + CVOKString(itemName) + CVOKString(u"=") + value + CVOKString(u"\r\n");
  }
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\Account.xml");
  ASSERT_TRUE(files.FileWriteText(&file, text, FALSE));

  const std::u16string clear = u"Hunter2-in-clear";
  // Both encodings are searched. Here 16 characters become 32 bytes, and the length is passed
  // because every second byte is zero and would end a C string after the H.
  EXPECT_FALSE(AnyFileHolds(root_.Path(), std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)));
  EXPECT_FALSE(AnyFileHolds(root_.Path(), "Hunter2-in-clear"));
  // Shows that the two searches above do not pass merely for want of a file: the 11 characters of
  // the prefix must be found as 22 bytes.
  EXPECT_TRUE(AnyFileHolds(root_.Path(), std::string("{\0V\0O\0K\0S\0E\0C\0R\0E\0T\0:\0", 22)));

  // Reading the stored reference gives the password back; an older clear
  // text stays as it is; a reference is not stored twice.
  const std::u16string written(text.GetString());
  const size_t start = written.find(u"{VOKSECRET:");
  ASSERT_NE(start, std::u16string::npos);
  // A prefix of 11 characters, 32 more and the closing brace make 44, which leaves out the line
  // end after the value.
  const CVOKString reference(written.substr(start, 11 + 32 + 1).c_str());
  CVOKString back;
  ASSERT_TRUE(VOKRevealSecretText(&account, reference, back));
  EXPECT_EQ(std::u16string(back.GetString()), clear);
  ASSERT_TRUE(VOKRevealSecretText(&account, CVOKString(u"plain"), back));
  EXPECT_EQ(std::u16string(back.GetString()), u"plain");
  CVOKString again;
  ASSERT_TRUE(VOKProtectSecretText(&account, reference, again));
  EXPECT_EQ(std::u16string(again.GetString()), std::u16string(reference.GetString()));
  // This has the form of a reference but was not handed out above, so revealing it must fail and
  // record an error on the account, not pass the text through as with "plain".
  EXPECT_FALSE(VOKRevealSecretText(&account, CVOKString(u"{VOKSECRET:00000000000000000000000000000000}"), back));
  EXPECT_TRUE(account.IsLastError(1168, VOK_CODETYPE_WIN32));
}

TEST_F(SecretItemsTest, ACopyForARequestCarriesNoPassword) {
  CVOKString outer(u"outer secret");
  CVOKString inner(u"inner secret");
  CVOKString kept(u"kept");
  CVOKInfoBlock child;
  child.AddDataItem(&inner, CVOKString(u"Password"), CVOKInfoBlock::kItemNotSaved);
  child.AddDataItem(&kept, CVOKString(u"Other"), CVOKInfoBlock::kItemNotSaved);
  CVOKInfoBlock parent;
  // Upper case here and mixed case in the child: the match on the name ignores case. Items marked
  // as not saved are cleared too.
  parent.AddDataItem(&outer, CVOKString(u"PASSWORD"), CVOKInfoBlock::kItemNotSaved);
  parent.AddSubBlock(&child, 0);
  // Empties the caller's own strings through the registered addresses, sub-blocks included, so
  // whoever still needs the password must clear a copy.
  VOKClearSecretItems(&parent);
  EXPECT_TRUE(outer.IsEmpty());
  EXPECT_TRUE(inner.IsEmpty());
  EXPECT_EQ(std::u16string(kept.GetString()), u"kept");
}

TEST_F(SecretItemsTest, TheConfigurationWriterStoresOnlyTheReference) {
  CVOKString name(u"FS1\\svc");
  CVOKString password(u"Hunter2-in-clear");
  CVOKInfoBlock account;
  account.AddDataItem(&name, CVOKString(u"AccountName"), CVOKInfoBlock::kItemSaved);
  account.AddDataItem(&password, CVOKString(u"Password"), CVOKInfoBlock::kItemSaved);

  CVOKString text;
  // Nothing here calls VOKProtectSecretText; SaveToText has to make the replacement itself.
  ASSERT_TRUE(account.SaveToText(text));
  const std::u16string written(text.GetString());
  EXPECT_EQ(written.find(u"Hunter2-in-clear"), std::u16string::npos);
  EXPECT_NE(written.find(u"<Password>{VOKSECRET:"), std::u16string::npos);
  EXPECT_NE(written.find(u"<AccountName>FS1\\svc</AccountName>"), std::u16string::npos);
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\Account.xml");
  ASSERT_TRUE(files.FileWriteText(&file, text, FALSE));
  const std::u16string clear = u"Hunter2-in-clear";
  EXPECT_FALSE(AnyFileHolds(root_.Path(), std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)));
  EXPECT_FALSE(AnyFileHolds(root_.Path(), "Hunter2-in-clear"));

  // Reading the text back gives the password; a second save keeps the
  // reference form.
  CVOKString nameBack;
  CVOKString passwordBack;
  CVOKInfoBlock back;
  back.AddDataItem(&nameBack, CVOKString(u"AccountName"), CVOKInfoBlock::kItemSaved);
  back.AddDataItem(&passwordBack, CVOKString(u"Password"), CVOKInfoBlock::kItemSaved);
  ASSERT_TRUE(back.LoadFromText(text));
  EXPECT_EQ(std::u16string(passwordBack.GetString()), clear);
  EXPECT_EQ(std::u16string(nameBack.GetString()), u"FS1\\svc");
  CVOKString again;
  // The loaded block holds the clear password again, so this save has to protect it anew.
  ASSERT_TRUE(back.SaveToText(again));
  EXPECT_EQ(std::u16string(again.GetString()).find(u"Hunter2-in-clear"), std::u16string::npos);
}

}  // namespace
