// The journal's bytes: records written read back in order; a record cut
// short, damaged or followed by damage ends the journal where the last whole
// record ends; a damaged header gives no journal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assignment_interval_log_journal_internal.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace journal_tests {

std::vector<VOKIntervalLogJournalRecord> SampleRecords() {
  std::vector<VOKIntervalLogJournalRecord> records(3);
  records[0] = {5, 0, u"Z:\\files\\a.txt", u"9\uE218ProcessingStatus\uE2184"};
  records[1] = {5, 4, u"Z:\\files\\\u00E9t\u00E9.txt", u"9\uE218ProcessingStatus\uE2181"};
  records[2] = {5, 2, u"", u""};
  return records;
}

std::string JournalOf(uint64_t stamp, const std::vector<VOKIntervalLogJournalRecord>& records) {
  std::string bytes = VOKIntervalLogJournalHeader(stamp);
  for (const VOKIntervalLogJournalRecord& record : records) bytes += VOKIntervalLogJournalRecordBytes(record);
  return bytes;
}

void ExpectSame(const VOKIntervalLogJournalRecord& a, const VOKIntervalLogJournalRecord& b) {
  EXPECT_EQ(a.entryCount, b.entryCount);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.values, b.values);
}

TEST(IntervalLogJournalBytes, RecordsReadBackInOrderWithTheHeaderStamp) {
  const std::vector<VOKIntervalLogJournalRecord> records = SampleRecords();
  const std::string bytes = JournalOf(0x0123456789ABCDEFull, records);
  VOKIntervalLogJournalContents contents;
  ASSERT_TRUE(VOKReadIntervalLogJournal(bytes.data(), bytes.size(), contents));
  EXPECT_EQ(contents.logStamp, 0x0123456789ABCDEFull);
  EXPECT_EQ(contents.validLength, bytes.size());
  ASSERT_EQ(contents.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) ExpectSame(contents.records[i], records[i]);

  const std::string empty = VOKIntervalLogJournalHeader(7);
  ASSERT_TRUE(VOKReadIntervalLogJournal(empty.data(), empty.size(), contents));
  EXPECT_TRUE(contents.records.empty());
  EXPECT_EQ(contents.validLength, kVOKIntervalLogJournalHeaderSize);
}

// A crash may cut the last record at any byte: every cut leaves the records
// before it, and the length of what reads ends with them.
TEST(IntervalLogJournalBytes, TornLastRecordIsIgnoredAtEveryCut) {
  const std::vector<VOKIntervalLogJournalRecord> records = SampleRecords();
  const std::string whole = JournalOf(9, records);
  const size_t lastStart = JournalOf(9, {records[0], records[1]}).size();
  for (size_t cut = lastStart; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    VOKIntervalLogJournalContents contents;
    ASSERT_TRUE(VOKReadIntervalLogJournal(whole.data(), cut, contents));
    EXPECT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.validLength, lastStart);
  }
}

// A changed byte anywhere in a record ends the journal before that record,
// whatever follows it.
TEST(IntervalLogJournalBytes, DamagedRecordEndsTheJournal) {
  const std::vector<VOKIntervalLogJournalRecord> records = SampleRecords();
  const std::string whole = JournalOf(9, records);
  const size_t secondStart = JournalOf(9, {records[0]}).size();
  const size_t thirdStart = JournalOf(9, {records[0], records[1]}).size();
  for (size_t at = secondStart; at < thirdStart; ++at) {
    SCOPED_TRACE(at);
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    VOKIntervalLogJournalContents contents;
    ASSERT_TRUE(VOKReadIntervalLogJournal(bytes.data(), bytes.size(), contents));
    EXPECT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.validLength, secondStart);
  }
}

TEST(IntervalLogJournalBytes, DamagedOrMissingHeaderGivesNoJournal) {
  const std::string whole = JournalOf(9, SampleRecords());
  std::vector<std::string> cases = {std::string(), whole.substr(0, kVOKIntervalLogJournalHeaderSize - 1)};
  for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{19}}) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    cases.push_back(bytes);
  }
  for (const std::string& bytes : cases) {
    VOKIntervalLogJournalContents contents;
    EXPECT_FALSE(VOKReadIntervalLogJournal(bytes.data(), bytes.size(), contents));
    EXPECT_TRUE(contents.records.empty());
    EXPECT_EQ(contents.validLength, 0u);
  }
}

// Records whose checksum holds but whose payload does not read: lengths
// that run past the payload, a position outside the list, a length beyond
// the limit.
TEST(IntervalLogJournalBytes, WellSealedNonsenseIsNoRecord) {
  auto seal = [](const std::string& payload) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((payload.size() >> (8 * i)) & 0xFF));
    const uint32_t crc = VOKJournalCrc32(payload.data(), payload.size(), VOKJournalCrc32(out.data(), 4));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return out + payload;
  };
  const std::string u32one("\x01\0\0\0", 4);
  const std::string u32two("\x02\0\0\0", 4);
  const std::string u32zero("\0\0\0\0", 4);
  const std::string u32huge("\xFF\xFF\xFF\x7F", 4);
  const std::vector<std::string> payloads = {
      std::string(),
      u32two + u32one + u32huge + u32zero,          // key longer than the payload
      u32two + u32one + u32zero + u32zero + "x",    // a byte left over
      u32one + u32one + u32zero + u32zero,          // position outside the list
      u32two + u32one + u32zero + u32one + "\x41",  // half a text unit
  };
  for (const std::string& payload : payloads) {
    const std::string bytes = VOKIntervalLogJournalHeader(3) + seal(payload);
    VOKIntervalLogJournalContents contents;
    ASSERT_TRUE(VOKReadIntervalLogJournal(bytes.data(), bytes.size(), contents));
    EXPECT_TRUE(contents.records.empty());
    EXPECT_EQ(contents.validLength, kVOKIntervalLogJournalHeaderSize);
  }
  // A length beyond the limit is refused before anything is read.
  std::string bytes = VOKIntervalLogJournalHeader(3) + std::string("\0\0\0\x02", 4) + std::string(4, '\0');
  VOKIntervalLogJournalContents contents;
  ASSERT_TRUE(VOKReadIntervalLogJournal(bytes.data(), bytes.size(), contents));
  EXPECT_TRUE(contents.records.empty());
}

TEST(IntervalLogJournalBytes, ChecksumIsTheStandardCrc32) {
  EXPECT_EQ(VOKJournalCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(VOKJournalCrc32("", 0), 0u);
  // Continued over two pieces as over one.
  EXPECT_EQ(VOKJournalCrc32("6789", 4, VOKJournalCrc32("12345", 5)), 0xCBF43926u);
}

// A file above the bound is not read into memory: no log or journal of ours
// is that large.
TEST(IntervalLogJournalBytes, AFileAboveTheBoundIsNotRead) {
  char folder[] = "/tmp/vok-journal-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/log.xml.journal";
  const std::string bytes = JournalOf(7, SampleRecords());
  { std::ofstream(path, std::ios::binary) << bytes; }
  std::u16string windowsPath(u"Z:");
  for (const char c : path) windowsPath.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  std::string read;
  EXPECT_TRUE(CVOKIntervalLogJournalFile::ReadWholeFile(windowsPath, read));
  EXPECT_EQ(read, bytes);
  // The same records followed by a sparse run of zeros past the bound.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(CVOKIntervalLogJournalFile::kMaxFileBytes + 1)), 0);
  EXPECT_FALSE(CVOKIntervalLogJournalFile::ReadWholeFile(windowsPath, read));
  EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
  EXPECT_TRUE(read.empty());
  std::filesystem::remove_all(folder);
}

}  // namespace journal_tests
