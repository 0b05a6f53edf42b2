// The directory settings blocks of a server: their defaults, where their
// configuration lives, and which server's global options a block finds.
#include "directory/accounts/ad_settings.h"

#include <gtest/gtest.h>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "system/shares/share_blocks.h"
#include "platform/win32/paths.h"
#include "infoblock/block/infoblock_config.h"

namespace {

TEST(ADSettingsTest, Defaults) {
  CZIBVOKADOptionsGlobal options;
  EXPECT_EQ(options.GetMailboxEnumType().GetValue(), 0u);
  EXPECT_EQ(options.GetConfigID(), 1u);
  CZIBVOKADServerPermissionsProcessing permissions;
  EXPECT_EQ(permissions.GetType().GetValue(), 1u);
  EXPECT_EQ(permissions.GetConfigID(), 1u);
  EXPECT_TRUE(permissions.GetGroup().IsKindOf(RUNTIME_CLASS(CZIBVOKADGroup)));
  EXPECT_EQ(permissions.GetGroup().GetParent(), &permissions);
}

TEST(ADSettingsTest, PermissionsOutsideAServerHaveNoConfigurationFolder) {
  CZIBVOKADServerPermissionsProcessing permissions;
  CVOKString folder;
  EXPECT_FALSE(permissions.GetConfigFolderPath(folder));
  EXPECT_TRUE(permissions.HasErrorCode(16000115));
}

TEST(ADSettingsTest, GlobalOptionsComeFromTheServerThatHoldsThem) {
  platform::ScopedMachineRoot root;
  CVOKInfoBlock loose;
  EXPECT_EQ(GetADOptionsGlobal(&loose), nullptr);
  EXPECT_TRUE(loose.HasErrorCode(16000115));
  EXPECT_EQ(GetADOptionsGlobal(nullptr), nullptr);

  // A server without options gets them, with their defaults; they are read
  // from the server's settings folder, which this server has none of.
  CZIBVOKADServer outer;
  auto* inner = static_cast<CZIBVOKADServer*>(outer.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADServer), 0, CString(), -1));
  ASSERT_NE(inner, nullptr);
  CVOKInfoBlock* child = inner->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(), -1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetADOptionsGlobal(child), nullptr);
  EXPECT_TRUE(child->HasErrorCode(16000115));
  CZIBVOKADOptionsGlobal* made = nullptr;
  for (INT i = 0; i < inner->GetSubBlockCount() && made == nullptr; ++i) {
    made = DYNAMIC_DOWNCAST(CZIBVOKADOptionsGlobal, inner->GetSubBlockAt(i));
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetMailboxEnumType().GetValue(), 0u);

  // Options held further up win over a nearer server without them.
  CZIBVOKADServer top;
  auto* held =
      static_cast<CZIBVOKADOptionsGlobal*>(top.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1));
  held->GetMailboxEnumType().SetValue(2);
  CVOKReadSuppressScope kept(held);  // its configuration counts as read
  auto* nearer = static_cast<CZIBVOKADServer*>(top.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADServer), 0, CString(), -1));
  CVOKInfoBlock* below = nearer->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(), -1);
  EXPECT_EQ(GetADOptionsGlobal(below), held);
}

}  // namespace

namespace {

// With the registry bound as a program binds it, the shares layer takes the
// directory's server class for its server blocks: no class needs installing.
TEST(ADSettingsTest, TheSharesLayerKnowsTheDirectoryServerAsItsServer) {
  InitDirectoryLibrary();
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                      &SystemClassRecords,    &EngineClassRecords,
                                                      &ServiceClassRecords,   &DirectoryClassRecords};
  RegisterAllClasses(kLibraries);
  VOKSetServerBlockClass(nullptr);
  CZIBVOKADServer server;
  CZIBVOKADServerCurrent current;
  CZIBVOKADContainer container;
  EXPECT_TRUE(VOKIsServerBlock(&server));
  EXPECT_TRUE(VOKIsServerBlock(&current));
  EXPECT_FALSE(VOKIsServerBlock(&container));
}

// The group the settings name is kept with them: read back from their
// persisted text, the settings name the same group.
TEST(ADSettingsTest, PermissionsKeepTheirGroup) {
  InitDirectoryLibrary();
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                      &SystemClassRecords,    &EngineClassRecords,
                                                      &ServiceClassRecords,   &DirectoryClassRecords};
  RegisterAllClasses(kLibraries);
  CZIBVOKADServerPermissionsProcessing permissions;
  permissions.GetType().SetValue(0);
  ASSERT_TRUE(
      permissions.GetGroup().GetObjectGUID().SetFromText(CVOKString(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}")));
  permissions.GetGroup().SetDN(CString(u"CN=Mail Admins,CN=Users,DC=example,DC=test"));
  CVOKString text;
  ASSERT_TRUE(permissions.SaveToText(text));
  CZIBVOKADServerPermissionsProcessing readBack;
  ASSERT_TRUE(readBack.LoadFromText(text)) << text.GetCString().ToUtf8();
  EXPECT_EQ(readBack.GetType().GetValue(), 0u);
  EXPECT_TRUE(readBack.GetGroup().GetObjectGUID().IsEqual(permissions.GetGroup().GetObjectGUID()))
      << text.GetCString().ToUtf8();
  EXPECT_EQ(readBack.GetGroup().GetDN().GetCString(), permissions.GetGroup().GetDN().GetCString());
  EXPECT_EQ(&readBack.GetGroup(), DYNAMIC_DOWNCAST(CZIBVOKADGroup, readBack.FindSubBlock(CString(u"ADGroup"))));
}

}  // namespace
