// Two services on one host talking through request files: a ping answered,
// a request of no handled kind answered with its error, nine requests at
// once against the limit of eight threads, forged and misnamed requests
// refused and removed without an answer, an answer that comes after the
// caller's time-out leaving nothing behind, the end of a run waiting for its
// e-mail processor, and what a killed run left finished by the next.
#include "service/tests/communications_fixture.h"

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/containers/infoblock_lock.h"
#include "core/strings/text_bytes.h"
#include "service/install/master_name.h"
#include "service/seams.h"

namespace communications_tests {

IMPLEMENT_DYNCREATE(CZIBVOKADServerCurrent, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CGatedThread, CZPVOKCommunicationsProcessorThread)
IMPLEMENT_DYNCREATE(CGatedProcessor, CZPVOKCommunicationsProcessor)

namespace {

// The processor's threads, counted under the list's lock: the processor
// adds and removes them on its own threads while a test reads.
INT ThreadCount(CZPVOKCommunicationsProcessor& processor) {
  CVOKInfoBlockLock lock(processor.GetThreads().GetBusyFlag());
  return processor.GetThreads().GetSubBlockCountDirect();
}

TEST_F(CommunicationsTest, APingIsAnsweredAndLeavesNoFileBehind) {
  StartProcessor();
  // Only the service's own account may write requests and answers.
  struct stat st {};
  ASSERT_EQ(stat(In().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(Out().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  request.m_record->SetConfigID(0);
  ASSERT_TRUE(request.Start());
  ASSERT_TRUE(request.Finish()) << "the ping failed";
  EXPECT_EQ(request.m_record->GetOutResult(), 1u);
  EXPECT_EQ(request.m_record->GetOutResultText().GetCString(), CString(u"The request was handled."));
  EXPECT_NE(request.m_record->GetConfigID(), 0u);
  EXPECT_EQ(request.m_record->GetInSenderUniqueKey().GetCString(), CString(kSenderKey));
  EXPECT_FALSE(request.m_action->GetResultTimeoutAcknowledge());
  EXPECT_FALSE(request.m_action->GetResultTimeoutResponse());
  // The request went when it was read; the caller took the answers.
  EXPECT_TRUE(WaitFor([&] { return FilesIn(In()) == 0; }));
  EXPECT_EQ(FilesIn(Out()), 0u);
  EXPECT_EQ(Processor().GetRefusedCount(), 0u);
}

// A request's thread serves a peer that waits: it runs at the processor's
// normal priority, not at the idle priority of other actions.
TEST_F(CommunicationsTest, ARequestsThreadRunsAtTheProcessorsPriority) {
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  ASSERT_TRUE(Processor().CreateThread(thread));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(Processor().GetThreadPriority(), THREAD_PRIORITY_NORMAL);
  CVOKInfoBlockLock lock(Processor().GetThreads().GetBusyFlag());
  Processor().GetThreads().RemoveSubBlock(thread);
}

TEST_F(CommunicationsTest, ARequestOfNoHandledKindComesBackAsOneErrorWithTheReceiversText) {
  StartProcessor();
  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoServiceRequest));
  ASSERT_TRUE(request.Start());
  EXPECT_FALSE(request.Finish());
  EXPECT_EQ(request.m_record->GetOutResult(), 0u);
  const CString text = request.m_record->GetOutResultText().GetCString();
  EXPECT_GE(text.Find(u"A required object is missing"), 0) << std::string(text.view().begin(), text.view().end());
  ASSERT_EQ(request.m_action->GetErrorCount(), 1);
  CVOKString errors;
  request.m_action->GetErrorsText(errors, FALSE, FALSE);
  EXPECT_GE(errors.GetCString().Find(text), 0);
}

class GatedCommunicationsTest : public CommunicationsTest {
 protected:
  CZPVOKCommunicationsProcessor& Processor() override { return m_gated; }
  CGatedProcessor m_gated;
};

// Nine at once against eight threads: the ninth waits in the thread
// creation, which runs the idle steps without holding the thread list
// (holding it there deadlocked as soon as the list was full).
TEST_F(GatedCommunicationsTest, NineRequestsAtOnceAreAllAnsweredWithAtMostEightThreads) {
  StartProcessor();
  g_gate.closed = true;
  std::vector<std::unique_ptr<CRequest>> requests;
  for (int i = 0; i < 9; ++i) {
    requests.push_back(std::make_unique<CRequest>(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing)));
    ASSERT_TRUE(requests.back()->Start());
  }
  ASSERT_TRUE(WaitFor([&] { return g_gate.inside.load() == 8; }));
  // The ninth is waiting for a thread: the list stays full.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_gate.inside.load(), 8);
  EXPECT_EQ(ThreadCount(Processor()), 8);
  g_gate.closed = false;
  for (auto& request : requests) EXPECT_TRUE(request->Finish());
  EXPECT_EQ(g_gate.handled.load(), 9);
  EXPECT_LE(g_gate.mostInside.load(), 8);
  for (auto& request : requests) EXPECT_EQ(request->m_record->GetOutResult(), 1u);
}

// A stop while eight threads run and a ninth request waits for one ends
// the wait without making a ninth thread, and ends the threads kept for
// the requests' runs.
TEST_F(GatedCommunicationsTest, AStopEndsTheWaitForAThreadWithoutMakingOne) {
  StartProcessor();
  g_gate.closed = true;
  std::vector<std::unique_ptr<CRequest>> requests;
  for (int i = 0; i < 9; ++i) {
    requests.push_back(std::make_unique<CRequest>(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing)));
    ASSERT_TRUE(requests.back()->Start());
  }
  ASSERT_TRUE(WaitFor([&] { return g_gate.inside.load() == 8; }));
  // The callers give up first, so that only the processor's waits move the
  // virtual time.
  for (auto& request : requests) request->m_action->SetStopRequest();
  for (auto& request : requests) request->Finish();
  Processor().SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return Processor().IsDone(); }));
  m_started = false;
  EXPECT_EQ(g_gate.handled.load(), 8);
  EXPECT_LE(g_gate.mostInside.load(), 8);
  EXPECT_EQ(Processor().GetThreads().GetSubBlockCountDirect(), 0);
  // The threads the run kept for its requests ended with it.
  EXPECT_EQ(Processor().GetThreadPool().GetThreadCount(), 0);
}

TEST_F(GatedCommunicationsTest, AnAnswerAfterTheCallersTimeOutLeavesNothingBehind) {
  StartProcessor();
  g_gate.closed = true;
  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  request.m_action->SetTimeoutSecondsResponse(5);
  ASSERT_TRUE(request.Start());
  EXPECT_FALSE(request.Finish());
  EXPECT_TRUE(request.m_action->GetResultTimeoutResponse());
  EXPECT_FALSE(request.m_action->GetResultTimeoutAcknowledge());
  EXPECT_TRUE(request.m_action->HasErrorCode(16000214));
  EXPECT_EQ(FilesIn(Out()), 0u) << "the caller left its acknowledgement";
  // The answer comes late; the processor's sweep removes it once its life
  // is over.
  g_gate.closed = false;
  ASSERT_TRUE(WaitFor([&] { return g_gate.handled.load() == 1; }));
  // Counted under the list's lock, which the processor takes to remove an
  // ended thread.
  ASSERT_TRUE(WaitFor([&] { return ThreadCount(Processor()) == 0; }));
  m_clock.Advance((kVOKCommunicationsDefaultLifeSeconds + kVOKCommunicationsClockSkewSeconds + 61) * 1000ull);
  EXPECT_TRUE(WaitFor([&] { return FilesIn(Out()) == 0 && FilesIn(In()) == 0; }));
}

TEST_F(CommunicationsTest, ARequestNobodyTakesIsRemovedAtTheAcknowledgementTimeOut) {
  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  fs::create_directories(In());
  fs::create_directories(Out());
  request.m_action->SetTimeoutSecondsAcknowledge(60);
  ASSERT_TRUE(request.Start());
  EXPECT_FALSE(request.Finish());
  EXPECT_TRUE(request.m_action->GetResultTimeoutAcknowledge());
  EXPECT_EQ(FilesIn(In()), 0u);
}

// --- Forged and misnamed requests -----------------------------------------------------------

struct ForgedCase {
  const char* name;
  // Writes the request file into the folder; answers its name.
  std::function<std::string(const fs::path& in, const std::vector<BYTE>& key)> write;
  // What the log line of the refusal says of the seal (none: not the seal).
  const char16_t* reason = nullptr;
};

std::string Document(DWORD classId, DWORD configId, const CString& sender, CString& name) {
  CZIBVOKCommunicationsInfoPing record;
  record.SetConfigID(configId);
  record.SetInSenderUniqueKey(sender);
  (void)classId;
  CVOKString text;
  EXPECT_TRUE(record.SaveToText(text));
  EXPECT_TRUE(record.GetRecordFileName(name));
  return text.GetCString().ToUtf8();
}

// Written whole, then renamed into place, as a sender writes: the processor
// never sees half a file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  const fs::path staged = path.parent_path().parent_path() / "staged.tmp";
  std::ofstream(staged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fs::rename(staged, path);
}

std::string NarrowUnits(const CString& text) { return std::string(text.view().begin(), text.view().end()); }

ULONGLONG Now() { return platform::CurrentClock().UtcFileTime(); }

// A ping request of the number from the sender, sealed with the key until
// the expiry: its bytes, and its file name (with ".dat") in `file`.
std::string SealedPing(DWORD number, const CString& sender, const std::vector<BYTE>& key, ULONGLONG expiry,
                       std::string& file) {
  CString name;
  const std::string document = Document(CZIBVOKCommunicationsInfoPing::kClassID, number, sender, name);
  file = NarrowUnits(name) + ".dat";
  return VOKCommunicationsSealDocument(document, std::u16string(file.begin(), file.end()),
                                       kVOKCommunicationsSealRequest, key, expiry);
}

std::string Sealed(const std::vector<BYTE>& key, const CString& sender, ULONGLONG expiry, const fs::path& in) {
  std::string file;
  const std::string bytes = SealedPing(4711, sender, key, expiry, file);
  WriteFile(in / file, bytes);
  return file;
}

const ForgedCase kForged[] = {
    {"NoSeal",
     [](const fs::path& in, const std::vector<BYTE>&) {
       CString name;
       const std::string document = Document(0, 4711, CString(kSenderKey), name);
       WriteFile(in / (NarrowUnits(name) + ".dat"), document);
       return NarrowUnits(name) + ".dat";
     },
     u"it carries no seal"},
    {"WrongKey",
     [](const fs::path& in, const std::vector<BYTE>&) {
       return Sealed(std::vector<BYTE>(32, 7), CString(kSenderKey), Now() + 600000000ull, in);
     },
     u"its seal does not match it"},
    {"TamperedBody",
     [](const fs::path& in, const std::vector<BYTE>& key) {
       // Sealed beside the folder, changed, and only then put in it.
       const fs::path beside = in.parent_path() / "beside";
       fs::create_directories(beside);
       const std::string file = Sealed(key, CString(kSenderKey), Now() + 600000000ull, beside);
       std::ifstream read(beside / file, std::ios::binary);
       std::string bytes((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
       const size_t at = bytes.find("InExpireMinutes");
       bytes.replace(at, 15, "InExpireMinuteZ");
       WriteFile(in / file, bytes);
       return file;
     },
     u"its seal does not match it"},
    {"UnknownSender",
     [](const fs::path& in, const std::vector<BYTE>& key) {
       return Sealed(key, CString(u"13000059HOSTXintruder"), Now() + 600000000ull, in);
     }},
    {"Expired",
     [](const fs::path& in, const std::vector<BYTE>& key) {
       return Sealed(key, CString(kSenderKey), Now() - 36000000000ull, in);
     },
     u"it has expired"},
    {"ExpiryBeyondTheLongestLife",
     [](const fs::path& in, const std::vector<BYTE>& key) {
       // A sender's clock a little over a day ahead, or a seal made to
       // last for years: either could be replayed for as long.
       const ULONGLONG ahead =
           (kVOKCommunicationsMaxLifeSeconds + kVOKCommunicationsClockSkewSeconds + 60) * 10000000ull;
       return Sealed(key, CString(kSenderKey), Now() + ahead, in);
     },
     u"sealed to live longer than any request may"},
    {"NoSenderKey",
     [](const fs::path& in, const std::vector<BYTE>&) {
       WriteFile(in / "1300046500004711.dat", "x");
       return std::string("1300046500004711.dat");
     }},
    {"ZeroNumber",
     [](const fs::path& in, const std::vector<BYTE>&) {
       WriteFile(in / "1300046500000000HOSTA.dat", "x");
       return std::string("1300046500000000HOSTA.dat");
     }},
    {"TraversalKey",
     [](const fs::path& in, const std::vector<BYTE>& key) {
       // A sender key with separators: valid seal, but the name may not
       // become a path part.
       const std::string name = "1300046500004711..\\..\\13000059HOSTAsvc.dat";
       CString unused;
       const std::string document = Document(0, 4711, CString(kSenderKey), unused);
       const std::u16string wide(name.begin(), name.end());
       WriteFile(in / name, VOKCommunicationsSealDocument(document, wide, kVOKCommunicationsSealRequest, key,
                                                          Now() + 600000000ull));
       return name;
     }},
};

class ForgedRequestTest : public CommunicationsTest, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedRequestTest, IsRefusedLoggedAndRemovedWithoutAnAnswer) {
  StartProcessor();
  const std::string file = GetParam().write(In(), Processor().GetKey());
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(In() / file); })) << "the forged request stayed";
  EXPECT_TRUE(WaitFor([&] { return Processor().GetRefusedCount() == 1; }));
  EXPECT_EQ(FilesIn(Out()), 0u) << "a forged request was answered";
  EXPECT_EQ(ThreadCount(Processor()), 0);
  EXPECT_TRUE(m_serviceB.Has(u"A request was refused and removed"));
  if (GetParam().reason != nullptr) {
    EXPECT_TRUE(m_serviceB.Has(GetParam().reason)) << "the refusal names its reason";
  }
  // The escape did not reach outside the folder.
  EXPECT_FALSE(fs::exists(m_rootB / "13000059HOSTAsvc.dat"));
  // A genuine request still goes through afterwards.
  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  ASSERT_TRUE(request.Start());
  EXPECT_TRUE(request.Finish());
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgedRequestTest, ::testing::ValuesIn(kForged),
                         [](const ::testing::TestParamInfo<ForgedCase>& info) { return info.param.name; });

// A forged request that comes after the watch began but before the first
// look at the whole folder is seen twice: by that look, and as an arrival.
// It is refused, logged and counted once.
TEST_F(GatedCommunicationsTest, AForgedRequestSeenByALookAndAsAnArrivalIsRefusedOnce) {
  // Shared with the processor's thread, which outlives the test's body.
  struct Seen {
    std::atomic<bool> written{false};
    std::atomic<int> looks{0};
  };
  const auto seen = std::make_shared<Seen>();
  const fs::path forged = In() / "1300046500000000HOSTA.dat";
  m_gated.m_beforeScan = [seen, forged] {
    if (!seen->written.exchange(true)) WriteFile(forged, "x");
  };
  m_gated.m_afterLook = [seen] { ++seen->looks; };
  StartProcessor();
  // The first look after the start takes the change the file made.
  ASSERT_TRUE(WaitFor([&] { return seen->looks.load() >= 1; }));
  EXPECT_FALSE(fs::exists(forged));
  EXPECT_EQ(Processor().GetRefusedCount(), 1u);
}

// The master that the machine's installation names is a sender the
// processor obeys: its request is answered, not refused.
TEST_F(CommunicationsTest, TheMasterTheMachineNamesIsObeyed) {
  const CString master(u"13000456HOSTMmaster");
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), master));
  StartProcessor();
  const std::string file = Sealed(Processor().GetKey(), master, Now() + 600000000ull, In());
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(In() / file); }));
  EXPECT_TRUE(WaitFor([&] { return FilesIn(Out()) > 0; })) << "the master's request was not answered";
  EXPECT_EQ(Processor().GetRefusedCount(), 0u);
}

// The e-mail processor's run, stood in: it goes on until it is asked to
// stop, and takes a while (real time) to end then.
std::atomic<bool> g_inboxEnded{false};
BOOL SlowInboxRun(CZPVOKCommunicationsProcessorEmail* email) {
  while (!email->CheckPauseAndStop()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g_inboxEnded = true;
  return TRUE;
}

// A stopped processor has ended its e-mail processor before it ends itself:
// nothing of the e-mail run outlives the processor it belongs to.
TEST_F(CommunicationsTest, TheEndOfARunWaitsForItsEmailProcessor) {
  g_inboxEnded = false;
  struct HookInstalled {
    decltype(ServiceHooks().runRequestInbox) before = ServiceHooks().runRequestInbox;
    HookInstalled() { ServiceHooks().runRequestInbox = &SlowInboxRun; }
    ~HookInstalled() { ServiceHooks().runRequestInbox = before; }
  } installed;
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return Processor().GetEmailProcessor().IsRunning() != FALSE; }));
  StopProcessor();
  EXPECT_TRUE(g_inboxEnded.load());
  EXPECT_TRUE(Processor().GetEmailProcessor().IsDone());
}

// What a run that was killed left in the claim folder, at each step of a
// request, is finished by the next run: a request taken but not answered is
// answered as not handled (not run again), a whole answer not yet delivered
// is delivered as it was written, and an answer delivered leaves no marker.
// Temporary files that killed writers left go once stale.
TEST_F(GatedCommunicationsTest, TheNextRunFinishesWhatAKilledRunLeftAndRunsNothingAgain) {
  std::vector<BYTE> key;
  ASSERT_TRUE(VOKCommunicationsKeyGetOnMachine(m_rootB.string(), key));
  const fs::path taken = In() / "Taken";
  fs::create_directories(taken);
  fs::create_directories(Out());
  // A sealed ping request of the number in the folder; its file name
  // without ".dat".
  const auto request = [&](DWORD number, const fs::path& folder) {
    std::string file;
    const std::string bytes = SealedPing(number, CString(kSenderKey), key, Now() + 600000000ull, file);
    WriteFile(folder / file, bytes);
    return file.substr(0, file.size() - 4);
  };
  const auto answer = [&](const std::string& stem) {
    const std::string file = stem + ".dat";
    const std::string bytes =
        VOKCommunicationsSealDocument("answered by the ended run", std::u16string(file.begin(), file.end()),
                                      kVOKCommunicationsSealResponse, key, Now() + 600000000ull);
    std::ofstream(taken / (stem + ".answer"), std::ios::binary) << bytes;
    return bytes;
  };
  const std::string unanswered = request(5001, taken);
  const std::string written = request(5002, taken);
  const std::string writtenBytes = answer(written);
  const std::string marked = request(5003, taken);
  fs::rename(taken / (marked + ".dat"), taken / (marked + ".done"));
  const std::string markedBytes = answer(marked);
  const std::string delivered = request(5004, taken);
  fs::rename(taken / (delivered + ".dat"), taken / (delivered + ".done"));
  // Temporary files of killed writers: stale ones and a fresh one.
  const long long now = static_cast<long long>((Now() - 116444736000000000ull) / 10000000ull);
  const auto plant = [&](const fs::path& path, long long age) {
    std::ofstream(path) << "half";
    const struct timespec times[2] = {{now - age, 0}, {now - age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  plant(Out() / "1300046500009999x.dat.~0123456789abcdef.tmp", 11 * 60);
  plant(taken / (written + ".answer.~00000000000000aa.tmp"), 11 * 60);
  plant(In() / "1300046500009997x.dat.~2222222222222222.tmp", 11 * 60);  // a killed sender's
  plant(Out() / "1300046500009998x.dat.~1111111111111111.tmp", 0);

  StartProcessor();
  const auto claims = [&] {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(taken)) {
      count += entry.path().extension() != ".tmp" ? 1 : 0;
    }
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return claims() == 0 && fs::exists(Out() / (unanswered + ".dat")); }));

  const auto read = [&](const std::string& stem) {
    std::ifstream file(Out() / (stem + ".dat"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  std::string_view document;
  const std::string content = read(unanswered);
  const std::string file = unanswered + ".dat";
  ASSERT_EQ(VOKCommunicationsOpenSeal(content, std::u16string(file.begin(), file.end()), kVOKCommunicationsSealResponse,
                                      key, Now(), document),
            VOKCommunicationsSeal::kValid);
  EXPECT_NE(document.find("<OutResult>0<"), std::string_view::npos) << document;
  EXPECT_NE(document.find("stopped before it finished the request"), std::string_view::npos) << document;
  // The acknowledgement is a Unicode text file (the mark, then UTF-16LE).
  std::ifstream ackFile(Out() / (unanswered + ".prc"), std::ios::binary);
  const std::string acknowledgement((std::istreambuf_iterator<char>(ackFile)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(acknowledgement.size() > 2 && acknowledgement.size() % 2 == 0 && acknowledgement.starts_with("\xFF\xFE"))
      << "the unanswered request was not acknowledged";
  // The request came with no processing lines: it is acknowledged with the
  // receipt text, not with a line read out of its empty list.
  CString acknowledged;
  EXPECT_TRUE(
      VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(acknowledgement.data()), acknowledgement.size(), acknowledged));
  EXPECT_EQ(acknowledged.ToUtf8(), "The request was received.");
  EXPECT_EQ(read(written), writtenBytes);
  EXPECT_EQ(read(marked), markedBytes);
  EXPECT_FALSE(fs::exists(Out() / (delivered + ".dat"))) << "a delivered answer came again";
  EXPECT_EQ(g_gate.handled.load(), 0) << "a request was run again";
  EXPECT_TRUE(m_serviceB.Has(u"answered as not handled"));
  EXPECT_FALSE(fs::exists(Out() / "1300046500009999x.dat.~0123456789abcdef.tmp"));
  EXPECT_FALSE(fs::exists(taken / (written + ".answer.~00000000000000aa.tmp")));
  EXPECT_FALSE(fs::exists(In() / "1300046500009997x.dat.~2222222222222222.tmp"));
  EXPECT_TRUE(fs::exists(Out() / "1300046500009998x.dat.~1111111111111111.tmp"));
}

// A request written into "In" again after its answer (a copy taken as it
// passed) is refused with its reason and not run again, also after the
// receiver restarts; once its seal has expired the note of it goes.
TEST_F(CommunicationsTest, ACopyOfAHandledRequestIsRefusedAcrossARestart) {
  StartProcessor();
  std::string file;
  const std::string sealed = SealedPing(4713, CString(kSenderKey), Processor().GetKey(), Now() + 600000000ull, file);
  WriteFile(In() / file, sealed);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Out() / file); })) << "the request was not answered";
  fs::remove(Out() / file);
  fs::remove(Out() / (file.substr(0, file.size() - 4) + ".prc"));
  const auto noted = [&] {
    for (const auto& entry : fs::directory_iterator(In() / "Handled")) {
      if (entry.path().filename().string().rfind(file + ".", 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(noted()) << "the request was not noted as handled";

  WriteFile(In() / file, sealed);
  ASSERT_TRUE(WaitFor([&] { return Processor().GetRefusedCount() == 1; }));
  EXPECT_TRUE(m_serviceB.Has(u"a copy of a request handled before"));
  EXPECT_FALSE(fs::exists(In() / file));
  EXPECT_EQ(FilesIn(Out()), 0u) << "the copy was answered";

  StopProcessor();
  StartProcessor();
  WriteFile(In() / file, sealed);
  ASSERT_TRUE(WaitFor([&] { return Processor().GetRefusedCount() == 1 && !fs::exists(In() / file); }));
  EXPECT_EQ(FilesIn(Out()), 0u) << "the copy was answered after a restart";

  // Past the expiry and the clock skew, at the next sweep, the note goes.
  m_clock.Advance((60 + kVOKCommunicationsClockSkewSeconds + 11 * 60) * 1000ull);
  EXPECT_TRUE(WaitFor([&] { return !noted(); }));
}

// Answers nobody fetched (their sender was killed) and files in "In" that
// are no request and no part of one go by age, at the start of a run too,
// each with a log line; young ones stay.
TEST_F(CommunicationsTest, FilesNobodyFetchesOrReadsAreRemovedByAge) {
  fs::create_directories(In() / "Taken");
  fs::create_directories(Out());
  const long long now = static_cast<long long>((Now() - 116444736000000000ull) / 10000000ull);
  const auto plant = [&](const fs::path& path, long long age) {
    std::ofstream(path) << "x";
    const struct timespec times[2] = {{now - age, 0}, {now - age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const long long old = CZPVOKCommunicationsProcessor::kUnfetchedFileAgeSeconds + 60;
  plant(Out() / "1300046500004801HOSTAsvc.dat", old);
  plant(Out() / "1300046500004801HOSTAsvc.prc", old);
  plant(Out() / "1300046500004802HOSTAsvc.dat", 60);
  plant(In() / "notes.txt", old);
  plant(In() / "13000059000047110x.dat", old);
  plant(In() / "1300046500004803HOSTAsvc.att", old);
  plant(In() / "young.txt", 60);

  StartProcessor();
  EXPECT_TRUE(
      WaitFor([&] { return !fs::exists(In() / "notes.txt") && !fs::exists(Out() / "1300046500004801HOSTAsvc.prc"); }));
  EXPECT_FALSE(fs::exists(Out() / "1300046500004801HOSTAsvc.dat"));
  EXPECT_FALSE(fs::exists(In() / "13000059000047110x.dat"));
  EXPECT_FALSE(fs::exists(In() / "1300046500004803HOSTAsvc.att"));
  EXPECT_TRUE(fs::exists(Out() / "1300046500004802HOSTAsvc.dat"));
  EXPECT_TRUE(fs::exists(In() / "young.txt"));
  EXPECT_TRUE(
      m_serviceB.Has(u"An answer nobody fetched was removed from the answer folder: 1300046500004801HOSTAsvc.dat"));
  EXPECT_TRUE(m_serviceB.Has(u"A file in the request folder that is no request was removed: notes.txt"));
}

// A file of another class, or one whose name is no request's, is left alone.
TEST_F(CommunicationsTest, FilesThatAreNoRequestsAreLeftAlone) {
  StartProcessor();
  for (const char* name : {"notes.txt", "13000059000047110x.dat", "1300046512.dat", "abc00465000047110x.dat"}) {
    WriteFile(In() / name, "x");
  }
  CRequest request(m_serviceA, FolderB(), RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  ASSERT_TRUE(request.Start());
  EXPECT_TRUE(request.Finish());
  EXPECT_EQ(FilesIn(In()), 4u);
  EXPECT_EQ(Processor().GetRefusedCount(), 0u);
}

// A request that asks to stay in "In" for minutes after it was read still
// leaves "In" when it is claimed: a request is run once, whatever its
// "InExpireMinutes" says, and it is answered as any other.
TEST_F(CommunicationsTest, ARequestKeptForMinutesLeavesTheRequestFolderWhenClaimed) {
  StartProcessor();
  CZIBVOKCommunicationsInfoPing record;
  record.SetConfigID(4712);
  record.SetInSenderUniqueKey(CString(kSenderKey));
  record.SetInExpireMinutes(30);
  CVOKString text;
  ASSERT_TRUE(record.SaveToText(text));
  CString name;
  ASSERT_TRUE(record.GetRecordFileName(name));
  const CString file = name + CString(u".dat");
  WriteFile(In() / NarrowUnits(file),
            VOKCommunicationsSealDocument(text.GetCString().ToUtf8(), file.view(), kVOKCommunicationsSealRequest,
                                          Processor().GetKey(), Now() + 600000000ull));
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(In() / NarrowUnits(file)); }));
  EXPECT_TRUE(WaitFor([&] { return FilesIn(Out()) > 0; })) << "the request was not answered";
  EXPECT_EQ(FilesIn(In()), 0u);
  EXPECT_EQ(Processor().GetRefusedCount(), 0u);
}

// The end of a request's thread removes the files beside its request in
// "In", but not a request of the same name that came since (a copy, which
// the processor refuses with its reason, not removes unseen).
TEST_F(CommunicationsTest, TheEndOfARequestsThreadLeavesARequestOfItsNameThatCameSince) {
  // The processor does not run: nothing takes the files meanwhile.
  fs::create_directories(In());
  Processor().GetFolderIn().SetFullPath(FolderB() + CString(u"In\\"));
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  {
    CVOKInfoBlockLock lock(Processor().GetThreads().GetBusyFlag());
    thread = DYNAMIC_DOWNCAST(
        CZPVOKCommunicationsProcessorThread,
        Processor().GetThreads().CreateSubBlock(Processor().GetThreads().GetSubBlockClass(), 0, CString(), -1));
  }
  ASSERT_NE(thread, nullptr);
  CZIBVOKCommunicationsInfo* record = thread->CreateRecord(RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing));
  ASSERT_NE(record, nullptr);
  record->SetConfigID(4718);
  record->SetInSenderUniqueKey(CString(kSenderKey));
  CString name;
  ASSERT_TRUE(record->GetRecordFileName(name));
  const std::string stem = NarrowUnits(name);
  std::ofstream(In() / (stem + ".att")) << "beside the request";
  std::ofstream(In() / (stem + ".dat")) << "a request of the name that came since";
  EXPECT_TRUE(Processor().DeleteRequestFiles(thread));
  EXPECT_FALSE(fs::exists(In() / (stem + ".att")));
  EXPECT_TRUE(fs::exists(In() / (stem + ".dat")));
  CVOKInfoBlockLock lock(Processor().GetThreads().GetBusyFlag());
  Processor().GetThreads().RemoveSubBlock(thread);
}

// A request that cannot be claimed when it comes (an earlier claim of its
// name is still being answered) is taken at the next change of the request
// folder once it can be, though that change brings another file.
TEST_F(CommunicationsTest, ARequestThatCannotBeClaimedYetIsTakenAtTheNextChange) {
  StartProcessor();
  // The request of the number, written into "In" when asked; its file name.
  const auto sealed = [&](DWORD number, bool write) {
    std::string file;
    const std::string bytes = SealedPing(number, CString(kSenderKey), Processor().GetKey(), Now() + 600000000ull, file);
    if (write) WriteFile(In() / file, bytes);
    return file;
  };
  // The start of the run (which answers the claims an ended run left) is
  // over once a first request is answered.
  const std::string first = sealed(4714, true);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Out() / first); }));
  const fs::path earlier = In() / "Taken" / sealed(4715, false);
  std::ofstream(earlier) << "an earlier claim of the name";
  const std::string blocked = sealed(4715, true);
  // A request that came after it was answered: the blocked one was looked at.
  const std::string after = sealed(4716, true);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Out() / after); }));
  EXPECT_TRUE(fs::exists(In() / blocked));
  EXPECT_FALSE(fs::exists(Out() / blocked));

  fs::remove(earlier);
  const ULONGLONG before = GetTickCount64();
  const std::string next = sealed(4717, true);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Out() / blocked) && fs::exists(Out() / next); }))
      << "the request was not taken";
  // Not left for the look at the whole folder after a minute without change.
  EXPECT_LT(GetTickCount64() - before, 30000u) << "the request was not taken at the next change";
  EXPECT_FALSE(fs::exists(In() / blocked));
  EXPECT_EQ(Processor().GetRefusedCount(), 0u);
}

// A copy of a handled request that comes while its original still holds the
// name (the original's claim is being answered, or the original is answered
// but the processor has not let go of its name yet) is looked at all the
// same, and refused as a copy soon after: not left in "In" for good, nor
// until the look at the whole folder after a minute without change.
TEST_F(GatedCommunicationsTest, ACopyThatComesWhileItsOriginalHoldsTheNameIsRefused) {
  // The processor's thread writes the copy at the end of the look that
  // claimed the original, once the original is answered or (held at the
  // gate) while it is not; `looks` counts the looks.
  struct Copy {
    std::atomic<bool> armed{false};
    bool afterAnswer = false;
    fs::path original;
    fs::path answer;
    std::string bytes;
    std::atomic<int> looks{0};
    std::atomic<int> writtenAt{-1};
  };
  const auto copy = std::make_shared<Copy>();
  const fs::path taken = In() / "Taken";
  m_gated.m_afterLook = [copy, taken] {
    const int look = ++copy->looks;
    if (!copy->armed.load()) return;
    const fs::path name = copy->original.filename();
    if (!fs::exists(taken / name) && !fs::exists(copy->answer)) return;  // not claimed in this look
    if (copy->afterAnswer && !platform_test::WaitFor([&] { return fs::exists(copy->answer); })) return;
    std::ofstream(copy->original, std::ios::binary) << copy->bytes;
    copy->armed = false;
    copy->writtenAt = look;
  };
  StartProcessor();
  const auto sealed = [&](DWORD number, std::string& file) {
    return SealedPing(number, CString(kSenderKey), Processor().GetKey(), Now() + 600000000ull, file);
  };
  // The start of the run (with its first look at the whole folder) is over
  // once a first request is answered.
  std::string first;
  const std::string firstBytes = sealed(4720, first);
  WriteFile(In() / first, firstBytes);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Out() / first); }));

  struct Case {
    const char* when;
    DWORD number;
    bool afterAnswer;
  };
  const Case cases[] = {
      {"the original's claim is being answered", 4721, false},
      {"the original is answered, its name not let go yet", 4722, true},
  };
  int handled = g_gate.handled.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    std::string file;
    const std::string bytes = sealed(c.number, file);
    copy->original = In() / file;
    copy->answer = Out() / file;
    copy->bytes = bytes;
    copy->afterAnswer = c.afterAnswer;
    copy->armed = true;
    g_gate.closed = !c.afterAnswer;
    const DWORD refused = Processor().GetRefusedCount();
    WriteFile(In() / file, bytes);
    // The look after the one that wrote the copy has met the copy.
    ASSERT_TRUE(WaitFor([&] { return copy->writtenAt.load() > 0 && copy->looks.load() > copy->writtenAt.load(); }));
    const ULONGLONG before = GetTickCount64();
    g_gate.closed = false;
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Out() / file); })) << "the original was not answered";
    EXPECT_TRUE(WaitFor([&] { return Processor().GetRefusedCount() == refused + 1 && !fs::exists(In() / file); }))
        << "the copy was passed over";
    EXPECT_LT(GetTickCount64() - before, 30000u) << "the copy waited for the look at the whole folder";
    // The original ran, the copy did not.
    EXPECT_EQ(g_gate.handled.load(), ++handled);
    copy->writtenAt = -1;
  }
  EXPECT_TRUE(m_serviceB.Has(u"a copy of a request handled before"));
}

}  // namespace
}  // namespace communications_tests
