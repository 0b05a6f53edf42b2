// CheckFactory: runs one factory-settings row against the built class. It makes
// two new objects (they must be distinct and of the class), checks the
// constructor class and that a class said to add no data adds none, and reads
// back through the probes a subsystem supplies the class ID, the class edited,
// the dialog template, the title text and the embedded condition. Each
// difference becomes one line of the check's problem text; a setting without a
// probe is not checked, and a class not built is reported as such, not as a
// failure. The objects made are deleted again.
#include <memory>

#include "core/seams.h"
#include "registry/binding.h"
#include "registry/factory_settings.h"

namespace {

void Problem(std::string& out, const std::string& text) {
  if (!out.empty()) out += "; ";
  out += text;
}

std::string Number(DWORD n) { return std::to_string(n); }

void CheckClassID(const VOKFactorySetting& row, const CRuntimeClass* record, const CObject* object,
                  const VOKFactoryProbes& probes, std::string& problems) {
  if (probes.classId == nullptr || row.classIdKind == VOKFactoryClassID::Open) return;
  DWORD carried = 0;
  const BOOL carries = probes.classId(object, &carried);
  if (row.classIdKind == VOKFactoryClassID::None) {
    if (carries) Problem(problems, "carries class ID " + Number(carried) + ", expected none");
    return;
  }
  DWORD expected = row.classId;
  if (row.classIdKind == VOKFactoryClassID::Registered) {
    expected = ClassRegistryGetID(record);
    if (expected == 0) {
      Problem(problems, "class is not registered");
      return;
    }
  }
  if (!carries) {
    Problem(problems, "carries no class ID, expected " + Number(expected));
  } else if (carried != expected) {
    Problem(problems, "carries class ID " + Number(carried) + ", expected " + Number(expected));
  }
}

void CheckNumber(BOOL (*probe)(const CObject*, DWORD*), LONG expected, const CObject* object, const char* what,
                 std::string& problems) {
  if (probe == nullptr || expected < 0) return;
  DWORD value = 0;
  if (!probe(object, &value)) {
    Problem(problems, std::string("has no ") + what);
  } else if (value != static_cast<DWORD>(expected)) {
    Problem(problems, std::string(what) + " " + Number(value) + ", expected " + Number(static_cast<DWORD>(expected)));
  }
}

void CheckEdited(const VOKFactorySetting& row, const CVOKClassRecordIndex& records, const CObject* object,
                 const VOKFactoryProbes& probes, std::string& problems) {
  if (probes.editedClass == nullptr || row.editedClass == nullptr) return;
  const CRuntimeClass* expected = nullptr;
  if (row.editedClass[0] != '\0') {
    expected = records.Find(row.editedClass);
    if (expected == nullptr) return;  // the edited class is not built yet
  }
  const CRuntimeClass* edited = nullptr;
  if (!probes.editedClass(object, &edited)) {
    Problem(problems, "names no edited class");
  } else if (edited != expected) {
    Problem(problems, std::string("edits ") + (edited != nullptr ? edited->m_lpszClassName : "nothing") +
                          ", expected " + (expected != nullptr ? expected->m_lpszClassName : "nothing"));
  }
}

void CheckEmbedded(const VOKFactorySetting& row, const CVOKClassRecordIndex& records, const CObject* object,
                   const VOKFactoryProbes& probes, std::string& problems) {
  if (probes.embedded == nullptr || row.embeddedClass == nullptr) return;
  const CRuntimeClass* embedded = nullptr;
  DWORD id = 0;
  if (!probes.embedded(object, &embedded, &id)) {
    Problem(problems, std::string("embeds no ") + row.embeddedClass);
    return;
  }
  const CRuntimeClass* expected = records.Find(row.embeddedClass);
  if (embedded != expected) Problem(problems, std::string("does not embed ") + row.embeddedClass);
  if (id != row.embeddedClassId) {
    Problem(problems, "embedded condition carries " + Number(id) + ", expected " + Number(row.embeddedClassId));
  }
}

}  // namespace

VOKFactoryCheck CheckFactory(const VOKFactorySetting& row, const CVOKClassRecordIndex& records,
                             const VOKFactoryProbes& probes) {
  VOKFactoryCheck check;
  const CRuntimeClass* record = records.Find(row.className);
  if (record == nullptr) return check;
  check.built = TRUE;
  std::string& problems = check.problems;
  if (record->m_pfnCreateObject == nullptr) {
    Problem(problems, "has no factory");
    return check;
  }
  std::unique_ptr<CObject> first(record->CreateObject());
  std::unique_ptr<CObject> second(record->CreateObject());
  if (first == nullptr || second == nullptr) {
    Problem(problems, "factory made no object");
    return check;
  }
  if (first == second) Problem(problems, "two calls gave the same object");
  if (first->GetRuntimeClass() != record) Problem(problems, "object answers another run-time class");

  if (row.constructorClass != nullptr) {
    const CRuntimeClass* base = records.Find(row.constructorClass);
    if (base != nullptr) {
      if (!record->IsDerivedFrom(base)) Problem(problems, std::string("is not a ") + row.constructorClass);
      if (row.addsNoData && record->m_nObjectSize != base->m_nObjectSize) {
        Problem(problems, std::string("adds data to ") + row.constructorClass);
      }
    }
  }
  CheckClassID(row, record, first.get(), probes, problems);
  CheckEdited(row, records, first.get(), probes, problems);
  CheckNumber(probes.dialogTemplate, row.dialogTemplate, first.get(), "dialog template", problems);
  CheckNumber(probes.titleText, row.titleText, first.get(), "title text", problems);
  CheckEmbedded(row, records, first.get(), probes, problems);
  return check;
}
