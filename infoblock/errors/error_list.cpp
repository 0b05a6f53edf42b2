// The error list of every info block. A failing operation answers FALSE and
// leaves error records on the list of the block that failed; the fail and
// propagate operations all answer FALSE, so callers can return their result
// directly. Nothing here throws, and the error machinery itself never fails
// loudly: a missing list, a filtered code or a duplicate adds nothing. An open
// error scope adds its context codes after the records when a failure passes
// up. Records may be added from several threads; each list guards itself.
#include "infoblock/errors/error_list.h"

#include <atomic>
#include <optional>
#include <vector>

#include "core/containers/array_owned.h"
#include "core/containers/array_ptr.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/seams.h"
#include "platform/inet/wininet.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "platform/win32/messages.h"

IMPLEMENT_DYNCREATE(CVOKErrors, CVOKBase)

constinit CVOKRecursiveLock g_pendingErrorRecordsLock{kVOKLockLeaf, "g_pendingErrorRecordsLock"};

namespace {

constexpr DWORD kFirstFailedFrameworkResult = 16000001;
constexpr DWORD kLastFailedFrameworkResult = 16000049;
constexpr DWORD kLowestFrameworkText = 10000000;

bool IsFrameworkFailure(DWORD code) {
  return code >= kFirstFailedFrameworkResult && code <= kLastFailedFrameworkResult;
}

CZIBVOKError* AsRecord(CVOKObject* object) { return DYNAMIC_DOWNCAST(CZIBVOKError, object); }

INT ListedRecordCount(const CVOKArrayObject* list) { return list != nullptr ? list->GetCount() : 0; }

// Uppercase hexadecimal digits of a 64-bit number, no prefix, no leading zeros.
CString FormatAddress(ULONG_PTR value) {
  char16_t digits[2 * sizeof(ULONG_PTR) + 1];
  int at = static_cast<int>(sizeof(digits) / sizeof(digits[0])) - 1;
  digits[at] = u'\0';
  do {
    const unsigned nibble = static_cast<unsigned>(value & 0xF);
    digits[--at] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'A' + nibble - 10);
    value >>= 4;
  } while (value != 0);
  return CString(digits + at);
}

// One FormatMessageW call into the record's translation; TRUE when a text
// was found.
BOOL FetchMessage(CZIBVOKError* record, DWORD sourceFlag, HMODULE module, DWORD languageId) {
  CVOKPtrLocalMemory<char16_t> text;
  const DWORD length =
      FormatMessageW(sourceFlag | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, module,
                     record->GetCode(), languageId, reinterpret_cast<LPWSTR>(text.Receive()), 0, nullptr);
  if (length == 0 || text == nullptr) return FALSE;
  record->Translation() = CString(text.GetTyped());
  return TRUE;
}

// The resource text of the ID expanded against the context. A failed load
// leaves the text empty and records nothing: the context is usually the very
// block whose error list is being written, and recording the load's failure
// there would replace the records being added.
BOOL LoadFrameworkText(DWORD textId, const CVOKObject* context, CVOKString& out) {
  out.Clear();
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr || textId == 0) return FALSE;
  if (resources->GetExpandedText(textId, context, out)) return TRUE;
  out.Clear();
  return FALSE;
}

// A built-in message module, as the application keeps it loaded; null
// without an application.
HMODULE ApplicationMessageModule(LPCWSTR fileName) { return HasApp() ? GetMessageModule(fileName) : nullptr; }

}  // namespace

BOOL IsFailedResult(LONG result) {
  return (result < 0 || IsFrameworkFailure(static_cast<DWORD>(result))) ? TRUE : FALSE;
}

DWORD HttpStatusErrorCode(DWORD status) {
  if (status >= 300 && status <= 305) return VOK_ERROR_HTTP_300 + (status - 300);
  if (status >= 400 && status <= 415) return VOK_ERROR_HTTP_400 + (status - 400);
  if (status >= 500 && status <= 505) return VOK_ERROR_HTTP_500 + (status - 500);
  return VOK_ERROR_HTTP_OTHER;
}

// A pending record: a framework code (type 0, no extra) and its formatted
// text, as ErrorAdd would have stored them.
struct CVOKErrors::PendingRecords {
  struct Entry {
    DWORD code;
    CVOKString text;
  };
  std::vector<Entry> entries;
};

// --- Lifetime ------------------------------------------------------------------------

// The record list and the scope stack are made when the first record or
// scope comes: most holders never fail, and a block pays nothing for them.
CVOKErrors::CVOKErrors() = default;

CVOKErrors::~CVOKErrors() {
  // Scopes still open on a dying holder forget it, so that closing them later
  // touches nothing.
  if (m_scopeStack != nullptr) {
    for (INT i = 0; i < m_scopeStack->GetCount(); ++i) {
      static_cast<CVOKErrorScope*>(m_scopeStack->GetAt(i))->m_owner = nullptr;
    }
  }
  delete m_errorsBlock;
  m_errorsBlock = nullptr;
  delete m_errorList;
  m_errorList = nullptr;
  delete m_pending.exchange(nullptr);
  delete m_scopeStack;
  m_scopeStack = nullptr;
}

const CVOKObject* CVOKErrors::SelfAsSource() const { return IsInfoBlock(this) ? this : nullptr; }

CVOKErrorScope* CVOKErrors::GetInnermostScope() const {
  if (m_scopeStack == nullptr || m_scopeStack->GetCount() == 0) return nullptr;
  return static_cast<CVOKErrorScope*>(m_scopeStack->GetAt(m_scopeStack->GetCount() - 1));
}

// --- Reading the list -------------------------------------------------------------------

// --- Pending records -------------------------------------------------------------------

void CVOKErrors::MakePendingRecords() const {
  if (m_pending.load(std::memory_order_acquire) == nullptr) return;
  const CVOKLockGuard guard(g_pendingErrorRecordsLock);
  PendingRecords* pending = m_pending.load(std::memory_order_relaxed);
  if (pending == nullptr) return;
  if (m_errorList == nullptr) m_errorList = new CVOKArrayObject;
  for (const PendingRecords::Entry& entry : pending->entries) {
    CZIBVOKError* record = AsRecord(m_errorList->CreateNewAt(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKError)), -1));
    if (record == nullptr) continue;
    record->SetCode(entry.code);
    record->SetCodeType(VOK_CODETYPE_FRAMEWORK);
    record->Translation() = entry.text;
  }
  m_pending.store(nullptr, std::memory_order_release);
  delete pending;
}

// --- Reading the list -------------------------------------------------------------------

INT CVOKErrors::GetErrorCount() const {
  if (m_pending.load(std::memory_order_acquire) == nullptr) return ListedRecordCount(m_errorList);
  const CVOKLockGuard guard(g_pendingErrorRecordsLock);
  const PendingRecords* pending = m_pending.load(std::memory_order_relaxed);
  return ListedRecordCount(m_errorList) + (pending != nullptr ? static_cast<INT>(pending->entries.size()) : 0);
}

CZIBVOKError* CVOKErrors::GetError(INT index) const {
  MakePendingRecords();
  return m_errorList != nullptr ? AsRecord(m_errorList->GetObject(index)) : nullptr;
}

CZIBVOKError* CVOKErrors::GetLastErrorRecord() const { return GetError(GetErrorCount() - 1); }

BOOL CVOKErrors::IsLastError(DWORD code, DWORD codeType) const {
  if (m_pending.load(std::memory_order_acquire) != nullptr) {
    const CVOKLockGuard guard(g_pendingErrorRecordsLock);
    const PendingRecords* pending = m_pending.load(std::memory_order_relaxed);
    if (pending != nullptr && !pending->entries.empty()) {
      return (pending->entries.back().code == code && codeType == VOK_CODETYPE_FRAMEWORK) ? TRUE : FALSE;
    }
  }
  const INT count = ListedRecordCount(m_errorList);
  const CZIBVOKError* last = count > 0 ? AsRecord(m_errorList->GetObject(count - 1)) : nullptr;
  return (last != nullptr && last->GetCode() == code && last->GetCodeType() == codeType) ? TRUE : FALSE;
}

BOOL CVOKErrors::HasErrorCode(DWORD code) const {
  // With records pending, the lock is held for the list's records too (a
  // thread that makes them changes the list).
  std::optional<CVOKLockGuard<CVOKRecursiveLock>> guard;
  if (m_pending.load(std::memory_order_acquire) != nullptr) {
    guard.emplace(g_pendingErrorRecordsLock);
    if (const PendingRecords* pending = m_pending.load(std::memory_order_relaxed)) {
      for (const PendingRecords::Entry& entry : pending->entries) {
        if (entry.code == code) return TRUE;
      }
    }
  }
  for (INT i = 0; i < ListedRecordCount(m_errorList); ++i) {
    const CZIBVOKError* record = AsRecord(m_errorList->GetObject(i));
    if (record != nullptr && record->GetCode() == code) return TRUE;
  }
  return FALSE;
}

void CVOKErrors::ClearErrors() {
  if (m_errorList != nullptr) m_errorList->DeleteAll();
  if (m_pending.load(std::memory_order_acquire) != nullptr) {
    const CVOKLockGuard guard(g_pendingErrorRecordsLock);
    delete m_pending.exchange(nullptr);
  }
}

void CVOKErrors::AppendErrorsFrom(const CVOKErrors* other) {
  if (other == nullptr || other == this || other->GetErrorCount() == 0) return;
  const CVOKLockGuard guard(g_pendingErrorRecordsLock);
  // The other's records, then its pending records, after all of this list's:
  // its own pending records become records first when records follow them.
  const INT records = ListedRecordCount(other->m_errorList);
  if (records > 0) {
    MakePendingRecords();
    if (m_errorList == nullptr) m_errorList = new CVOKArrayObject;
    for (INT i = 0; i < records; ++i) m_errorList->AddCopy(AsRecord(other->m_errorList->GetObject(i)), -1);
  }
  const PendingRecords* theirs = other->m_pending.load(std::memory_order_relaxed);
  if (theirs == nullptr || theirs->entries.empty()) return;
  PendingRecords* mine = m_pending.load(std::memory_order_relaxed);
  if (mine == nullptr) {
    mine = new PendingRecords;
    m_pending.store(mine, std::memory_order_release);
  }
  mine->entries.insert(mine->entries.end(), theirs->entries.begin(), theirs->entries.end());
}

BOOL CVOKErrors::CopyErrorsFrom(const CVOKErrors* other) {
  // Emptying the stack also makes the removed scopes forget this holder: a
  // scope off the stack is never flushed again, and its closing then touches
  // nothing even when this holder is gone by then.
  if (m_scopeStack != nullptr) {
    for (INT i = 0; i < m_scopeStack->GetCount(); ++i) {
      static_cast<CVOKErrorScope*>(m_scopeStack->GetAt(i))->m_owner = nullptr;
    }
    m_scopeStack->Clear();
  }
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  ClearErrors();
  AppendErrorsFrom(other);
  return TRUE;
}

CZIBVOKErrors* CVOKErrors::GetErrorsBlock() {
  if (m_errorsBlock == nullptr) m_errorsBlock = new CZIBVOKErrors;
  m_errorsBlock->RemoveAllSubBlocks();
  for (INT i = 0; i < GetErrorCount(); ++i) {
    const CZIBVOKError* record = GetError(i);
    CVOKInfoBlock* copy = m_errorsBlock->CreateSubBlock(record->GetRuntimeClass(), 0, CString(), -1);
    if (copy != nullptr) copy->SetFrom(record);
  }
  return m_errorsBlock;
}

// --- Adding records ------------------------------------------------------------------------

CZIBVOKError* CVOKErrors::StoreCopy(const CZIBVOKError* record, BOOL first) {
  MakePendingRecords();
  if (m_errorList == nullptr) m_errorList = new CVOKArrayObject;
  return AsRecord(m_errorList->AddCopy(record, first ? 0 : -1));
}

CZIBVOKError* CVOKErrors::ErrorAdd(DWORD code, DWORD codeType, const CVOKObject* source, DWORD extra, BOOL first) {
  if (IsLastError(code, codeType)) return nullptr;
  if (codeType == VOK_CODETYPE_MAPI && !IsFailedResult(static_cast<LONG>(code))) return nullptr;
  if (codeType == VOK_CODETYPE_FRAMEWORK && code <= kLowestFrameworkText) return nullptr;
  if (HasErrorCode(code)) return nullptr;
  if (source == nullptr) source = SelfAsSource();
  // The record is made in its place on the list, once: no scratch record to
  // copy from.
  MakePendingRecords();
  if (m_errorList == nullptr) m_errorList = new CVOKArrayObject;
  CZIBVOKError* stored =
      AsRecord(m_errorList->CreateNewAt(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKError)), first ? 0 : -1));
  if (stored == nullptr) return nullptr;
  stored->SetCode(code);
  stored->SetCodeType(codeType);
  stored->SetCodeExtra(extra);
  ErrorTextFormat(stored, source);
  if (codeType == VOK_CODETYPE_WIN32 && code == ERROR_NONE_MAPPED) {
    ErrorAdd(VOK_ERROR_NONE_MAPPED, VOK_CODETYPE_FRAMEWORK, SelfAsSource(), 0, FALSE);
  }
  return stored;
}

CZIBVOKError* CVOKErrors::ErrorAddText(const CString& text, DWORD codeType, DWORD code) {
  if (text.IsEmpty()) return nullptr;
  CZIBVOKError record(code);
  record.SetCodeType(codeType);
  record.Translation() = text;
  return StoreCopy(&record, FALSE);
}

CZIBVOKError* CVOKErrors::ErrorAddMapiDescription(const CString& component, const CString& errorText) {
  CZIBVOKErrorMapiDescription description;
  description.m_component = component;
  description.m_text = errorText;
  if (description.IsDescriptionEmpty()) return nullptr;
  return ErrorAdd(VOK_ERROR_MAPI_DESCRIPTION, VOK_CODETYPE_FRAMEWORK, &description, 0, FALSE);
}

BOOL CVOKErrors::ErrorAddSystem(DWORD win32Code, DWORD frameworkCode) {
  ErrorAdd(win32Code, VOK_CODETYPE_WIN32, nullptr, 0, FALSE);
  return ErrorFailContext(frameworkCode);
}

BOOL CVOKErrors::ErrorAddLastError(DWORD frameworkCode) { return ErrorAddSystem(GetLastError(), frameworkCode); }

// --- Failing ------------------------------------------------------------------------------

BOOL CVOKErrors::ErrorPropagate() {
  CVOKErrorScope* scope = GetInnermostScope();
  if (scope != nullptr) scope->Flush();
  return FALSE;
}

BOOL CVOKErrors::ErrorFailCode(DWORD code, DWORD codeType, const CVOKObject* source) {
  const BOOL scopeOpen = GetInnermostScope() != nullptr ? TRUE : FALSE;
  if (!scopeOpen) ClearErrors();
  ErrorAdd(code, codeType, source, 0, FALSE);
  return scopeOpen ? ErrorPropagate() : FALSE;
}

BOOL CVOKErrors::ErrorFailContext(DWORD code) {
  if (code == 0) return ErrorPropagate();
  CVOKErrorScope* scope = GetInnermostScope();
  if (scope == nullptr) {
    ClearErrors();
    ErrorAdd(code, VOK_CODETYPE_FRAMEWORK, nullptr, 0, FALSE);
    return FALSE;
  }
  scope->AddContextCode(code);
  return ErrorPropagate();
}

void CVOKErrors::AddPendingCode(DWORD code) {
  // What ErrorAdd skips for a framework code.
  if (IsLastError(code, VOK_CODETYPE_FRAMEWORK) || code <= kLowestFrameworkText || HasErrorCode(code)) return;
  // The text ErrorTextFormat gives a framework code, formatted now against
  // this holder as it is now.
  CVOKString text;
  if (LoadFrameworkText(code, SelfAsSource(), text) && text.IsEmpty()) text = FormatUnsignedDecimal(code, 0);
  const CVOKLockGuard guard(g_pendingErrorRecordsLock);
  PendingRecords* pending = m_pending.load(std::memory_order_relaxed);
  if (pending == nullptr) {
    pending = new PendingRecords;
    m_pending.store(pending, std::memory_order_release);
  }
  pending->entries.push_back({code, std::move(text)});
}

BOOL CVOKErrors::FailWithFixedCode(DWORD code, DWORD context) {
  if (GetInnermostScope() == nullptr) {
    ClearErrors();
    AddPendingCode(code);
    return FALSE;
  }
  AddPendingCode(code);
  return ErrorFailContext(context);
}

BOOL CVOKErrors::ErrorFail(DWORD context) { return FailWithFixedCode(VOK_ERROR_GENERAL, context); }
BOOL CVOKErrors::ErrorFailNullObject(DWORD context) { return FailWithFixedCode(VOK_ERROR_NULL_OBJECT, context); }
BOOL CVOKErrors::ErrorFailEmpty(DWORD context) { return FailWithFixedCode(VOK_ERROR_EMPTY, context); }
BOOL CVOKErrors::ErrorFailCancelled(DWORD context) { return FailWithFixedCode(VOK_ERROR_CANCELLED, context); }

BOOL CVOKErrors::ErrorFailFrom(const CVOKErrors* other) {
  const BOOL scopeOpen = GetInnermostScope() != nullptr ? TRUE : FALSE;
  // Taking over the own records keeps them.
  if (other != this) {
    if (!scopeOpen) ClearErrors();
    AppendErrorsFrom(other);
  }
  return scopeOpen ? ErrorPropagate() : FALSE;
}

BOOL CVOKErrors::ErrorFailMapi(LONG result) {
  const DWORD code = static_cast<DWORD>(result);
  ErrorAdd(code, IsFrameworkFailure(code) ? VOK_CODETYPE_FRAMEWORK : VOK_CODETYPE_MAPI, nullptr, 0, FALSE);
  return ErrorPropagate();
}

BOOL CVOKErrors::ErrorFailMapiLastError(LONG result, IVOKMapiLastErrorSource* object) {
  CString component;
  CString errorText;
  if (object != nullptr && object->GetExtendedError(result, component, errorText)) {
    ErrorAddMapiDescription(component, errorText);
  }
  return ErrorFailMapi(result);
}

DWORD VOKResultCodeType(LONG result) {
  const DWORD code = static_cast<DWORD>(result);
  if (IsFrameworkFailure(code)) return VOK_CODETYPE_FRAMEWORK;
  // The directory library's own codes: facility 0, codes 0x5000 to 0x50FF,
  // as failures (0x80005000 ...) or as success codes (0x00005011 ...). Any
  // other code with one of those bits set is not one of them.
  if (HRESULT_FACILITY(result) == 0 && (code & 0xFFFFu) >= 0x5000u && (code & 0xFFFFu) <= 0x50FFu) {
    return VOK_CODETYPE_ADSI;
  }
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return VOK_CODETYPE_WIN32;
  return VOK_CODETYPE_COM;
}

BOOL CVOKErrors::ErrorFailResult(LONG result) {
  ErrorAdd(static_cast<DWORD>(result), VOKResultCodeType(result), nullptr, 0, FALSE);
  return ErrorPropagate();
}

BOOL CVOKErrors::ErrorFailHttpStatus(DWORD status) {
  CZIBVOKError* stored = ErrorAdd(HttpStatusErrorCode(status), VOK_CODETYPE_HTTP, nullptr, status, FALSE);
  if (stored != nullptr) stored->SetCode(status);
  return ErrorPropagate();
}

BOOL CVOKErrors::ErrorFailLastErrorInternet() {
  const DWORD error = GetLastError();
  ErrorAdd(error, VOK_CODETYPE_WIN32, nullptr, 0, FALSE);
  ErrorPropagate();
  // The server's last response text, when it said something.
  DWORD responseCode = 0;
  DWORD length = 0;
  InternetGetLastResponseInfoW(&responseCode, nullptr, &length);
  if (length > 1) {
    std::u16string text(length, u'\0');
    if (InternetGetLastResponseInfoW(&responseCode, text.data(), &length)) {
      text.resize(length);
      ErrorAddText(CString(text), VOK_CODETYPE_INTERNET, responseCode);
    }
  }
  SetLastError(error);
  return ErrorPropagate();
}

// --- Texts ------------------------------------------------------------------------------------

BOOL CVOKErrors::ErrorTextFormat(CZIBVOKError* record, const CVOKObject* source) {
  if (record == nullptr) return FALSE;
  switch (record->GetCodeType()) {
    case VOK_CODETYPE_FRAMEWORK:
    case VOK_CODETYPE_HTTP: {
      // An empty resource text shows the code itself; a missing one leaves
      // the text empty.
      CVOKString& text = record->Translation();
      if (!LoadFrameworkText(record->GetCode(), source, text)) return FALSE;
      if (!text.IsEmpty()) return TRUE;
      text = FormatUnsignedDecimal(record->GetCode(), 0);
      return FALSE;
    }
    case VOK_CODETYPE_TEXT: return record->GetTranslation().IsEmpty() ? FALSE : TRUE;
    default: {
      const BOOL found = ErrorSystemText(record);
      if (record->GetTranslation().IsEmpty()) {
        CVOKString text(u"0x");
        text.Append(FormatHex(record->GetCode(), 0));
        record->Translation() = text;
      }
      return found;
    }
  }
}

BOOL CVOKErrors::ErrorSystemText(CZIBVOKError* record) {
  if (record == nullptr) return FALSE;
  for (;;) {
    const DWORD code = record->GetCode();
    const DWORD codeType = record->GetCodeType();
    DWORD sourceFlag = FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE module = nullptr;
    if (codeType == VOK_CODETYPE_WIN32 || codeType == VOK_CODETYPE_INTERNET) {
      if (code >= 12000 && code <= 12184) {
        module = ApplicationMessageModule(u"winhttp.dll");
        sourceFlag = FORMAT_MESSAGE_FROM_HMODULE;
      } else if (code >= 2100 && code <= 2999) {
        module = ApplicationMessageModule(u"netmsg.dll");
        sourceFlag = FORMAT_MESSAGE_FROM_HMODULE;
      }
      if (sourceFlag == FORMAT_MESSAGE_FROM_HMODULE && module == nullptr) return FALSE;
    } else if (codeType != VOK_CODETYPE_COM) {
      // The code type names the library stub whose message table knows it.
      const auto stubSource = InfoBlockHooks().libraryStubMessage;
      DWORD frameworkCode = 0;
      if (stubSource == nullptr || !stubSource(codeType, code, &frameworkCode, &module)) return FALSE;
      if (frameworkCode != 0) {
        record->SetCode(frameworkCode);
        record->SetCodeType(VOK_CODETYPE_FRAMEWORK);
        return ErrorTextFormat(record, nullptr);
      }
      if (module == nullptr) return FALSE;
      sourceFlag = FORMAT_MESSAGE_FROM_HMODULE;
    }
    IVOKApplication* app = GetApplication();
    const DWORD language = app != nullptr ? (app->GetResourcesLocaleID() & 0xFFFFu) : 0;
    FetchMessage(record, sourceFlag, module, language);
    FetchMessage(record, sourceFlag, module, LANG_USER_DEFAULT);
    if (!record->GetTranslation().IsEmpty()) return TRUE;
    if (codeType == VOK_CODETYPE_WIN32 || codeType == VOK_CODETYPE_COM) return FALSE;
    record->SetCodeType(VOK_CODETYPE_WIN32);
  }
}

BOOL CVOKErrors::GetErrorsText(CVOKString& out, BOOL withCode, BOOL english) const {
  out.Clear();
  const INT count = GetErrorCount();
  if (count == 0) return TRUE;
  for (INT i = count - 1; i >= 0; --i) {
    CZIBVOKError* record = GetError(i);
    if (record == nullptr) continue;
    CVOKString codeForm;
    if (record->GetCodeType() != VOK_CODETYPE_FRAMEWORK || withCode) record->GetCodeDisplay(codeForm);
    CVOKString line;
    if (codeForm.IsEmpty()) {
      line = english ? record->GetEnglish() : record->GetTranslation();
    } else {
      LoadFrameworkText(english ? VOK_TEXT_ERROR_LINE_ENGLISH : VOK_TEXT_ERROR_LINE, record, line);
    }
    if (line.IsEmpty()) continue;
    if (i != count - 1) out.Append(CVOKString(u"\n"));
    line.Replace(CVOKString(u"$$"), FALSE, CVOKString(), FALSE);
    out.Append(line);
  }
  if (out.IsEmpty()) LoadFrameworkText(VOK_TEXT_NO_ERROR_LINE, nullptr, out);
  return TRUE;
}

BOOL CVOKErrors::LoadTextResource(DWORD textId, CVOKString& out, BOOL required) {
  out.Clear();
  if (!out.LoadResourceText(textId, this, required)) return ErrorPropagate();
  return TRUE;
}

BOOL CVOKErrors::LoadTextResourceSplit(DWORD textId, CVOKArrayString& out, const CString& separator, BOOL required) {
  CVOKString text;
  if (!LoadTextResource(textId, text, required)) return FALSE;
  out.Split(text, FALSE, CVOKString(separator), FALSE);
  return TRUE;
}

LONG CVOKErrors::ReportAccessViolation(const platform::SimulatedFault* info, const CString& text,
                                       const CVOKObject* object) {
  IVOKApplication* app = GetApplication();
  CString first(u"! Access violation: ");
  if (IsInfoBlock(object)) {
    first += u"Object ID: ";
    first += FormatUnsignedDecimal(static_cast<const CVOKInfoBlock*>(object)->GetClassID(), 0).GetCString();
    first += u": ";
  }
  first += text;
  if (app != nullptr) app->WriteLogLineOf(VOKLogPriority::kError, first);

  const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(GetExecutableLoadAddress());
  const ULONG_PTR address = info != nullptr ? reinterpret_cast<ULONG_PTR>(info->address) : 0;
  CString second(u"! Exception address: ");
  second += FormatAddress(base);
  second += u"; ";
  second += FormatAddress(address);
  second += u"; ";
  second += FormatAddress(address - base);
  if (app != nullptr) app->WriteLogLineOf(VOKLogPriority::kError, second);
  return VOK_EXCEPTION_EXECUTE_HANDLER;
}

void VOKReportAccessViolationAt(const void* address, const CVOKObject* object) {
  const platform::SimulatedAccessViolation fault(address);
  CVOKErrors::ReportAccessViolation(&fault, CString(), object);
}

// --- CVOKErrorScope ----------------------------------------------------------------------------

CVOKErrorScope::CVOKErrorScope(CVOKErrors* owner, CVOKArrayDWORD contextCodes, const CVOKObject* source)
    : m_owner(owner), m_source(source) {
  m_contextCodes.CopyElements(contextCodes);
  if (m_owner != nullptr) {
    m_owner->ClearErrors();
    if (m_owner->m_scopeStack == nullptr) m_owner->m_scopeStack = new CVOKArrayPtr;
    m_owner->m_scopeStack->AddPtr(this);
  }
}

CVOKErrorScope::~CVOKErrorScope() {
  if (m_owner != nullptr && m_owner->m_scopeStack != nullptr) m_owner->m_scopeStack->RemoveValue(this);
}

void CVOKErrorScope::Flush() {
  if (m_busy.GetValue() || m_owner == nullptr) return;
  if (HasApp()) {
    const CRuntimeClass* actionClass = ClassRegistryGetClass(VOK_ERROR_CONTEXT_ACTION);
    const CRuntimeClass* conditionClass = ClassRegistryGetClass(VOK_ERROR_CONTEXT_CONDITION);
    const BOOL isAction = (actionClass != nullptr && m_owner->IsKindOf(actionClass)) ? TRUE : FALSE;
    const BOOL isCondition = (conditionClass != nullptr && m_owner->IsKindOf(conditionClass)) ? TRUE : FALSE;
    if (isAction || isCondition) {
      const DWORD ownerId = IsInfoBlock(m_owner) ? static_cast<CVOKInfoBlock*>(m_owner)->GetClassID() : 0;
      DWORD code = isAction ? VOK_ERROR_CONTEXT_ACTION : VOK_ERROR_CONTEXT_CONDITION;
      if (IsKnownTextID(ownerId)) code = ownerId;
      CVOKArrayDWORD codes(code);
      for (INT i = 0; i < m_contextCodes.GetCount(); ++i) codes.Add(m_contextCodes.GetAt(i));
      m_contextCodes.CopyElements(codes);
    }
  }
  if (m_contextCodes.GetCount() == 0) return;
  m_busy.SetValue(TRUE);
  CVOKErrors collected;
  collected.CopyErrorsFrom(m_owner);
  for (INT i = m_contextCodes.GetCount() - 1; i >= 0; --i) {
    // ErrorAdd skips a code that the last record has with type 0, one not
    // above 10000000 and one already present.
    collected.ErrorAdd(m_contextCodes.GetAt(i), VOK_CODETYPE_FRAMEWORK, m_source, 0, FALSE);
  }
  CVOKErrors* owner = m_owner;
  owner->CopyErrorsFrom(&collected);
  m_busy.SetValue(FALSE);
}
