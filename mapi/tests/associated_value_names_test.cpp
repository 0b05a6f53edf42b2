// The value names the record kinds of the mail, file, PST and mailbox layers
// list, in their order: the names decide what a record offers and in which
// order it is written and shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/containers/object_values.h"
#include "core/strings/array_string.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/associated/associated.h"
#include "infoblock/associated/file_records.h"
#include "mapi/classes.h"
#include "mapi/objects/mapi_object_block.h"
#include "system/files/pst_files.h"

namespace {

using Names = std::vector<std::u16string>;

// The names the record appends after what the list already holds.
Names ValueNamesOf(const CVOKObjectWithValues& record) {
  CVOKArrayString names;
  names.Add(u"Before");
  record.GetValueNames(names);
  Names out;
  for (INT i = 0; i < names.GetCount(); ++i) out.push_back(names.GetAt(i).GetString());
  EXPECT_EQ(out.front(), u"Before") << "the list is appended to, never cleared";
  out.erase(out.begin());
  return out;
}

Names Join(std::initializer_list<Names> parts) {
  Names out;
  for (const Names& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Names kBase = {u"DisplayName", u"ExternalConfigFileRelativePath", u"ExternalMainObjectFilename"};
const Names kFileObject = Join({{u"FullPath", u"Name"}, kBase});
const Names kFile = Join({{u"Size", u"CreationTime", u"LastModified", u"ExtraData"}, kFileObject});
const Names kDirectory = Join({{u"GUID", u"DN", u"Class"}, kBase});

TEST(AssociatedValueNamesTest, EachRecordKindListsItsNamesInOrder) {
  InitMapiLibrary();
  const struct {
    const char* kind;
    std::unique_ptr<CVOKObjectWithValues> record;
    Names expected;
  } cases[] = {
      {"processing",
       std::make_unique<CVOKInfoBlockAssociatedProcessing>(),
       {u"ProcessingStart", u"ProcessingEnd", u"ProcessingStatus", u"ProcessingReportFile", u"ProcessingRemoved"}},
      {"by key", std::make_unique<CVOKInfoBlockAssociatedKey>(), Join({{u"UniqueKey"}, kBase})},
      {"file object", std::make_unique<CZIBVOKFileObjectAssociated>(), kFileObject},
      {"file", std::make_unique<CZIBVOKFileAssociated>(), kFile},
      {"mail object", std::make_unique<CZIBVOKMapiObjectAssociated>(), Join({{u"EntryID"}, kBase})},
      // The PST record's own value is the file's password, kept in memory
      // and never listed, so no list or report written from records holds it.
      {"PST file", std::make_unique<CZIBVOKPSTFileAssociated>(), kFile},
      {"active PST file", std::make_unique<CZIBVOKPSTFileActiveAssociated>(), Join({{u"ConfigID"}, kFile})},
      {"mailbox", std::make_unique<CZIBVOKExchangeMailboxAssociated>(), Join({{u"homeMDBLegacy"}, kDirectory})},
      {"mail property",
       std::make_unique<CZIBVOKMapiPropAssociated>(),
       {u"PropTag", u"Value", u"CDOPropTag", u"NamedProp", u"NamedPropType", u"PropError"}},
      {"usage day", std::make_unique<CZIBVOKUsageDataDay>(), {u"Date"}},
      {"event-log entry", std::make_unique<CVOKEventLogItem>(), {u"Text", u"Type", u"Time", u"ExtraData"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(ValueNamesOf(*c.record), c.expected);
  }
}

TEST(AssociatedValueNamesTest, ThePSTPasswordIsAnsweredButNeverListed) {
  CZIBVOKPSTFileActiveAssociated active;
  active.m_password = CString(u"s3cret");
  const Names names = ValueNamesOf(active);
  EXPECT_EQ(std::count(names.begin(), names.end(), CZIBVOKPSTFileAssociated::kPasswordValueName), 0);
  EXPECT_NE(active.GetValue(CString(CZIBVOKPSTFileAssociated::kPasswordValueName)), nullptr);
}

}  // namespace
