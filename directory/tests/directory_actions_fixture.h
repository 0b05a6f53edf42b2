// Shared set-up of the directory action tests: the class registry bound as a
// program binds it, a fresh machine root, the directory library registered,
// an application whose application-wide objects hold the directory stub and
// root, and the test program's private directory server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/classes.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/actions/security_actions.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/com/dispatch.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace directory_action_tests {

// Text of the directory (UTF-8) as the system's text, and back.
inline CString Text(const std::string& utf8) { return CString::FromUtf8(utf8); }
inline std::u16string Utf16Of(const std::string& utf8) { return std::u16string(Text(utf8).view()); }
inline std::string Utf8(const CString& text) { return text.ToUtf8(); }

// The codes on a block's error list, oldest first.
inline std::vector<DWORD> Codes(const CVOKErrors& block) {
  std::vector<DWORD> codes;
  for (INT i = 0; i < block.GetErrorCount(); ++i) codes.push_back(block.GetError(i)->GetCode());
  return codes;
}

// The first code on a block's error list, 0 when there is none.
inline DWORD FirstCode(const CVOKErrors& block) {
  const std::vector<DWORD> codes = Codes(block);
  return codes.empty() ? 0 : codes.front();
}

// A text in lower case (ASCII).
inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The codes as text, for failure messages.
inline std::string CodesText(const CVOKErrors& block) {
  std::string text;
  for (INT i = 0; i < block.GetErrorCount(); ++i) {
    text += std::to_string(block.GetError(i)->GetCode()) + "/" + std::to_string(block.GetError(i)->GetCodeType()) + " ";
  }
  return text;
}

class CDirectoryTestApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

class DirectoryActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDirectoryLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_app = std::make_unique<CDirectoryTestApp>();
    ASSERT_TRUE(m_app->GetAppWideObjects().Initialize());
    m_base = Text(server.Expect("BASE"));
  }
  void TearDown() override { m_app.reset(); }

  static testing_directory::DirectoryServer& Server() { return testing_directory::SharedDirectoryServer(); }
  CString Expect(const char* key) const { return Text(Server().Expect(key)); }
  CZIBVOKADRoot* Root() { return DYNAMIC_DOWNCAST(CZIBVOKADRoot, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKADRoot))); }
  // The directory root, initialised (its first look-up reads RootDSE).
  void InitRoot() {
    CVOKInfoBlock probe;
    ASSERT_NE(VOKFindByLookup(&probe, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE), nullptr);
  }
  // A DN below the domain's.
  CString Below(const char16_t* relative) const { return CString(relative) + u"," + m_base; }

  platform::ScopedMachineRoot m_root;
  std::unique_ptr<CDirectoryTestApp> m_app;
  CString m_base;
};

// An access-control entry as the directory holds it.
struct Ace {
  LONG type = -1;
  LONG flags = -1;
  LONG mask = 0;
  std::u16string trustee;
};

// The entries of the object's list as the directory holds them now, read
// through a fresh block; the list's revision too.
inline std::vector<Ace> ReadAces(const CString& dn, LONG* revision = nullptr) {
  std::vector<Ace> aces;
  CZIBVOKADObject object;
  object.SetDN(dn);
  CZAVOKADObjectOpenAccessControlList open;
  if (!open.Run(&object, FALSE)) return aces;
  auto* holder = DYNAMIC_DOWNCAST(CVOKPtrIUnknown, object.GetDataItem(u"InterfaceAccessControlList"));
  auto* acl = holder != nullptr ? ADHeldInterface<IADsAccessControlList>(*holder) : nullptr;
  if (acl == nullptr) return aces;
  if (revision != nullptr) acl->get_AclRevision(revision);
  IUnknown* unknown = nullptr;
  if (FAILED(acl->get__NewEnum(&unknown)) || unknown == nullptr) return aces;
  IEnumVARIANT* items = nullptr;
  unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items));
  unknown->Release();
  if (items == nullptr) return aces;
  VARIANT item;
  VariantInit(&item);
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    IADsAccessControlEntry* entry = nullptr;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr) {
      item.pdispVal->QueryInterface(IID_IADsAccessControlEntry, reinterpret_cast<void**>(&entry));
    }
    if (entry != nullptr) {
      Ace ace;
      entry->get_AceType(&ace.type);
      entry->get_AceFlags(&ace.flags);
      entry->get_AccessMask(&ace.mask);
      BSTR trustee = nullptr;
      entry->get_Trustee(&trustee);
      if (trustee != nullptr) ace.trustee = trustee;
      SysFreeString(trustee);
      entry->Release();
      aces.push_back(ace);
    }
    VariantClear(&item);
  }
  items->Release();
  return aces;
}

}  // namespace directory_action_tests
