// External configuration files: the gathering of the configurations of the
// other main objects (servers) below the external folder, and the list
// through which a server enables external assignments.
#pragma once

#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"

// The external assignments enabled on a server: a sub-block of the server
// block (ConfigID 1), saved in a configuration file of its own, holding one
// associated record per assignment, keyed by the assignment's ConfigID and
// its external path. Two assignments are told apart by ConfigID and path,
// never by their display names.
class CZIBVOKAssignmentsExternalSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsExternalSettings)

 public:
  static constexpr DWORD kClassID = 13000487;
  // The class of the assignments the records refer to.
  static constexpr DWORD kAssignmentClassID = 12000097;
  explicit CZIBVOKAssignmentsExternalSettings(DWORD classId = kClassID);
  ~CZIBVOKAssignmentsExternalSettings() override;

  // Adds the assignment's record and saves the settings block, unless the
  // record is there already. The block's configuration is read first; the
  // whole call holds the block's lock. An assignment without a string
  // "ExternalConfigFileRelativePath" or without a unique key: FALSE without
  // an error of its own. A failed save resets the block and fails.
  //
  // The three calls start with an empty error list and end with this call's
  // errors. Threads share one settings block, so a caller that wants the
  // errors passes `failureTo`: on failure they are handed to it (none: the
  // general failure) while the lock is still held.
  BOOL EnableExternalAssignment(CVOKInfoBlock* assignment, CVOKErrors* failureTo = nullptr);
  // Removes the assignment's record and saves; TRUE without saving when
  // there is no record.
  BOOL DisableExternalAssignment(CVOKInfoBlock* assignment, CVOKErrors* failureTo = nullptr);
  // TRUE when the assignment has a record; FALSE when it has none, or when
  // the block cannot be read (its errors stay and `failed` is set).
  BOOL IsExternalAssignmentEnabled(CVOKInfoBlock* assignment, CVOKErrors* failureTo = nullptr, BOOL* failed = nullptr);

  CVOKInfoBlocksAssociated& GetAssignments() { return m_assignments; }

 private:
  // Reads the block if needed; usable when the assignment has a string
  // "ExternalConfigFileRelativePath" and a unique key, and then its record
  // (null when it has none).
  BOOL Prepare(CVOKInfoBlock* assignment, CVOKInfoBlockAssociated*& record, BOOL& usable);
  BOOL SaveOrReset();
  // The answer; on failure the errors go to `failureTo` when given.
  BOOL HandOver(BOOL done, CVOKErrors* failureTo);

  CVOKInfoBlocksAssociated m_assignments;
};

// Gathers, when the sub-block files of its parent are read, the other main
// objects (one sub-block each under "ExternalMainObjects", read from the
// main-objects folder below the external root) and, under "ExternalConfigs",
// one folder block per main object holding that object's configurations of
// the class "ExternalConfigsClass". Blocks read this way are external: they
// carry "ExternalConfigFileRelativePath" and are never written back.
class CZIBVOKExternalConfigFiles : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKExternalConfigFiles)

 public:
  static constexpr DWORD kClassID = 13000486;
  // The text of the main-objects folder below the external root.
  static constexpr DWORD kMainObjectsFolderTextId = 15001744;
  explicit CZIBVOKExternalConfigFiles(DWORD classId = kClassID);
  ~CZIBVOKExternalConfigFiles() override;

  // With both classes given: "ExternalMainObjects" keeps one file per main
  // object of the owner class (the class of the servers), "ExternalConfigs"
  // keeps plain folder blocks, and "ExternalConfigsClass" becomes the object
  // class (the class of the configurations gathered). Otherwise nothing
  // changes.
  void SetClasses(const CVOKPtrRuntimeClass& objectClass, const CVOKPtrRuntimeClass& ownerClass);
  // The gathering. Missing settings of the local main object (no
  // "FolderPathExternal", no "Share.FullPath", no main-objects folder text)
  // fail (16000115); a configuration folder outside the share fails
  // (16000128). Trouble with one external main object only passes it over.
  BOOL ConfigReadSubBlockFiles(BOOL useCache, BOOL* changed) override;

  CVOKInfoBlock& GetExternalMainObjects() { return m_mainObjects; }
  CVOKInfoBlock& GetExternalConfigs() { return m_configs; }
  const CRuntimeClass* GetExternalConfigsClass() const { return m_configsClass.GetClass(); }

 private:
  // The folder block of the key text under "ExternalConfigs" (made when
  // missing); null when it is passed over.
  CVOKInfoBlock* FolderBlockOf(const CString& keyText);

  CVOKInfoBlock m_mainObjects;
  CVOKInfoBlock m_configs;
  CVOKPtrRuntimeClass m_configsClass;
};

// Binds a collection to its external configuration files: when the
// collection declares a sub-block class and the class is given, the member
// is added to the collection as an unnamed sub-block (once) and told the
// collection's sub-block class and the class of the main objects. Owners
// call it before they save their configuration.
void VOKBindExternalConfigFiles(CVOKInfoBlock* collection, CZIBVOKExternalConfigFiles* member,
                                const CVOKPtrRuntimeClass& mainObjectClass);
