// Saving a message's RTF body to a file whose place and name follow the
// save's options, moving a message to a file (saved, then deleted), and
// moving a message into an archive (PST) file: one fixed file or one file
// per month, quarter or year of its received time, keeping the message's
// folder path inside the file.
#pragma once

#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action.h"
#include "mapi/messages/message_save_options.h"
#include "mapiactions/messages/attachment_command_line.h"
#include "mapiactions/messages/save_subfolder.h"
#include "mapi/messages/save_options.h"
#include "config/files/file_blocks.h"
#include "config/files/file_tree_actions.h"
#include "system/files/pst_files.h"
#include "system/shares/storage_locations.h"

class CZIBVOKMapiMessage;
class CZIBVOKPSTFiles;

// Source a message, destination the result file: appends the message's file
// name, made from its subject, to "FullPath" (not to "Hyperlink"). The name
// always ends in ".rtf" and never leaves the folder: characters a file name
// may not hold and control characters become blanks, a device name gets a
// "_", and a name too long for the file system is cut before its dates.
class CZAVOKMapiMessageSaveFilenameGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSaveFilenameGet)

 public:
  static constexpr DWORD kClassID = 11000201;
  // The longest name made, in UTF-8 bytes: room below the file system's
  // limit for the numbers a duplicate name adds.
  static constexpr size_t kMaxNameBytes = 200;
  explicit CZAVOKMapiMessageSaveFilenameGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKArrayString& GetTextReFw() { return m_textReFw; }

 private:
  CVOKArrayString m_textReFw;
};

// The file name of a saved message: the subject (its prefixes removed
// already) with control characters and characters a file name may not hold
// made blanks and trimmed, cut to `limit` characters when limit is not
// negative, then the dates and ".rtf"; at most kMaxNameBytes of UTF-8 (the
// subject is cut first) and never a device name.
CString MapiMessageFileName(CString subject, int limit, CString dates);

// Saves the input message's RTF body as a file named by the options, then
// runs the command line on it when that is enabled.
class CZAVOKMapiMessageSave : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSave)

 public:
  static constexpr DWORD kClassID = 11000016;
  explicit CZAVOKMapiMessageSave(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Display name, short description and description (by "Configured" and
  // the location's type) of the save, or of the move to a file.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // The editor window by the objects of the nearest policy (archive files,
  // public folders, mailboxes); 16000115 without a policy or its class.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  CZIBVOKMapiMessageOptionsFilename& GetOptionsFilename() { return m_optionsFilename; }
  CZIBVOKFileOptionsDuplicate& GetOptionsDuplicate() { return m_optionsDuplicate; }
  CZIBVOKMapiObjectOptionsFileSubfolder& GetOptionsSubfolder() { return m_optionsSubfolder; }
  CZIBVOKFileOptionsLocation& GetOptionsLocation() { return m_optionsLocation; }
  CZAVOKMapiAttachmentRunCommandLine& GetCommandLine() { return m_commandLine; }
  // The file of the last successful save (null before).
  CZIBVOKFile* GetResultFile() const;

 private:
  CZIBVOKMapiMessageOptionsFilename m_optionsFilename;
  CZIBVOKFileOptionsDuplicate m_optionsDuplicate;
  CZIBVOKMapiObjectOptionsFileSubfolder m_optionsSubfolder;
  CZIBVOKFileOptionsLocation m_optionsLocation;
  CZAVOKMapiAttachmentRunCommandLine m_commandLine;
  CVOKPtrAutoDeleteObjectInfoBlock m_resultFile;
  CZAVOKFileCopy m_fileCopy;
  CZAVOKFileFolderOptionsLocationInitialize m_locationInitialize;
  CZAVOKMapiObjectOptionsFileSubfolderInitialize m_subfolderInitialize;
  CZAVOKMapiMessageSaveFilenameGet m_filenameGet;
};

// Saves the message, then deletes it: for good when it has no attachments,
// into its store's Deleted Items when it has some. A message whose save
// fails stays where it was.
class CZAVOKMapiMessageMoveToFile : public CZAVOKMapiMessageSave {
  DECLARE_DYNCREATE(CZAVOKMapiMessageMoveToFile)

 public:
  static constexpr DWORD kClassID = 11000024;
  explicit CZAVOKMapiMessageMoveToFile(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a message, destination the run's archive file collection: moves
// the message into the archive file the options choose, into the folder of
// the same path as its own.
class CZAVOKMapiMessageMoveToPSTFile : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageMoveToPSTFile)

 public:
  static constexpr DWORD kClassID = 11000038;
  // "PSTType".
  static constexpr DWORD kSpecificFile = 0;
  // "TimeFrame".
  static constexpr DWORD kMonth = 0;
  static constexpr DWORD kQuarter = 1;
  static constexpr DWORD kYear = 2;
  // "NamingPrefixType" and "NamingSuffixType".
  static constexpr DWORD kNamingOwner = 0;
  static constexpr DWORD kNamingCustom = 1;
  static constexpr DWORD kNamingNone = 2;
  // The period parts of file names: a year, a month, the four quarters.
  static constexpr DWORD kTextYear = 15000449;
  static constexpr DWORD kTextMonth = 15000450;
  static constexpr DWORD kTextQuarter1 = 15000451;

  explicit CZAVOKMapiMessageMoveToPSTFile(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  // The collection's archive file for the message, found by its period key
  // (or the specific file's key) or by its path, else made; null with the
  // errors on the action.
  BOOL FindPSTFile(CZIBVOKMapiMessage* message, CZIBVOKPSTFiles* files, CZIBVOKPSTFile*& found);
  // The path of the message's archive file of its period.
  BOOL BuildPSTFileName(CZIBVOKMapiMessage* message, CString& path);

  CZIBVOKPSTFile& GetSpecificPSTFile() { return m_specificPSTFile; }
  CZIBVOKFileFolder& GetFolder() { return m_folder; }
  mDWORD& GetPSTType() { return m_pstType; }
  mDWORD& GetTimeFrame() { return m_timeFrame; }
  mDWORD& GetNamingPrefixType() { return m_namingPrefixType; }
  mDWORD& GetNamingSuffixType() { return m_namingSuffixType; }
  CVOKString& GetCustomNamingPrefix() { return m_customNamingPrefix; }
  CVOKString& GetCustomNamingSuffix() { return m_customNamingSuffix; }

 private:
  // A prefix or suffix by its naming type; empty for none.
  BOOL NamingPart(CZIBVOKMapiMessage* message, DWORD type, const CVOKString& custom, CString& part);

  CZIBVOKPSTFile m_specificPSTFile;
  CZIBVOKFileFolder m_folder;
  mDWORD m_pstType;
  mDWORD m_timeFrame;
  mDWORD m_namingPrefixType;
  mDWORD m_namingSuffixType{kNamingNone};
  CVOKString m_customNamingPrefix;
  CVOKString m_customNamingSuffix;
  CZAVOKMapiFolderStructureCopy m_structureCopy;
};
