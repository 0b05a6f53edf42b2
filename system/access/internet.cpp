// Internet files: the application-wide internet session, files addressed by
// ftp, http and https URLs, the actions that open the session, open a URL and
// read its content, and the condition that tells by the HTTP status whether a
// URL exists (200 yes, 404 no, anything else an error rather than an answer).
#include "system/access/internet.h"

#include <string>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "infoblock/block/block_values.h"

namespace {

// Reading, opening and testing a URL build on one another, and each starts the step below it when
// its handle is missing. A read opens the file, the open starts the shared session if needed, and
// the existence condition then judges the new handle. That condition runs an open itself, so the
// two call each other, and the recursion ends because an open returns at once when the file
// already holds a handle. The session and the URL handle live in the blocks, not in the actions,
// so later runs reuse them.
constexpr DWORD kStatusOk = 200;
constexpr DWORD kStatusNotFound = 404;

// Gives null when the environment has no lookup function or the object found is of another class,
// so callers must test the result.
CZIBVOKInternet* AppInternet() {
  auto get = LookupEnvironment().appWideObject;
  if (get == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKInternet, get(RUNTIME_CLASS(CZIBVOKInternet)));
}

BOOL IsInternetUrl(const CString& url) {
  const std::u16string_view text(url.GetString(), static_cast<size_t>(url.GetLength()));
  for (std::u16string_view scheme :
       {std::u16string_view(u"ftp://"), std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
    if (text.size() >= scheme.size() && platform::EqualsNoCaseAscii(text.substr(0, scheme.size()), scheme)) {
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKInternet, CVOKInfoBlock)

CZIBVOKInternet::CZIBVOKInternet(DWORD classId) : CVOKInfoBlock(classId) {
  // The handle means something only within this process, so it is not saved.
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKInternetFile, CZIBVOKFile)

CZIBVOKInternetFile::CZIBVOKInternetFile(DWORD classId) : CZIBVOKFile(classId) {
  ReplaceDataItem(&m_urlHandle, CVOKString(u"Interface"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZAVOKInternetOpen, CVOKAction)

CZAVOKInternetOpen::CZAVOKInternetOpen(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKInternetOpen::Execute(CVOKObject*) {
  CZIBVOKInternet* internet = AppInternet();
  if (internet == nullptr) return ErrorFail();
  if (internet->IsInterfaceOpen()) return TRUE;
  // The preconfigured access type takes the proxy settings from the system. No asynchronous flag
  // is given, so the calls made on this session block until they finish, as the read loop expects.
  HINTERNET handle = InternetOpenW(u"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (handle == nullptr) return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  internet->GetInterface().SetValue(handle);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKInternetFileOpen, CVOKAction)

CZAVOKInternetFileOpen::CZAVOKInternetFileOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKInternetFile));
}

BOOL CZAVOKInternetFileOpen::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKInternetFile, object);
  if (file == nullptr) return ErrorFail();
  if (file->IsInterfaceOpen()) return TRUE;

  CZIBVOKInternet* internet = AppInternet();
  if (internet == nullptr) return ErrorFail();
  if (!internet->IsInterfaceOpen()) {
    CZAVOKInternetOpen open;
    if (!open.Run(nullptr, FALSE)) return ErrorFailFrom(&open);
  }
  if (!internet->IsInterfaceOpen()) return ErrorFail();

  CVOKString url;
  if (!file->ReadNamedValue(CString(u"FullPath"), &url)) return ErrorFailFrom(file);
  if (url.IsEmpty()) return ErrorFail();
  if (!IsInternetUrl(url.GetCString())) return ErrorFail();

  HINTERNET handle =
      InternetOpenUrlW(internet->GetInterface().GetValue(), url.GetCString().GetString(), nullptr, 0, 0, 0);
  if (handle == nullptr) return ErrorFailLastErrorInternet();
  file->GetUrlHandle().SetValue(handle);
  // The handle must be in the file before the condition below runs: its own open action then finds
  // the file open and returns, instead of opening the URL again without end.
  if (!file->IsInterfaceOpen()) return ErrorFail();

  CZCVOKInternetFileExists exists;
  BOOL found = FALSE;
  if (exists.EvaluateObject(file, &found)) {
    if (found) return TRUE;
    // A handle left here would make the next run succeed at the first test, although the URL
    // answered 404.
    VOKInterfaceClose(*file, FALSE);
    return ErrorFailHttpStatus(kStatusNotFound);
  }
  VOKInterfaceClose(*file, FALSE);
  return ErrorFailFrom(&exists);
}

IMPLEMENT_DYNCREATE(CZAVOKInternetFileRead, CVOKAction)

CZAVOKInternetFileRead::CZAVOKInternetFileRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKInternetFile));
}

BOOL CZAVOKInternetFileRead::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKInternetFile, object);
  if (file == nullptr) return ErrorFail();
  if (!file->GetData().IsEmpty()) return TRUE;
  if (!file->IsInterfaceOpen()) {
    CZAVOKInternetFileOpen open;
    if (!open.Run(file, FALSE)) return ErrorFailFrom(&open);
  }
  if (!file->IsInterfaceOpen()) return ErrorFail();

  // Empties the data before reporting, because a later run takes any bytes held as a finished read
  // and would return a partial content as whole.
  const auto refuse = [this, file](DWORD code, const char16_t* what) {
    file->GetData().Clear();
    std::u16string message(u"The content of ");
    message.append(file->GetFullPath().GetCString().view());
    message.append(what);
    ErrorAddSystem(code, 0);
    ErrorAddText(CString(std::move(message)), VOK_CODETYPE_TEXT, code);
    return ErrorPropagate();
  };
  const ULONGLONG started = platform::CurrentClock().MonotonicMs();
  std::vector<BYTE> buffer(kChunk);
  DWORD64 total = 0;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), BYTE{0});
    DWORD read = 0;
    if (!InternetReadFile(file->GetUrlHandle().GetValue(), buffer.data(), kChunk, &read)) {
      file->GetData().Clear();
      return ErrorFailLastErrorInternet();
    }
    total += read;
    // The total counts the chunk just received and is tested before the append, so the data never
    // grows past the limit. By default 268435456 bytes still pass and one more fails.
    if (total > m_maxBytes) return refuse(ERROR_FILE_TOO_LARGE, u" is larger than the limit; it was not read.");
    if (read > 0 && file->GetData().Append(buffer.data(), read) != static_cast<INT_PTR>(read)) return ErrorFail();
    if (read < kChunk) return TRUE;
    // Looked at only after a full chunk, so a short last chunk is accepted even when it arrives
    // late.
    if (platform::CurrentClock().MonotonicMs() - started > m_maxMs) {
      return refuse(ERROR_INTERNET_TIMEOUT, u" took longer than the time limit to arrive; it was not read.");
    }
  }
}

IMPLEMENT_DYNCREATE(CZCVOKInternetFileExists, CVOKCondition)

CZCVOKInternetFileExists::CZCVOKInternetFileExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKInternetFile));
}

// The result is set only when the method returns TRUE. A file that was closed before stays open
// after a 200.
BOOL CZCVOKInternetFileExists::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKInternetFile, object);
  if (file == nullptr) return ErrorFail();
  if (!m_open.Run(file, FALSE)) {
    // The open tests existence itself and fails a URL that answers 404:
    // for this question that is the answer, not a failure.
    if (m_open.IsLastError(kStatusNotFound, VOK_CODETYPE_HTTP)) {
      result = FALSE;
      return TRUE;
    }
    return ErrorFailFrom(&m_open);
  }
  if (!file->IsInterfaceOpen()) return ErrorFailNullObject();

  HINTERNET handle = file->GetUrlHandle().GetValue();
  DWORD size = 0;
  // Asks for the size only: without a buffer the call is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER and put the bytes needed in size, so success here counts as an
  // error.
  if (HttpQueryInfoW(handle, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr)) return ErrorFailNullObject();
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  if (size == 0) return ErrorFailNullObject();
  // The size is in bytes, hence the division; the two extra zeroed characters make sure that the
  // digit loop meets an end.
  std::vector<char16_t> text(size / sizeof(char16_t) + 2, u'\0');
  DWORD length = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (!HttpQueryInfoW(handle, HTTP_QUERY_STATUS_CODE, text.data(), &length, nullptr)) {
    return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  }
  DWORD status = 0;
  // Builds the number digit by digit, so "404" gives 4, 40, 404. Text without a leading digit
  // leaves 0, which ends as a status error below.
  for (const char16_t* digit = text.data(); *digit >= u'0' && *digit <= u'9'; ++digit) {
    status = status * 10 + static_cast<DWORD>(*digit - u'0');
    // Stops at the fourth significant digit, so a long run of digits cannot overflow the number.
    if (status > 999) break;
  }
  if (status == kStatusOk || status == kStatusNotFound) {
    result = status == kStatusOk ? TRUE : FALSE;
    return TRUE;
  }
  return ErrorFailHttpStatus(status);
}
