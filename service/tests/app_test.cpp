// The application object: accessors that answer empty without an application
// and after it ended, the first application being the process's, product texts
// and version, the application path with one backslash, folder paths inside the
// application folder, key numbers, thread information and named objects per
// key, and the window registry dropping closed windows.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "service/app.h"
#include "service/tests/app_fixture.h"
#include "system/access/dll_stub.h"
#include "system/access/product_blocks.h"

namespace service_tests {
namespace {

// Without an application every accessor answers its empty value and the log
// writes nothing; the same holds again after an application has ended.
void ExpectEmptyAccessors() {
  EXPECT_EQ(GetApp(), nullptr);
  EXPECT_TRUE(AppPathGet().IsEmpty());
  EXPECT_EQ(GetAppService(), nullptr);
  EXPECT_EQ(GetAppConsole(), nullptr);
  EXPECT_EQ(GetAppMainThreadID(), 0u);
  EXPECT_EQ(GetAppMainWindow(), nullptr);
  EXPECT_EQ(AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfoOutlook)), nullptr);
  EXPECT_EQ(GetNetMsgMessageModule(), nullptr);
  EXPECT_EQ(GetWinHttpMessageModule(), nullptr);
  CString path(u"stale");
  EXPECT_FALSE(GetAppFolderPath(u"FolderPathReports", path));
  EXPECT_TRUE(path.IsEmpty());
  path = u"stale";
  EXPECT_FALSE(GetAppProductFilesPath(path));
  EXPECT_TRUE(path.IsEmpty());
  CString code(u"stale");
  EXPECT_FALSE(GetAppProductCode(code));
  EXPECT_TRUE(code.IsEmpty());
  EXPECT_EQ(GetKeyNumber(7), 0);
  EXPECT_EQ(GetThreadInfo(7), nullptr);
  EXPECT_EQ(GetAppNamedObject(u"Anything"), nullptr);
  EXPECT_EQ(GetParentWindow(nullptr), nullptr);
  WriteLogMessage(CVOKString(u"nobody writes this"));
}

TEST_F(AppTest, AccessorsAnswerEmptyWithoutAnApplicationAndAfterItEnds) {
  ExpectEmptyAccessors();
  {
    CTestApp app(ProgramFolder());
    InstallResources();
    ASSERT_EQ(GetApp(), &app);
  }
  ExpectEmptyAccessors();
  EXPECT_EQ(GetApplication(), nullptr);
}

TEST_F(AppTest, TheFirstApplicationIsTheProcesssUntilAnotherStarts) {
  InstallResources();
  InstallOutlook(0x000A0000, 0);
  CTestApp first(ProgramFolder());
  CTestApp second(ProgramFolder());
  EXPECT_EQ(GetApp(), &first);
  ASSERT_TRUE(second.Startup());
  EXPECT_EQ(GetApp(), &second);
  EXPECT_EQ(GetAppMainThreadID(), second.GetMainThreadInfo().GetThreadID());
  EXPECT_NE(GetAppMainThreadID(), 0u);
  EXPECT_EQ(GetCurrentThreadInfo(), &second.GetMainThreadInfo());
}

TEST_F(AppTest, ProductTextsAndVersionAreSetByConstruction) {
  CTestApp app(ProgramFolder());
  EXPECT_EQ(app.GetProductCode().GetCString(), CString(u"QK"));
  EXPECT_EQ(app.GetCompany().GetCString(), CString(u"Brindlecove"));
  EXPECT_EQ(app.GetProduct().GetCString(), app.GetProductGeneric().GetCString());
  const mVERSION& version = app.GetVersion();
  EXPECT_EQ(version.GetMajor(), 7u);
  EXPECT_EQ(version.GetMinor(), 0u);
  EXPECT_EQ(version.GetBuild(), 2006u);
  EXPECT_EQ(version.GetRevision(), 1013u);
  EXPECT_TRUE(app.GetCheckMapiClient());
  EXPECT_FALSE(app.GetCheckOperatingSystem());
  EXPECT_FALSE(app.GetCheckDirectory());
  EXPECT_TRUE(GetApplication()->IsMapiClientCheckOn());
  EXPECT_EQ(GetApplication()->GetProductGeneric(), CString(u"Mail Steward"));
  // The items are the application's named values.
  CVOKString code;
  ASSERT_TRUE(app.ReadNamedValue(u"ProductCode", &code));
  EXPECT_EQ(code.GetCString(), CString(u"QK"));
}

TEST_F(AppTest, AppPathAlwaysEndsWithOneBackslash) {
  CTestApp app(ProgramFolder());
  for (const char16_t* path : {u"C:\\Folder", u"C:\\Folder\\"}) {
    AppPathSet(path);
    EXPECT_EQ(AppPathGet(), CString(u"C:\\Folder\\")) << std::u16string(path).size();
  }
}

TEST_F(AppTest, FolderPathsLieInTheApplicationFolder) {
  InstallResources();
  InstallOutlook(0x000A0000, 0);
  CTestApp app(ProgramFolder());
  ASSERT_TRUE(app.Startup());
  CString path;
  ASSERT_TRUE(GetAppFolderPath(u"FolderPathResources", path));
  EXPECT_EQ(path, ProgramFolder() + u"Resources\\");
  CString reports;
  ASSERT_TRUE(GetAppFolderPath(u"folderpathREPORTS", reports));
  CString name;
  ASSERT_TRUE(GetAppFolderName(u"FolderPathReports", name));
  EXPECT_EQ(reports, ProgramFolder() + name + u"\\");
  // The seam answers the same folders to the lower layers.
  CString settings;
  ASSERT_TRUE(GetApplication()->GetFolderPath(u"FolderPathSettings", settings));
  EXPECT_EQ(settings.Left(ProgramFolder().GetLength()), ProgramFolder());
  CString unknown(u"stale");
  EXPECT_FALSE(GetAppFolderPath(u"FolderPathNowhere", unknown));
  EXPECT_TRUE(unknown.IsEmpty());
}

// The product-files folder lies in the application folder on every service,
// not relative to whatever the current folder is.
TEST_F(AppTest, TheProductFilesFolderIsResolvedAgainstTheApplicationPath) {
  InstallResources();
  InstallOutlook(0x000A0000, 0);
  CTestApp app(ProgramFolder());
  ASSERT_TRUE(app.Startup());
  CString name;
  ASSERT_TRUE(GetAppFolderName(u"FolderPathProductFiles", name));
  ASSERT_FALSE(name.IsEmpty());
  CString path;
  ASSERT_TRUE(GetAppProductFilesPath(path));
  EXPECT_EQ(path, ProgramFolder() + name + u"\\");
  CString viaKey;
  ASSERT_TRUE(GetAppFolderPath(u"FolderPathProductFiles", viaKey));
  EXPECT_EQ(viaKey, path);
  CVOKString computed;
  ASSERT_TRUE(app.ReadNamedValue(u"FolderPathProductFiles", &computed));
  EXPECT_EQ(computed.GetCString(), path);
}

TEST_F(AppTest, KeyNumbersStartAtTenAndStay) {
  CTestApp app(ProgramFolder());
  EXPECT_EQ(GetKeyNumber(0), 0);
  EXPECT_EQ(GetKeyNumber(501), 10);
  EXPECT_EQ(GetKeyNumber(502), 11);
  EXPECT_EQ(GetKeyNumber(503), 12);
  EXPECT_EQ(GetKeyNumber(501), 10);
}

TEST_F(AppTest, ThreadInformationAndNamedObjectsAreKeptPerKey) {
  CTestApp app(ProgramFolder());
  CZIBVOKThreadInfo* info = GetThreadInfo(4242);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetThreadID(), 4242u);
  EXPECT_EQ(GetThreadInfo(4242), info);
  EXPECT_EQ(GetThreadInfo(0), nullptr);
  CVOKString object;
  app.SetNamedObject(u"Root", &object);
  EXPECT_EQ(GetAppNamedObject(u"Root"), &object);
  EXPECT_EQ(GetAppNamedObject(u""), nullptr);
  EXPECT_EQ(GetAppNamedObject(u"Other"), nullptr);
}

TEST_F(AppTest, TheWindowRegistryDropsRecordsOfWindowsThatAreGone) {
  CTestApp app(ProgramFolder());
  CVOKAppWindowInfo record;
  EXPECT_FALSE(app.GetWindows().Add(record));      // no window
  record.window = reinterpret_cast<HWND>(0x7777);  // no such window
  record.shownClassId = 13000337;
  EXPECT_TRUE(app.GetWindows().Add(record));
  CZIBVOKProductInfoOutlook shown;
  EXPECT_EQ(app.GetWindows().FindForBlock(&shown, nullptr), nullptr);
  EXPECT_EQ(app.GetWindows().GetCount(), 0);
}

// --- Application-wide objects -------------------------------------------------------

std::vector<std::string>& Deleted() {
  static std::vector<std::string> deleted;
  return deleted;
}

class CTestStub : public CVOKFileDllStub {
  DECLARE_DYNCREATE(CTestStub)

 public:
  ~CTestStub() override { Deleted().push_back("stub"); }
};
IMPLEMENT_DYNCREATE(CTestStub, CVOKFileDllStub)

class CTestWideObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestWideObject)

 public:
  ~CTestWideObject() override { Deleted().push_back("object"); }
};
IMPLEMENT_DYNCREATE(CTestWideObject, CVOKInfoBlock)

TEST_F(AppTest, TheLibraryStubsOutliveEveryOtherApplicationWideObject) {
  Deleted().clear();
  CZIBVOKAppWideObjects objects;
  for (const CRuntimeClass* runtimeClass : {RUNTIME_CLASS(CTestStub), RUNTIME_CLASS(CTestWideObject),
                                            RUNTIME_CLASS(CTestWideObject), RUNTIME_CLASS(CTestStub)}) {
    ASSERT_NE(objects.CreateSubBlock(runtimeClass, 0, CString(), -1), nullptr);
  }
  objects.RemoveAllObjects();
  EXPECT_EQ(Deleted(), (std::vector<std::string>{"object", "object", "stub", "stub"}));
  EXPECT_EQ(objects.GetSubBlockCountDirect(), 0);
}

TEST_F(AppTest, ApplicationWideObjectsAreMadeOnceInOrder) {
  CTestApp app(ProgramFolder());
  CZIBVOKAppWideObjects& objects = app.GetAppWideObjects();
  ASSERT_TRUE(objects.Initialize());
  // The classes built so far, in the order they are made.
  std::vector<DWORD> ids;
  for (INT i = 0; i < objects.GetSubBlockCountDirect(); ++i) ids.push_back(objects.GetSubBlockAt(i)->GetClassID());
  const std::vector<DWORD> expected = {13000311, 13000312, 13000337, 13000338};
  EXPECT_EQ(ids, expected);
  CVOKInfoBlock* outlook = AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfoOutlook));
  ASSERT_NE(outlook, nullptr);
  EXPECT_EQ(outlook, objects.GetSubBlockAt(2));
  // A class not among them is made on first request, once.
  CVOKInfoBlock* product = AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfo));
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfo)), product);
  EXPECT_EQ(AppWideObjectGet(nullptr), nullptr);
}

// The application-wide objects are searched by every thread, by class (a
// lookup's class step answers an object already made without the
// find-or-make's lock) and by name, while another thread has objects made on
// their first use: each search meets the list whole, before or after an
// object joins it.
using AppWideObjectsThreadsTest = AppTest;

TEST_F(AppWideObjectsThreadsTest, SearchesMeetTheListWholeWhileAnotherThreadAddsToIt) {
  CTestApp app(ProgramFolder());
  CZIBVOKAppWideObjects& objects = app.GetAppWideObjects();
  ASSERT_TRUE(objects.Initialize());
  CVOKInfoBlock* outlook = AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfoOutlook));
  ASSERT_NE(outlook, nullptr);
  std::atomic<bool> searching{false};
  std::atomic<bool> made{false};
  std::atomic<int> wrong{0};
  std::thread searcher([&] {
    const CVOKLookup byClass(RUNTIME_CLASS(CZIBVOKProductInfoOutlook));
    const CVOKLookup byName(CString(u"AppWideObjects.ProductInfoOutlook"));
    searching = true;
    // While the objects are made, and as many searches again after.
    for (int after = 0; after < 200;) {
      if (VOKFindByLookup(&objects, byClass, TRUE) != outlook) ++wrong;
      if (VOKFindByLookup(&app, byName, FALSE) != outlook) ++wrong;
      if (made) ++after;
    }
  });
  while (!searching) std::this_thread::yield();
  const std::vector<const CRuntimeClass*> classes = {RUNTIME_CLASS(CZIBVOKProductInfo), RUNTIME_CLASS(CTestWideObject),
                                                     RUNTIME_CLASS(CVOKInfoBlock)};
  std::vector<CVOKInfoBlock*> madeObjects;
  for (const CRuntimeClass* runtimeClass : classes) madeObjects.push_back(AppWideObjectGet(runtimeClass));
  made = true;
  searcher.join();
  EXPECT_EQ(wrong.load(), 0);
  for (size_t i = 0; i < classes.size(); ++i) {
    ASSERT_NE(madeObjects[i], nullptr);
    EXPECT_EQ(madeObjects[i]->GetRuntimeClass(), classes[i]);
    EXPECT_EQ(AppWideObjectGet(classes[i]), madeObjects[i]) << "made once";
  }
}

// A lookup that names an application-wide object's class finds it, made on
// first use like every application-wide object: the lookups the system's
// texts hold ("<%Application.AppWideObjects.ADUserCurrent.sAMAccountName%>")
// name objects that start-up does not make.
TEST_F(AppTest, ALookupOfAnApplicationWideObjectsClassMakesItOnFirstUse) {
  CTestApp app(ProgramFolder());
  CZIBVOKAppWideObjects& objects = app.GetAppWideObjects();
  ASSERT_TRUE(objects.Initialize());
  const CVOKLookup lookup(CString(u"AppWideObjects.ProductInfo"));
  CVOKObject* found = VOKFindByLookup(&app, lookup, FALSE);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKProductInfo));
  EXPECT_EQ(VOKFindByLookup(&app, lookup, FALSE), found) << "made once";
  EXPECT_EQ(AppWideObjectGet(RUNTIME_CLASS(CZIBVOKProductInfo)), found);
  // A name that is no class still finds nothing.
  EXPECT_EQ(VOKFindByLookup(&app, CVOKLookup(CString(u"AppWideObjects.NoSuchObject")), FALSE), nullptr);
}

}  // namespace
}  // namespace service_tests
