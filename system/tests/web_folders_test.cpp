// Web folders without the directory library: the server's class is not
// registered, so a folder has no server and answers as an unconfigured one.
#include "system/shares/web_folders.h"

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "system/classes.h"

namespace {

TEST(WebFoldersWithoutServerClass, TheFolderHasNoServerAndNoDiskPath) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZIBVOKFolderWeb folder;
  EXPECT_EQ(folder.GetServer(), nullptr);
  folder.GetWebSiteName() = CVOKString(CString(u"www.example.org"));
  folder.GetSubfolderPath() = CVOKString(CString(u"files"));
  EXPECT_FALSE(folder.IsConfigured());

  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(folder.GetComputedValue(CString(u"HTTPPath"), holder));
  CVOKString text;
  holder.GetPtr()->GetDisplayText(text);
  EXPECT_EQ(text.GetCString(), CString(u"http://www.example.org/files"));
  EXPECT_FALSE(folder.GetComputedValue(CString(u"FullPath"), holder));
  EXPECT_GT(folder.GetErrorCount(), 0);

  CZAVOKIISServerPathWWWRootRead read;
  CVOKInfoBlock block;
  EXPECT_FALSE(read.Run(&block, FALSE));
}

}  // namespace
