// Small info-block classes for the configuration-document tests, and a class
// registry that knows them in both directions (class ID to class and back).
#pragma once

#include <utility>
#include <vector>

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

constexpr DWORD kTestRootID = 13099001;
constexpr DWORD kTestPartID = 13099002;
constexpr DWORD kTestZeroID = 13099003;
constexpr DWORD kTestKindsID = 13099004;

// A block of the declared sub-block class, with a text item and "Enabled".
class CTestPart : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestPart)

 public:
  explicit CTestPart(DWORD classId = kTestPartID);
  CVOKString m_text;
  mBOOL m_enabled{TRUE};
};

// A root that holds a string item and declares CTestPart as its class.
class CTestRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestRoot)

 public:
  CTestRoot();
  CVOKString m_notes;
};

// A registered class whose blocks are constructed with class ID 0.
class CTestZero : public CTestPart {
  DECLARE_DYNCREATE(CTestZero)

 public:
  CTestZero();
};

// One persisted item of each value kind.
class CTestKinds : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestKinds)

 public:
  CTestKinds();
  CVOKString m_string;
  mBOOL m_bool;
  mINT m_int;
  mDWORD m_dword;
  mLONG m_long;
  mFLOAT m_float;
  mDOUBLE m_double;
  CVOKTime m_time;
  CVOKTimeSpan m_span;
  CVOKGUID m_guid;
  CVOKBinary m_binary;
  CVOKArrayString m_strings;
  CVOKArrayDWORD m_numbers;
  CVOKMapStringToString m_map;
};

class CTestClassRegistry : public IVOKClassRegistry {
 public:
  CTestClassRegistry();
  CTestClassRegistry(const CTestClassRegistry&) = delete;
  CTestClassRegistry& operator=(const CTestClassRegistry&) = delete;

  const CRuntimeClass* GetClass(DWORD classId) const override;
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override;

 private:
  std::vector<std::pair<DWORD, const CRuntimeClass*>> m_classes;
  CVOKScopedClassRegistry m_installed{this};
};
