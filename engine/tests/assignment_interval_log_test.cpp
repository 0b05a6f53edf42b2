// The merge of a fresh collection into an interval log's object list gives
// exactly what comparing every fresh entry with every remaining entry gives:
// objects found again keep their records (and lose their removed mark), new
// ones are appended in collection order, those gone are marked removed.
// The cases mix shuffled, duplicated, removed and re-cased objects with
// entries the merge cannot index (empty paths, keys of their own, entries
// without keys, lists of two record classes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/seams.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/tests/engine_fixture.h"
#include "infoblock/associated/file_records.h"
#include "platform/win32/utf8.h"
#include "config/files/file_blocks.h"

namespace interval_log_merge_tests {

// A file entry keyed by its full path.
class CPathRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CPathRecord)

 public:
  CPathRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
};
IMPLEMENT_DYNCREATE(CPathRecord, CZIBVOKFileAssociated)

// A file entry keyed by a text of its own when it has one, else by its path:
// two entries compare by their own keys only when both have one.
class COwnKeyRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(COwnKeyRecord)

 public:
  COwnKeyRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override {
    return m_ownKey.GetCString().IsEmpty() ? static_cast<const CVOKObject*>(&m_fullPath) : &m_ownKey;
  }
  void GetValueNames(CVOKArrayString& names) const override {
    CZIBVOKFileAssociated::GetValueNames(names);
    names.Add(u"OwnKey");
  }
  CVOKObject* GetValue(const CString& name) const override {
    if (name == CString(u"OwnKey")) return const_cast<CVOKString*>(&m_ownKey);
    return CZIBVOKFileAssociated::GetValue(name);
  }
  CVOKString m_ownKey;
};
IMPLEMENT_DYNCREATE(COwnKeyRecord, CZIBVOKFileAssociated)

// An entry keyed by a configuration ID.
class CIdRecord : public CVOKInfoBlockAssociatedConfigID {
  DECLARE_DYNCREATE(CIdRecord)

 public:
  CIdRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
};
IMPLEMENT_DYNCREATE(CIdRecord, CVOKInfoBlockAssociatedConfigID)

// An entry without a key: it never compares equal with another.
class CKeylessRecord : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CKeylessRecord)

 public:
  CKeylessRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
};
IMPLEMENT_DYNCREATE(CKeylessRecord, CVOKInfoBlockAssociated)

// An entry as text: "p:PATH" (path key), "o:KEY|PATH" (own key, may be
// empty), "i:ID" (configuration ID) or "n:NAME" (no key), then for log
// entries "/STATUS" and "R" when marked removed.
struct EntryText {
  std::u16string text;
  DWORD status = 0;
  bool removed = false;
};

std::unique_ptr<CVOKInfoBlockAssociated> MakeEntry(const EntryText& given) {
  const char16_t kind = given.text[0];
  const std::u16string rest = given.text.substr(2);
  std::unique_ptr<CVOKInfoBlockAssociated> entry;
  if (kind == u'p') {
    auto record = std::make_unique<CPathRecord>();
    record->m_fullPath = CString(rest);
    entry = std::move(record);
  } else if (kind == u'o') {
    auto record = std::make_unique<COwnKeyRecord>();
    const size_t bar = rest.find(u'|');
    record->m_ownKey = CString(rest.substr(0, bar));
    record->m_fullPath = CString(rest.substr(bar + 1));
    entry = std::move(record);
  } else if (kind == u'i') {
    auto record = std::make_unique<CIdRecord>();
    record->m_configId.SetValue(static_cast<DWORD>(std::stoul(std::string(rest.begin(), rest.end()))));
    entry = std::move(record);
  } else {
    auto record = std::make_unique<CKeylessRecord>();
    record->m_displayName = CString(rest);
    entry = std::move(record);
  }
  auto* processing = static_cast<CVOKInfoBlockAssociatedProcessing*>(entry->GetProcessing());
  processing->m_status.SetValue(given.status);
  processing->m_removed.SetValue(given.removed ? TRUE : FALSE);
  return entry;
}

void Fill(CVOKInfoBlocksAssociated& list, const std::vector<EntryText>& entries) {
  for (const EntryText& entry : entries) ASSERT_TRUE(list.GetRecords().AddCopy(MakeEntry(entry).get()));
}

// The list as text: one "key/status[R]" per entry.
std::string Describe(const CVOKInfoBlocksAssociated& list) {
  std::string text;
  for (INT i = 0; i < list.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* entry = list.GetAt(i);
    std::u16string key;
    if (const auto* own = DYNAMIC_DOWNCAST(COwnKeyRecord, entry)) {
      key = u"o:" + std::u16string(own->m_ownKey.GetCString().view()) + u"|" +
            std::u16string(own->m_fullPath.GetCString().view());
    } else if (const auto* file = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, entry)) {
      key = u"p:" + std::u16string(file->m_fullPath.GetCString().view());
    } else if (const auto* id = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedConfigID, entry)) {
      key = u"i:" + std::u16string(FormatUnsignedDecimal(id->m_configId.GetValue(), 0).GetCString().view());
    } else {
      key = u"n:" + std::u16string(entry->m_displayName.GetCString().view());
    }
    const auto* processing = static_cast<const CVOKInfoBlockAssociatedProcessing*>(entry->GetProcessing());
    std::string utf8;
    platform::EncodeUtf8(key, utf8, false);
    text += utf8 + "/" + std::to_string(processing->m_status.GetValue()) +
            (processing->m_removed.GetValue() ? "R" : "") + " ";
  }
  return text;
}

// The merge by comparing each fresh entry with every remaining entry.
void CompareEveryEntry(CVOKInfoBlocksAssociated& list, const CVOKInfoBlocksAssociated& fresh) {
  std::vector<CVOKInfoBlockAssociated*> candidates;
  for (INT i = 0; i < list.GetCount(); ++i) candidates.push_back(list.GetAt(i));
  for (INT i = 0; i < fresh.GetCount(); ++i) {
    const CVOKInfoBlockAssociated* entry = fresh.GetAt(i);
    auto match = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
      int equal = 0;
      if ((*it)->Compare(entry, equal) && equal == 1) {
        match = it;
        break;
      }
    }
    if (match != candidates.end()) {
      static_cast<CVOKInfoBlockAssociatedProcessing*>((*match)->GetProcessing())->m_removed.SetValue(FALSE);
      candidates.erase(match);
      continue;
    }
    ASSERT_TRUE(list.GetRecords().AddCopy(entry));
    auto* added = static_cast<CVOKInfoBlockAssociatedProcessing*>(list.GetAt(list.GetCount() - 1)->GetProcessing());
    added->m_status.SetValue(0);
    added->m_removed.SetValue(FALSE);
  }
  for (CVOKInfoBlockAssociated* gone : candidates) {
    static_cast<CVOKInfoBlockAssociatedProcessing*>(gone->GetProcessing())->m_removed.SetValue(TRUE);
  }
}

std::vector<EntryText> g_fresh;

BOOL CollectFresh(CZPVOKAssignment*, const CRuntimeClass*, CVOKInfoBlocksAssociated* list) {
  for (const EntryText& entry : g_fresh) {
    // A fresh entry carries no processing state of its own.
    if (!list->GetRecords().AddCopy(MakeEntry(EntryText{entry.text}).get())) return FALSE;
  }
  return TRUE;
}

struct MergeCase {
  const char* name;
  std::vector<EntryText> log;
  std::vector<EntryText> fresh;
  // What the merge must give, as Describe writes it; empty where only the
  // agreement with the comparison of every entry is checked.
  std::string expected;
};

class IntervalLogMergeTest : public engine_tests::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    m_assignment.SetObjectClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile)));
    ASSERT_NE(m_assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1),
              nullptr);
    AssignmentObjectKinds().collectObjects = &CollectFresh;
    AssignmentObjectKinds().recordClassOf = nullptr;
  }

  CVOKScopedSeam<VOKAssignmentObjectKinds> m_kinds{AssignmentObjectKinds()};
  CZPVOKAssignment m_assignment;
};

TEST_F(IntervalLogMergeTest, GivesWhatComparingEveryEntryGives) {
  const std::vector<MergeCase> cases = {
      {"shuffled",
       {{u"p:Z:\\a", 1}, {u"p:Z:\\b", 0}, {u"p:Z:\\c", 4}, {u"p:Z:\\d", 2}},
       {{u"p:Z:\\d"}, {u"p:Z:\\b"}, {u"p:Z:\\a"}, {u"p:Z:\\c"}},
       "p:Z:\\a/1 p:Z:\\b/0 p:Z:\\c/4 p:Z:\\d/2 "},
      {"gone and new",
       {{u"p:Z:\\a", 1}, {u"p:Z:\\b", 1}, {u"p:Z:\\c", 3}},
       {{u"p:Z:\\c"}, {u"p:Z:\\x"}, {u"p:Z:\\a"}, {u"p:Z:\\y"}},
       "p:Z:\\a/1 p:Z:\\b/1R p:Z:\\c/3 p:Z:\\x/0 p:Z:\\y/0 "},
      {"removed found again", {{u"p:Z:\\a", 1, true}, {u"p:Z:\\b", 2, true}}, {{u"p:Z:\\b"}}, "p:Z:\\a/1R p:Z:\\b/2 "},
      {"duplicates collected",
       {{u"p:Z:\\a", 1}, {u"p:Z:\\b", 1}},
       {{u"p:Z:\\a"}, {u"p:Z:\\a"}, {u"p:Z:\\b"}, {u"p:Z:\\b"}, {u"p:Z:\\b"}},
       "p:Z:\\a/1 p:Z:\\b/1 p:Z:\\a/0 p:Z:\\b/0 p:Z:\\b/0 "},
      {"duplicates in the log",
       {{u"p:Z:\\a", 1}, {u"p:Z:\\a", 3}, {u"p:Z:\\b", 1}, {u"p:Z:\\a", 4}},
       {{u"p:Z:\\a"}, {u"p:Z:\\a"}},
       "p:Z:\\a/1 p:Z:\\a/3 p:Z:\\b/1R p:Z:\\a/4R "},
      {"paths compare with A-Z folded only",
       {{u"p:Z:\\Dir\\A.txt", 1}, {u"p:Z:\\\u00C9t\u00E9", 1}},
       {{u"p:z:\\dIR\\a.TXT"}, {u"p:Z:\\\u00E9t\u00E9"}},
       "p:Z:\\Dir\\A.txt/1 p:Z:\\\u00C9t\u00E9/1R p:Z:\\\u00E9t\u00E9/0 "},
      {"empty paths are never found again",
       {{u"p:", 1}, {u"p:Z:\\a", 1}},
       {{u"p:"}, {u"p:Z:\\a"}},
       "p:/1R p:Z:\\a/1 p:/0 "},
      {"keys of their own beside paths",
       {{u"o:K1|Z:\\a", 1}, {u"o:|Z:\\a", 3}, {u"o:K2|Z:\\b", 4}, {u"o:|Z:\\c", 1}},
       {{u"o:|Z:\\A"}, {u"o:k1|Z:\\x"}, {u"o:K2|Z:\\b"}, {u"o:K3|Z:\\c"}, {u"o:|Z:\\a"}},
       ""},
      {"configuration IDs",
       {{u"i:1", 1}, {u"i:2", 4}, {u"i:3", 2}},
       {{u"i:3"}, {u"i:4"}, {u"i:1"}, {u"i:1"}},
       "i:1/1 i:2/4R i:3/2 i:4/0 i:1/0 "},
      {"entries without keys", {{u"n:a", 1}, {u"n:b", 1}}, {{u"n:a"}}, "n:a/1R n:b/1R n:a/0 "},
      {"two record classes",
       {{u"p:Z:\\a", 1}, {u"i:7", 3}, {u"p:Z:\\b", 1}},
       {{u"i:7"}, {u"p:Z:\\B"}, {u"p:Z:\\c"}},
       "p:Z:\\a/1R i:7/3 p:Z:\\b/1 p:Z:\\c/0 "},
      {"empty log", {}, {{u"p:Z:\\a"}, {u"i:1"}}, "p:Z:\\a/0 i:1/0 "},
      {"empty collection", {{u"p:Z:\\a", 1}, {u"i:1", 1}}, {}, "p:Z:\\a/1R i:1/1R "},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVOKInfoBlocksAssociated* list = m_assignment.GetLogAssociatedObjects();
    ASSERT_NE(list, nullptr);
    list->SetSize(-1);
    Fill(*list, c.log);
    g_fresh = c.fresh;

    CZAVOKAssignmentIntervalLogInitializeObjects merge;
    ASSERT_TRUE(merge.Execute(&m_assignment)) << engine_tests::ErrorsOf(merge);

    CVOKInfoBlocksAssociated reference;
    CVOKInfoBlocksAssociated referenceFresh;
    Fill(reference, c.log);
    Fill(referenceFresh, c.fresh);
    CompareEveryEntry(reference, referenceFresh);
    EXPECT_EQ(Describe(*list), Describe(reference));
    if (!c.expected.empty()) {
      EXPECT_EQ(Describe(*list), c.expected);
    }
  }
}

// Many objects, shuffled and partly gone, with new ones among them: the
// index and the comparison of every entry agree entry by entry.
TEST_F(IntervalLogMergeTest, LargeShuffledCollectionAgreesWithComparingEveryEntry) {
  std::vector<EntryText> log;
  std::vector<EntryText> fresh;
  for (int i = 0; i < 600; ++i) {
    const std::string number = std::to_string(i);
    const std::u16string path = u"p:Z:\\files\\f" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                std::u16string(number.begin(), number.end());
    log.push_back({path, static_cast<DWORD>(i % 5), i % 11 == 0});
    if (i % 7 != 0) fresh.push_back({i % 3 == 0 ? path + u".new" : path});
    if (i % 13 == 0) fresh.push_back({path});
  }
  // A fixed shuffle: the fresh order is unrelated to the log's.
  for (size_t i = 0; i < fresh.size(); ++i) std::swap(fresh[i], fresh[(i * 7919 + 13) % fresh.size()]);

  CVOKInfoBlocksAssociated* list = m_assignment.GetLogAssociatedObjects();
  ASSERT_NE(list, nullptr);
  Fill(*list, log);
  g_fresh = fresh;
  CZAVOKAssignmentIntervalLogInitializeObjects merge;
  ASSERT_TRUE(merge.Execute(&m_assignment)) << engine_tests::ErrorsOf(merge);

  CVOKInfoBlocksAssociated reference;
  CVOKInfoBlocksAssociated referenceFresh;
  Fill(reference, log);
  Fill(referenceFresh, fresh);
  CompareEveryEntry(reference, referenceFresh);
  EXPECT_EQ(Describe(*list), Describe(reference));
}

}  // namespace interval_log_merge_tests
