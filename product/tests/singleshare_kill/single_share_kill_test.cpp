// Single-share stores killed with SIGKILL at random points, a few hundred
// times: a writer process stores attachments (a third of them repeats of
// earlier ones, under several extensions) through the service's store step
// and notes each one it was told is stored; the test kills it, starts the
// next, and in the end checks that nothing reported as stored is lost or
// unreadable by its owner, that every stored file has its index record,
// that a stored file is still found as a duplicate after the restarts, and
// that the link of every reported file opens a file that is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/security/acl.h"
#include "platform/win32/paths.h"
#include "product/singleshare/single_share_links.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "product/tests/product_fixture.h"
#include "system/shares/duplicate_index.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kStoreDn[] = u"CN=Store,CN=SG,CN=MAIL01";
constexpr char kReaderSid[] = "S-1-5-21-9-9-9-1001";
const char* const kExtensions[] = {"pdf", "docx", "txt"};

// The content of attachment number n: repeats of 70 distinct contents, so
// about a third of the stores find a duplicate once the first ones are in.
int ContentOf(int n) { return n % 3 == 2 ? n % 70 : n; }
std::string Bytes(int content) {
  std::string bytes(2000 + static_cast<size_t>(content % 97) * 37, '\0');
  unsigned seed = 2166136261u ^ static_cast<unsigned>(content);
  for (char& ch : bytes) {
    seed = seed * 16777619u + 7u;
    ch = static_cast<char>(seed >> 13);
  }
  return bytes;
}

// The server of the service, keeping its usage data in a folder of drive C:.
class CKillServer : public CZIBQJSingleShareServer {
 public:
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name != CString(u"FolderPathUsageData")) return CZIBQJSingleShareServer::GetComputedValue(name, holder);
    holder.HoldObject(new CVOKString(CString(u"C:\\Usage\\")), TRUE);
    return TRUE;
  }
};

class SingleShareKillTest : public product_test::ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    m_server.GetDisplayNameItem() = CVOKString(CString(u"SS01"));
    m_processor = static_cast<CZPQJSingleShareCommunicationsProcessor*>(
        static_cast<CVOKInfoBlock*>(m_server.GetService()->GetChildProcesses().GetAt(0)));
    m_processor->GetFolderIn().SetFullPath(CString(u"C:\\Service\\In\\"));
    m_processor->GetFolderSingleShare().SetFullPath(CString(u"C:\\Share\\"));
    fs::create_directories(Linux("Service/In"));
    fs::create_directories(Linux("Share"));
    CZIBVOKExchangeMailboxStore* store = DYNAMIC_DOWNCAST(
        CZIBVOKExchangeMailboxStore, m_server.GetUsageData()->GetStoresKnown().CreateSubBlock(
                                         RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 0, CString(), -1));
    ASSERT_NE(store, nullptr);
    store->SetDN(kStoreDn);
    store->GetObjectGUID().SetValue(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
    m_thread = DYNAMIC_DOWNCAST(CZPQJSingleShareThread, m_processor->GetThreads().CreateSubBlock(
                                                            RUNTIME_CLASS(CZPQJSingleShareThread), 0, CString(), -1));
    ASSERT_NE(m_thread, nullptr);
  }

  // Stores attachment n (with the content given, else its own) through the
  // store step; the stored path, empty on failure.
  // With swapped given, the file beside the request holds those bytes
  // instead of the ones the request names.
  // Without sealBytes the request names no size and hash (as from an older
  // sender).
  // The owners given read the stored file (the reader alone unless given).
  std::string Store(int n, int content = -1, const std::string& swapped = std::string(), bool sealBytes = true,
                    const std::vector<std::string>& owners = {kReaderSid}) {
    if (content < 0) content = ContentOf(n);
    CZIBQJSingleShareThreadInfo* record =
        static_cast<CZIBQJSingleShareThreadInfo*>(m_thread->CreateRecord(RUNTIME_CLASS(CZIBQJSingleShareThreadInfo)));
    if (record == nullptr) return std::string();
    record->SetConfigID(static_cast<DWORD>(n % 99999999) + 1);
    record->SetInSenderUniqueKey(CString(u"K") + CString::FromUtf8(std::to_string(getpid())));
    record->SetInFilename(CString::FromUtf8("file " + std::to_string(content) + "." + kExtensions[content % 3]));
    for (const std::string& owner : owners) {
      const CVOKSID sid = Sid(owner.c_str());
      record->GetInSIDs().Add(&sid);
    }
    record->SetInExchangeMailboxStoreDN(kStoreDn);
    CString file;
    if (!record->GetRecordFileName(file)) return std::string();
    const std::string att = Linux("Service/In/" + file.ToUtf8() + ".att");
    const std::string bytes = Bytes(content);
    if (sealBytes) record->SetInFileBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    std::ofstream(att, std::ios::binary | std::ios::trunc) << (swapped.empty() ? bytes : swapped);
    const BOOL stored = m_thread->StoreAttachment(record);
    fs::remove(att);
    m_thread->ClearErrors();
    if (!stored) return std::string();
    return record->GetOutFullPath().GetCString().ToUtf8();
  }

  static CVOKSID Sid(const char* text) {
    PSID sid = nullptr;
    CVOKSID out;
    if (ConvertStringSidToSidW(CString::FromUtf8(text).GetString(), &sid)) {
      out.SetData(static_cast<const BYTE*>(sid), GetLengthSid(sid));
      LocalFree(sid);
    }
    return out;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The Linux path of a stored path ("C:\Share\...").
  std::string LinuxOf(const std::string& stored) {
    std::string rest = stored.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return Linux(rest);
  }
  // Gives the stored file a list of one entry granting the SID the rights,
  // protected from what the folders above grant or not, as a store killed
  // before it wrote the list or a hand-made change may leave it.
  static DWORD WriteOneEntryList(const std::string& stored, const char* sid, ACCESS_MASK rights, bool isProtected) {
    CVOKSID trustee(Sid(sid));
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(trustee.GetData());
    PACL list = nullptr;
    DWORD error = SetEntriesInAclW(1, &entry, nullptr, &list);
    if (error != ERROR_SUCCESS) return error;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : SECURITY_INFORMATION{0});
    error = SetNamedSecurityInfoW(CString::FromUtf8(stored).GetString(), SE_FILE_OBJECT, what, nullptr, nullptr, list,
                                  nullptr);
    LocalFree(list);
    return error;
  }
  // The SIDs the stored file's list grants, and whether it is protected
  // from what the folders above grant; "<unreadable>" when it cannot be read.
  // The rights granted, by SID, into masks when given.
  std::set<std::string> Readers(const std::string& stored, bool& isProtected,
                                std::map<std::string, ACCESS_MASK>* masks = nullptr) {
    isProtected = false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(CString::FromUtf8(stored).GetString(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
      return {"<unreadable>"};
    }
    std::set<std::string> readers;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      LPWSTR text = nullptr;
      if (!GetAce(dacl, i, &entry) ||
          !ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &text)) {
        continue;
      }
      readers.insert(CString(text).ToUtf8());
      if (masks != nullptr) (*masks)[CString(text).ToUtf8()] |= static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask;
      LocalFree(text);
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0;
    LocalFree(descriptor);
    return readers;
  }
  bool Readable(const std::string& stored) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(CString::FromUtf8(stored).GetString(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
      return false;
    }
    bool reader = false;
    bool other = false;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      if (!GetAce(dacl, i, &entry)) continue;
      auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      LPWSTR text = nullptr;
      if (!ConvertSidToStringSidW(&ace->SidStart, &text)) continue;
      const bool mine = CString(text).ToUtf8() == kReaderSid;
      LocalFree(text);
      (mine ? reader : other) = true;
    }
    LocalFree(descriptor);
    return reader && !other;
  }

  CKillServer m_server;
  CZPQJSingleShareCommunicationsProcessor* m_processor = nullptr;
  CZPQJSingleShareThread* m_thread = nullptr;
};

TEST_F(SingleShareKillTest, StoresKilledAtRandomLoseNothingReportedAndLeaveEveryFileIndexedAndLinked) {
  const std::string reported = Linux("reported.txt");
  // The service has stored files before: the writers start warm.
  for (int i = 0; i < 6; ++i) ASSERT_FALSE(Store(30000000 + i, 6000000 + i).empty()) << i;
  constexpr int kKills = 300;
  std::mt19937 random(20261216);
  int next = 0;
  for (int round = 0; round < kKills; ++round) {
    // Each writer starts where the notes of the last one end.
    {
      std::ifstream in(reported);
      std::string line;
      while (std::getline(in, line)) next = std::max(next, std::atoi(line.c_str()) + 1);
    }
    const auto notedBytes = [&] {
      std::error_code error;
      const auto size = fs::file_size(reported, error);
      return error ? std::uintmax_t{0} : size;
    };
    const std::uintmax_t notedBefore = notedBytes();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FILE* notes = std::fopen(reported.c_str(), "a");
      for (int n = next;; ++n) {
        const std::string stored = Store(n);
        // Reported once the store step answered the stored path. A note
        // starts on a line of its own and ends with a tab: one that the
        // kill cut short (a write can stop at a page of the file) is told
        // by its missing tab, and the next writer's note never joins it.
        if (!stored.empty()) {
          std::fprintf(notes, "\n%d %s\t", n, stored.c_str());
          std::fflush(notes);
        }
      }
    }
    // Each writer stores at least one file before it is killed, however
    // slowly a loaded machine runs it; then it dies at a random point of
    // the stores that follow.
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (notedBytes() == notedBefore && std::chrono::steady_clock::now() < waitEnd) usleep(1000);
    const bool noted = notedBytes() != notedBefore;
    if (noted) usleep(static_cast<useconds_t>(random() % 40000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in round " << round;
    ASSERT_TRUE(noted) << "the writer of round " << round << " stored nothing in 120 seconds";
  }

  // After the restarts: one more store under each key settles what a killed
  // store left.
  for (int k = 0; k < 3; ++k) ASSERT_FALSE(Store(10000000 + k, 5000000 + k).empty());
  std::map<int, std::string> notes;
  {
    std::ifstream in(reported);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.back() != '\t') continue;  // a note cut short by the kill
      line.pop_back();
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      notes[std::atoi(line.c_str())] = line.substr(space + 1);
    }
  }
  ASSERT_GT(notes.size(), 150u) << "the writers stored too little to test anything";

  // Nothing reported is lost, unreadable by its owner or behind a dead link.
  const CString folder(u"C:\\Share\\");
  const CString address(u"http://127.0.0.1/SingleShare");
  for (const auto& [n, stored] : notes) {
    ASSERT_EQ(ReadAll(LinuxOf(stored)), Bytes(ContentOf(n))) << n << " " << stored;
    EXPECT_TRUE(Readable(stored)) << stored;
    const std::string link = VOKSingleShareWebLink(folder, address, CString::FromUtf8(stored)).ToUtf8();
    ASSERT_FALSE(link.empty()) << stored;
  }

  // Every stored file has its index record, and every record its file.
  for (const char* extension : kExtensions) {
    std::ifstream in(Linux(std::string("Share/") + extension + ".dat"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<VOKDuplicateIndexRecord> records;
    VOKDuplicateIndexParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records);
    std::set<std::string> indexed;
    for (const auto& record : records) indexed.insert(record.path.ToUtf8());
    std::set<std::string> files;
    if (fs::exists(Linux(std::string("Share/") + extension))) {
      for (const auto& entry : fs::recursive_directory_iterator(Linux(std::string("Share/") + extension))) {
        if (!entry.is_regular_file() || entry.path().filename() == "lock") continue;
        files.insert(std::string(extension) + "\\" + entry.path().parent_path().filename().string() + "\\" +
                     entry.path().filename().string());
      }
    }
    EXPECT_EQ(files, indexed) << extension;
  }

  // Each stored content is still found as a duplicate after all the
  // restarts: the same path, no new file.
  std::map<int, std::string> byContent;
  for (const auto& [n, stored] : notes) {
    const auto [at, added] = byContent.emplace(ContentOf(n), stored);
    EXPECT_EQ(at->second, stored) << "one content, one stored file";
  }
  const auto count = [&] {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Linux("Share"))) files += entry.is_regular_file();
    return files;
  };
  const size_t before = count();
  int checked = 0;
  for (const auto& [content, stored] : byContent) {
    if (++checked > 20) break;
    EXPECT_EQ(Store(20000000 + content, content), stored) << content;
  }
  EXPECT_EQ(count(), before);
}

// The file beside a request is stored only when it holds the bytes the
// sealed request names: a file put there in its place, of another size or
// of the same size, is refused and nothing is stored; so is a request that
// names no bytes.
TEST_F(SingleShareKillTest, AFileSwappedBesideTheRequestIsRefusedAndNothingIsStored) {
  const auto files = [&] {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Linux("Share"))) {
      count += entry.is_regular_file() && entry.path().extension() != ".dat" && entry.path().filename() != "lock";
    }
    return count;
  };
  ASSERT_EQ(Bytes(5).size(), Bytes(102).size());
  EXPECT_EQ(Store(1, 5, Bytes(102)), "") << "same size, other bytes";
  EXPECT_EQ(Store(2, 5, Bytes(6)), "") << "other size";
  EXPECT_EQ(Store(3, 5, Bytes(5) + "x"), "") << "one byte more";
  EXPECT_EQ(Store(4, 5, std::string(), false), "") << "no size and hash named";
  EXPECT_EQ(files(), 0u);
  const std::string stored = Store(5, 5);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(ReadAll(LinuxOf(stored)), Bytes(5));
}

// A store killed after its copy and before the owners-only list leaves a
// file that inherits what the share grants; the next store of the same
// content finds the file and sets its list, instead of adding its owner to
// a list everybody reads.
TEST_F(SingleShareKillTest, AStoredFileFoundWithoutItsOwnersOnlyListGetsItNow) {
  const std::string stored = Store(1, 9);
  ASSERT_FALSE(stored.empty());
  ASSERT_TRUE(Readable(stored));
  // The list as a killed store leaves it: not protected, a wide grant.
  ASSERT_EQ(WriteOneEntryList(stored, "S-1-1-0", GENERIC_READ, false), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_FALSE(Readable(stored));

  EXPECT_EQ(Store(2, 9), stored);
  EXPECT_TRUE(Readable(stored)) << "the owner alone reads the file";
  // A file whose list is already its owners' keeps them and gains the new
  // one's entry (the same owner here: still one reader).
  EXPECT_EQ(Store(3, 9), stored);
  EXPECT_TRUE(Readable(stored));
}

// Every owner a request names reads the stored file, and nobody else; a
// later request for the same content adds its owners to that list and
// keeps the earlier ones. A request naming an empty owner stores nothing
// for it: no owner's entry is written.
TEST_F(SingleShareKillTest, TheOwnersOfEveryRequestForAFileAreItsReadersAlone) {
  const std::string second = "S-1-5-21-9-9-9-1002";
  const std::string third = "S-1-5-21-9-9-9-1003";
  const std::string stored = Store(1, 11, std::string(), true, {kReaderSid, second, kReaderSid});
  ASSERT_FALSE(stored.empty());
  bool isProtected = false;
  EXPECT_EQ(Readers(stored, isProtected), (std::set<std::string>{kReaderSid, second}));
  EXPECT_TRUE(isProtected);

  EXPECT_EQ(Store(2, 11, std::string(), true, {third}), stored);
  EXPECT_EQ(Readers(stored, isProtected), (std::set<std::string>{kReaderSid, second, third}));
  EXPECT_TRUE(isProtected);

  // An owner that is no SID: the request fails and the list stays.
  EXPECT_EQ(Store(3, 11, std::string(), true, {"S-1-5-21-9-9-9-1004", "not a sid"}), "");
  EXPECT_EQ(Readers(stored, isProtected), (std::set<std::string>{kReaderSid, second, third}));

  // Owners who read it already, with one who does not: the list gains the new one.
  const std::string fifth = "S-1-5-21-9-9-9-1005";
  EXPECT_EQ(Store(4, 11, std::string(), true, {kReaderSid, fifth}), stored);
  EXPECT_EQ(Readers(stored, isProtected), (std::set<std::string>{kReaderSid, second, third, fifth}));

  // The owner's entry grants less than reading (written by hand): the next
  // store of the content by that owner lets it read.
  ASSERT_EQ(WriteOneEntryList(stored, kReaderSid, 0x80 /* the attributes alone */, true),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::map<std::string, ACCESS_MASK> masks;
  Readers(stored, isProtected, &masks);
  ASSERT_NE(masks[kReaderSid] & FILE_GENERIC_READ, FILE_GENERIC_READ);
  EXPECT_EQ(Store(5, 11), stored);
  masks.clear();
  EXPECT_EQ(Readers(stored, isProtected, &masks), (std::set<std::string>{kReaderSid}));
  EXPECT_EQ(masks[kReaderSid] & FILE_GENERIC_READ, FILE_GENERIC_READ);
  EXPECT_TRUE(isProtected);
}

// Admission and storing use one key: the extension of the name as it is
// stored, in lower case; a name without extension has the key of such
// names, and no name has none.
TEST(SingleShareStoreKeyTest, TheKeyIsTheStoredNamesExtensionInLowerCase) {
  const struct {
    const char16_t* given;
    const char16_t* key;
  } cases[] = {
      {u"report.pdf", u"pdf"},
      {u"Report.PDF", u"pdf"},
      {u"report.PDF ", u"pdf"},
      {u"a.Tar.GZ", u"gz"},
      {u"notes.", u"."},
      {u"README", u"."},
      {u"folder.d\\README", u"d readme"},  // stored as "folder.d README"
      {u"a.  ", u"."},
      {u"", u""},
      {u"x.p\x01"
       u"df",
       u"p df"},
      {u"\u00C9T\u00C9.\u00C9XE", u"\u00C9xe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VOKSingleShareStoreKey(CString(c.given)).ToUtf8(), CString(c.key).ToUtf8()) << CString(c.given).ToUtf8();
  }
}

// The copy actions kept per key are bounded: keys from mail cannot grow the
// processor without end.
TEST_F(SingleShareKillTest, TheCopyActionsKeptPerKeyAreBoundedAndTheLeastRecentlyUsedGoesFirst) {
  using Processor = CZPQJSingleShareCommunicationsProcessor;
  const std::shared_ptr<Processor::CopyOfKey> pdf = m_processor->GetCopyOfKey(CString(u"pdf"));
  EXPECT_EQ(m_processor->GetCopyOfKey(CString(u"pdf")), pdf);
  for (size_t i = 0; i < 3 * Processor::kCopiesKept; ++i) {
    m_processor->GetCopyOfKey(CString::FromUtf8("k" + std::to_string(i)));
    // Used again and again: never the least recently used.
    EXPECT_EQ(m_processor->GetCopyOfKey(CString(u"pdf")), pdf) << i;
  }
  EXPECT_EQ(m_processor->GetCopiesKeptCount(), Processor::kCopiesKept);
  // An early key has gone: it gets a new copy action.
  const std::shared_ptr<Processor::CopyOfKey> first = m_processor->GetCopyOfKey(CString(u"k0"));
  EXPECT_NE(m_processor->GetCopyOfKey(CString(u"k1")), nullptr);
  EXPECT_EQ(m_processor->GetCopyOfKey(CString(u"k0")), first);
  // An overlong key is served and not kept.
  const CString longKey(std::u16string(Processor::kKeyMaxLength + 1, u'x'));
  const std::shared_ptr<Processor::CopyOfKey> once = m_processor->GetCopyOfKey(longKey);
  ASSERT_NE(once, nullptr);
  EXPECT_NE(m_processor->GetCopyOfKey(longKey), once);
  EXPECT_EQ(m_processor->GetCopiesKeptCount(), Processor::kCopiesKept);
  // A store still works with copy actions coming and going.
  EXPECT_FALSE(Store(1, 3).empty());
}

}  // namespace
