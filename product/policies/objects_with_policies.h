// Objects processed with policies: the process that applies the policy of
// an assignment to one target object (a PST file, a mailbox or a public
// folder). For each object it logs on or opens the object, loads the
// policy, prepares every rule, walks the object's folders running the
// policy on every message of every folder that holds mail, and finally
// lets every rule hand over its statistics; after the last object of a run
// every rule sums up the run.
#pragma once

#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/messages/mapi_message_block.h"
#include "system/framework_classes.h"

class CZIBVOKMapiFolder;
class CZIBVOKMapiStore;

class CZPQJObjectWithPolicies : public CZPVOKObjectWithPolicies {
  DECLARE_DYNCREATE(CZPQJObjectWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000037;
  // The assignment's schedule type of real-time processing.
  static constexpr DWORD kScheduleRealTime = 3;

  explicit CZPQJObjectWithPolicies(DWORD classId = kClassID);
  ~CZPQJObjectWithPolicies() override;

  // Runs the loaded policy on one message (an item that is not a message
  // below its folder is taken over into a message block below the folder
  // first). The first failing policy fails with its errors.
  BOOL RunItem(CVOKInfoBlock* item) override;
  // The end of an object: every enabled rule's end-of-object step. Needs the
  // assignment and its interval log.
  BOOL RunForSubBlocks(CVOKObject* object) override;
  // The end of a run: every enabled rule's end-of-run step.
  BOOL RunForObjectDefault(CVOKObject* object) override;

  // Fills the block with the selected policies, each read from its
  // configuration.
  virtual BOOL CollectPolicies(CVOKInfoBlock* block);
  // Processes the messages of the folder when it holds mail, then (for
  // mailboxes and PST files) its subfolders. Deleted Items and Drafts are
  // skipped with all their subfolders; a stop request is honoured between
  // subfolders. A folder whose messages fail does not stop the walk.
  virtual BOOL ProcessFolder(CZIBVOKMapiFolder* folder);
  // For every enabled rule of the loaded policy: its end-of-run step when
  // endOfRun is set, else its end-of-object step.
  virtual BOOL FinishPolicies(CVOKInfoBlock* block, BOOL endOfRun);
  // For an object processed for as long as a service runs: every enabled
  // rule hands over what it did with the object since it began it or last
  // handed it over (CZPQJRuleMessage::HandOverObject). FALSE with the first
  // rule's errors that could not begin the object afresh.
  BOOL HandOverObject(CVOKInfoBlock* object);
  // The columns of a list of such objects: the name, the type, the actions
  // and the server of the file.
  void UpdateSummaryItems(CVOKInfoBlock* columns) override;

  CVOKInfoBlock& GetTempPolicies() { return m_tempPolicies; }
  CZPVOKMapiFolderMessages& GetFolderMessages() { return m_folderMessages; }

 protected:
  // Empties "TempPolicies" and collects the policies into it.
  BOOL ReloadPolicies();
  // Whether the file of a policy in "TempPolicies" changed since it was
  // read (one stat a policy).
  BOOL ArePoliciesChanged();
  // The object of a long run (real time) with a policy whose file changed
  // and reads whole: the rules read before end the object, and the policies
  // are collected and begun again, so the next message meets the policy as
  // saved now.
  BOOL RefreshChangedPolicies(CVOKInfoBlock* object);
  // The shared part of beginning an object: the one policy named in the
  // assignment's record of the object, and every rule prepared for it.
  BOOL BeginPolicy(CVOKInfoBlock* object);
  // Processes the root folder of the store.
  BOOL ProcessStore(CZIBVOKMapiStore* store);

 private:
  CZPVOKMapiFolderMessages m_folderMessages;
  CVOKInfoBlock m_tempPolicies{0};
  // The folder whose messages are being walked (not owned).
  CZIBVOKMapiFolder* m_folder = nullptr;
  // Set while the policies of a long run could not be read again.
  BOOL m_policiesToReload = FALSE;
};

// A PST file: logged on in a session of its own.
class CZPQJPSTWithPolicies : public CZPQJObjectWithPolicies {
  DECLARE_DYNCREATE(CZPQJPSTWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000038;
  explicit CZPQJPSTWithPolicies(DWORD classId = kClassID);
  DWORD GetTextResourceID(DWORD textKind) const override;
  BOOL RunForObject(CVOKObject* object) override;
  BOOL RunProcess(CVOKObject* object) override;
};

// A mailbox: logged on in a session of its own, or (real time) opened in
// the application's session.
class CZPQJExchangeMailboxWithPolicies : public CZPQJObjectWithPolicies {
  DECLARE_DYNCREATE(CZPQJExchangeMailboxWithPolicies)

 public:
  static constexpr DWORD kClassID = 25000373;
  explicit CZPQJExchangeMailboxWithPolicies(DWORD classId = kClassID);
  DWORD GetTextResourceID(DWORD textKind) const override;
  BOOL RunForObject(CVOKObject* object) override;
  BOOL RunProcess(CVOKObject* object) override;
};

// A public folder: only the folder itself; its subfolders are objects of
// their own.
class CZPQJExchangePublicFolderWithPolicies : public CZPQJObjectWithPolicies {
  DECLARE_DYNCREATE(CZPQJExchangePublicFolderWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000043;
  explicit CZPQJExchangePublicFolderWithPolicies(DWORD classId = kClassID);
  DWORD GetTextResourceID(DWORD textKind) const override;
  BOOL RunForObject(CVOKObject* object) override;
  BOOL RunProcess(CVOKObject* object) override;
  // The base's end of the object, then the folder closed.
  BOOL RunForSubBlocks(CVOKObject* object) override;
  // The name, the status, the type and the actions.
  void UpdateSummaryItems(CVOKInfoBlock* columns) override;
};

// Whether the messages of a folder are processed: folders of mail only,
// and of a mailbox or PST file not Deleted Items, Drafts or the Outbox.
class CZCQJMapiFolderShouldBeProcessed : public CVOKCondition {
  DECLARE_DYNCREATE(CZCQJMapiFolderShouldBeProcessed)

 public:
  static constexpr DWORD kClassID = 24000015;
  explicit CZCQJMapiFolderShouldBeProcessed(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
