// The communications processor: the child process of every service that
// takes the requests other services drop into its request folder ("In"),
// runs each on a communications thread of its own (at most 8 at a time),
// acknowledges it and writes the response into its answer folder ("Out").
// The runs of the communications threads go to threads the processor keeps
// while its run lasts (CVOKThreadPool), not to a thread made per request.
// It clears away ended threads, their request files and expired request
// files, and reports the service's state to its master.
//
// A request file is claimed on disk before anything is done with it: it is
// renamed from "In" into the claim folder "In\Taken\" (the rename fails for
// every taker but one). Its answer is written whole beside the claim
// ("<name>.answer"), the claim is marked answered ("<name>.done") and the
// answer renamed into "Out" as "<name>.dat", and only then the marker goes.
// Once the request's handler has run, its outcome is written beside the
// claim before the answer is delivered: as the sealed answer itself
// ("<name>.answer"), or, when the answer cannot be made, alone ("<name>.ran":
// the result and its text).
// A run that starts finds what an ended run left there: an answer that was
// written is delivered, a claimed request whose handler ran is answered
// with the outcome it had, and a claimed request without either is answered
// as not handled; none is run again and none is left unanswered.
//
// Only authenticated peers are obeyed: every request file must carry a
// valid seal under the installation key (communications_files.h), come from
// a sender the service knows (VOKCommunicationsSenderKnown) and not be
// expired; any other request file is refused, logged and removed without an
// answer. "In" and "Out" are open to the service's own account only.
//
// The request e-mails of a service pass through its e-mail processor, which
// hands them to communications threads of this processor; until the mail
// layer fills the service's request e-mail seam (service/seams.h) a service
// has no inbox and takes requests as files alone.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/binary/binary.h"
#include "core/containers/array_ptr.h"
#include "core/lock.h"
#include "core/strings/array_string.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/thread_pool.h"
#include "service/communications/communications_files.h"
#include "service/communications/request_thread.h"
#include "service/service_processor.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

class CZIBVOKCommunicationsInfo;
class CZPVOKCommunicationsProcessor;

// Handles one record.
class CZPVOKCommunicationsProcessorThread : public CVOKCommunicationsRequestThread {
  DECLARE_DYNCREATE(CZPVOKCommunicationsProcessorThread)

 public:
  static constexpr DWORD kClassID = 12000116;
  explicit CZPVOKCommunicationsProcessorThread(DWORD classId = kClassID);
  ~CZPVOKCommunicationsProcessorThread() override;

  // The entry ID of the request e-mail the record came from; empty for a
  // request file. Every step that writes into the answer folder does
  // nothing for an e-mail.
  CVOKBinary& GetMailEntryID() { return m_mailEntryId; }
  BOOL IsFromMail() const { return m_mailEntryId.GetSize() != 0 ? TRUE : FALSE; }
  // The record this thread handles (an owned sub-block); null before.
  CZIBVOKCommunicationsInfo* GetRecord() const { return m_record; }
  // Makes a record of the class (a kind of CZIBVOKCommunicationsInfo) the
  // thread's record, replacing one it had; null when none can be made.
  CZIBVOKCommunicationsInfo* CreateRecord(const CRuntimeClass* recordClass);

  // Handles the record and writes the response (for a request file).
  BOOL Execute(CVOKObject* object) override;
  // "SummarySenderDisplayName": the record's "InSenderDisplayName".
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // A ping succeeds; the file-folder report kinds go to their handlers;
  // any other kind fails with 16000128.
  virtual BOOL HandleRequest(CZIBVOKCommunicationsInfo* record);
  // Writes the acknowledgement file into the processor's answer folder.
  virtual BOOL Acknowledge(CZIBVOKCommunicationsInfo* record);
  // The run that is about to start acknowledges the record first, on the
  // thread's own thread (Execute), so that requests that came together are
  // acknowledged side by side.
  void AcknowledgeOnRun(BOOL acknowledge) { m_acknowledgeOnRun = acknowledge; }
  // Writes the response file (sealed) into the processor's answer folder;
  // delivers the answer Execute wrote beside the claim when it wrote one.
  virtual BOOL WriteResponse(CZIBVOKCommunicationsInfo* record);
  // A failed request without a result text gets its errors as the text
  // (a general failure when it has none).
  static void FillFailureText(CZIBVOKCommunicationsInfo* record);
  virtual BOOL CanRun(CVOKObject* object);
  // The file-folder report requests; a service without file exchange
  // answers 16000128.
  virtual BOOL HandleRequestFileFolderReports(CZIBVOKCommunicationsInfo* record);
  virtual BOOL HandleRequestNewerFiles(CZIBVOKCommunicationsInfo* record);
  virtual BOOL HandleFileFolderReportFiles(CZIBVOKCommunicationsInfo* record);

  // The processor above the thread; null without one.
  CZPVOKCommunicationsProcessor* GetProcessor() const;

 protected:
  // The run goes to a thread the processor keeps while its run lasts; a
  // thread of its own when the processor keeps none.
  BOOL BeginRunThread() override;

 private:
  CVOKBinary m_mailEntryId;
  CZIBVOKCommunicationsInfo* m_record = nullptr;  // an owned sub-block
  // Execute wrote the record's sealed answer beside its claim as the
  // handler's outcome (and no separate outcome file).
  BOOL m_answerWritten = FALSE;
  BOOL m_acknowledgeOnRun = FALSE;
};

// The threads of a processor.
class CZIBVOKCommunicationsProcessorThreads : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsProcessorThreads)

 public:
  static constexpr DWORD kClassID = 13000453;
  explicit CZIBVOKCommunicationsProcessorThreads(DWORD classId = kClassID);
  CZPVOKCommunicationsProcessorThread* GetThreadAt(INT index) const;
};

// The e-mail processor: takes request e-mails from the service's inbox
// through the service's request e-mail seam. Without the mail layer the
// service has no inbox: opening it succeeds and the run ends at once.
class CZPVOKCommunicationsProcessorEmail : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKCommunicationsProcessorEmail)

 public:
  static constexpr DWORD kClassID = 12000117;
  explicit CZPVOKCommunicationsProcessorEmail(DWORD classId = kClassID);
  ~CZPVOKCommunicationsProcessorEmail() override;

  virtual BOOL OpenInbox();
  BOOL RunProcess(CVOKObject* object) override;
};

class CZPVOKCommunicationsProcessor : public CZPVOKServiceProcessor {
  DECLARE_DYNCREATE(CZPVOKCommunicationsProcessor)

 public:
  static constexpr DWORD kClassID = 12000115;
  // Log texts of refused requests and of the processor's run.
  static constexpr DWORD kThreadLimit = 8;
  // The wait of the folder loop: passes of up to five 100 ms waits.
  static constexpr DWORD kWaitPasses = 120;
  static constexpr DWORD kWaitSlicesPerPass = 5;
  static constexpr DWORD kWaitSliceMs = 100;
  static constexpr DWORD kPeriodMinutes = 15;
  // How long (on the clock) the end of a run waits for its threads to end.
  static constexpr DWORD kThreadEndWaitMs = 20000;

  explicit CZPVOKCommunicationsProcessor(DWORD classId = kClassID, const CRuntimeClass* threadClass = nullptr);
  ~CZPVOKCommunicationsProcessor() override;
  // Before the processor is deleted, its own thread, its mail thread and its
  // request threads, which look at the processor until they end, are
  // stopped and waited for; FALSE (the processor is not freed) when one does
  // not let go in time.
  BOOL LetGoBeforeDelete() override;

  // --- Members ------------------------------------------------------------------
  CZIBVOKCommunicationsProcessorThreads& GetThreads() { return m_threads; }
  BOOL GetNewThread() const { return m_newThread.GetValue(); }
  void SetNewThread(BOOL newThread) { m_newThread.SetValue(newThread ? TRUE : FALSE); }
  DWORD GetThreadLimit() const { return m_threadLimit.GetValue(); }
  void SetThreadLimit(DWORD limit) { m_threadLimit.SetValue(limit); }
  CZIBVOKFileFolder& GetFolderMain() { return m_folderMain; }
  CZIBVOKFileFolder& GetFolderIn() { return m_folderIn; }
  CZIBVOKFileFolder& GetFolderOut() { return m_folderOut; }
  const CVOKArrayString& GetTakenNames() const { return m_taken; }
  CZPVOKCommunicationsProcessorEmail& GetEmailProcessor() { return m_email; }
  // The threads kept for the runs of the request threads: open while the
  // processor's run lasts, closed (and their end waited for) when it ends.
  CVOKThreadPool& GetThreadPool() { return m_pool; }
  // The installation key the processor checks and seals with (read at the
  // start of its run).
  const std::vector<BYTE>& GetKey() const { return m_key; }
  void SetKey(std::vector<BYTE> key) { m_key = std::move(key); }
  // The sender keys of the services this one obeys besides its master's
  // list (VOKCommunicationsSenderKnown); a run adds the master its machine
  // names (service/install/master_name.h).
  void AddKnownSender(const CString& senderKey);
  BOOL IsKnownSender(const CString& senderKey) const;
  const CVOKArrayString& GetKnownSenders() const { return m_knownSenders; }
  // Notes a file the processor wrote into its answer folder: the expiry
  // sweep removes it once its life is over, when the sender did not.
  void NoteAnswerFile(const CString& fileName);
  // How many request files were refused (forged, unknown, expired, bad
  // names) since the run began.
  DWORD GetRefusedCount() const { return m_refused.load(); }
  // The claim folder: "FolderIn" + "Taken\".
  CString GetFolderTaken() const;
  // The folder of the notes of requests handled: "FolderIn" + "Handled\".
  // A note is a file named by the request's file name and its seal's expiry
  // ("<name>.dat.<expiry>"): a copy has both, a later request that drew the
  // same name another expiry. It stays until that expiry (and the clock
  // skew) is past, across restarts, so a copy of a handled request written
  // again is refused.
  CString GetFolderHandled() const;
  // Notes the request of the file name (its seal expiring at expiryUtc) as
  // handled. FALSE when it was noted before (seen set: a second copy), or
  // when the note cannot be written (last error set). With requestPath (the
  // claimed request's file) the note is that file under the note's name (a
  // second name of it, taken as exclusively), where the file system allows;
  // nothing reads a note's bytes.
  BOOL NoteRequestHandled(const CString& fileName, ULONGLONG expiryUtc, BOOL& seen,
                          const CString& requestPath = CString());
  // How long a file nobody took stays in the request and answer folders: an
  // answer past its own life, a file in "In" that is no request (its name
  // reads as none) and no part of one. Older ones are removed, each with a
  // log line, at the start of a run and then every ten minutes.
  static constexpr ULONGLONG kUnfetchedSweepMs = 10 * 60 * 1000;
  static constexpr DWORD kUnfetchedFileAgeSeconds =
      kVOKCommunicationsDefaultLifeSeconds + kVOKCommunicationsClockSkewSeconds;
  // Removes what nobody will fetch or read (see above) and the notes of
  // handled requests whose expiry is past.
  void RemoveUnfetchedFiles();
  // Delivers the sealed answer of the claimed request of the record file
  // name (without ".dat") into the answer folder, and ends the claim (see
  // above); FALSE with the last error set when the answer could not be
  // delivered (the claim then stays for the next run to answer). With
  // `sealed` empty the answer written beside the claim (WriteAnswer) is
  // delivered. Without outcomeNoted no outcome file was written for the
  // claim, and none is looked for.
  BOOL DeliverAnswer(const CString& name, const std::string& sealed, BOOL outcomeNoted = TRUE);
  // Writes the sealed answer whole beside the claim ("<name>.answer"), where
  // a run that starts finds and delivers it; FALSE with the last error set.
  BOOL WriteAnswer(const CString& name, const std::string& sealed);
  // Writes the outcome of the claimed request's handler beside its claim
  // (see above); FALSE with the last error set when it cannot be written.
  BOOL NoteHandled(const CString& name, DWORD result, const CString& text);
  // Answers what an ended run left in the claim folder (see above).
  BOOL RecoverClaimedRequests();

  // --- The run -----------------------------------------------------------------
  BOOL RunProcess(CVOKObject* object) override;
  BOOL PauseThread() override;
  BOOL ContinueThread() override;

  virtual BOOL ReportStatus(DWORD state);
  virtual BOOL OnPeriod();
  virtual BOOL OnIdle();
  virtual BOOL StartPendingThreads();
  virtual BOOL RemoveEndedThreads();
  // A new empty thread in the container; waits (100 ms steps on the clock,
  // running the idle steps without holding the container) while the
  // container is full. No thread (success) when a stop came meanwhile.
  virtual BOOL CreateThread(CZPVOKCommunicationsProcessorThread*& thread);
  virtual BOOL DeleteRequestFiles(CZPVOKCommunicationsProcessorThread* thread);
  virtual BOOL CollectThreadObjects(CVOKArrayPtr& records, BOOL runningOnly);
  virtual BOOL ResolveFolderMain();
  virtual BOOL ExpireRequestFiles();
  virtual BOOL ScanRequestFolder();
  virtual BOOL IsOwnServiceName(const CString& text);

  // The folders "FolderMain" + "In\" and + "Out\", made and closed to
  // other accounts; FALSE with the errors.
  BOOL PrepareFolders();

 private:
  // Removes a refused request file from the folder (by default the request
  // folder), logs why and counts it; FALSE when the file stayed.
  BOOL RefuseRequestFile(const CString& fileName, const CString& reason, const CString& folder = CString());
  // Renames the request file from the request folder into the claim folder;
  // FALSE when another taker has it or it cannot be claimed now.
  BOOL ClaimRequestFile(const CString& fileName);
  // Claims, takes and starts the requests among the files of the request
  // folder of the names: a look at the folder, or (arrived) the files that
  // came, which are new even where a name was seen before.
  void TakeRequestFiles(const std::vector<CString>& names, BOOL arrived);
  // A thread with the record of the request file's name read from the
  // folder, checked (seal and sender) and acknowledged; null when it was
  // refused (removed) or no thread could be made. Without `read` the
  // document could not be read and the record carries the errors as its
  // answer.
  // A request an ended run claimed (recovering) was noted as handled by
  // that run already: it is answered, not refused as a copy.
  CZPVOKCommunicationsProcessorThread* TakeRequest(const CString& fileName, const CString& folder, BOOL& read,
                                                   BOOL recovering = FALSE);
  // Removes the stale temporary files of killed writers from the folders
  // (at the start, then at most every ten minutes).
  void ReclaimTemporaryFiles(BOOL now);
  // Waits for a change of the request folder or a stop (at most a minute);
  // TRUE for a change. It ends early (FALSE) when a request that could not
  // be claimed may be claimed now: a request's thread ended since.
  BOOL WaitForChange(HANDLE notification);
  // Logs the errors of the block (null: the processor) and clears them.
  void LogErrorsOf(CVOKInfoBlock* block);

  CZIBVOKCommunicationsProcessorThreads m_threads;
  CVOKThreadPool m_pool;
  mBOOL m_newThread{TRUE};
  mDWORD m_threadLimit{kThreadLimit};
  CVOKFileSystem m_fileSystem;
  CZIBVOKFileFolder m_folderMain;
  CZIBVOKFileFolder m_folderIn;
  CZIBVOKFileFolder m_folderOut;
  // Refused request files in "In" that could not be removed: a look at the
  // whole folder passes them over (they were refused and logged); a file
  // that comes under such a name is looked at.
  CVOKArrayString m_taken;
  CZPVOKCommunicationsProcessorEmail m_email;
  std::vector<BYTE> m_key;
  CVOKArrayString m_knownSenders;
  std::atomic<DWORD> m_refused{0};
  // The answer files written, with the time (UTC file time) after which
  // they go; the threads add to it.
  CVOKLock m_answersMutex{kVOKLockLeaf, "CZPVOKCommunicationsProcessor::m_answersMutex"};
  std::vector<std::pair<CString, ULONGLONG>> m_answers VOK_GUARDED_BY(m_answersMutex);
  // The notes of handled requests of a processor without folders.
  std::set<std::u16string> m_handledInMemory VOK_GUARDED_BY(m_answersMutex);
  // A request could not be claimed: the next change, or the end of a
  // request's thread (whose claim may have held its name), looks at the
  // whole request folder, not only at the files that came.
  BOOL m_lookAgain = FALSE;
  // A request's thread ended (and its claim with it) since the last look
  // at the whole folder. The processor's own thread only.
  BOOL m_threadEnded = FALSE;
  ULONGLONG m_lastReclaim = 0;    // monotonic ms of the last sweep of temporary files
  ULONGLONG m_lastUnfetched = 0;  // monotonic ms of the last RemoveUnfetchedFiles
};

// TRUE when the record's sender ("InSenderUniqueKey") is a service the
// receiving processor knows: one it was told to obey (its master's list of
// services, or the master itself), or, for a processor whose service obeys
// the services of its master, a service registered with that master
// (communications_peers.h). An empty key is never known.
BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record);
