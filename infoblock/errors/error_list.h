// The error list of every info block.
//
// An operation that fails answers FALSE and leaves error records
// (CZIBVOKError, infoblock/errors/error_record.h) on the list of the block that
// failed; its caller passes the failure up with ErrorPropagate, ErrorFailFrom
// or one of the fail operations, which all answer FALSE so that a caller can
// return their result directly. Nothing here throws, and the error machinery
// itself never fails loudly: a missing list, a filtered code or a duplicate
// simply adds nothing.
//
// An error scope (CVOKErrorScope) is opened on the stack of a function; while
// it is open, failures on its owner collect context codes that the scope
// writes after the records when the failure passes up (ErrorPropagate).
#pragma once

#include <atomic>
#include <mutex>

#include "core/containers/array.h"
#include "core/lock.h"
#include "core/object.h"
#include "platform/com/fault.h"

class CVOKArrayObject;
class CVOKArrayPtr;
class CVOKArrayString;
class CVOKErrorScope;
class CZIBVOKError;
class CZIBVOKErrors;

// Where an error code comes from (the record's "CodeType"). Any other value
// is the class ID of the library stub whose message table knows the code.
constexpr DWORD VOK_CODETYPE_FRAMEWORK = 0;    // a framework code or text ID above 10000000
constexpr DWORD VOK_CODETYPE_WIN32 = 1;        // a Win32 error code
constexpr DWORD VOK_CODETYPE_TEXT = 2;         // a code whose text the caller supplies
constexpr DWORD VOK_CODETYPE_COM = 3;          // a COM result without a facility of its own
constexpr DWORD VOK_CODETYPE_INTERNET = 4;     // a WinINet server response
constexpr DWORD VOK_CODETYPE_HTTP = 5;         // a framework code chosen for an HTTP status
constexpr DWORD VOK_CODETYPE_ADSI = 13000168;  // the class ID of the ADSI library stub
constexpr DWORD VOK_CODETYPE_MAPI = 13000169;  // the class ID of the MAPI library stub

// The framework's own error codes and the text IDs of the list text.
constexpr DWORD VOK_ERROR_MAPI_DESCRIPTION = 16000109;   // a MAPI object's extended error
constexpr DWORD VOK_ERROR_GENERAL = 16000115;            // general failure
constexpr DWORD VOK_ERROR_NULL_OBJECT = 16000128;        // a required object or pointer is null
constexpr DWORD VOK_ERROR_EMPTY = 16000148;              // a required text or value is empty
constexpr DWORD VOK_ERROR_CANCELLED = 16000214;          // cancelled or stopped
constexpr DWORD VOK_ERROR_HTTP_300 = 16000222;           // HTTP 300 to 305: 16000222 to 16000227
constexpr DWORD VOK_ERROR_HTTP_400 = 16000228;           // HTTP 400 to 415: 16000228 to 16000243
constexpr DWORD VOK_ERROR_HTTP_500 = 16000244;           // HTTP 500 to 505: 16000244 to 16000249
constexpr DWORD VOK_ERROR_HTTP_OTHER = 16000250;         // any other HTTP status
constexpr DWORD VOK_ERROR_NONE_MAPPED = 16000256;        // added after Win32 error 1332
constexpr DWORD VOK_ERROR_CONTEXT_ACTION = 11000069;     // scope context of an action
constexpr DWORD VOK_ERROR_CONTEXT_CONDITION = 14000090;  // scope context of a condition
constexpr DWORD VOK_TEXT_ERROR_LINE = 16000031;          // one error line of the list text
constexpr DWORD VOK_TEXT_ERROR_LINE_ENGLISH = 16000261;  // the same in the English form
constexpr DWORD VOK_TEXT_NO_ERROR_LINE = 16000032;       // the list text when no error gives a line

// The answer of ReportAccessViolation: the guarded call ends with FALSE.
constexpr LONG VOK_EXCEPTION_EXECUTE_HANDLER = 1;

// TRUE when a numeric result of a wrapped library call counts as failed:
// negative, or from 16000001 to 16000049.
BOOL IsFailedResult(LONG result);
// The framework code that stands for an HTTP status.
DWORD HttpStatusErrorCode(DWORD status);

// The message source of a library stub is InfoBlockHooks().libraryStubMessage
// (infoblock/seams.h).

// The core's access-violation report (UpperLayerClasses().
// reportAccessViolation): CVOKErrors::ReportAccessViolation for a fault at
// the address, with an empty text.
void VOKReportAccessViolationAt(const void* address, const CVOKObject* object);

// What ErrorFailMapiLastError asks of a MAPI object: its extended error for
// a result (IMAPIProp::GetLastError), as the component and error texts of
// the MAPI error structure. FALSE when the object gives none. The MAPI layer
// implements it over its objects.
class IVOKMapiLastErrorSource {
 public:
  virtual ~IVOKMapiLastErrorSource() = default;
  virtual BOOL GetExtendedError(LONG result, CString& component, CString& errorText) = 0;
};

// The code type a COM, ADSI or Windows result is recorded with: codes
// 16000001 to 16000049 are framework codes (type 0); the directory
// library's own codes (facility 0, code 0x5000 to 0x50FF) its type 13000168;
// codes of the Win32 facility Windows errors (type 1); any other code a COM
// result (type 3).
DWORD VOKResultCodeType(LONG result);

// Guards the pending records of every error list (a list's m_pending and
// their turn into records), one lock for all lists because appending one
// list's errors to another reads the one while it changes the other.
// Re-entrant: making a record builds an info block whose own list may take
// it again. Held only while records are counted, made or copied; no other
// lock is taken under it, and it may be taken under any other.
extern constinit CVOKRecursiveLock g_pendingErrorRecordsLock;

class CVOKErrors : public CVOKBase {
  DECLARE_DYNCREATE(CVOKErrors)

 public:
  CVOKErrors();
  ~CVOKErrors() override;
  CVOKErrors(const CVOKErrors&) = delete;
  CVOKErrors& operator=(const CVOKErrors&) = delete;

  // Replaces the own records by copies of the other's; empties the own scope
  // stack first. FALSE when either list is missing.
  virtual BOOL CopyErrorsFrom(const CVOKErrors* other);

  // --- Adding records --------------------------------------------------------
  // Adds one record: nothing when the last record has the same code and type,
  // when the type's filter refuses the code, or when any record already has
  // the code; the texts are formatted against the source (the holder itself
  // when it is an info block and no source is given). Win32 error 1332 brings
  // 16000256 after it. The stored record, or null.
  CZIBVOKError* ErrorAdd(DWORD code, DWORD codeType, const CVOKObject* source = nullptr, DWORD extra = 0,
                         BOOL first = FALSE);
  // Appends a record with a given text: no filters, no duplicate test; an
  // empty text adds nothing (null).
  CZIBVOKError* ErrorAddText(const CString& text, DWORD codeType, DWORD code);
  // Records 16000109 with a MAPI object's component and error texts, unless
  // both are empty.
  CZIBVOKError* ErrorAddMapiDescription(const CString& component, const CString& errorText);
  // Records the Win32 code (type 1), then ErrorFailContext with the framework
  // code. FALSE.
  BOOL ErrorAddSystem(DWORD win32Code, DWORD frameworkCode);
  // ErrorAddSystem with the calling thread's last error.
  BOOL ErrorAddLastError(DWORD frameworkCode);

  // --- Failing ---------------------------------------------------------------
  // FALSE; the innermost open scope first writes its context codes.
  BOOL ErrorPropagate();
  // Records one error (clearing older ones when no scope is open) and fails.
  BOOL ErrorFailCode(DWORD code, DWORD codeType, const CVOKObject* source = nullptr);
  // Fails with a framework code, or adds it as a context code of the
  // innermost scope; 0 only propagates.
  BOOL ErrorFailContext(DWORD code);
  BOOL ErrorFail(DWORD context = 0);            // 16000115
  BOOL ErrorFailNullObject(DWORD context = 0);  // 16000128
  BOOL ErrorFailEmpty(DWORD context = 0);       // 16000148
  BOOL ErrorFailCancelled(DWORD context = 0);   // 16000214
  // Takes over the other's records (may be null) and fails.
  BOOL ErrorFailFrom(const CVOKErrors* other);
  // Records a MAPI result (type 13000169; framework codes keep type 0).
  BOOL ErrorFailMapi(LONG result);
  // Records the MAPI object's extended error (16000109) when it gives one,
  // then the result as ErrorFailMapi does.
  BOOL ErrorFailMapiLastError(LONG result, IVOKMapiLastErrorSource* object);
  // Records a COM or ADSI result with the code type VOKResultCodeType gives.
  BOOL ErrorFailResult(LONG result);
  // Records the framework code of the status with type 5; the stored
  // record's "Code" becomes the status.
  BOOL ErrorFailHttpStatus(DWORD status);
  // Records the last Win32 error and, when the server said something on the
  // thread's last internet call, its response text (code type 4). FALSE.
  BOOL ErrorFailLastErrorInternet();

  // --- Reading the list ------------------------------------------------------
  // TRUE when the last record has both the code and the type.
  BOOL IsLastError(DWORD code, DWORD codeType) const;
  // TRUE when any record has the code (any type).
  BOOL HasErrorCode(DWORD code) const;
  void ClearErrors();
  // Appends copies of the other's records (no duplicate test, no texts).
  void AppendErrorsFrom(const CVOKErrors* other);
  INT GetErrorCount() const;
  // The record at the index (oldest first); null out of range.
  CZIBVOKError* GetError(INT index) const;
  CZIBVOKError* GetLastErrorRecord() const;
  // The block behind the lookup name "Errors", refilled from the list.
  CZIBVOKErrors* GetErrorsBlock();
  // The text of the whole list, newest first, one error per line.
  BOOL GetErrorsText(CVOKString& out, BOOL withCode, BOOL english) const;

  // --- Texts -----------------------------------------------------------------
  // Fills the record's text by its code type, the framework texts expanded
  // against the source (may be null); TRUE when a text was found.
  static BOOL ErrorTextFormat(CZIBVOKError* record, const CVOKObject* source);
  // Fills the record's text from a message table; TRUE when not empty.
  static BOOL ErrorSystemText(CZIBVOKError* record);
  // Loads the resource text of the ID expanded against this block; a failed
  // load (or an empty text when required) propagates the loader's errors.
  BOOL LoadTextResource(DWORD textId, CVOKString& out, BOOL required);
  // The same, split at the separator into the array.
  BOOL LoadTextResourceSplit(DWORD textId, CVOKArrayString& out, const CString& separator, BOOL required);
  // Writes the two service-log lines of a caught access violation (the
  // object's class ID when it is an info block, the text, the addresses);
  // answers VOK_EXCEPTION_EXECUTE_HANDLER.
  static LONG ReportAccessViolation(const platform::SimulatedFault* info, const CString& text,
                                    const CVOKObject* object);

 protected:
  // A scope writes its codes through these.
  friend class CVOKErrorScope;
  // The innermost open scope; null when none is open.
  CVOKErrorScope* GetInnermostScope() const;
  // Adds a fixed framework code for the fixed-code fail operations.
  BOOL FailWithFixedCode(DWORD code, DWORD context);
  // Stores a copy of the record (first or last); the stored record.
  CZIBVOKError* StoreCopy(const CZIBVOKError* record, BOOL first);
  // The holder as an expansion source when it is an info block, else null.
  const CVOKObject* SelfAsSource() const;

  // A fixed framework code added by the fail operations waits, with its text
  // already formatted, as a pending record after the list's records; it is
  // made into a record only when a record is asked for. Counting, code tests
  // and copying between lists need no record, so a failure that is passed on
  // and dropped never builds one.
  struct PendingRecords;
  void AddPendingCode(DWORD code);
  // Makes the pending records into records at the end of the list.
  void MakePendingRecords() const;

  mutable CVOKArrayObject* m_errorList = nullptr;  // the records, oldest first
  // The pending records after them; guarded by one process-wide lock.
  mutable std::atomic<PendingRecords*> m_pending{nullptr};
  CVOKArrayPtr* m_scopeStack = nullptr;    // open scopes (not owned), innermost last
  CZIBVOKErrors* m_errorsBlock = nullptr;  // created on first request
};

// One open error scope; opened on the stack of a function.
class CVOKErrorScope : public CVOKObject {
 public:
  // Keeps the owner, a copy of the context codes and the source block; when
  // the owner exists its records are deleted and the scope is pushed on its
  // scope stack.
  CVOKErrorScope(CVOKErrors* owner, CVOKArrayDWORD contextCodes = CVOKArrayDWORD(), const CVOKObject* source = nullptr);
  // Removes itself from the owner's scope stack.
  ~CVOKErrorScope() override;
  CVOKErrorScope(const CVOKErrorScope&) = delete;
  CVOKErrorScope& operator=(const CVOKErrorScope&) = delete;

  // Writes the context codes after the owner's records.
  void Flush();
  void AddContextCode(DWORD code) { m_contextCodes.Add(code); }
  const CVOKArrayDWORD& GetContextCodes() const { return m_contextCodes; }

 private:
  friend class CVOKErrors;
  CVOKErrors* m_owner;
  CVOKArrayDWORD m_contextCodes;
  const CVOKObject* m_source;
  mBOOL m_busy;
};
