// The rule engine's class records: every record the library lists is a run-time
// class record, so the registry's binding at start-up finds each one.
#include "engine/classes.h"

#include <gtest/gtest.h>

#include "platform/afx/object.h"

TEST(EngineClasses, EveryRecordIsARunTimeClass) {
  size_t count = 0;
  const CRuntimeClass* const* records = EngineClassRecords(&count);
  if (count > 0) {
    ASSERT_NE(records, nullptr);
  }
  for (size_t i = 0; i < count; ++i) {
    ASSERT_NE(records[i], nullptr);
    EXPECT_NE(records[i]->m_lpszClassName, nullptr);
  }
  InitEngineLibrary();
  InitEngineLibrary();  // a second start-up does no harm
}
