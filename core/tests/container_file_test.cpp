// The file value: a new one has no file and mode 0, and clearing or destroying
// it closes its file; it is an exported core class.
#include "core/containers/file.h"

#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

#include "core/classes.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace {

class CVOKFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_at_start_ = platform::OpenHandleCount();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), open_at_start_) << "a test left a file open"; }

  // TRUE when nobody holds the file open: an exclusive open succeeds.
  static bool NobodyHasItOpen(const char16_t* path) {
    CFile probe;
    return probe.Open(path, CFile::modeRead | CFile::shareExclusive) != FALSE;
  }

  static void OpenExclusive(CVOKFile& file, const char16_t* path, DWORD mode) {
    ASSERT_TRUE(file.GetFile().Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    file.SetOpenMode(mode);
    ASSERT_FALSE(NobodyHasItOpen(path));
  }

  platform::ScopedMachineRoot root_;
  size_t open_at_start_ = 0;
};

TEST_F(CVOKFileTest, ANewValueHasNoFileAndModeZero) {
  CVOKFile file;
  EXPECT_FALSE(file.GetFile().IsOpen());
  EXPECT_EQ(file.GetOpenMode(), CVOKFile::kOpenModeRead);
  EXPECT_EQ(file.GetOpenModeValue().GetValue(), 0u);
  file.GetOpenModeValue().SetValue(2);
  EXPECT_EQ(file.GetOpenMode(), CVOKFile::kOpenModeCreate);
}

TEST_F(CVOKFileTest, ClearClosesTheFileAndResetsTheMode) {
  CVOKFile file;
  OpenExclusive(file, u"C:\\a.txt", CVOKFile::kOpenModeWrite);
  EXPECT_FALSE(file.Clear()) << "answers as the root's Clear";
  EXPECT_FALSE(file.GetFile().IsOpen());
  EXPECT_EQ(file.GetOpenMode(), 0u);
  EXPECT_TRUE(NobodyHasItOpen(u"C:\\a.txt"));

  // Without an open file only the mode is reset.
  file.SetOpenMode(CVOKFile::kOpenModeCreate);
  EXPECT_FALSE(file.Clear());
  EXPECT_EQ(file.GetOpenMode(), 0u);
}

TEST_F(CVOKFileTest, DestructionClosesTheFile) {
  {
    CVOKFile file;
    OpenExclusive(file, u"C:\\b.txt", CVOKFile::kOpenModeCreate);
  }
  EXPECT_TRUE(NobodyHasItOpen(u"C:\\b.txt"));

  // Also when destroyed through the root, as values are held.
  std::unique_ptr<CObject> object(RUNTIME_CLASS(CVOKFile)->CreateObject());
  CVOKFile* file = AfxDynamicDownCast<CVOKFile>(object.get());
  ASSERT_NE(file, nullptr);
  OpenExclusive(*file, u"C:\\c.txt", CVOKFile::kOpenModeRead);
  object.reset();
  EXPECT_TRUE(NobodyHasItOpen(u"C:\\c.txt"));
}

TEST(CVOKFileRecord, IsAnExportedCoreClass) {
  EXPECT_TRUE(RUNTIME_CLASS(CVOKFile)->IsDerivedFrom(RUNTIME_CLASS(CVOKObject)));
  EXPECT_EQ(RUNTIME_CLASS(CVOKFile)->m_pBaseClass, RUNTIME_CLASS(CVOKObject));
  size_t count = 0;
  const CRuntimeClass* const* records = CoreClassRecords(&count);
  int found = 0;
  for (size_t i = 0; i < count; ++i) found += records[i] == RUNTIME_CLASS(CVOKFile) ? 1 : 0;
  EXPECT_EQ(found, 1);
}

}  // namespace
