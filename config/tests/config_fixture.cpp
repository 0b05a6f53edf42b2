// Small info-block classes for the configuration-document tests (a root with
// saved notes and parts, a part with a class ID of 0, a block of value kinds),
// each declaring its saved items, and a class registry of the test's own that
// knows them in both directions.
#include "config/tests/config_fixture.h"

IMPLEMENT_DYNCREATE(CTestPart, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestRoot, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestZero, CTestPart)
IMPLEMENT_DYNCREATE(CTestKinds, CVOKInfoBlock)

CTestPart::CTestPart(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_text, u"Text", kItemSaved);
  SetEnabledDataItem(&m_enabled, kItemSaved);
}

CTestRoot::CTestRoot() : CVOKInfoBlock(kTestRootID) {
  AddDataItem(&m_notes, u"Notes", kItemSaved);
  SetSubBlockClass(RUNTIME_CLASS(CTestPart), 1);
}

CTestZero::CTestZero() : CTestPart(0) {}

CTestKinds::CTestKinds() : CVOKInfoBlock(kTestKindsID) {
  AddDataItem(&m_string, u"String", kItemSaved);
  AddDataItem(&m_bool, u"Bool", kItemSaved);
  AddDataItem(&m_int, u"Int", kItemSaved);
  AddDataItem(&m_dword, u"DWord", kItemSaved);
  AddDataItem(&m_long, u"Long", kItemSaved);
  AddDataItem(&m_float, u"Float", kItemSaved);
  AddDataItem(&m_double, u"Double", kItemSaved);
  AddDataItem(&m_time, u"Time", kItemSaved);
  AddDataItem(&m_span, u"Span", kItemSaved);
  AddDataItem(&m_guid, u"Guid", kItemSaved);
  AddDataItem(&m_binary, u"Binary", kItemSaved);
  AddDataItem(&m_strings, u"Strings", kItemSaved);
  AddDataItem(&m_numbers, u"Numbers", kItemSaved);
  AddDataItem(&m_map, u"Map", kItemSaved);
}

CTestClassRegistry::CTestClassRegistry()
    : m_classes{{kTestRootID, RUNTIME_CLASS(CTestRoot)},
                {kTestPartID, RUNTIME_CLASS(CTestPart)},
                {kTestZeroID, RUNTIME_CLASS(CTestZero)},
                {kTestKindsID, RUNTIME_CLASS(CTestKinds)}} {}

const CRuntimeClass* CTestClassRegistry::GetClass(DWORD classId) const {
  for (const auto& [id, runtimeClass] : m_classes) {
    if (id == classId) return runtimeClass;
  }
  return nullptr;
}

DWORD CTestClassRegistry::GetID(const CRuntimeClass* runtimeClass) const {
  for (const auto& [id, recorded] : m_classes) {
    if (recorded == runtimeClass) return id;
  }
  return 0;
}
