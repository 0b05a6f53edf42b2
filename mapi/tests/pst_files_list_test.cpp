// The lists of PST files: the list of the files a server has open is a
// list of PST files with a class ID of its own.
#include <gtest/gtest.h>

#include <memory>

#include "mapi/classes.h"
#include "mapi/options/mapi_options.h"

namespace {

TEST(PSTFilesListTest, TheActiveListIsAListOfPSTFilesWithItsOwnClassID) {
  InitMapiLibrary();
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CZIBVOKPSTFilesActive)->CreateObject());
  auto* active = DYNAMIC_DOWNCAST(CZIBVOKPSTFilesActive, made.get());
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetClassID(), 13000328u);
  EXPECT_TRUE(active->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFiles)));
  CZIBVOKPSTFiles plain;
  EXPECT_EQ(active->GetDataItemCount(), plain.GetDataItemCount());
  EXPECT_EQ(active->GetSubBlockClass(), plain.GetSubBlockClass());
  CZIBVOKPSTFile* file = active->AddPSTFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(active->GetSubBlockCount(), 1);
}

}  // namespace
