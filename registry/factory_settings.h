// What each factory gives a new object, as data, and the check that a built
// class meets it.
//
// Every class's factory runs one constructor with fixed arguments: above all
// the class ID that a new info block carries, and for windows the class they
// edit, their dialog template and their title text. The tables hold these
// settings for every class with a factory of note; CheckFactory runs them
// against a built class. A subsystem that builds classes supplies probes that
// read the settings back from its objects; without a probe the setting is not
// checked.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/types.h"

struct CRuntimeClass;
class CObject;
class CVOKClassRecordIndex;

// Which class ID a new object carries.
enum class VOKFactoryClassID : BYTE {
  Registered,  // the ID its class is registered with
  Listed,      // the number in classId (0 included)
  None,        // no class ID at all (values, rows, holders)
  Open,        // not fixed
};

struct VOKFactorySetting {
  const char* className;
  VOKFactoryClassID classIdKind;
  DWORD classId;                 // for Listed
  const char* constructorClass;  // the class whose constructor runs; null: its own
  BOOL addsNoData;               // no members beyond the constructor class's
  const char* editedClass;       // windows: the class edited ("" none); null: not fixed
  LONG dialogTemplate;           // -1: not fixed
  LONG titleText;                // -1: not fixed
  const char* embeddedClass;     // exceptions: the embedded condition's class; null: none
  DWORD embeddedClassId;         // and the class ID that condition carries
  const char* settings;          // further arguments and settings, as text; null: none
};

struct VOKFactoryTable {
  const char* name;
  const VOKFactorySetting* rows;
  size_t count;
};

// The tables of the units' factories; *count receives their number.
const VOKFactoryTable* const* FactoryTables(size_t* count);

// Readers of what a new object carries. Each answers FALSE when the object
// carries no such setting.
struct VOKFactoryProbes {
  BOOL (*classId)(const CObject* object, DWORD* id) = nullptr;
  BOOL (*editedClass)(const CObject* object, const CRuntimeClass** edited) = nullptr;
  BOOL (*dialogTemplate)(const CObject* object, DWORD* number) = nullptr;
  BOOL (*titleText)(const CObject* object, DWORD* textId) = nullptr;
  BOOL (*embedded)(const CObject* object, const CRuntimeClass** embeddedClass, DWORD* id) = nullptr;
};

struct VOKFactoryCheck {
  BOOL built = FALSE;    // FALSE: the class is not among the records (skipped)
  std::string problems;  // empty when the class meets its settings
};

// Checks the factory of a built class against its settings: it creates two
// distinct objects of exactly that class, the constructor class is a base of
// it (of the same size when it adds no data), and every setting that a probe
// reads back has the listed value. Registered class IDs are asked of the
// installed class registry.
VOKFactoryCheck CheckFactory(const VOKFactorySetting& row, const CVOKClassRecordIndex& records,
                             const VOKFactoryProbes& probes);
