// The product's assignments processors and their threads, one kind each for
// archive files, mailboxes and public folders. A processor finds the
// assignment collection of its kind under the server it is placed under;
// a thread opens the mail store of its one object, walks its folders and
// applies the policies of every assignment it carries to each message.
#pragma once

#include <vector>

#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/messages/mapi_message_block.h"
#include "service/assignments_processor.h"

class CZIBVOKMapiFolder;

// The common part of the threads: the folder walk and the per-message step.
class CZPQJAssignmentsProcessorThread : public CZPVOKAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorThread)

 public:
  static constexpr DWORD kClassID = 22000055;

  explicit CZPQJAssignmentsProcessorThread(DWORD classId = kClassID);
  ~CZPQJAssignmentsProcessorThread() override;

  // Processes the messages of the folder and, unless it is a public folder,
  // of all its subfolders, depth first, checking for pause and stop before
  // each subfolder. The folder's interface is closed afterwards (unless it
  // is locked open). FALSE (16000115) without a folder, and with the walk's
  // errors when the folder's own messages cannot be walked; a subfolder
  // that fails does not end the walk of its siblings.
  virtual BOOL ProcessFolder(CZIBVOKMapiFolder* folder);
  // Applies the policies of every assignment the thread carries to the
  // message, in order, until a stop is requested or a policy moved or
  // deleted the message. 16000115 without a message, when it cannot be
  // copied or when the copy has no "EntryID".
  BOOL RunItem(CVOKInfoBlock* item) override;

  CZIBVOKMapiMessage& GetMessageMember() { return m_message; }
  CZPVOKMapiFolderMessages& GetFolderMessages() { return m_folderMessages; }

 protected:
  // The run of the archive-file and mailbox kinds: logs the start text,
  // requires the object to be of the class, finds its one mail session,
  // walks from the root folder of the session's default store; with
  // closeSession the session's interface is closed at the end.
  BOOL RunOnSession(CVOKObject* object, const CRuntimeClass* objectClass, DWORD textStart, BOOL closeSession);
  // Begins the object in every assignment the thread carries (its record
  // started, the assignments' per-object steps run); an assignment that
  // cannot begin it keeps its failure on its record and is left out of the
  // walk. FALSE when none began it.
  BOOL BeginObject(CVOKInfoBlock* object);
  // Ends the object in every assignment that began it: first the
  // assignments' per-object end (the rules report and hand their
  // statistics to the object's record), then the record completed, or
  // stopped when a stop was requested, and saved with those statistics. An
  // object the walk failed on is not ended here; the processor records it
  // as failed.
  BOOL EndObject(CVOKInfoBlock* object);
  // The assignments' per-object end, unless EndObject ran it for the object
  // already.
  BOOL RunForSubBlocks(CVOKObject* object) override;

 private:
  CZPVOKMapiFolderMessages m_folderMessages;
  CZIBVOKMapiMessage m_message;
  // The assignments that began the object (not owned).
  std::vector<CZPVOKAssignment*> m_begun;
  // The object whose per-object end ran with its EndObject (not owned).
  const CVOKObject* m_objectEnded = nullptr;
};

class CZPQJAssignmentsProcessorThreadPST : public CZPQJAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorThreadPST)

 public:
  static constexpr DWORD kClassID = 22000053;
  static constexpr DWORD kTextStart = 15001539;
  explicit CZPQJAssignmentsProcessorThreadPST(DWORD classId = kClassID);
  // The archive file's whole folder tree; its session is closed at the end.
  BOOL RunProcess(CVOKObject* object) override;
};

class CZPQJAssignmentsProcessorThreadMailbox : public CZPQJAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorThreadMailbox)

 public:
  static constexpr DWORD kClassID = 22000052;
  static constexpr DWORD kTextStart = 15001537;
  explicit CZPQJAssignmentsProcessorThreadMailbox(DWORD classId = kClassID);
  // The mailbox's whole folder tree; the session stays open until the
  // thread's copy of the mailbox goes with the thread.
  BOOL RunProcess(CVOKObject* object) override;
};

class CZPQJAssignmentsProcessorThreadPublicFolder : public CZPQJAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorThreadPublicFolder)

 public:
  static constexpr DWORD kClassID = 22000054;
  static constexpr DWORD kTextStart = 15001538;
  explicit CZPQJAssignmentsProcessorThreadPublicFolder(DWORD classId = kClassID);
  // Opens the public folder and processes its messages (not its
  // subfolders).
  BOOL RunProcess(CVOKObject* object) override;
};

class CZPQJAssignmentsProcessorPST : public CZPVOKAssignmentsProcessor {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorPST)

 public:
  static constexpr DWORD kClassID = 22000051;
  static constexpr char16_t kLookupAssignments[] = u"Parent!Class=23000009.23000116";
  explicit CZPQJAssignmentsProcessorPST(DWORD classId = kClassID);
};

class CZPQJAssignmentsProcessorPublicFolder : public CZPVOKAssignmentsProcessor {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorPublicFolder)

 public:
  static constexpr DWORD kClassID = 22000050;
  static constexpr char16_t kLookupAssignments[] = u"Parent!Class=ExchangeServer.23000012.23000120";
  explicit CZPQJAssignmentsProcessorPublicFolder(DWORD classId = kClassID);
};

class CZPQJAssignmentsProcessorMailbox : public CZPVOKAssignmentsProcessor {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorMailbox)

 public:
  static constexpr DWORD kClassID = 22000049;
  static constexpr char16_t kLookupAssignments[] = u"Parent!Class=ExchangeServer.23000011.23000117";
  explicit CZPQJAssignmentsProcessorMailbox(DWORD classId = kClassID);
};
