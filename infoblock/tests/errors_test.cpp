// The error list: adding records, the fail operations, error scopes, the
// "Errors" block.
#include <memory>
#include <thread>
#include <vector>

#include "infoblock/tests/errors_fixture.h"
#include "platform/win32/errors.h"
#include "registry/binding.h"

// Drives info blocks and plain error holders through their add, fail, copy and scope calls, then
// reads codes, types and texts back from the list in order. The rule behind many expectations is
// that a fail call answers FALSE and, with no scope open, the fixed-code failures replace the
// records present, while inside a scope they are appended and the scope's context codes follow
// them. Translations come from the texts the fixture puts into the fake application, so a test
// that needs another text must set it before the failure that uses it. The closing registry test
// runs without the fixture and checks that the error classes can be found and created.
IMPLEMENT_DYNCREATE(CErrorsTestAction, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CErrorsTestCondition, CVOKInfoBlock)

namespace {

using Codes = std::vector<DWORD>;

// The same number can pass or fail the filter depending on the type it is added with. A MAPI code
// is stored when it counts as a failed result, so 16000049 is kept and 16000050 is dropped. A
// Win32 or supplied-text code is taken as given, and a framework code may also be a negative
// result such as 0x80004005.
TEST_F(ErrorsTest, AddingFiltersByCodeTypeAndDuplicates) {
  struct Case {
    const char* what;
    DWORD code;
    DWORD codeType;
    bool stored;
  };
  const Case cases[] = {
      {"framework code", VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK, true},
      {"small code as framework code", 12, VOK_CODETYPE_FRAMEWORK, false},
      {"10000000 as framework code", 10000000, VOK_CODETYPE_FRAMEWORK, false},
      {"negative code as framework code", 0x80004005u, VOK_CODETYPE_FRAMEWORK, true},
      {"positive MAPI result", 5, VOK_CODETYPE_MAPI, false},
      {"framework failure as MAPI result", 16000049, VOK_CODETYPE_MAPI, true},
      {"framework success as MAPI result", 16000050, VOK_CODETYPE_MAPI, false},
      {"negative MAPI result", 0x8004010Fu, VOK_CODETYPE_MAPI, true},
      {"Win32 code", ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32, true},
      {"supplied text type", 3, VOK_CODETYPE_TEXT, true},
  };
  for (const Case& c : cases) {
    // A fresh block for each row keeps the duplicate test out of play: a refusal here can only
    // come from the code and its type.
    CVOKInfoBlock block;
    CZIBVOKError* stored = block.ErrorAdd(c.code, c.codeType);
    EXPECT_EQ(stored != nullptr, c.stored) << c.what;
    EXPECT_EQ(block.GetErrorCount(), c.stored ? 1 : 0) << c.what;
    if (stored != nullptr) {
      EXPECT_EQ(stored->GetCode(), c.code) << c.what;
      EXPECT_EQ(stored->GetCodeType(), c.codeType) << c.what;
      // The answer is the very record the list holds, not a copy, so it must not be used after the
      // records are cleared or replaced.
      EXPECT_EQ(stored, block.GetError(0)) << c.what;
    }
  }
}

// The duplicate test compares the code alone and looks through the whole list. Adding 16000113 as
// a Win32 code is therefore refused once it is there as a framework code.
TEST_F(ErrorsTest, ACodeIsKeptOnceWhateverItsType) {
  CVOKInfoBlock block;
  ASSERT_NE(block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK), nullptr);
  EXPECT_EQ(block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK), nullptr);  // the same as the last
  EXPECT_EQ(block.ErrorAdd(16000113, VOK_CODETYPE_WIN32), nullptr);      // present with another type
  ASSERT_NE(block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32), nullptr);
  EXPECT_EQ(block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK), nullptr);  // present, not last
  EXPECT_EQ(CodesOf(block), (Codes{16000113, ERROR_ACCESS_DENIED}));
  // Records added with a supplied text are not filtered.
  ASSERT_NE(block.ErrorAddText(u"Again", VOK_CODETYPE_TEXT, 16000113), nullptr);
  // An empty text is refused with null, even though code 7 is not in the list yet.
  EXPECT_EQ(block.ErrorAddText(CString(), VOK_CODETYPE_TEXT, 7), nullptr);
  EXPECT_EQ(CodesOf(block), (Codes{16000113, ERROR_ACCESS_DENIED, 16000113}));
  EXPECT_EQ(Text(block.GetError(2)->GetTranslation()), u"Again");
}

TEST_F(ErrorsTest, FirstFlagPutsTheRecordFirstAndExtraIsKept) {
  CVOKInfoBlock block;
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  // The trailing TRUE puts the new record ahead of 16000113, and 42 is kept as the extra code
  // without affecting the text.
  CZIBVOKError* first = block.ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK, nullptr, 42, TRUE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_GENERAL, 16000113}));
  EXPECT_EQ(first->GetCodeExtra(), 42u);
  EXPECT_EQ(Text(first->GetTranslation()), u"General failure");
}

// One add can leave two records: the Win32 code and, right behind it, a framework code with a text
// of its own. Callers that count records must not expect one per call.
TEST_F(ErrorsTest, NoMappingOfAccountNamesAddsTheFrameworkCode) {
  CVOKInfoBlock block;
  CZIBVOKError* stored = block.ErrorAdd(ERROR_NONE_MAPPED, VOK_CODETYPE_WIN32);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetCode(), ERROR_NONE_MAPPED);  // the answer is the Win32 record
  EXPECT_EQ(CodesOf(block), (Codes{ERROR_NONE_MAPPED, VOK_ERROR_NONE_MAPPED}));
  EXPECT_EQ(TypesOf(block), (Codes{VOK_CODETYPE_WIN32, VOK_CODETYPE_FRAMEWORK}));
  EXPECT_EQ(Text(block.GetError(1)->GetTranslation()), u"Account not mapped");
  // The same through the last error of the internet operation.
  CVOKInfoBlock other;
  // This has to come directly before the failing call, since other system calls in between may
  // overwrite the thread's last error.
  SetLastError(ERROR_NONE_MAPPED);
  EXPECT_FALSE(other.ErrorFailLastErrorInternet());
  EXPECT_EQ(CodesOf(other), (Codes{ERROR_NONE_MAPPED, VOK_ERROR_NONE_MAPPED}));
}

// The values on both sides of each limit pin the framework failure range to 16000001 up to
// 16000049. Positive results outside it, such as 1 or 16000050, are successes.
TEST_F(ErrorsTest, ResultsCountAsFailedWhenNegativeOrInTheFrameworkRange) {
  EXPECT_FALSE(IsFailedResult(0));
  EXPECT_FALSE(IsFailedResult(1));
  EXPECT_FALSE(IsFailedResult(16000000));
  EXPECT_TRUE(IsFailedResult(16000001));
  EXPECT_TRUE(IsFailedResult(16000049));
  EXPECT_FALSE(IsFailedResult(16000050));
  EXPECT_TRUE(IsFailedResult(-1));
  EXPECT_TRUE(IsFailedResult(E_FAIL));
}

// The type is chosen from the code: 16000012 lies in the framework failure range and is recorded
// as a framework code, 0x8004010F as a MAPI code. The answer is FALSE even for 5, which adds no
// record, so FALSE alone does not prove that something was recorded. The calls add to the list
// rather than replace it.
TEST_F(ErrorsTest, MapiResultsKeepFrameworkCodesAsFrameworkCodes) {
  CVOKInfoBlock block;
  EXPECT_FALSE(block.ErrorFailMapi(16000012));
  EXPECT_FALSE(block.ErrorFailMapi(static_cast<LONG>(0x8004010Fu)));
  EXPECT_FALSE(block.ErrorFailMapi(5));  // a success: filtered
  EXPECT_EQ(CodesOf(block), (Codes{16000012, 0x8004010Fu}));
  EXPECT_EQ(TypesOf(block), (Codes{VOK_CODETYPE_FRAMEWORK, VOK_CODETYPE_MAPI}));
}

TEST_F(ErrorsTest, ResultCodeTypesFollowTheCode) {
  struct Case {
    DWORD code;
    DWORD codeType;
  };
  // The upper half of a result carries the facility and the lower half the code. 0x80070005 is
  // facility 7, the Win32 one, with code 5. 0x80045000 has the directory code 0x5000 but facility
  // 4, so it stays COM, and 0x80005100 lies just past 0x50FF. Testing single bits instead of the
  // whole range would misplace rows such as 0x80074000.
  const Case cases[] = {
      {16000020, VOK_CODETYPE_FRAMEWORK},
      {0x80070005u, VOK_CODETYPE_WIN32},  // a Win32 error carried as a result
      // Directory codes are facility 0 with codes 0x5000 to 0x50FF; other
      // codes that share their bits are not.
      {0x80005000u, VOK_CODETYPE_ADSI},
      {0x800050FFu, VOK_CODETYPE_ADSI},
      {0x00005011u, VOK_CODETYPE_ADSI},
      {0x80005100u, VOK_CODETYPE_COM},
      {0x80071392u, VOK_CODETYPE_WIN32},
      {0x80074000u, VOK_CODETYPE_WIN32},
      {0x8000FFFFu, VOK_CODETYPE_COM},
      {0x80045000u, VOK_CODETYPE_COM},
      {0x8004010Fu, VOK_CODETYPE_COM},
      {0x80040154u, VOK_CODETYPE_COM},
  };
  for (const Case& c : cases) {
    CVOKInfoBlock block;
    EXPECT_FALSE(block.ErrorFailResult(static_cast<LONG>(c.code)));
    // Stops the test before the next line reads a record that is not there.
    ASSERT_EQ(block.GetErrorCount(), 1) << std::hex << c.code;
    EXPECT_EQ(block.GetError(0)->GetCodeType(), c.codeType) << std::hex << c.code;
  }
}

TEST_F(ErrorsTest, HttpStatusesMapToFrameworkCodes) {
  // The known statuses fill the framework codes without gaps: 300 to 305 give 16000222 to
  // 16000227, 400 to 415 start at 16000228, and 500 to 505 start at 16000244. So 404 gives
  // 16000228 + 4 = 16000232. A status outside these ranges, 0 included, gets 16000250.
  const std::pair<DWORD, DWORD> table[] = {
      {299, 16000250}, {300, 16000222}, {305, 16000227}, {306, 16000250}, {399, 16000250},
      {400, 16000228}, {404, 16000232}, {415, 16000243}, {416, 16000250}, {418, 16000250},
      {500, 16000244}, {505, 16000249}, {506, 16000250}, {0, 16000250},
  };
  for (const auto& [status, code] : table) EXPECT_EQ(HttpStatusErrorCode(status), code) << status;

  CVOKInfoBlock block;
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  EXPECT_FALSE(block.ErrorFailHttpStatus(404));
  ASSERT_EQ(block.GetErrorCount(), 2);  // older records stay
  const CZIBVOKError* record = block.GetError(1);
  // The record keeps the raw status as its code and as its extra code. The mapped framework code,
  // 16000232 here, only selects the text, so a search for 16000232 in the list would not find this
  // failure.
  EXPECT_EQ(record->GetCode(), 404u);
  EXPECT_EQ(record->GetCodeExtra(), 404u);
  EXPECT_EQ(record->GetCodeType(), VOK_CODETYPE_HTTP);
  EXPECT_EQ(Text(record->GetTranslation()), u"Not found (HTTP)");

  CVOKInfoBlock teapot;
  // 418 has no framework code of its own, so the text is the general HTTP one while the record
  // still shows the real status.
  teapot.ErrorFailHttpStatus(418);
  ASSERT_EQ(teapot.GetErrorCount(), 1);
  EXPECT_EQ(teapot.GetError(0)->GetCode(), 418u);
  EXPECT_EQ(Text(teapot.GetError(0)->GetTranslation()), u"HTTP failure");
}

TEST_F(ErrorsTest, FixedCodeFailuresWithoutScopeLeaveOneRecord) {
  using Fail = BOOL (CVOKErrors::*)(DWORD);
  // Pointers to the member functions let one loop run the same check on operations that differ
  // only in the code they record.
  const std::pair<Fail, DWORD> operations[] = {
      {&CVOKErrors::ErrorFail, VOK_ERROR_GENERAL},
      {&CVOKErrors::ErrorFailNullObject, VOK_ERROR_NULL_OBJECT},
      {&CVOKErrors::ErrorFailEmpty, VOK_ERROR_EMPTY},
      {&CVOKErrors::ErrorFailCancelled, VOK_ERROR_CANCELLED},
  };
  for (const auto& [fail, code] : operations) {
    CVOKInfoBlock block;
    block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
    // The argument is a context code, which is written only by an open scope. Without one it is
    // dropped, and the Win32 record added before is replaced by the operation's own code.
    EXPECT_FALSE((block.*fail)(16000113));
    EXPECT_EQ(CodesOf(block), (Codes{code})) << code;
  }
}

// A block whose failure texts read one of its items.
class CNotedBlock : public CVOKInfoBlock {
 public:
  // Registers the member by its address, so the fixture's resolver finds it through GetDataItem
  // and <%Note%> yields the value m_note has at the moment a text is formatted.
  CNotedBlock() { AddDataItem(&m_note, u"Note", kItemNotSaved); }
  CVOKString m_note;
};

// The fixed-code failures keep their record as a plain code and text until a
// record is asked for: they count, test, order and copy as records do, and
// their texts are those formatted when they failed.
TEST_F(ErrorsTest, FixedCodeFailuresReadAsTheRecordsTheyStandFor) {
  m_app.SetText(VOK_ERROR_EMPTY, u"Empty <%Note%>");
  CNotedBlock block;
  block.m_note = u"before";
  EXPECT_FALSE(block.ErrorFailEmpty());
  EXPECT_FALSE(block.ErrorFailEmpty());  // the same code again adds nothing
  // Changing the item after the failure shows when the text is made: the checks below still expect
  // "Empty before", so formatting cannot be put off until the record is read.
  block.m_note = u"after";
  EXPECT_EQ(block.GetErrorCount(), 1);
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_EMPTY));
  EXPECT_FALSE(block.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_EMPTY, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(block.IsLastError(VOK_ERROR_EMPTY, VOK_CODETYPE_WIN32));

  // Copied on, then read in the copy: the text of the failure.
  CVOKInfoBlock copy;
  EXPECT_TRUE(copy.CopyErrorsFrom(&block));
  ASSERT_EQ(copy.GetErrorCount(), 1);
  const CZIBVOKError* record = copy.GetError(0);
  EXPECT_EQ(record->GetCode(), VOK_ERROR_EMPTY);
  EXPECT_EQ(record->GetCodeType(), VOK_CODETYPE_FRAMEWORK);
  EXPECT_EQ(record->GetCodeExtra(), 0u);
  EXPECT_EQ(Text(record->GetTranslation()), u"Empty before");
  EXPECT_EQ(Text(record->GetEnglish()), u"");
  // The copy and the source each make their own record, so neither depends on the other's
  // lifetime.
  EXPECT_NE(block.GetError(0), record);
  EXPECT_EQ(Text(block.GetError(0)->GetTranslation()), u"Empty before");
  EXPECT_EQ(block.GetError(0), block.GetError(0));  // made once

  // Records added later come after them, or first when asked.
  CVOKInfoBlock mixed;
  EXPECT_FALSE(mixed.ErrorFail());
  mixed.ErrorAdd(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_WIN32);
  mixed.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK, nullptr, 0, TRUE);
  // The front flag also passes the pending failure, and the plain add goes behind it. The order is
  // the same as if the failure had been a full record from the start.
  EXPECT_EQ(CodesOf(mixed), (Codes{16000113, VOK_ERROR_GENERAL, ERROR_FILE_NOT_FOUND}));

  // Appended after the list's own, records and pending ones in their order.
  CVOKInfoBlock other;
  {
    // Without this scope ErrorFailCancelled would replace the Win32 record, and there would be no
    // mix of records and pending failures to append.
    CVOKErrorScope scope(&other);
    other.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
    EXPECT_FALSE(other.ErrorFailCancelled());
  }
  CVOKInfoBlock target;
  EXPECT_FALSE(target.ErrorFailNullObject());
  target.AppendErrorsFrom(&other);
  EXPECT_EQ(target.GetErrorCount(), 3);
  EXPECT_EQ(CodesOf(target), (Codes{VOK_ERROR_NULL_OBJECT, ERROR_ACCESS_DENIED, VOK_ERROR_CANCELLED}));
  EXPECT_EQ(TypesOf(target), (Codes{VOK_CODETYPE_FRAMEWORK, VOK_CODETYPE_WIN32, VOK_CODETYPE_FRAMEWORK}));
  EXPECT_EQ(Text(target.GetError(2)->GetTranslation()), u"Cancelled");
  target.ClearErrors();
  // The first clear dropped records that had been read. This failure is cleared before anyone asks
  // for its record, so the pending form has to go as well.
  EXPECT_FALSE(target.ErrorFail());
  target.ClearErrors();
  EXPECT_EQ(target.GetErrorCount(), 0);
  EXPECT_FALSE(target.HasErrorCode(VOK_ERROR_GENERAL));
}

// Readers on several threads get the one record a failure stands for.
TEST_F(ErrorsTest, AFailureIsMadeIntoOneRecordForConcurrentReaders) {
  // The record is made once per failure, so each block offers a single chance for the readers to
  // collide; a new block per round repeats it.
  for (int round = 0; round < 20; ++round) {
    CVOKInfoBlock block;
    EXPECT_FALSE(block.ErrorFail());
    std::vector<const CZIBVOKError*> seen(4, nullptr);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < seen.size(); ++i) {
      // The index is captured by value because the loop goes on changing its variable while the
      // threads run. Each thread writes only its own element of the vector, which was sized
      // beforehand, so the writes need no lock.
      readers.emplace_back([&block, &seen, i] {
        EXPECT_EQ(block.GetErrorCount(), 1);
        seen[i] = block.GetError(0);
      });
    }
    // All readers must have ended before their answers are compared and before the block goes out
    // of scope.
    for (std::thread& reader : readers) reader.join();
    for (const CZIBVOKError* record : seen) EXPECT_EQ(record, block.GetError(0));
    EXPECT_EQ(block.GetErrorCount(), 1);
  }
}

TEST_F(ErrorsTest, FailCodeContextAndFromWithoutScopeReplaceTheRecords) {
  CVOKInfoBlock block;
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  EXPECT_FALSE(block.ErrorFailCode(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_WIN32));
  EXPECT_EQ(CodesOf(block), (Codes{ERROR_FILE_NOT_FOUND}));

  // With no scope open, a context code other than 0 becomes the only record, just like a failure
  // code.
  EXPECT_FALSE(block.ErrorFailContext(16000113));
  EXPECT_EQ(CodesOf(block), (Codes{16000113}));
  EXPECT_FALSE(block.ErrorFailContext(0));  // only propagates
  EXPECT_EQ(CodesOf(block), (Codes{16000113}));

  CVOKInfoBlock source;
  source.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  source.ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
  EXPECT_FALSE(block.ErrorFailFrom(&source));
  EXPECT_EQ(CodesOf(block), (Codes{ERROR_ACCESS_DENIED, VOK_ERROR_GENERAL}));
  EXPECT_EQ(Text(block.GetError(1)->GetTranslation()), u"General failure");
  // A null source is not ignored: the block's own records are dropped and the list ends up empty.
  EXPECT_FALSE(block.ErrorFailFrom(nullptr));
  EXPECT_EQ(block.GetErrorCount(), 0);
  // Taking over its own records keeps them.
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  // The list is source and target at once here, so clearing the target before reading the source
  // would lose the record.
  EXPECT_FALSE(block.ErrorFailFrom(&block));
  EXPECT_EQ(CodesOf(block), (Codes{16000113}));
}

TEST_F(ErrorsTest, SystemErrorThenFrameworkCode) {
  CVOKInfoBlock block;
  EXPECT_FALSE(block.ErrorAddSystem(ERROR_ACCESS_DENIED, 16000113));
  // Without a scope the framework code replaces what came before.
  EXPECT_EQ(CodesOf(block), (Codes{16000113}));

  CVOKInfoBlock scoped;
  {
    // The open scope is what keeps the system code: the framework code then follows it instead of
    // replacing it, which gives both records below.
    CVOKErrorScope scope(&scoped);
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(scoped.ErrorAddLastError(16000113));
  }
  EXPECT_EQ(CodesOf(scoped), (Codes{ERROR_FILE_NOT_FOUND, 16000113}));
}

TEST_F(ErrorsTest, ScopeCollectsContextCodesAfterTheRecords) {
  CVOKInfoBlock block;
  block.ErrorAdd(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_WIN32);
  {
    CVOKErrorScope scope(&block);
    EXPECT_EQ(block.GetErrorCount(), 0);  // opening clears the records
    block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
    // The failure appends its own code first, and the flush then writes the context code 16000113
    // behind it. That gives the order cause, failure, context.
    EXPECT_FALSE(block.ErrorFail(16000113));
    EXPECT_EQ(CodesOf(block), (Codes{ERROR_ACCESS_DENIED, VOK_ERROR_GENERAL, 16000113}));
    // After the first flush the holder behaves as with no scope open.
    EXPECT_FALSE(block.ErrorFailEmpty(16000113));
    // The scope object still exists, but its stack is empty since the flush. The failure therefore
    // replaces the three records, and its context code is not written.
    EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_EMPTY}));
  }
  EXPECT_FALSE(block.ErrorFail(0));
  EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_GENERAL}));
}

TEST_F(ErrorsTest, ScopeWritesItsCodesLastFirstAndSkipsKnownOnes) {
  CVOKInfoBlock block;
  CVOKArrayDWORD initial(16000113, 5);  // 5 is no framework code: skipped
  // The scope has to be opened before the first record is added, since opening it clears the list.
  CVOKErrorScope scope(&block, initial);
  block.ErrorAdd(VOK_ERROR_EMPTY, VOK_CODETYPE_FRAMEWORK);
  // The context code already present is not written twice.
  EXPECT_FALSE(block.ErrorFailContext(VOK_ERROR_EMPTY));
  EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_EMPTY, 16000113}));
  EXPECT_EQ(Text(block.GetError(1)->GetTranslation()), u"Could not open");
}

TEST_F(ErrorsTest, FailCodeAndFromInsideAScopeKeepOlderRecords) {
  CVOKInfoBlock block;
  CVOKInfoBlock source;
  source.ErrorAdd(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK);
  {
    CVOKErrorScope scope(&block, CVOKArrayDWORD(16000113));
    block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
    // The source's records are appended to the Win32 record, and the flush adds 16000113 at the
    // end.
    EXPECT_FALSE(block.ErrorFailFrom(&source));
  }
  EXPECT_EQ(CodesOf(block), (Codes{ERROR_ACCESS_DENIED, VOK_ERROR_CANCELLED, 16000113}));
  {
    // Opening a second scope on the same block clears the three records of the first part, so the
    // last check sees only what is added from here on.
    CVOKErrorScope scope(&block, CVOKArrayDWORD(16000113));
    block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
    EXPECT_FALSE(block.ErrorFailCode(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_WIN32));
  }
  EXPECT_EQ(CodesOf(block), (Codes{ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, 16000113}));
}

TEST_F(ErrorsTest, InnermostScopeTakesTheContext) {
  CVOKInfoBlock block;
  CVOKErrorScope outer(&block, CVOKArrayDWORD(VOK_ERROR_CANCELLED));
  {
    CVOKErrorScope inner(&block, CVOKArrayDWORD(16000113));
    // Of the two scopes only the inner one contributes its code: 16000113 is written, the outer
    // scope's VOK_ERROR_CANCELLED is not.
    EXPECT_FALSE(block.ErrorFail(0));
    EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_GENERAL, 16000113}));
  }
  // The flush emptied the stack: the outer scope writes nothing more.
  EXPECT_FALSE(block.ErrorPropagate());
  EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_GENERAL, 16000113}));
}

// The owner's context is the lowest entry of the scope, so it is written last, behind 16000113.
// For an action or a condition it is the owner's class id if the application has a text for that
// id, and otherwise the general action or condition code. The plain block has a text too but gets
// no such entry, so the class decides first.
TEST_F(ErrorsTest, ScopeOfActionOrConditionAddsTheOwnersContextFirst) {
  struct Case {
    const char* what;
    std::unique_ptr<CVOKInfoBlock> owner;
    bool ownerText;
    Codes expected;
  };
  Case cases[] = {
      {"action without a text of its own",
       std::make_unique<CErrorsTestAction>(11000250),
       false,
       {VOK_ERROR_GENERAL, 16000113, VOK_ERROR_CONTEXT_ACTION}},
      {"action with a text of its own",
       std::make_unique<CErrorsTestAction>(11000250),
       true,
       {VOK_ERROR_GENERAL, 16000113, 11000250}},
      {"condition",
       std::make_unique<CErrorsTestCondition>(14000555),
       false,
       {VOK_ERROR_GENERAL, 16000113, VOK_ERROR_CONTEXT_CONDITION}},
      {"plain block", std::make_unique<CVOKInfoBlock>(13000001), true, {VOK_ERROR_GENERAL, 16000113}},
  };
  m_app.SetText(VOK_ERROR_CONTEXT_ACTION, u"While running an action");
  m_app.SetText(VOK_ERROR_CONTEXT_CONDITION, u"While evaluating a condition");
  for (Case& c : cases) {
    if (c.ownerText) {
      m_app.SetText(c.owner->GetClassID(), u"Owner's own text");
    } else {
      // Two rows share the class id 11000250, so the text is removed explicitly to keep a row's
      // result independent of the order of the rows.
      m_app.RemoveText(c.owner->GetClassID());
    }
    CVOKErrorScope scope(c.owner.get(), CVOKArrayDWORD(16000113));
    EXPECT_FALSE(c.owner->ErrorFail(0));
    EXPECT_EQ(CodesOf(*c.owner), c.expected) << c.what;
  }
}

TEST_F(ErrorsTest, WithoutApplicationNoOwnerContextIsAdded) {
  // Hides the fixture's application for this test. The same action with an application adds a
  // third code for its context, as the test above shows.
  CVOKScopedApplication none(nullptr);
  CErrorsTestAction action(11000250);
  CVOKErrorScope scope(&action, CVOKArrayDWORD(16000113));
  EXPECT_FALSE(action.ErrorFail(0));
  EXPECT_EQ(CodesOf(action), (Codes{VOK_ERROR_GENERAL, 16000113}));
}

TEST_F(ErrorsTest, ScopeOutlivingItsOwnerTouchesNothing) {
  // Open and flushed.
  {
    auto owner = std::make_unique<CVOKInfoBlock>();
    CVOKErrorScope scope(owner.get(), CVOKArrayDWORD(16000113));
    owner->ErrorFail(0);
    // The scope is still alive here and is destroyed only at the closing brace, so its destructor
    // must not reach into the deleted owner.
    owner.reset();
  }
  // Open and never flushed.
  {
    auto owner = std::make_unique<CVOKInfoBlock>();
    // With two scopes on one owner, both destructors run after the owner is gone, the inner one
    // first, and neither had its codes written before.
    CVOKErrorScope outer(owner.get());
    CVOKErrorScope inner(owner.get());
    owner.reset();
  }
  // There is no value to compare. The test passes by getting here, and an access to the deleted
  // owner would show as a crash or in a memory checker.
  SUCCEED();
}

TEST_F(ErrorsTest, PlainHolderRecordsWithoutSourceBlock) {
  // This holder is not an info block, so the failure text has to be formatted without a block to
  // read items from.
  CVOKErrors holder;
  EXPECT_FALSE(holder.ErrorFail(0));
  EXPECT_EQ(CodesOf(holder), (Codes{VOK_ERROR_GENERAL}));
  EXPECT_EQ(Text(holder.GetError(0)->GetTranslation()), u"General failure");
  CVOKErrorScope scope(nullptr);  // no owner: nothing to do
  // An explicit flush must accept the missing owner just as the constructor and the destructor do.
  scope.Flush();
}

TEST_F(ErrorsTest, CopyErrorsFromReplacesTheRecords) {
  CVOKInfoBlock source;
  source.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  source.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  CVOKInfoBlock target;
  target.ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
  EXPECT_TRUE(target.CopyErrorsFrom(&source));
  EXPECT_EQ(CodesOf(target), CodesOf(source));
  EXPECT_EQ(Text(target.GetError(1)->GetTranslation()), u"Could not open");
  EXPECT_NE(target.GetError(0), source.GetError(0));  // copies
  // A null source answers FALSE and leaves the two copied records alone. This differs from
  // ErrorFailFrom, which empties the list on null. The count of 4 below is those two plus the two
  // appended.
  EXPECT_FALSE(target.CopyErrorsFrom(nullptr));
  target.AppendErrorsFrom(&source);  // no duplicate test
  EXPECT_EQ(target.GetErrorCount(), 4);
  EXPECT_TRUE(target.IsLastError(16000113, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(target.IsLastError(16000113, VOK_CODETYPE_WIN32));
  EXPECT_TRUE(target.HasErrorCode(ERROR_ACCESS_DENIED));
  target.ClearErrors();
  EXPECT_EQ(target.GetErrorCount(), 0);
  EXPECT_FALSE(target.HasErrorCode(ERROR_ACCESS_DENIED));
}

TEST_F(ErrorsTest, ErrorsBlockIsRebuiltFromTheList) {
  CVOKInfoBlock block;
  block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  block.ErrorAddText(u"Supplied", VOK_CODETYPE_TEXT, 77);
  // The second round would find 6 sub-blocks instead of 3 if a rebuild added to the old contents
  // rather than replacing them.
  for (int round = 0; round < 2; ++round) {
    CZIBVOKErrors* errors = block.GetErrorsBlock();
    ASSERT_NE(errors, nullptr);
    // A rebuild keeps the block object itself, so a pointer to it stays the same from call to
    // call; the sub-blocks inside are copies of the records.
    EXPECT_EQ(errors, block.GetErrorsBlock());
    ASSERT_EQ(errors->GetSubBlockCount(), 3) << round;
    const DWORD expected[] = {ERROR_ACCESS_DENIED, 16000113, 77};
    for (INT i = 0; i < 3; ++i) {
      const CZIBVOKError* copy = DYNAMIC_DOWNCAST(CZIBVOKError, errors->GetSubBlockAt(i));
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->GetCode(), expected[i]);
      EXPECT_NE(copy, block.GetError(i));
    }
  }
  block.ClearErrors();
  // An empty list still gives a block, with no sub-blocks, rather than null.
  EXPECT_EQ(block.GetErrorsBlock()->GetSubBlockCount(), 0);
}

TEST_F(ErrorsTest, MapiDescriptionIsTheContextOfItsText) {
  CVOKInfoBlock block;
  // With neither a component nor a text there is nothing to describe, so no record is added.
  EXPECT_EQ(block.ErrorAddMapiDescription(CString(), CString()), nullptr);
  CZIBVOKError* record = block.ErrorAddMapiDescription(u"Store", u"Folder is locked");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetCode(), VOK_ERROR_MAPI_DESCRIPTION);
  // The two arguments fill the placeholders of the framework text, "<%MapiErrorComponent%>:
  // <%MapiErrorText%>", which shows that they are resolved from the description record itself.
  EXPECT_EQ(Text(record->GetTranslation()), u"Store: Folder is locked");
  EXPECT_EQ(block.ErrorAddMapiDescription(u"Other", u"Text"), nullptr);  // present already
}

// Plays the object that is asked for details of its last failure. It notes the result it was asked
// about, and with gives switched off it refuses and leaves both output strings as they were.
class FakeMapiObject : public IVOKMapiLastErrorSource {
 public:
  BOOL GetExtendedError(LONG result, CString& component, CString& errorText) override {
    asked = result;
    if (!gives) return FALSE;
    component = u"Store";
    errorText = u"Message is open";
    return TRUE;
  }
  LONG asked = 0;
  bool gives = true;
};

TEST_F(ErrorsTest, MapiLastErrorRecordsTheDescriptionThenTheResult) {
  FakeMapiObject object;
  CVOKInfoBlock block;
  EXPECT_FALSE(block.ErrorFailMapiLastError(static_cast<LONG>(0x80040102u), &object));
  EXPECT_EQ(object.asked, static_cast<LONG>(0x80040102u));
  // The description comes before the result code it explains, unlike scope context, which follows
  // the failure.
  EXPECT_EQ(CodesOf(block), (Codes{VOK_ERROR_MAPI_DESCRIPTION, 0x80040102u}));
  EXPECT_EQ(Text(block.GetError(0)->GetTranslation()), u"Store: Message is open");

  CVOKInfoBlock other;
  object.gives = false;
  EXPECT_FALSE(other.ErrorFailMapiLastError(16000012, &object));
  EXPECT_FALSE(other.ErrorFailMapiLastError(static_cast<LONG>(0x80040102u), nullptr));
  // Neither call got a description, one because the object refused and one because there was no
  // object, so only the results are recorded. The second call adds to the first.
  EXPECT_EQ(CodesOf(other), (Codes{16000012, 0x80040102u}));
  EXPECT_EQ(TypesOf(other), (Codes{VOK_CODETYPE_FRAMEWORK, VOK_CODETYPE_MAPI}));
}

TEST_F(ErrorsTest, ErrorRecordDeclaresItsItemsInOrder) {
  CZIBVOKError record(16000113);
  EXPECT_EQ(record.GetClassID(), CZIBVOKError::kClassID);
  const char16_t* names[] = {u"Code", u"CodeType", u"CodeExtra", u"ErrorTranslation", u"ErrorEnglish", u"DisplayName"};
  const bool saved[] = {true, true, true, true, true, false};
  ASSERT_GE(record.GetDataItemCount(), 6);
  // Items declared by the base class come first, so the record's own are the last six. With 9
  // items in all they would start at index 3. Counting from the end keeps the test valid when the
  // base gains items.
  const INT first = record.GetDataItemCount() - 6;
  for (INT i = 0; i < 6; ++i) {
    const CZZVOKInfoBlockDataItemInfo* item = record.GetDataItemInfoAt(first + i);
    EXPECT_EQ(Text(item->GetName()), names[i]);
    EXPECT_EQ(item->IsSaved() != FALSE, saved[i]) << i;
  }
  // Both names lead to the same object, so DisplayName follows the translation by itself and loses
  // nothing by not being saved.
  EXPECT_EQ(record.GetDataItem(u"DisplayName"), record.GetDataItem(u"ErrorTranslation"));
  const mDWORD* code = DYNAMIC_DOWNCAST(mDWORD, record.GetDataItem(u"Code"));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->GetValue(), 16000113u);
  CZIBVOKErrorInternal internal;
  EXPECT_TRUE(internal.IsKindOf(RUNTIME_CLASS(CZIBVOKError)));
  EXPECT_EQ(internal.GetClassID(), CZIBVOKError::kClassID);
  // A record made without a code stands for the general failure.
  EXPECT_EQ(internal.GetCode(), VOK_ERROR_GENERAL);
  CZIBVOKErrorCOMDescription com;
  EXPECT_TRUE(com.IsDescriptionEmpty());
  com.m_description = u"Class not registered";
  EXPECT_FALSE(com.IsDescriptionEmpty());
}

}  // namespace

namespace {

TEST(ErrorClassesTest, RegistryCreatesTheErrorClassesByIdAndName) {
  InitInfoBlockLibrary();
  // The start-up binding installs its own registry; the one installed before
  // comes back at the end of the test.
  const CVOKScopedClassRegistry restored(nullptr);
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords};
  // Replaces the current registry, so the scoped guard above must already exist by then, or the
  // earlier registry could not be brought back for later tests.
  RegisterAllClasses(libraries);
  struct Case {
    DWORD classId;
    const char16_t* name;  // null: no persisted name
    const CRuntimeClass* runtimeClass;
  };
  const Case cases[] = {
      {13000107, u"Error", RUNTIME_CLASS(CZIBVOKError)},
      {13000218, nullptr, RUNTIME_CLASS(CZIBVOKErrorInternal)},
      {13000212, u"Errors", RUNTIME_CLASS(CZIBVOKErrors)},
      {13000109, u"ErrorMapiDescription", RUNTIME_CLASS(CZIBVOKErrorMapiDescription)},
      {13000384, u"ErrorCOMDescription", RUNTIME_CLASS(CZIBVOKErrorCOMDescription)},
  };
  for (const Case& c : cases) {
    // Lookup by id has to work for every row, while the lookup by name is left out for the
    // internal class, which has no persisted name.
    EXPECT_EQ(ClassRegistryGetClass(c.classId), c.runtimeClass) << c.classId;
    if (c.name != nullptr) {
      EXPECT_EQ(ClassRegistryFindClass(c.name), c.runtimeClass) << c.classId;
    }
    // CreateObject hands over a new object, and the unique_ptr deletes it at the end of each row.
    std::unique_ptr<CVOKInfoBlock> made(DYNAMIC_DOWNCAST(CVOKInfoBlock, c.runtimeClass->CreateObject()));
    ASSERT_NE(made, nullptr) << c.classId;
    EXPECT_TRUE(made->IsKindOf(c.runtimeClass));
  }
}

}  // namespace
