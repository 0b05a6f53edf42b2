// Test objects of the rule-engine tests: a block with a key, a display name,
// a size, a date and a count, and conditions that read those values.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/classes.h"
#include "infoblock/errors/error_record.h"
#include "engine/classes.h"
#include "core/seams.h"
#include "engine/condition_types.h"
#include "engine/object_conditions.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"

namespace engine_tests {

class CTestObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestObject)

 public:
  CTestObject() {
    SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
    AddDataItem(&m_size, CVOKString(u"Size"), kItemSaved);
    AddDataItem(&m_date, CVOKString(u"Date"), kItemSaved);
    AddDataItem(&m_count, CVOKString(u"Count"), kItemSaved);
    SetEnabledDataItem(&m_enabled, CVOKInfoBlock::kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CTestObject), 1);
  }
  void Set(DWORD key, const char16_t* name, ULONGLONG size = 0, DWORD count = 0) {
    m_key.SetValue(key);
    m_displayName = CString(name);
    m_size.SetValue(size);
    m_count.SetValue(count);
  }

  mDWORDID m_key;
  CVOKString m_displayName;
  mSIZE m_size;
  CVOKTime m_date;
  mDWORD m_count;
  mBOOL m_enabled{TRUE};
};

// The words test on the display name of a test object.
class CNameWords : public CZCVOKTypeWords {
 public:
  CNameWords() : CZCVOKTypeWords(14990001) {
    CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CTestObject));
  }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    auto* block = static_cast<CTestObject*>(object);
    result = MatchText(block->m_displayName, nullptr);
    return TRUE;
  }
};

class CSizeOf : public CZCVOKTypeSize {
 public:
  CSizeOf() : CZCVOKTypeSize(14990002) { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CTestObject)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CTestObject*>(object)->m_size);
    return TRUE;
  }
};

class CDateOf : public CZCVOKTypeDate {
 public:
  CDateOf() : CZCVOKTypeDate(14990003) { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CTestObject)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CTestObject*>(object)->m_date);
    return TRUE;
  }
};

class CCountOf : public CZCVOKTypeAmount {
 public:
  CCountOf() : CZCVOKTypeAmount(14990004) {
    CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CTestObject));
  }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CTestObject*>(object)->m_count.GetValue());
    return TRUE;
  }
};

// An exception over a condition of the test kinds.
template <class C>
class CTestException : public CVOKException {
 public:
  CTestException() : CVOKException(14990100) { SetCondition(&m_embedded); }
  ~CTestException() override { ReleaseCondition(); }
  C m_embedded;
};

// The error list's text, for failure messages.
inline std::string ErrorsOf(const CVOKErrors& errors) {
  std::string text;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    text += std::to_string(errors.GetError(i)->GetCode()) + "; ";
  }
  return text;
}

// Binds the class registry and the lookup services, as a program does.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitEngineLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords};
    RegisterAllClasses(kLibraries);
  }
  platform::ScopedVirtualClock m_clock;
};

// The bound class registry, except that the mail layers' persisted names
// answer the test object.
class CMailTestRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override { return TheClassRegistry().GetClass(classId); }
  const CRuntimeClass* FindClass(const CString& text) const override {
    for (const char16_t* name : {u"MailPublicFolder", u"ExchangeMailbox", u"ExchangeServer", u"ExchangeStorageGroup",
                                 u"ExchangeMailboxStore", u"MailFolder"}) {
      if (text.Compare(name) == 0) return RUNTIME_CLASS(CTestObject);
    }
    return TheClassRegistry().FindClass(text);
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override { return TheClassRegistry().GetID(runtimeClass); }
  DWORD FindLinkedID(const CRuntimeClass* runtimeClass) const override {
    return TheClassRegistry().FindLinkedID(runtimeClass);
  }
};

// Test objects stand in for every kind of mail object, and the selection
// lists keep records keyed by ConfigID.
class MailObjectsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_registry.emplace(&m_mailClasses);
    for (const CRuntimeClass*& recordClass : MailObjectServices().selectionRecordClasses) {
      recordClass = RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID);
    }
  }
  void TearDown() override {
    m_registry.reset();
    EngineTest::TearDown();
  }
  CVOKScopedSeam<VOKMailObjectServices> m_mailObjects{MailObjectServices()};
  CMailTestRegistry m_mailClasses;
  std::optional<CVOKScopedClassRegistry> m_registry;
};

}  // namespace engine_tests
