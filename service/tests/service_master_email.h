// The request e-mail actions of the tests of the master's exchange: each
// records what it was asked to send instead of sending it, and a class
// registry answers them for the e-mail action IDs.
#pragma once

#include <memory>
#include <vector>

#include "core/seams.h"
#include "infoblock/rules/action.h"
#include "service/communications/communications_info.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_master_requests.h"

namespace service_master_email {

// --- The e-mail actions, recorded ------------------------------------------------------------

// What the e-mail actions were asked to send: the action's class, a copy
// of the record answered (or sent) and of the answer.
struct Sent {
  DWORD action = 0;
  std::unique_ptr<CVOKInfoBlock> request;
  std::unique_ptr<CVOKInfoBlock> answer;
};
inline std::vector<Sent> g_sent;
inline bool g_sendFails = false;
// Files an answer with data leaves unsent.
inline int g_unsent = 0;

// Records what it is asked to send (a copy of the record answered and of
// the answer) and, for an answer with file data, empties its reports as if
// every file went, unless g_unsent is set. Fails while g_sendFails is set.
class CRecordingEmail : public CVOKAction {
  DECLARE_DYNCREATE(CRecordingEmail)

 public:
  explicit CRecordingEmail(DWORD classId = 0) : CVOKAction(classId) {}
  BOOL Execute(CVOKObject* object) override;
};

class CRecordingEmailResponse : public CRecordingEmail {
  DECLARE_DYNCREATE(CRecordingEmailResponse)

 public:
  CRecordingEmailResponse() : CRecordingEmail(kVOKClassEmailResponse) {}
};

class CRecordingEmailResponseFiles : public CRecordingEmail {
  DECLARE_DYNCREATE(CRecordingEmailResponseFiles)

 public:
  CRecordingEmailResponseFiles() : CRecordingEmail(kVOKClassEmailResponseFiles) {}
};

class CRecordingEmailToMaster : public CRecordingEmail {
  DECLARE_DYNCREATE(CRecordingEmailToMaster)

 public:
  CRecordingEmailToMaster() : CRecordingEmail(kVOKClassEmailSendToMaster) {}
};

// A registry that answers the e-mail action IDs with the recording actions
// and everything else as the registry it replaces, for its lifetime.
inline void ResetRecording() {
  g_sent.clear();
  g_sendFails = false;
  g_unsent = 0;
}

// The recording actions start and end each test sending, with nothing sent
// and nothing left unsent, whatever the test before set.
class CEmailRegistry : public IVOKClassRegistry {
 public:
  CEmailRegistry() : m_previous(SetClassRegistry(this)) { ResetRecording(); }
  ~CEmailRegistry() override {
    SetClassRegistry(m_previous);
    ResetRecording();
  }
  const CRuntimeClass* GetClass(DWORD classId) const override;
  const CRuntimeClass* FindClass(const CString& text) const override { return m_previous->FindClass(text); }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override { return m_previous->GetID(runtimeClass); }
  const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const override {
    return m_previous->GetPersistedName(runtimeClass);
  }

 private:
  IVOKClassRegistry* m_previous;
};

// --- The master ------------------------------------------------------------------------------

// The master's block with its executable folder in the test's machine.
class CTestMaster : public CZIBVOKServiceMaster {
 public:
  CTestMaster() : CZIBVOKServiceMaster(kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)) {
    AddDataItem(&m_folder, u"ExecutableFolder", kItemNotSaved);
    m_folder = CString(u"C:\\Master\\");
  }
  CZPVOKCommunicationsProcessorMaster* Processor() const {
    return static_cast<CZPVOKCommunicationsProcessorMaster*>(static_cast<CVOKInfoBlock*>(GetChildProcesses().GetAt(0)));
  }

 private:
  CVOKString m_folder;
};

}  // namespace service_master_email
