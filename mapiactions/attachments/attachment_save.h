// Saving an attachment of a message to a file, and moving it out of the
// message: the file's place and name follow the action's options, the data
// is written and flushed before anything of the message changes, and a move
// then deletes the attachment, leaves a notice with a link to the file in
// the body and saves the message.
#pragma once

#include "core/strings/string.h"
#include "infoblock/rules/action.h"
#include "mapi/messages/attachment_save_options.h"
#include "mapi/messages/save_options.h"
#include "mapiactions/messages/attachment_command_line.h"
#include "config/files/file_blocks.h"
#include "config/files/file_tree_actions.h"
#include "system/shares/storage_locations.h"

#include <string>
#include <utility>
#include <vector>

class CZIBVOKMapiAttachment;
class CZIBVOKMapiMessage;

// The longest file name (in UTF-8 bytes) a saved attachment gets: below the
// file systems' 255, so that a numbered duplicate name still fits.
constexpr int VOK_ATTACHMENT_FILE_NAME_MAX_BYTES = 200;

// Makes a file name taken from mail one harmless name inside its folder:
// control characters (NUL included) and lone surrogates become blanks, the characters a file
// name may not hold become blanks, blanks and dots at either end go, a
// device name of the old systems (CON, NUL, COM1, ...) gets a leading "_",
// and an overlong name is cut (its extension kept) to the limit above. A
// name that leaves nothing (".", "..", dots or blanks only) becomes
// VOK_ATTACHMENT_FILE_NAME_UNNAMED, so that its attachment is stored like any
// other; only an empty name gives an empty result.
CString VOKAttachmentFileNameMakeSafe(const CString& name);
inline constexpr char16_t VOK_ATTACHMENT_FILE_NAME_UNNAMED[] = u"Attachment";

// The places files are stored in: folders, and web folders by their http
// address and their folder on disk.
struct VOKStoragePlaces {
  std::vector<std::u16string> folders;
  std::vector<std::pair<std::u16string, std::u16string>> webFolders;
};

// Input an attachment: writes it to the file its options name and fills
// "ResultFile" with the file's "FullPath" and "Hyperlink".
class CZAVOKMapiAttachmentSave : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentSave)

 public:
  static constexpr DWORD kClassID = 11000017;
  explicit CZAVOKMapiAttachmentSave(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;
  // Display name 15000267, short description 15000395; the description by
  // whether the action is configured and by the location type.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // The editor window by the objects of the nearest policy (archive files,
  // public folders, mailboxes); 16000115 without a policy or its class.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  CZIBVOKMapiAttachmentOptionsFilename& GetOptionsFilename() { return m_optionsFilename; }
  CZIBVOKMapiObjectOptionsFileSubfolder& GetOptionsSubfolder() { return m_optionsSubfolder; }
  CZIBVOKFileOptionsDuplicate& GetOptionsDuplicate() { return m_optionsDuplicate; }
  CZIBVOKFileOptionsLocation& GetOptionsLocation() { return m_optionsLocation; }
  CZIBVOKFile& GetResultFile() { return m_resultFile; }
  // Whether the last run wrote the file itself (not when it kept a file that
  // was there).
  BOOL GetFileWritten() const { return m_fileWritten; }
  // The command run on the saved file (disabled unless configured).
  CZAVOKMapiAttachmentRunCommandLine& GetCommandLine() { return m_commandLine; }
  // Adds the places its location stores files in that no location block of
  // the configuration names itself (nothing here; the single share's
  // server answers its folder and web folder).
  virtual void StoragePlacesAdd(VOKStoragePlaces& /*places*/) {}

 protected:
  // The save of the attachment (the steps of Execute after the input
  // check).
  BOOL SaveAttachment(CZIBVOKMapiAttachment* attachment);
  // For a kind whose file is written by another (the single share's
  // service): the last run wrote no file of its own.
  void ClearFileWritten() { m_fileWritten = FALSE; }
  // The description texts by location type: network, web, home, single
  // share (0 for none).
  virtual DWORD DescriptionText(DWORD locationType) const;

 private:
  CZIBVOKMapiAttachmentOptionsFilename m_optionsFilename;
  CZIBVOKMapiObjectOptionsFileSubfolder m_optionsSubfolder;
  CZIBVOKFileOptionsDuplicate m_optionsDuplicate;
  CZIBVOKFileOptionsLocation m_optionsLocation;
  CZAVOKMapiAttachmentRunCommandLine m_commandLine;
  CZIBVOKFile m_resultFile;
  BOOL m_fileWritten = FALSE;
};

// Input an attachment: the move's steps in their order. The attachment is
// stored where the move keeps it (StoreAttachment), the link the message is
// left is set (SetResultLink), and the completion takes the attachment out
// of its message (CompleteMove); a completion that fails removes the file
// the store wrote itself while no stored message links to it (a file that
// was there stays). A kind of move supplies the steps that differ and
// leaves the order to this one.
class CZAVOKMapiAttachmentMove : public CZAVOKMapiAttachmentSave {
  DECLARE_DYNCREATE(CZAVOKMapiAttachmentMove)

 public:
  static constexpr DWORD kClassID = 11000018;
  explicit CZAVOKMapiAttachmentMove(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  // With "ResultFile" naming the written file: checks that the file is
  // there, deletes the attachment, writes the notice with the link into
  // the body, keeps the paperclip when asked, saves the message and lets
  // the store synchronise its RTF body. The message is saved only when
  // every step before succeeded.
  BOOL CompleteMove(CZIBVOKMapiAttachment* attachment);

  // Whether the last completion stored the message with the link.
  BOOL GetLinkStored() const { return m_linkStored; }

 private:
  BOOL m_linkStored = FALSE;

 protected:
  DWORD DescriptionText(DWORD locationType) const override;
  // Where the attachment's bytes go: stores them and fills "ResultFile"
  // with the stored file's "FullPath"; GetFileWritten() tells whether the
  // move wrote that file itself. By default the save's steps, which also
  // fill its "Hyperlink" from the save's location.
  virtual BOOL StoreAttachment(CZIBVOKMapiAttachment* attachment);
  // What link the message is left: sets "ResultFile"'s "Hyperlink" for the
  // stored file. By default the one the save's location gave stays.
  virtual BOOL SetResultLink() { return TRUE; }
};
