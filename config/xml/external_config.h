// External configuration files: the list through which a server enables
// external assignments.
#pragma once

#include "infoblock/associated.h"
#include "infoblock/infoblock.h"

// The record of one enabled external assignment: its unique key (text) and
// its external path.
class CZIBVOKExternalAssignmentRecord : public CVOKInfoBlockAssociatedKey {
  DECLARE_DYNCREATE(CZIBVOKExternalAssignmentRecord)

 public:
  CZIBVOKExternalAssignmentRecord() = default;
};

// The external assignments enabled on a server: a sub-block of the server
// block, saved in a configuration file of its own, holding one associated
// record per assignment (by unique key and external path).
class CZIBVOKAssignmentsExternalSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsExternalSettings)

 public:
  static constexpr DWORD kClassID = 13000487;
  explicit CZIBVOKAssignmentsExternalSettings(DWORD classId = kClassID);
  ~CZIBVOKAssignmentsExternalSettings() override;

  // Adds the assignment's record and saves the settings block, unless the
  // record is there already. The block's configuration is read first; the
  // whole call holds the block's lock. An assignment without a string
  // "ExternalConfigFileRelativePath" or without a unique key: FALSE without
  // an error of its own. A failed save resets the block and fails.
  BOOL EnableExternalAssignment(CVOKInfoBlock* assignment);
  // Removes the assignment's record and saves; TRUE without saving when
  // there is no record.
  BOOL DisableExternalAssignment(CVOKInfoBlock* assignment);
  // TRUE when the assignment has a record.
  BOOL IsExternalAssignmentEnabled(CVOKInfoBlock* assignment);

  CVOKInfoBlocksAssociated& GetAssignments() { return m_assignments; }

 private:
  // Reads the block if needed; usable when the assignment has a string
  // "ExternalConfigFileRelativePath" and a unique key, and then its record
  // (null when it has none).
  BOOL Prepare(CVOKInfoBlock* assignment, CVOKInfoBlockAssociated*& record, BOOL& usable);
  BOOL SaveOrReset();

  CVOKInfoBlocksAssociated m_assignments;
};
