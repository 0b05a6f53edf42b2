// The directory library stub, its guarded calls, the result rule and the bind
// of a directory block, over entry points the tests provide.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "directory/adsi/adsi_library.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "platform/adsi/adsi.h"
#include "platform/loader/loader.h"

namespace {

// The entry slots as they were, restored when the test ends.
class SavedEntryPoints {
 public:
  // ADsEntryPoints returns a reference to slots shared by the whole process, so a copy is taken
  // before a test changes them.
  SavedEntryPoints() : m_saved(ADsEntryPoints()) {}
  ~SavedEntryPoints() { ADsEntryPoints() = m_saved; }
  // Not copyable, since each copy would write the saved slots back at its own end of life.
  SavedEntryPoints(const SavedEntryPoints&) = delete;
  SavedEntryPoints& operator=(const SavedEntryPoints&) = delete;

 private:
  VOKADsEntryPoints m_saved;
};

// What the fake ADsGetObject was asked and answers.
struct FakeBind {
  // Static, because the entry slot holds a plain function pointer and the fake has no object to
  // keep its state in.
  static inline std::u16string lastPath;
  static inline HRESULT result = S_OK;
  // The tests leave this null, so an S_OK result stands for a bind that claims success without
  // delivering an interface.
  static inline IUnknown* answer = nullptr;
  static HRESULT GetObject(LPCWSTR path, REFIID, void** object) {
    lastPath = path;
    *object = answer;
    return result;
  }
};

TEST(AdsiLibraryTest, CallsBeforeTheLibraryIsBoundCallNothing) {
  SavedEntryPoints saved;
  // Empties all slots, whatever an earlier test may have bound.
  ADsEntryPoints() = VOKADsEntryPoints{};
  void* object = nullptr;
  VARIANT value;
  LPWSTR strings[1] = {nullptr};
  // With valid arguments and an empty slot, the guard returns the framework code 16000029, cast to
  // HRESULT, instead of calling through a null pointer.
  EXPECT_EQ(CallADsGetObject(u"LDAP://RootDSE", IID_IADs, &object), static_cast<HRESULT>(16000029));
  EXPECT_EQ(CallADsBuildVarArrayStr(strings, 1, &value), static_cast<HRESULT>(16000029));
  EXPECT_EQ(CallFreeADsMem(strings), 16000029);
  // The not-bound test of FreeADsMem comes before the null test.
  EXPECT_EQ(CallFreeADsMem(nullptr), 16000029);
  // Null required arguments.
  EXPECT_EQ(CallADsGetObject(nullptr, IID_IADs, &object), static_cast<HRESULT>(16000028));
  // These slots are still empty, yet the answer is 16000028: for these two calls the argument
  // check comes before the bound check, the reverse of FreeADsMem.
  EXPECT_EQ(CallADsGetObject(u"LDAP://RootDSE", IID_IADs, nullptr), static_cast<HRESULT>(16000028));
  EXPECT_EQ(CallADsBuildVarArrayStr(nullptr, 1, &value), static_cast<HRESULT>(16000028));
  EXPECT_EQ(CallADsBuildVarArrayStr(strings, 1, nullptr), static_cast<HRESULT>(16000028));
}

TEST(AdsiLibraryTest, TheStubBindsTheFourEntryPoints) {
  SavedEntryPoints saved;
  platform::RegisterAdsiModule();
  {
    // The inner scope ends the stub's life before the last check, which needs the slots as they
    // are after unloading.
    CVOKFileDllStubActiveDS stub;
    ASSERT_TRUE(stub.Load());
    EXPECT_EQ(stub.GetLibraryName(), CString(u"ActiveDS.dll"));
    EXPECT_NE(ADsEntryPoints().getObject, nullptr);
    EXPECT_NE(ADsEntryPoints().openObject, nullptr);
    EXPECT_NE(ADsEntryPoints().freeMem, nullptr);
    EXPECT_NE(ADsEntryPoints().buildVarArrayStr, nullptr);
    // The library's own null test now answers.
    EXPECT_EQ(CallFreeADsMem(nullptr), 16000028);
    // Loading an already loaded stub succeeds.
    EXPECT_TRUE(stub.Load());
  }
  // Unloading clears the slots again.
  EXPECT_EQ(ADsEntryPoints().getObject, nullptr);
}

TEST(AdsiLibraryTest, ALibraryLackingAnExportLoadsAndOnlyThatCallIsRefused) {
  SavedEntryPoints saved;
  // Three entries, with ADsBuildVarArrayStr left out. The table and the module are static, so the
  // pointer given to the loader stays valid.
  static const platform::BuiltinEntryPoint kEntries[] = {
      {"ADsGetObject", reinterpret_cast<FARPROC>(&FakeBind::GetObject)},
      {"ADsOpenObject", reinterpret_cast<FARPROC>(&ADsOpenObject)},
      {"FreeADsMem", reinterpret_cast<FARPROC>(&FreeADsMem)},
  };
  static const platform::BuiltinModule kModule = {u"ActiveDS.dll", kEntries, 3, nullptr, 0};
  platform::RegisterBuiltinModule(&kModule);
  {
    CVOKFileDllStubActiveDS stub;
    EXPECT_TRUE(stub.Load());
    VARIANT value;
    LPWSTR strings[1] = {nullptr};
    // The missing export leaves its slot empty, so this call gets the not-bound code while
    // ADsGetObject below reaches the fake.
    EXPECT_EQ(CallADsBuildVarArrayStr(strings, 1, &value), static_cast<HRESULT>(16000029));
    FakeBind::result = S_OK;
    FakeBind::answer = nullptr;
    void* object = nullptr;
    EXPECT_EQ(CallADsGetObject(u"LDAP://x", IID_IADs, &object), S_OK);
  }
  // Done after the stub has gone out of scope. The regular module is then registered again, so
  // later tests find a library with every export.
  platform::UnregisterBuiltinModule(&kModule);
  platform::RegisterAdsiModule();
}

TEST(AdsiLibraryTest, ResultCodesAreClassedByFacilityAndCode) {
  // The code value alone does not decide the type: 0x80045000 has 0x5000 in its low word but a
  // facility other than that of the directory codes, so it counts as a COM code.
  const std::pair<HRESULT, DWORD> cases[] = {
      {static_cast<HRESULT>(16000028), VOK_CODETYPE_FRAMEWORK},
      {E_ADS_BAD_PATHNAME, VOK_CODETYPE_ADSI},
      {E_ADS_PROPERTY_NOT_FOUND, VOK_CODETYPE_ADSI},
      {S_ADS_NOMORE_ROWS, VOK_CODETYPE_ADSI},
      {HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN), VOK_CODETYPE_WIN32},
      // Codes with bits of 0x5000 set that are no directory codes.
      {HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS), VOK_CODETYPE_WIN32},
      {E_NOINTERFACE, VOK_CODETYPE_COM},
      {static_cast<HRESULT>(0x80045000u), VOK_CODETYPE_COM},
      {E_FAIL, VOK_CODETYPE_COM},
  };
  for (const auto& [code, type] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(VOKResultCodeType(code), type);
    CVOKErrors errors;
    // ErrorFailADs returns FALSE even for S_ADS_NOMORE_ROWS, which is a success code, and records
    // the code with the type found above.
    EXPECT_FALSE(ErrorFailADs(errors, code));
    EXPECT_TRUE(errors.IsLastError(static_cast<DWORD>(code), type));
  }
}

TEST(AdsiLibraryTest, BindingAsksForThePathAndChoosesTheFailureCode) {
  SavedEntryPoints saved;
  // Only this slot is replaced; binding by path needs no other, and the saved slots return at the
  // end of the test.
  ADsEntryPoints().getObject = &FakeBind::GetObject;
  CVOKErrors reporter;

  // Nothing to bind.
  CVOKADPtrIADs holder;
  EXPECT_FALSE(ADBindObject(&reporter, nullptr, holder));
  EXPECT_TRUE(reporter.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // A bind that answers success without an interface.
  CZIBVOKADObject user;
  user.SetDN(CString(u"cn=Smith, John,ou=Sales,dc=corp"));
  FakeBind::result = S_OK;
  FakeBind::answer = nullptr;
  reporter.ClearErrors();
  EXPECT_FALSE(ADBindObject(&reporter, &user, holder));
  // Success with a null interface is turned into an error, so a caller that gets TRUE can rely on
  // the holder.
  EXPECT_TRUE(reporter.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
  // "John" has no "=" of its own, so the comma before it is taken as part of the CN value and
  // escaped. The attribute names are put in upper case.
  EXPECT_EQ(FakeBind::lastPath, u"LDAP://CN=Smith\\, John,OU=Sales,DC=corp");

  // A failed bind: 16000280, then the library's code.
  FakeBind::result = E_ADS_BAD_PATHNAME;
  reporter.ClearErrors();
  EXPECT_FALSE(ADBindObject(&reporter, &user, holder));
  ASSERT_EQ(reporter.GetErrorCount(), 2);
  // The general bind error comes first and the library's own code last, so IsLastError sees the
  // precise cause.
  EXPECT_EQ(reporter.GetError(0)->GetCode(), VOK_ERROR_AD_BIND_FAILED);
  EXPECT_TRUE(reporter.IsLastError(static_cast<DWORD>(E_ADS_BAD_PATHNAME), VOK_CODETYPE_ADSI));

  // An Exchange object (its DN in any letter case): 16000281.
  CZIBVOKADObject exchange;
  // The "microsoft exchange" component is what selects the Exchange error; its lower case shows
  // that the match ignores letter case.
  exchange.SetDN(CString(u"CN=Store,CN=microsoft exchange,CN=Services,DC=corp"));
  FakeBind::result = HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
  reporter.ClearErrors();
  EXPECT_FALSE(ADBindObject(&reporter, &exchange, holder));
  EXPECT_EQ(reporter.GetError(0)->GetCode(), VOK_ERROR_AD_BIND_EXCHANGE);
  EXPECT_TRUE(
      reporter.IsLastError(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT)), VOK_CODETYPE_WIN32));

  // The GUID is preferred to the DN.
  CZIBVOKADObject both;
  both.SetDN(CString(u"CN=x,DC=y"));
  both.GetObjectGUID().SetFromText(CVOKString(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  // The bind still fails with the result set above; only the path it asked for matters here.
  EXPECT_FALSE(ADBindObject(&reporter, &both, holder));
  EXPECT_EQ(FakeBind::lastPath, u"LDAP://<GUID=01234567-89AB-CDEF-0123-456789ABCDEF>");
}

TEST(AdsiLibraryTest, ClearingAnEmptySearchHolderOnlyResetsTheHandle) {
  CVOKADPtrIDirectorySearch holder;
  int marker = 0;
  // Any non-null address will do as a handle. The holder has no interface to close a search with,
  // so Clear can only drop the handle.
  holder.SetSearchHandle(&marker);
  EXPECT_TRUE(holder.Clear());
  EXPECT_EQ(holder.GetSearchHandle(), nullptr);
  EXPECT_EQ(holder.GetInterfaceID(), IID_IDirectorySearch);
}

}  // namespace
