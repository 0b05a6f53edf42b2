// Network shares as info blocks, the actions that create and check them, and
// the actions that read and change the access lists of files, folders and
// shares.
#pragma once

#include <vector>

#include "core/binary/binary.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"

// --- The server a share lives on ----------------------------------------------------

// The directory server block (persisted class "Server", its "DisplayName" the
// computer name) belongs to the directory layer. A block is a server when it
// is of the class installed here, or, with none installed, of the class the
// class registry knows as "Server" (the one the configuration files look
// for). Without either no block counts as a server: shares have no server and
// the actions that need one refuse their input (16000115).
void VOKSetServerBlockClass(const CRuntimeClass* runtimeClass);
BOOL VOKIsServerBlock(const CObject* object);

// --- The share block ---------------------------------------------------------------------

// A share on the server above it: "ShareName" (also "DisplayName"),
// "Remarks", "DriveLetter" (0 is C: up to 23, Z:) and "Subfolder". Every path
// is computed (names ignore case):
//   "FullPath"                         \\server\share\[subfolder\]
//   "ShareWithoutSubfolders"           \\server\share\ (ends with "\")
//   "PathLocalShareWithoutSubfolders"  \\server\D$\folder\  (folder: the share
//                                      name without one trailing "$")
//   "PathLocalShare"                   the above + subfolder + "\"
//   "PathLocalRelative"                D:\folder\ (ends with "\")
//   "DriveLetterCharacter"             D
//   "ServerName"                       the server's name from "FullPath"
// The server is the nearest ancestor that is a server block. Names are
// checked before they make a path: the share name by the share-name rule,
// the server name by the computer-name rule, the subfolder as a relative
// path that stays below the share (16000115 otherwise).
class CZIBVOKShare : public CZIBVOKFileFolder {
  DECLARE_DYNCREATE(CZIBVOKShare)

 public:
  static constexpr DWORD kClassID = 13000146;
  static constexpr DWORD kDefaultNameTextID = 15000663;
  static constexpr DWORD kDefaultRemarksTextID = 15000407;
  static constexpr DWORD kLastDriveLetter = 23;

  explicit CZIBVOKShare(DWORD classId = kClassID);

  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CVOKStringResource& GetShareName() { return m_shareName; }
  CVOKStringResource& GetRemarks() { return m_remarks; }
  CVOKStringResource& GetSubfolder() { return m_subfolder; }
  mDWORD& GetDriveLetter() { return m_driveLetter; }

 private:
  BOOL ReadServerName(CString& out);
  BOOL ReadShareName(CString& out);
  BOOL ReadSubfolder(CString& out);
  BOOL DriveLetterCharacter(CString& out);
  BOOL ComputePath(const CString& name, CString& out);

  CVOKStringResource m_shareName;
  CVOKStringResource m_remarks;
  CVOKStringResource m_subfolder;
  mDWORD m_driveLetter;
};

// TRUE when the share's root (its "ShareWithoutSubfolders") can be seen as a
// folder; "ResultAccessDenied" as the folder test sets it.
class CZCVOKShareExists : public CZCVOKFileFolderExists {
  DECLARE_DYNCREATE(CZCVOKShareExists)

 public:
  static constexpr DWORD kClassID = 11000282;
  explicit CZCVOKShareExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// Succeeds when the share's root exists (else 16000272) and can be read
// (else 16000270).
class CZAVOKShareAccessCheck : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKShareAccessCheck)

 public:
  static constexpr DWORD kClassID = 11000278;
  static constexpr DWORD kErrorShareMissing = 16000272;
  static constexpr DWORD kErrorShareAccessDenied = 16000270;
  explicit CZAVOKShareAccessCheck(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Creates the share (source) on the server (destination): its folder with
// full access for the service's account, the share with full access for
// that account, then a missing subfolder. A share that exists and can be
// reached is only checked. When the server answers that the name is in use
// already, the existing share must be of the same folder (else the failure
// is recorded with 2118), and its permission list is left as it is: only a
// share created here gets the service's full access.
class CZAVOKShareCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKShareCreate)

 public:
  static constexpr DWORD kClassID = 11000033;
  // What a run made that was not there before: the share on the server,
  // the share's folder and the subfolder (empty paths when it made none).
  struct Made {
    CString server;
    CString shareName;
    BOOL share = FALSE;
    CString folder;
    CString subfolder;
    BOOL IsEmpty() const { return !share && folder.IsEmpty() && subfolder.IsEmpty(); }
  };

  explicit CZAVOKShareCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // What the last run made (also when it failed part way).
  const Made& GetMade() const { return m_made; }
  // Removes what the record names, newest first: the share, then the
  // subfolder and the share's folder with everything made in them.
  BOOL RemoveMade(const Made& made);

 private:
  BOOL AddShare(const CString& server, const CString& shareName, const CString& remarks, const CString& localPath,
                BOOL& created);

  Made m_made;
};

// --- Access lists ----------------------------------------------------------------------------

// Reads the access list of a file or folder (not a share) into the action:
// the descriptor stays held, and the list pointer valid, until the action
// runs again or ends. An object without a list leaves the pointer null.
class CZAVOKFileObjectACLGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileObjectACLGet)

 public:
  static constexpr DWORD kClassID = 11000095;
  explicit CZAVOKFileObjectACLGet(DWORD classId = kClassID);
  ~CZAVOKFileObjectACLGet() override;

  BOOL Execute(CVOKObject* object) override;
  // One trailing "\" is removed; an empty path or object type 0 fails.
  BOOL ReadACL(CString path, DWORD objectType);
  void* GetDACL() const { return m_dacl; }

 private:
  void FreeDescriptor();

  CVOKPtrLocalMemory<void> m_descriptor;
  // Points into the descriptor.
  void* m_dacl = nullptr;
};

// The share's own access list (not its folder's).
class CZAVOKShareACLGet : public CZAVOKFileObjectACLGet {
  DECLARE_DYNCREATE(CZAVOKShareACLGet)

 public:
  static constexpr DWORD kClassID = 11000281;
  explicit CZAVOKShareACLGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Grants the source's SID ("LDAP=objectSID") full access, inherited by
// folders and files below, on top of the destination's list.
class CZAVOKFileObjectAccessAdd : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileObjectAccessAdd)

 public:
  static constexpr DWORD kClassID = 11000094;
  explicit CZAVOKFileObjectAccessAdd(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;
  // Writes the existing list (null: none) plus the granting entry.
  BOOL ApplyEntry(const CVOKSID& sid, CString path, DWORD objectType, void* existingDacl);
  // The same with one granting entry per SID, written at once: one write
  // of the list however many SIDs are given. No SID, or an empty one,
  // fails before anything is written.
  BOOL ApplyEntries(const std::vector<CVOKSID>& sids, CString path, DWORD objectType, void* existingDacl);
  // Reads the file object's list, then ApplyEntry on top of it.
  BOOL AddEntry(const CVOKSID& sid, const CString& path, DWORD objectType);
  // The rights the entry grants (GENERIC_ALL unless set).
  DWORD GetAccessMask() const { return m_accessMask.GetValue(); }
  void SetAccessMask(DWORD mask) { m_accessMask.SetValue(mask); }
  // With the flag, the list written is protected: the object no longer
  // inherits the entries of the folders above it, so the entries written
  // are all who have access (FALSE unless set).
  BOOL GetProtectList() const { return m_protectList; }
  void SetProtectList(BOOL protect) { m_protectList = protect; }

 protected:
  // The pair's source SID and destination block of the class (a share only
  // for the share actions); FALSE with the errors recorded.
  BOOL ReadInput(CVOKObject* object, BOOL share, CVOKSID& sid, CVOKInfoBlock*& destination);
  // ReadInput for a share, with the share's root ("ShareWithoutSubfolders",
  // not empty) and a SID that is not empty (16000128).
  BOOL ReadShareInput(CVOKObject* object, CVOKSID& sid, CVOKInfoBlock*& destination, CString& root);
  // The share actions: input a pair of any block and a share.
  void DeclareShareInput();
  // Grants the source full access on the share: on top of the share's own
  // list (keep), or in place of it.
  BOOL GrantOnShare(CVOKObject* object, BOOL keepList);

  mDWORD m_accessMask;
  BOOL m_protectList = FALSE;
};

// Replaces the destination's explicit list by the one granting entry.
class CZAVOKFileObjectAccessSet : public CZAVOKFileObjectAccessAdd {
  DECLARE_DYNCREATE(CZAVOKFileObjectAccessSet)

 public:
  static constexpr DWORD kClassID = 11000093;
  explicit CZAVOKFileObjectAccessSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Adds full access for the source to the share's own list.
class CZAVOKShareAccessFullAdd : public CZAVOKFileObjectAccessAdd {
  DECLARE_DYNCREATE(CZAVOKShareAccessFullAdd)

 public:
  static constexpr DWORD kClassID = 11000279;
  explicit CZAVOKShareAccessFullAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Replaces the share's own list by full access for the source.
class CZAVOKShareAccessFullSet : public CZAVOKFileObjectAccessAdd {
  DECLARE_DYNCREATE(CZAVOKShareAccessFullSet)

 public:
  static constexpr DWORD kClassID = 11000280;
  explicit CZAVOKShareAccessFullSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
