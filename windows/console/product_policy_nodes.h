// The console nodes of the product's policies and assignments: the
// collections under every server, whose policies or assignments fill the
// result pane, and the rows themselves with their object menus.
#pragma once

#include <memory>
#include <vector>

#include "windows/console/mmc_node_window.h"

// The texts of the object menus.
struct VOKProductMenuTexts {
  // The heading of the name column of the rows.
  static constexpr DWORD kNameHeading = 25000229;
  static constexpr DWORD kNew = 25000057;
  static constexpr DWORD kCopy = 25000079;
  static constexpr DWORD kEdit = 25000080;
  static constexpr DWORD kView = 25000527;
  static constexpr DWORD kEnable = 25000083;
  static constexpr DWORD kDisable = 25000084;
  static constexpr DWORD kRename = 25000081;
  static constexpr DWORD kDelete = 25000082;
  static constexpr DWORD kExclusions = 25000417;
  static constexpr DWORD kProcessMailboxes = 15000445;
  static constexpr DWORD kProcessPublicFolders = 25000434;
  static constexpr DWORD kProcessPSTFiles = 25000254;
  static constexpr DWORD kTextLogs = 25000443;
  static constexpr DWORD kRunNow = 25000111;
};

// A collection of policies: its policies as rows, by name, and a new-policy
// item. A policy file of the collection's folder that does not read
// (damaged, cut short) is no policy, but it is not left out as if absent: it
// has a row of its own, named by its file, whose status says it is damaged
// and not run, where the file lies on this machine and why it does not read
// (the line where it stops being well formed). Such a row has no menu.
class CZWMMCQJPolicies : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPolicies)

 public:
  static constexpr DWORD kClassID = 27000172;
  // The words before the damaged file's place and reason in its status.
  static constexpr DWORD kDamagedTextID = 15001833;
  CZWMMCQJPolicies();
  CZWMMCQJPolicies(DWORD classId, const CRuntimeClass* nodeClass, DWORD captionId);

  // The columns of the policies: a policy of the collection's declared
  // class adds them (once). Nothing without the node, its collection or a
  // declared class.
  void PrepareColumns(CVOKMMCNode* node, CVOKWindowColumns* columns) override;
  // The rows of the damaged files the last read of the collection's folder
  // found.
  void InsertOwnResultRows(CVOKMMCNode* node) override;
  // Lets go of the collection's policies and has its folder read again
  // when the node is shown next: a refresh shows the files as they are.
  BOOL ReloadNodeData(IVOKMMCServedNode* node) override;

 private:
  // The blocks the damaged files' rows show: a name and a status each.
  std::vector<std::unique_ptr<CVOKInfoBlock>> m_damagedRows;
};

class CZWMMCQJPoliciesMailbox : public CZWMMCQJPolicies {
  DECLARE_DYNCREATE(CZWMMCQJPoliciesMailbox)

 public:
  static constexpr DWORD kClassID = 27000037;
  static constexpr DWORD kCaptionTextID = 25000134;
  CZWMMCQJPoliciesMailbox();
};

class CZWMMCQJPoliciesPublicFolder : public CZWMMCQJPolicies {
  DECLARE_DYNCREATE(CZWMMCQJPoliciesPublicFolder)

 public:
  static constexpr DWORD kClassID = 27000042;
  static constexpr DWORD kCaptionTextID = 25000144;
  CZWMMCQJPoliciesPublicFolder();
};

class CZWMMCQJPoliciesPST : public CZWMMCQJPolicies {
  DECLARE_DYNCREATE(CZWMMCQJPoliciesPST)

 public:
  static constexpr DWORD kClassID = 27000019;
  static constexpr DWORD kCaptionTextID = 25000055;
  CZWMMCQJPoliciesPST();
};

// One policy, by its display name, with the object menu: the items that
// change the policy are hidden while it is kept in an external file, which
// offers its view item instead.
class CZWMMCQJPolicy : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJPolicy)

 public:
  CZWMMCQJPolicy() : CZWMMCQJPolicy(0, nullptr) {}
  CZWMMCQJPolicy(DWORD classId, const CRuntimeClass* nodeClass);
};

class CZWMMCQJPolicyMailbox : public CZWMMCQJPolicy {
  DECLARE_DYNCREATE(CZWMMCQJPolicyMailbox)

 public:
  static constexpr DWORD kClassID = 27000038;
  CZWMMCQJPolicyMailbox();
};

class CZWMMCQJPolicyPublicFolder : public CZWMMCQJPolicy {
  DECLARE_DYNCREATE(CZWMMCQJPolicyPublicFolder)

 public:
  static constexpr DWORD kClassID = 27000043;
  CZWMMCQJPolicyPublicFolder();
};

class CZWMMCQJPolicyPST : public CZWMMCQJPolicy {
  DECLARE_DYNCREATE(CZWMMCQJPolicyPST)

 public:
  static constexpr DWORD kClassID = 25000067;
  CZWMMCQJPolicyPST();
};

// A collection of assignments: its assignments as rows and a
// new-assignment item.
class CZWMMCQJAssignments : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJAssignments)

 public:
  static constexpr DWORD kClassID = 27000171;
  static constexpr DWORD kCaptionTextID = 25000414;
  CZWMMCQJAssignments() : CZWMMCQJAssignments(0, nullptr) {}
  CZWMMCQJAssignments(DWORD classId, const CRuntimeClass* nodeClass);

  // The collection's assignments are the files of its folder: read when
  // the node is first opened or shown.
  BOOL UpdateConsole(CVOKMMCNode* node) override;
  BOOL OnShowResultView(CVOKMMCNode* node) override;

 protected:
  // The kinds' columns: those an assignment of the class adds.
  void AddAssignmentColumns(const CRuntimeClass* assignmentClass);
};

class CZWMMCQJAssignmentsMailbox : public CZWMMCQJAssignments {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentsMailbox)

 public:
  static constexpr DWORD kClassID = 27000155;
  CZWMMCQJAssignmentsMailbox();
};

class CZWMMCQJAssignmentsPublicFolder : public CZWMMCQJAssignments {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentsPublicFolder)

 public:
  static constexpr DWORD kClassID = 27000160;
  CZWMMCQJAssignmentsPublicFolder();
};

class CZWMMCQJAssignmentsPST : public CZWMMCQJAssignments {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentsPST)

 public:
  static constexpr DWORD kClassID = 27000154;
  CZWMMCQJAssignmentsPST();
};

// One assignment, by its display name: the object menu (enable and disable
// offered for assignments in external files too) and the item that opens
// the assignment's text logs folder in the shell.
class CZWMMCQJAssignment : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCQJAssignment)

 public:
  CZWMMCQJAssignment() : CZWMMCQJAssignment(0, nullptr) {}
  CZWMMCQJAssignment(DWORD classId, const CRuntimeClass* nodeClass);

  // Opens the folder of "TextLogsFolderPath" with the shell; any other
  // item fails.
  BOOL RunNodeCommand(CVOKMMCNode* node, CVOKMenuItem* item, CVOKObject* target) override;
  // The shell's command line for a folder: the path follows as it is.
  static CString TextLogsCommandLine(const CString& folder);

 protected:
  // Starts the command line without waiting for it; the errors of a failed
  // start are taken over.
  virtual BOOL StartCommandLine(const CString& commandLine);
};

class CZWMMCQJAssignmentExchangeMailboxes : public CZWMMCQJAssignment {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 27000153;
  CZWMMCQJAssignmentExchangeMailboxes();
};

class CZWMMCQJAssignmentExchangePublicFolders : public CZWMMCQJAssignment {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 27000161;
  CZWMMCQJAssignmentExchangePublicFolders();
};

class CZWMMCQJAssignmentPSTFiles : public CZWMMCQJAssignment {
  DECLARE_DYNCREATE(CZWMMCQJAssignmentPSTFiles)

 public:
  static constexpr DWORD kClassID = 27000152;
  CZWMMCQJAssignmentPSTFiles();
};
