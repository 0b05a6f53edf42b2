// Settings written into INI files of other programs: the sections to write
// (each a name and an ordered map of setting names to values, which may hold
// placeholders), a condition that tells whether they are all there, and an
// action that writes them through the profile calls unless they are.
#pragma once

#include "core/containers/map.h"
#include "core/strings/string.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/block/infoblock.h"
#include "config/files/file_blocks.h"

class CZIBVOKFileINI : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKFileINI)

 public:
  static constexpr DWORD kClassID = 13000307;
  explicit CZIBVOKFileINI(DWORD classId = kClassID);
};

// "SectionName" (without brackets) and "Values".
class CZIBVOKFileINISection : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileINISection)

 public:
  static constexpr DWORD kClassID = 13000306;
  explicit CZIBVOKFileINISection(DWORD classId = kClassID);

  CVOKString& GetSectionName() { return m_sectionName; }
  CVOKMapStringResourceToStringResource& GetValues() { return m_values; }

 private:
  CVOKString m_sectionName;
  CVOKMapStringResourceToStringResource m_values;
};

// Its sub-blocks, in order, are the sections.
class CZIBVOKFileINISections : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileINISections)

 public:
  static constexpr DWORD kClassID = 13000305;
  explicit CZIBVOKFileINISections(DWORD classId = kClassID);
  // The sub-block at the index when it is a section; null otherwise.
  CZIBVOKFileINISection* GetSectionAt(INT index) const { return GetSubBlockOfClassAt<CZIBVOKFileINISection>(index); }
};

// TRUE when every section and every setting of the sections (source) is in
// the INI file (destination): the section, and within that section the
// setting with that value (names and values compared ignoring case). A
// setting found only under another section does not count.
class CZCVOKFileINISettingsExist : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKFileINISettingsExist)

 public:
  static constexpr DWORD kClassID = 14000209;
  explicit CZCVOKFileINISettingsExist(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Writes the settings unless the condition above holds; stops at the first
// failure, keeping what was written.
class CZAVOKFileINIWrite : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileINIWrite)

 public:
  static constexpr DWORD kClassID = 11000237;
  explicit CZAVOKFileINIWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
