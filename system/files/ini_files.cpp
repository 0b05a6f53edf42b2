// Settings written into INI files of other programs: the sections to write (a
// name and an ordered map of setting names to values, which may hold
// placeholders), a condition that tells whether they are all there, and an
// action that writes them through the profile calls unless they are, in the
// map's order.
#include "system/files/ini_files.h"

#include <string>
#include <vector>

#include "infoblock/rules/input.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/winreg/profile.h"

namespace {

// One setting after expansion. ReadSection fills it, and both the check and the write take their
// name and value from it, so neither sees a raw placeholder text.
struct Pair {
  CVOKString name;
  CVOKString value;
};

// The sections and the file's path of a source-and-destination input; FALSE
// with the errors on the runner.
BOOL Inputs(CVOKInfoBlock& runner, CVOKObject* object, CZIBVOKFileINISections*& sections, CVOKString& path) {
  // The cast gives null for a null object as well as for one of another class, so both end in the
  // same failure.
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return runner.ErrorFail();
  sections = DYNAMIC_DOWNCAST(CZIBVOKFileINISections, pair->GetSource());
  // The destination may be a block of any file class, not just CZIBVOKFileINI.
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetDestination());
  if (sections == nullptr || file == nullptr) return runner.ErrorFail();
  // The profile calls look in the Windows directory for a file named without its path, so the full
  // path is asked for. The error is taken from the file block because the reading failed there,
  // not on the runner.
  if (!file->ReadNamedValue(u"FullPath", &path)) return runner.ErrorFailFrom(file);
  if (path.GetLength() == 0) return runner.ErrorFail();
  return TRUE;
}

// A text with its placeholders expanded against the context.
BOOL Expand(CVOKInfoBlock& context, const CVOKString& text, CVOKString& out) {
  // A text without the opening mark is copied unchanged and never reaches the template expansion.
  if (text.Find(CVOKString(u"<%"), FALSE, 0) < 0) {
    out = text;
    return TRUE;
  }
  return text.ExpandTemplate(&context, out, &context);
}

// The section's name and its expanded settings; FALSE with the errors on the
// runner.
BOOL ReadSection(CVOKInfoBlock& runner, CVOKInfoBlock* block, CVOKString& name, std::vector<Pair>& pairs) {
  // A sub-block of another class makes the whole reading fail; it is not skipped.
  auto* section = DYNAMIC_DOWNCAST(CZIBVOKFileINISection, block);
  if (section == nullptr) return runner.ErrorFail();
  if (!section->ReadNamedValue(u"SectionName", &name)) return runner.ErrorFailFrom(section);
  if (name.GetLength() == 0) return runner.ErrorFail();
  // After a FALSE the vector may hold the pairs read before the failure, so callers must not use
  // it then.
  pairs.clear();
  const CVOKMapStringResourceToStringResource& values = section->GetValues();
  // Walking by index keeps the map's order, which is the order Execute writes in.
  for (INT i = 0; i < values.GetCount(); ++i) {
    Pair pair;
    if (!Expand(runner, CVOKString(values.GetKeyAt(i)), pair.name) ||
        !Expand(runner, CVOKString(values.GetValueAt(i)), pair.value)) {
      // Expand worked with the runner as its context, so there is no other block to take errors
      // from, unlike the section above.
      return runner.ErrorPropagate();
    }
    pairs.push_back(std::move(pair));
  }
  return TRUE;
}

// With a null section name the profile call returns the names of all sections, each ended by a
// null, with one more null after the last. For sections A and Mail the buffer holds A, null, Mail,
// null, null: the loop looks at offsets 0 and 2, moves to 7 and ends.
bool SectionExists(const CString& path, const CVOKString& name) {
  std::vector<char16_t> buffer(65536);
  const DWORD count =
      GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer.data(), static_cast<DWORD>(buffer.size()), path);
  size_t start = 0;
  while (start < count) {
    // The view is built from a pointer alone, so it runs up to the next null, which is one section
    // name.
    const std::u16string_view section(buffer.data() + start);
    if (platform::EqualsNoCaseAscii(section, name.GetString())) return true;
    start += section.size() + 1;
  }
  return false;
}

// Asks for the key within the one section, so the same key under another section does not count.
bool SettingExists(const CString& path, const CVOKString& section, const Pair& pair) {
  // A value that no setting holds: the default tells a missing key apart.
  static const char16_t kMissing[] = u"\x01\x02missing\x03";
  // One element is for the ending null and one is spare, so that a longer value in the file is
  // seen to be longer. For the value "abc" the buffer has 5 elements: a stored "abcdef" comes back
  // as "abcd" and does not match.
  std::vector<char16_t> buffer(static_cast<size_t>(pair.value.GetLength()) + 2);
  const DWORD count = GetPrivateProfileStringW(section.GetString(), pair.name.GetString(), kMissing, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), path);
  const std::u16string_view found(buffer.data(), count);
  // For a short expected value the default comes back cut off and differs from kMissing. It is
  // then still one character longer than the value, so the second comparison rejects it.
  return found != std::u16string_view(kMissing) && platform::EqualsNoCaseAscii(found, pair.value.GetString());
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKFileINI, CZIBVOKFile)

CZIBVOKFileINI::CZIBVOKFileINI(DWORD classId) : CZIBVOKFile(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKFileINISection, CVOKInfoBlock)

CZIBVOKFileINISection::CZIBVOKFileINISection(DWORD classId) : CVOKInfoBlock(classId) {
  // ReadSection asks for the section name by this text, so the two must stay the same; it takes
  // the values through GetValues.
  AddDataItem(&m_sectionName, CVOKString(u"SectionName"), kItemNotSaved);
  AddDataItem(&m_values, CVOKString(u"Values"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKFileINISections, CVOKInfoBlock)

CZIBVOKFileINISections::CZIBVOKFileINISections(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKFileINISection), 0);
}

IMPLEMENT_DYNCREATE(CZCVOKFileINISettingsExist, CVOKCondition)

CZCVOKFileINISettingsExist::CZCVOKFileINISettingsExist(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileINISections),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZCVOKFileINISettingsExist::Evaluate(CVOKObject* object, BOOL& result) {
  // Without any sections this answer stands. When the method returns FALSE the result is no
  // answer, since it was set before the input was checked.
  result = TRUE;
  CZIBVOKFileINISections* sections = nullptr;
  CVOKString path;
  if (!Inputs(*this, object, sections, path)) return FALSE;
  for (INT i = 0; i < sections->GetSubBlockCount(); ++i) {
    CVOKString name;
    std::vector<Pair> pairs;
    if (!ReadSection(*this, sections->GetSubBlockAt(i), name, pairs)) return FALSE;
    // The section is tested by itself, so one without settings must be in the file too. The return
    // value tells that the evaluation ran; the answer is in the result.
    if (!SectionExists(path.GetCString(), name)) {
      result = FALSE;
      return TRUE;
    }
    for (const Pair& pair : pairs) {
      if (!SettingExists(path.GetCString(), name, pair)) {
        result = FALSE;
        return TRUE;
      }
    }
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileINIWrite, CVOKAction)

CZAVOKFileINIWrite::CZAVOKFileINIWrite(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileINISections),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZAVOKFileINIWrite::Execute(CVOKObject* object) {
  // A local condition checks the same input object, so its errors have to be carried over to the
  // action.
  CZCVOKFileINISettingsExist exists;
  BOOL present = FALSE;
  if (!exists.Evaluate(object, present)) return ErrorFailFrom(&exists);
  // It is all or nothing: if a single setting is missing or differs, the loop below writes every
  // setting, including those already there.
  if (present) return TRUE;
  CZIBVOKFileINISections* sections = nullptr;
  CVOKString path;
  if (!Inputs(*this, object, sections, path)) return FALSE;
  for (INT i = 0; i < sections->GetSubBlockCount(); ++i) {
    CVOKString name;
    std::vector<Pair> pairs;
    // Each section is read just before it is written, so a failure to expand the second one leaves
    // the first in the file.
    if (!ReadSection(*this, sections->GetSubBlockAt(i), name, pairs)) return FALSE;
    for (const Pair& pair : pairs) {
      // ReadSection lets an empty setting name through, so it is refused here, after the pairs
      // before it were written.
      if (pair.name.GetLength() == 0) return ErrorFail();
      if (!WritePrivateProfileStringW(name.GetString(), pair.name.GetString(), pair.value.GetString(),
                                      path.GetString())) {
        // Must directly follow the failed call, because another system call could replace the last
        // error.
        return ErrorAddLastError(0);
      }
    }
  }
  return TRUE;
}
