// A small info-block tree, a class registry with persisted names and an
// application whose resources expand placeholders with the lookup language.
//
//   Root (CTestApp-less root block "Root")
//   └─ Server1 (CTestServer, DisplayName "Alpha", Type 3)
//      ├─ E1, E2, E3 (CTestException, user-configured, Size 10/20/30, Type 3/4/3)
//      ├─ C1 (CTestCondition) └─ C2 (CTestCondition, below C1)
//      └─ Items (CVOKInfoBlock)
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/lookup/placeholders.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "testsupport/fake_application.h"
#include "config/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"

// The data items every test block has.
class CTestBlock : public CVOKInfoBlock {
  // RUNTIME_CLASS and CreateSubBlock depend on this declaration. The matching IMPLEMENT_DYNCREATE
  // lines are in lookup_parse_test.cpp, so a test program that uses the fixture must link that
  // file too.
  DECLARE_DYNCREATE(CTestBlock)

 public:
  CTestBlock() : CVOKInfoBlock(13900000) {
    // Items are registered by address under the name that lookup paths use, which need not
    // resemble the member: m_mail is reached as MailSubject.
    AddDataItem(&m_displayName, u"DisplayName", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_type, u"Type", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_size, u"Size", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_note, u"Note", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_mail, u"MailSubject", CVOKInfoBlock::kItemNotSaved);
    SetEnabledDataItem(&m_enabled, CVOKInfoBlock::kItemSaved);
    SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved);
  }
  CVOKString m_displayName;
  mDWORD m_type;
  mDWORD m_size;
  CVOKString m_note;
  // Placeholders in a literal string are given back as written, where the same text in m_note
  // would be expanded.
  CVOKStringLiteral m_mail;
  mBOOL m_enabled{TRUE};
  CVOKString m_key;
};

// Adds no items. The classes derived from CTestBlock differ only in their runtime class, which is
// what Class= in a path selects by.
class CTestServer : public CTestBlock {
  DECLARE_DYNCREATE(CTestServer)

 public:
  CTestServer() = default;
};

class CTestException : public CTestBlock {
  DECLARE_DYNCREATE(CTestException)

 public:
  CTestException() = default;
};

class CTestCondition : public CTestBlock {
  DECLARE_DYNCREATE(CTestCondition)

 public:
  CTestCondition() = default;
};

// The application block.
class CTestApplication : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestApplication)

 public:
  // This ID has no row in CNamedClassRegistry, so no class name or number looked up there leads to
  // the root block's class.
  CTestApplication() : CVOKInfoBlock(13900009) {}
};

// Knows the test classes by ID and by persisted name.
class CNamedClassRegistry : public IVOKClassRegistry {
 public:
  CNamedClassRegistry() = default;
  CNamedClassRegistry(const CNamedClassRegistry&) = delete;
  CNamedClassRegistry& operator=(const CNamedClassRegistry&) = delete;

  const CRuntimeClass* GetClass(DWORD classId) const override {
    for (const auto& row : kRows) {
      if (row.id == classId) return row.runtimeClass;
    }
    return nullptr;
  }
  // Text that starts with a digit is read as an ID and never tried as a name. Reading stops at the
  // first other character, so 13900001x gives ID 13900001 and the server class. Names must match
  // in case: Server is found, server is not. Unknown IDs and names give null.
  const CRuntimeClass* FindClass(const CString& text) const override {
    if (!text.IsEmpty() && text[0] >= u'0' && text[0] <= u'9') {
      DWORD id = 0;
      for (char16_t c : text.view()) {
        if (c < u'0' || c > u'9') break;
        id = id * 10 + static_cast<DWORD>(c - u'0');
      }
      return GetClass(id);
    }
    for (const auto& row : kRows) {
      if (text.Compare(row.name) == 0) return row.runtimeClass;
    }
    return nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    for (const auto& row : kRows) {
      if (row.runtimeClass == runtimeClass) return row.id;
    }
    // 0 means no ID. Classes are compared by address, so CTestBlock, the base of the three listed
    // classes, gets 0 as well.
    return 0;
  }

 private:
  struct Row {
    DWORD id;
    LPCWSTR name;
    const CRuntimeClass* runtimeClass;
  };
  static inline const Row kRows[] = {
      {13900001, u"Server", RUNTIME_CLASS(CTestServer)},
      {13900002, u"Exception", RUNTIME_CLASS(CTestException)},
      {13900003, u"Condition", RUNTIME_CLASS(CTestCondition)},
  };
  // Makes this registry the current one for as long as the object lives; the one before it then
  // applies again. It holds this object's address, which is why copying is ruled out.
  CVOKScopedClassRegistry m_installed{this};
};

// Resources whose expansion is the lookup language's.
class CLookupTestApp : public CFakeApplication {
 public:
  CLookupTestApp() {
    // Matching ignores the case of a key: {tab} in a text also becomes a tab.
    m_pairs.SetAt(CString(u"{RETURN}"), CString(u"\n"));
    m_pairs.SetAt(CString(u"{TAB}"), CString(u"\t"));
  }
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    VOKPlaceholderResources resources;
    resources.replacements = &m_pairs;
    resources.description = m_description;
    return VOKExpandPlaceholders(text, context, out, html, m_errors, resources);
  }
  CVOKErrors m_errors;
  CVOKMapStringToString m_pairs;
  // While this is null, a TextDescription placeholder fails the expansion.
  BOOL (*m_description)(CVOKInfoBlock*, BOOL, CVOKString&, CVOKErrors&) = nullptr;
};

class LookupTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitConfigLibrary();
    m_app.SetHasResources(TRUE);
    m_app.SetNumberFormat(0, 1, 0, u".", u",", 1);
    m_root.SetName(u"Root");
    m_server = Make<CTestServer>(&m_root, u"Server1");
    m_server->m_displayName = CString(u"Alpha");
    m_server->m_type.SetValue(3);
    m_e[0] = MakeException(u"E1", 10, 3);
    m_e[1] = MakeException(u"E2", 20, 4);
    m_e[2] = MakeException(u"E3", 30, 3);
    m_c1 = Make<CTestCondition>(m_server, u"C1");
    m_c2 = Make<CTestCondition>(m_c1, u"C2");
    m_items = m_server->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Items", -1);
    LookupEnvironment().application = [] { return s_application; };
    s_application = &m_root;
  }
  void TearDown() override {
    // The environment and s_application outlive the fixture, while m_root does not, so both are
    // reset before a later test could follow them to a destroyed block.
    LookupEnvironment().application = nullptr;
    s_application = nullptr;
  }

  template <class T>
  T* Make(CVOKInfoBlock* parent, LPCWSTR name) {
    return static_cast<T*>(parent->CreateSubBlock(T::GetThisClass(), 0, name, -1));
  }
  CTestException* MakeException(LPCWSTR name, DWORD size, DWORD type) {
    auto* block = Make<CTestException>(m_server, name);
    block->m_size.SetValue(size);
    block->m_type.SetValue(type);
    block->m_key = CString(name);
    // UserConfigured comes from the base block and has no member here, so it is fetched by name;
    // the cast relies on it being an mBOOL.
    static_cast<mBOOL*>(block->GetDataItem(u"UserConfigured"))->SetValue(TRUE);
    return block;
  }

  // The text of the lookup from the block; "<failed>" when it fails.
  std::u16string Text(const CString& path, const CVOKObject* context) {
    CVOKLookup lookup;
    if (!lookup.ParseText(path)) return u"<unparsed>";
    CVOKString out;
    if (!lookup.GetText(context, out)) return u"<failed>";
    // Copied because the view points into out, which ends with this function.
    return std::u16string(out.GetCString().view());
  }

  static inline CVOKInfoBlock* s_application = nullptr;
  // Members are built in this order and destroyed in reverse, so the registry and the application
  // are in place before the root block is built and stay until it is gone.
  CNamedClassRegistry m_registry;
  CLookupTestApp m_app;
  CVOKScopedApplication m_appScope{&m_app};
  CTestApplication m_root;
  CTestServer* m_server = nullptr;
  CTestException* m_e[3] = {};
  CTestCondition* m_c1 = nullptr;
  CTestCondition* m_c2 = nullptr;
  CVOKInfoBlock* m_items = nullptr;
};
