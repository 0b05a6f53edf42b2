// The core's class records: each creatable record listed once under its own
// name, and persisted names taken from the registry except the 8-bit string's
// fixed "StringASCII".
#include "core/classes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/class_names.h"
#include "core/object.h"
#include "core/seams.h"
#include "core/strings/ascii.h"
#include "core/strings/string.h"
#include "core/values.h"

namespace {

// The set's insert reports whether the name was new, so a class listed twice fails at its second
// entry and is named in the message.
TEST(CoreClassRecords, ListsEachCreatableRecordOnceUnderItsOwnName) {
  size_t count = 0;
  const CRuntimeClass* const* records = CoreClassRecords(&count);
  ASSERT_NE(records, nullptr);
  ASSERT_GT(count, 0u);
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    const CRuntimeClass* record = records[i];
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(names.insert(record->m_lpszClassName).second) << record->m_lpszClassName;
    EXPECT_TRUE(record->IsDerivedFrom(RUNTIME_CLASS(CVOKObject))) << record->m_lpszClassName;
    CObject* object = record->CreateObject();
    ASSERT_NE(object, nullptr) << record->m_lpszClassName;
    // A record whose factory built a base class or a sibling would pass the null check and fail
    // here.
    EXPECT_EQ(object->GetRuntimeClass(), record) << record->m_lpszClassName;
    // CreateObject hands over a heap object, so the loop must delete it. The assertion above can
    // leave early only when there is nothing to delete.
    delete object;
  }
  for (const char* name : {"CVOKObject", "CVOKBase", "CVOKString", "mBOOL", "mDWORD", "mDWORDID", "mSIZE", "mVERSION",
                           "mCOLOURREF", "mHMODULE"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

// A registry that knows one class by a persisted name.
class CNamingRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD) const override { return nullptr; }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
  const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const override {
    // The comparison is by record address, so mDWORDID gets null although it derives from mDWORD.
    return runtimeClass == RUNTIME_CLASS(mDWORD) ? u"DWORD" : nullptr;
  }
};

TEST(PersistedClassNameTest, NamesComeFromTheRegistryExceptTheAsciiString) {
  CNamingRegistry registry;
  // The registry is declared before its installer, so it is destroyed after it and stays valid
  // while installed.
  CVOKScopedClassRegistry installed(&registry);
  const auto name = [](const CRuntimeClass* runtimeClass) {
    // Copies the characters, so the result does not depend on the temporary returned by
    // PersistedClassName.
    return std::u16string(PersistedClassName(CVOKPtrRuntimeClass(runtimeClass)).GetCString().view());
  };
  EXPECT_EQ(name(RUNTIME_CLASS(mDWORD)), u"DWORD");
  EXPECT_EQ(name(RUNTIME_CLASS(mDWORDID)), u"") << "a derived class has no name of its own";
  EXPECT_EQ(name(RUNTIME_CLASS(mINT)), u"") << "not registered";
  EXPECT_EQ(name(nullptr), u"");
  // The registry answers null for this class too, so the name cannot have come from there.
  EXPECT_EQ(name(RUNTIME_CLASS(CVOKStringASCII)), u"StringASCII");
}

}  // namespace
