// Personal-folder (PST) files as the file layer sees them: a PST file is a
// file block of its own kind, with the password that opens it; the files a
// server holds open are known by their configuration IDs. Lists of PST files
// hold records of their own kinds, and the MAPI session's logon settings are
// declared beside them. The mail layer adds what it reads from inside the
// files.
#pragma once

#include "core/containers/array.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/associated/file_records.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/framework_classes.h"

// A PST file: a file block (extension "pst") with its "Password". The
// password is a secret item: configuration files hold only its reference in
// the secret store (config/secret_items.h).
class CZIBVOKPSTFile : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKPSTFile)

 public:
  static constexpr DWORD kClassID = 13000031;
  static constexpr int kImageIndex = 5;
  explicit CZIBVOKPSTFile(DWORD classId = kClassID);

  int GetImageIndex(BOOL selected) const override;
  CVOKString& GetPassword() { return m_password; }

 private:
  CVOKString m_password;
};

// A PST file a server holds open: known by its configuration ID, not its
// path ("UniqueKey" is its "ConfigID").
class CZIBVOKPSTFileActive : public CZIBVOKPSTFile {
  DECLARE_DYNCREATE(CZIBVOKPSTFileActive)

 public:
  static constexpr DWORD kClassID = 13000359;
  explicit CZIBVOKPSTFileActive(DWORD classId = kClassID);
};

// An active PST file as the product holds it: the configuration IDs of the
// policies assigned to it ("AssignedPolicies", in memory only).
class CZIBQJPSTFileActive : public CZIBVOKPSTFileActive {
  DECLARE_DYNCREATE(CZIBQJPSTFileActive)

 public:
  static constexpr DWORD kClassID = 13000071;
  // Its texts: the delete confirmation and the configuration folder.
  static constexpr DWORD kTextDeleteConfirm = 25000230;
  static constexpr DWORD kTextConfigFolder = 25000294;
  explicit CZIBQJPSTFileActive(DWORD classId = kClassID);

  CVOKArrayDWORDConfigID& GetAssignedPolicies() { return m_assignedPolicies; }

 private:
  CVOKArrayDWORDConfigID m_assignedPolicies;
};

// The record of a PST file in a list. It keeps the file's password in
// memory only: the password is no value the record lists, so a list written
// to a file or a report never carries it.
class CZIBVOKPSTFileAssociated : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFileAssociated)

 public:
  // The name the password answers to (no other value of a record uses it).
  static constexpr const char16_t* kPasswordValueName = u"PSTFilePasswordKept";
  CZIBVOKPSTFileAssociated() = default;

  // The password for its name; other names as a file record.
  CVOKObject* GetValue(const CString& name) const override;
  // From a PST file that is not an active one, its "Password" is kept; then
  // as a file record. FALSE for no object.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Clear() override;

  CVOKString m_password;
};

// The record of an active PST file: adds its "ConfigID", which is its key.
class CZIBVOKPSTFileActiveAssociated : public CZIBVOKPSTFileAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFileActiveAssociated)

 public:
  CZIBVOKPSTFileActiveAssociated() = default;

  void GetValueNames(CVOKArrayString& names) const override;
  // "ConfigID", else as a PST file record.
  CVOKObject* GetValue(const CString& name) const override;
  const CVOKObject* GetUniqueKey() const override { return &m_configId; }
  // As a PST file record first; then from an active PST file its ConfigID
  // (TRUE when it is not 0), from another such record its "ConfigID"; FALSE
  // from anything else.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Clear() override;

  mDWORDID m_configId;
};

// Records of PST files (CZIBVOKPSTFileAssociated) standing for PST files.
class CZIBVOKPSTFilesAssociated : public CZIBVOKFilesAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFilesAssociated)

 public:
  static constexpr DWORD kClassID = 13000341;
  explicit CZIBVOKPSTFilesAssociated(DWORD classId = kClassID);
};

// The PST files a server holds open: records of active PST files standing
// for active PST files.
class CZIBVOKPSTFilesActiveAssociated : public CZIBVOKPSTFilesAssociated {
  DECLARE_DYNCREATE(CZIBVOKPSTFilesActiveAssociated)

 public:
  static constexpr DWORD kClassID = 13000342;
  explicit CZIBVOKPSTFilesActiveAssociated(DWORD classId = kClassID);
};

// The process over selected PST files: a process over the sub-blocks its
// lookup finds.
class CZPVOKPSTFilesSelected : public CZPVOKInfoBlockSubBlocks {
  DECLARE_DYNCREATE(CZPVOKPSTFilesSelected)

 public:
  static constexpr DWORD kClassID = 12000010;
  explicit CZPVOKPSTFilesSelected(DWORD classId = kClassID);
};

// How the MAPI session logs on: "LogonType" (2 by default) and the profile
// "LogonProfile".
class CZIBVOKMapiSessionLogonSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiSessionLogonSettings)

 public:
  static constexpr DWORD kClassID = 13000316;
  explicit CZIBVOKMapiSessionLogonSettings(DWORD classId = kClassID);

  DWORD GetLogonType() const { return m_logonType.GetValue(); }
  CVOKStringResource& GetLogonProfile() { return m_logonProfile; }

 private:
  mDWORD m_logonType{2};
  CVOKStringResource m_logonProfile;
};

// --- The mail layer's part ----------------------------------------------------------------
// What only the mail layer can do with an open mail store, installed by it
// at start-up. Tests install their own.
struct VOKMailStoreServices {
  // Recreates the folder's place (a "MailFolder" block: the path of folder
  // names from the top of its tree down to it) under the top folder of the
  // store (a block of the class the registry knows as "MailStore") for the
  // action, leaving the folder block of the copy in the result; FALSE with
  // the reason on the action.
  BOOL(*copyFolderStructure)
  (CVOKAction* action, CVOKInfoBlock* store, CVOKInfoBlock* folder, CVOKPtrInfoBlock& result) = nullptr;
};
VOKMailStoreServices& MailStoreServices();

// Copies the folder structure of a mail folder (source, "MailFolder") into
// a mail store (destination, "MailStore"): the folders of the source's path
// are found or made below the store's top folder; "Result" holds the copy of
// the source folder. The classes come from the class registry by their
// persisted names; the copy itself is the mail layer's (MailStoreServices).
// A source or destination of another class, or no mail layer, fails with
// 16000115.
class CZAVOKMapiFolderStructureCopy : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderStructureCopy)

 public:
  static constexpr DWORD kClassID = 11000057;
  explicit CZAVOKMapiFolderStructureCopy(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKPtrInfoBlock& GetResult() { return m_result; }

 private:
  CVOKPtrInfoBlock m_result;
};
