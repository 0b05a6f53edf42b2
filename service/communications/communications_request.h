// File requests: the direct way for a service to ask another service of the
// suite for something through the other's communications folders. The
// action writes the record, sealed, into the receiver's request folder
// ("In\") under a name taken exclusively, waits (looks at most 100 ms apart
// on the clock, and at once when the change notification of the folder says
// a file came) for the acknowledgement and then for the response in the
// receiver's answer folder ("Out\"), reads the answered record back (only when its seal
// holds) and turns the answer into its own success or failure. Whatever way
// the wait ends, the action leaves no file of its exchange behind: on a
// time-out it removes the request, the acknowledgement and a response that
// may still come (the receiver's expiry sweep and the seal's expiry catch
// one that comes later still).
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKCommunicationsInfo;

// Gives the record a "ConfigID" when it has none and its sender key: the
// running service block's class ID in decimal, the current server's
// "DisplayName" and the current user's "sAMAccountName" (the directory's
// current-server and current-user objects). FALSE with the errors on the
// error block: 16000115 without record, service block or directory
// objects, 16000128 for an empty part.
BOOL PrepareRequestRecord(CZIBVOKCommunicationsInfo* record, CVOKInfoBlock* errorBlock);

class CZAVOKCommunicationsRequestFile : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestFile)

 public:
  static constexpr DWORD kClassID = 11000320;
  static constexpr DWORD kPollMs = 100;
  explicit CZAVOKCommunicationsRequestFile(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestFile() override;

  DWORD GetTimeoutSecondsAcknowledge() const { return m_timeoutAcknowledge.GetValue(); }
  void SetTimeoutSecondsAcknowledge(DWORD seconds) { m_timeoutAcknowledge.SetValue(seconds); }
  DWORD GetTimeoutSecondsResponse() const { return m_timeoutResponse.GetValue(); }
  void SetTimeoutSecondsResponse(DWORD seconds) { m_timeoutResponse.SetValue(seconds); }
  BOOL GetResultTimeoutAcknowledge() const { return m_resultTimeoutAcknowledge.GetValue(); }
  BOOL GetResultTimeoutResponse() const { return m_resultTimeoutResponse.GetValue(); }

  // The input: a pair of the receiver's main communications folder (a
  // CZIBVOKFileFolder whose path ends with "\") and the record.
  BOOL Execute(CVOKObject* object) override;

 protected:
  mDWORD m_timeoutAcknowledge{60};
  mDWORD m_timeoutResponse{120};
  mBOOL m_resultTimeoutAcknowledge;
  mBOOL m_resultTimeoutResponse;
};

// The same addressed by the receiving service's block: its computed value
// "ExecutableFolder" is the main folder.
class CZAVOKCommunicationsRequestFileService : public CZAVOKCommunicationsRequestFile {
  DECLARE_DYNCREATE(CZAVOKCommunicationsRequestFileService)

 public:
  static constexpr DWORD kClassID = 11000362;
  explicit CZAVOKCommunicationsRequestFileService(DWORD classId = kClassID);
  ~CZAVOKCommunicationsRequestFileService() override;

  BOOL Execute(CVOKObject* object) override;
};
