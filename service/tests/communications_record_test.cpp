// The communications record: its items and file name, the names a
// receiver takes as requests, the seal every request and response carries,
// and received texts that stay literal.
#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/service_master_requests.h"
#include "system/classes.h"
#include "config/filesystem/file_system.h"
#include "testsupport/fake_application.h"
#include "testsupport/file_object_kind.h"
#include "infoblock/block/block_values.h"

namespace {

namespace fs = std::filesystem;

class CommunicationsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
  }
  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(CommunicationsRecordTest, TheFileNameIsClassNumberAndSenderKey) {
  struct Case {
    DWORD configId;
    const char16_t* key;
    const char16_t* name;  // null: no name
  };
  const Case cases[] = {
      {4711, u"K", u"1300045200004711K"},
      {12, u"", nullptr},          // no sender key
      {12, u"a/b", nullptr},       // a separator
      {12, u"a\\..\\b", nullptr},  // a separator
      {0, u"K", nullptr},          // no number
  };
  for (const Case& c : cases) {
    CZIBVOKCommunicationsInfo record;
    record.SetConfigID(c.configId);
    record.SetInSenderUniqueKey(CString(c.key));
    CString name;
    EXPECT_EQ(record.GetRecordFileName(name) != FALSE, c.name != nullptr) << c.configId;
    if (c.name != nullptr) {
      EXPECT_EQ(name, CString(c.name));
    }
  }
  // A new record draws its number; the strong draws stay in range.
  for (int i = 0; i < 50; ++i) {
    const DWORD drawn = VOKCommunicationsNewConfigID();
    EXPECT_GE(drawn, 1u);
    EXPECT_LE(drawn, CZIBVOKCommunicationsInfo::kConfigIdMax);
  }
  CZIBVOKCommunicationsInfoStatus status;
  EXPECT_EQ(status.GetClassID(), 13000472u);
  EXPECT_LE(status.GetConfigID(), CZIBVOKCommunicationsInfo::kConfigIdMax);
  EXPECT_NE(status.GetExtraData(), nullptr);
  CZIBVOKCommunicationsInfoFileFolderReports reports;
  EXPECT_NE(reports.GetReports(), nullptr);
  CZIBVOKCommunicationsRequestFileFolderReports request;
  EXPECT_EQ(request.GetReports(), nullptr);
}

TEST_F(CommunicationsRecordTest, RequestNamesAreTakenByTheirForm) {
  struct Case {
    const char16_t* name;
    bool taken;
    DWORD classId;
    DWORD configId;
    const char16_t* key;
  };
  const Case cases[] = {
      {u"1300046500004711KEY.dat", true, 13000465, 4711, u"KEY"},
      {u"1300046500004711KEY.DAT", true, 13000465, 4711, u"KEY"},  // capitals
      {u"1300046500004711.dat", true, 13000465, 4711, u""},        // no key: refused later
      {u"1300046500000000KEY.dat", true, 13000465, 0, u"KEY"},     // number 0: refused later
      {u"130004650000x711KEY.dat", true, 13000465, 0, u"KEY"},     // not a number
      {u"1300046512.dat", false, 0, 0, u""},                       // two characters only
      {u"13000465000047110KEY.txt", false, 0, 0, u""},
      {u"1300o46500004711KEY.dat", false, 0, 0, u""},
      {u".dat", false, 0, 0, u""},
      {u"", false, 0, 0, u""},
  };
  for (const Case& c : cases) {
    DWORD classId = 0;
    DWORD configId = 0;
    CString key;
    const std::u16string name(c.name);
    ASSERT_EQ(VOKCommunicationsParseRequestName(name, classId, configId, key) != FALSE, c.taken)
        << std::string(name.begin(), name.end());
    if (!c.taken) continue;
    EXPECT_EQ(classId, c.classId);
    EXPECT_EQ(configId, c.configId);
    EXPECT_EQ(key, CString(c.key));
  }
}

TEST_F(CommunicationsRecordTest, TheSealHoldsOnlyForItsBytesNameKindKeyAndTime) {
  const std::vector<BYTE> key(32, 1);
  const std::string document = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<CommunicationsInfo>\r\n</CommunicationsInfo>";
  const std::u16string name = u"1300045200004711K.dat";
  const ULONGLONG now = 130000000000000000ull;
  const ULONGLONG expiry = now + 600000000ull;
  const std::string sealed = VOKCommunicationsSealDocument(document, name, kVOKCommunicationsSealRequest, key, expiry);
  std::string_view opened;
  ASSERT_EQ(VOKCommunicationsOpenSeal(sealed, name, kVOKCommunicationsSealRequest, key, now, opened),
            VOKCommunicationsSeal::kValid);
  EXPECT_EQ(opened, document);

  std::string tampered = sealed;
  tampered[10] ^= 1;
  std::string moved = sealed;
  moved.insert(document.size(), " ");
  std::string upperTag = sealed;
  const size_t macAt = upperTag.rfind("mac=\"") + 5;
  for (size_t i = macAt; i < macAt + 64; ++i) upperTag[i] = static_cast<char>(std::toupper(upperTag[i]));
  ASSERT_NE(upperTag, sealed);
  std::string zeroExpiry = sealed;
  zeroExpiry.insert(zeroExpiry.rfind("expiry=\"") + 8, "0");
  const std::u16string surrogate = std::u16string(u"1300045200004711K") + char16_t(0xD800) + u".dat";
  const std::u16string replaced = u"1300045200004711K\uFFFD.dat";
  const std::string surrogateSealed =
      VOKCommunicationsSealDocument(document, surrogate, kVOKCommunicationsSealRequest, key, expiry);
  EXPECT_EQ(surrogateSealed, document) << "a name without an exact form gets no seal";
  const std::string replacedSealed =
      VOKCommunicationsSealDocument(document, replaced, kVOKCommunicationsSealRequest, key, expiry);
  const std::string lastSealed =
      VOKCommunicationsSealDocument(document, name, kVOKCommunicationsSealRequest, key, ~0ull);
  struct Case {
    const char* what;
    std::string content;
    std::u16string name;
    int kind;
    std::vector<BYTE> key;
    ULONGLONG now;
    VOKCommunicationsSeal expected;
  };
  const Case cases[] = {
      {"no seal", document, name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kMissing},
      {"a changed byte", tampered, name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kForged},
      {"bytes added", moved, name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kForged},
      {"another name", sealed, u"1300045200004712K.dat", kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      {"a response for a request", sealed, name, kVOKCommunicationsSealResponse, key, now,
       VOKCommunicationsSeal::kForged},
      {"another key", sealed, name, kVOKCommunicationsSealRequest, std::vector<BYTE>(32, 2), now,
       VOKCommunicationsSeal::kForged},
      {"no key", sealed, name, kVOKCommunicationsSealRequest, std::vector<BYTE>(), now, VOKCommunicationsSeal::kForged},
      {"after its life", sealed, name, kVOKCommunicationsSealRequest, key,
       expiry + (kVOKCommunicationsClockSkewSeconds + 1) * 10000000ull, VOKCommunicationsSeal::kExpired},
      {"within the clock skew", sealed, name, kVOKCommunicationsSealRequest, key, expiry + 10000000ull,
       VOKCommunicationsSeal::kValid},
      {"junk after the seal", sealed + "x", name, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      // Only the seal's one text is accepted: the tag in lower-case digits,
      // the expiry without leading zeros, one CR LF at the end.
      {"an upper-case tag", upperTag, name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kForged},
      {"a leading zero in the expiry", zeroExpiry, name, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      {"another line end", sealed.substr(0, sealed.size() - 2) + "\n", name, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      {"no line end", sealed.substr(0, sealed.size() - 2), name, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      {"two line ends", sealed + "\r\n", name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kForged},
      // The name is covered exactly: an unpaired surrogate is not its
      // replacement character.
      {"a name with an unpaired surrogate", replacedSealed, surrogate, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kForged},
      {"an unpaired surrogate is never sealed", surrogateSealed, surrogate, kVOKCommunicationsSealRequest, key, now,
       VOKCommunicationsSeal::kMissing},
      // An expiry at the end of the range is further ahead than any request
      // lives, and, read when it is near, does not wrap into the past.
      {"the last expiry", lastSealed, name, kVOKCommunicationsSealRequest, key, now, VOKCommunicationsSeal::kTooLong},
      {"the last expiry, late", lastSealed, name, kVOKCommunicationsSealRequest, key, ~0ull,
       VOKCommunicationsSeal::kValid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VOKCommunicationsOpenSeal(c.content, c.name, c.kind, c.key, c.now, opened), c.expected) << c.what;
  }
}

// A sealed record is still a configuration file: a reader that knows
// nothing of the seal reads it, and a sealed read fills the record with
// literal texts only.
TEST_F(CommunicationsRecordTest, ASealedRecordReadsAsAConfigurationFileAndItsTextsStayLiteral) {
  const fs::path folder = fs::path(m_root.Path()) / "drive_c" / "In";
  fs::create_directories(folder);
  const CString windowsFolder(u"C:\\In\\");
  const std::vector<BYTE> key(32, 3);
  CZIBVOKCommunicationsInfoPing sent;
  sent.SetConfigID(4711);
  sent.SetInSenderUniqueKey(CString(u"K"));
  sent.SetInSenderDisplayName(CString(u"<%Resource=15001794%> and more"));
  sent.SetOutResultText(CString(u"<%Application.AppPath%>"));
  sent.SetInExpireMinutes(3);
  CVOKInfoBlock* extra = sent.GetExtraData()->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"Note"), -1);
  ASSERT_NE(extra, nullptr);
  const CVOKString noteText(CString(u"<%Resource=15001794%> and more"));
  extra->AddDataItemCopy(&noteText, CVOKString(u"Text"), CVOKInfoBlock::kItemSaved);
  BOOL taken = FALSE;
  ASSERT_TRUE(VOKCommunicationsWriteRecord(&sent, windowsFolder, kVOKCommunicationsSealRequest, key, 0, TRUE, taken));
  // The name is taken now: a second writer does not replace the request.
  EXPECT_FALSE(VOKCommunicationsWriteRecord(&sent, windowsFolder, kVOKCommunicationsSealRequest, key, 0, TRUE, taken));
  EXPECT_TRUE(taken);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "a temporary file stayed";

  CZIBVOKCommunicationsInfoPing plain;
  CVOKFileSystem fileSystem;
  ASSERT_TRUE(fileSystem.LoadBlockFile(windowsFolder + CString(u"1300046500004711K.dat"), &plain));
  EXPECT_EQ(plain.GetInExpireMinutes(), 3u);

  m_app.SetText(15001794, u"expanded");
  CZIBVOKCommunicationsInfoPing received;
  received.SetConfigID(4711);
  received.SetInSenderUniqueKey(CString(u"K"));
  VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
  ASSERT_TRUE(VOKCommunicationsReadRecord(&received, windowsFolder, kVOKCommunicationsSealRequest, key, seal));
  EXPECT_EQ(received.GetInExpireMinutes(), 3u);
  for (const char16_t* item : {u"InSenderDisplayName", u"OutResultText"}) {
    CVOKPtrAutoDeleteObject holder;
    ASSERT_TRUE(VOKGetDataItemValueExpanded(received, item, holder));
    const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetCString().Find(u"<%"), 0)
        << "a received text was expanded: " << std::string(item, item + 5) << " "
        << std::string(text->GetCString().view().begin(), text->GetCString().view().end());
  }
  CVOKInfoBlock* note = DYNAMIC_DOWNCAST(CVOKInfoBlock, received.GetExtraData()->FindSubBlock(CString(u"Note")));
  // A sub-block of the record keeps no text that could expand: an item the
  // reader kept is literal.
  ASSERT_NE(note, nullptr);
  const CVOKObject* noteItem = note->GetDataItem(u"Text");
  EXPECT_TRUE(noteItem == nullptr || noteItem->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral)));
  // Read as the wrong kind, the same file is refused and the record stays.
  CZIBVOKCommunicationsInfoPing refused;
  refused.SetConfigID(4711);
  refused.SetInSenderUniqueKey(CString(u"K"));
  EXPECT_FALSE(VOKCommunicationsReadRecord(&refused, windowsFolder, kVOKCommunicationsSealResponse, key, seal));
  EXPECT_EQ(seal, VOKCommunicationsSeal::kForged);
  EXPECT_EQ(refused.GetInExpireMinutes(), 0u);
}

// The processing lines of a record come back as they were sent, an empty
// list as an empty list (a list of one line "D" is another thing), and a
// line read before is not kept. The file carries the array's start mark as
// UTF-8, the form every stored configuration has.
TEST_F(CommunicationsRecordTest, ProcessingLinesComeBackAsSentAndAnEmptyListStaysEmpty) {
  const fs::path folder = fs::path(m_root.Path()) / "drive_c" / "In";
  fs::create_directories(folder);
  const CString windowsFolder(u"C:\\In\\");
  const std::vector<BYTE> key(32, 4);
  const std::vector<std::vector<std::u16string>> cases = {
      {}, {u"D"}, {u"one line"}, {u"", u"second"}, {u"\u00C9t\u00E9 <1>", u"x\r\ny"}};
  DWORD number = 100;
  for (const auto& lines : cases) {
    CZIBVOKCommunicationsInfoPing sent;
    sent.SetConfigID(++number);
    sent.SetInSenderUniqueKey(CString(u"K"));
    for (const std::u16string& line : lines) sent.GetOutProcessingInfo().Add(CString(line));
    BOOL taken = FALSE;
    ASSERT_TRUE(VOKCommunicationsWriteRecord(&sent, windowsFolder, kVOKCommunicationsSealRequest, key, 0, TRUE, taken));
    CString name;
    ASSERT_TRUE(sent.GetRecordFileName(name));
    if (lines.empty()) {
      std::ifstream in(folder / (name.ToUtf8() + ".dat"), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(bytes.find("<OutProcessingInfo>\xEE\x85\x84</OutProcessingInfo>"), std::string::npos) << bytes;
    }
    CZIBVOKCommunicationsInfoPing received;
    received.SetConfigID(number);
    received.SetInSenderUniqueKey(CString(u"K"));
    received.GetOutProcessingInfo().Add(CString(u"left from before"));
    VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
    ASSERT_TRUE(VOKCommunicationsReadRecord(&received, windowsFolder, kVOKCommunicationsSealRequest, key, seal));
    std::vector<std::u16string> back;
    for (INT i = 0; i < received.GetOutProcessingInfo().GetCount(); ++i) {
      back.emplace_back(received.GetOutProcessingInfo().GetAt(i).GetCString().view());
    }
    std::vector<std::u16string> expected = lines;
    for (std::u16string& line : expected) {
      // A line break travels as a bare line feed.
      for (size_t at = line.find(u"\r\n"); at != std::u16string::npos; at = line.find(u"\r\n")) line.erase(at, 1);
    }
    EXPECT_EQ(back, expected) << lines.size() << " lines";
  }
}

// The master adds "ResultTotal" to a console's removal or synchronisation
// request; the answer brings it back to the console's record, as the
// requester reads it: the record emptied, then read from the response.
TEST_F(CommunicationsRecordTest, TheResultTotalOfAnAnswerReachesTheConsolesRecord) {
  fs::create_directories(fs::path(m_root.Path()) / "drive_c" / "Out");
  const CString windowsFolder(u"C:\\Out\\");
  const std::vector<BYTE> key(32, 5);
  CZIBVOKServiceMasterRequestServicesRemove answered;
  answered.SetConfigID(77);
  answered.SetInSenderUniqueKey(CString(u"K"));
  const mDWORD handled(2);
  answered.AddDataItemCopy(&handled, CVOKString(u"ResultTotal"), CVOKInfoBlock::kItemSaved);
  answered.SetOutResult(1);
  BOOL taken = FALSE;
  ASSERT_TRUE(
      VOKCommunicationsWriteRecord(&answered, windowsFolder, kVOKCommunicationsSealResponse, key, 0, TRUE, taken));

  // The console declares the item on its request before sending it, or not.
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared);
    CZIBVOKServiceMasterRequestServicesRemove console;
    if (declared) {
      const mDWORD none(0);
      console.AddDataItemCopy(&none, CVOKString(u"ResultTotal"), CVOKInfoBlock::kItemSaved);
    }
    console.Clear();
    console.SetConfigID(77);
    console.SetInSenderUniqueKey(CString(u"K"));
    VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
    ASSERT_TRUE(VOKCommunicationsReadRecord(&console, windowsFolder, kVOKCommunicationsSealResponse, key, seal));
    mDWORD total(99);
    ASSERT_TRUE(console.ReadNamedValue(u"ResultTotal", &total));
    EXPECT_EQ(total.GetValue(), 2u);
    EXPECT_EQ(console.GetOutResult(), 1u);
  }

  // Other records take no such item.
  CZIBVOKCommunicationsInfoPing ping;
  VOKMasterRequestDeclareResultTotal(&ping);
  EXPECT_FALSE(ping.HasDataItem(u"ResultTotal"));
}

}  // namespace

namespace {

// The record lists keep their records through their configuration text:
// each list reads back records of its own kind, and the status list's
// records keep their status.
TEST_F(CommunicationsRecordTest, RecordListsReadBackRecordsOfTheirKind) {
  CZIBVOKCommunicationsInfos infos;
  CZIBVOKCommunicationsInfoStatuses statuses;
  CZIBVOKCommunicationsInfoArray array;
  struct Case {
    CVOKInfoBlock* list;
    std::unique_ptr<CVOKInfoBlock> empty;
    const CRuntimeClass* recordClass;
  } cases[] = {
      {&infos, std::make_unique<CZIBVOKCommunicationsInfos>(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo)},
      {&statuses, std::make_unique<CZIBVOKCommunicationsInfoStatuses>(),
       RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatus)},
      {&array, std::make_unique<CZIBVOKCommunicationsInfoArray>(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.list->GetRuntimeClass()->m_lpszClassName);
    for (DWORD number : {101u, 102u}) {
      auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo,
                                      c.list->CreateSubBlock(c.list->GetSubBlockClass(), 1, CString(), -1));
      ASSERT_NE(record, nullptr);
      record->SetConfigID(number);
      if (auto* status = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, record)) {
        status->SetInStatus(CZIBVOKCommunicationsInfoStatus::kStatusPaused);
      }
    }
    CVOKString text;
    ASSERT_TRUE(c.list->SaveToText(text));
    ASSERT_TRUE(c.empty->LoadFromText(text)) << text.GetCString().ToUtf8();
    ASSERT_EQ(c.empty->GetSubBlockCountDirect(), 2);
    for (INT i = 0; i < 2; ++i) {
      CVOKInfoBlock* record = c.empty->GetSubBlockAt(i);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->GetRuntimeClass(), c.recordClass);
      EXPECT_EQ(record->GetConfigID(), 101u + static_cast<DWORD>(i));
      if (auto* status = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, record)) {
        EXPECT_EQ(status->GetInStatus(), CZIBVOKCommunicationsInfoStatus::kStatusPaused);
      }
    }
  }
}

}  // namespace
