// The password block accounts carry, and the two actions that fill the name and
// the SID of the account the service runs as. A password is held only in its
// block (its item saved as a secret reference) and any text that held a secret
// is overwritten before it is let go; token handles and task memory are freed
// however an action ends.
#include "system/access/account_current_actions.h"

#include <cstring>
#include <vector>

#include "infoblock/block/names.h"
#include "infoblock/rules/input.h"
#include "platform/ole/taskmem.h"
#include "platform/security/accounts.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "system/access/account_blocks.h"

namespace {

// Closes a token handle when the action ends.
class TokenCloser {
 public:
  explicit TokenCloser(HANDLE handle) : m_handle(handle) {}
  ~TokenCloser() {
    if (m_handle != nullptr) CloseHandle(m_handle);
  }
  TokenCloser(const TokenCloser&) = delete;
  TokenCloser& operator=(const TokenCloser&) = delete;

 private:
  HANDLE m_handle;
};

// A zero-filled task-memory block, freed when the action ends.
class TaskMemoryBlock {
 public:
  explicit TaskMemoryBlock(DWORD size) : m_memory(CoTaskMemAlloc(size)) {
    if (m_memory != nullptr) std::memset(m_memory, 0, size);
  }
  ~TaskMemoryBlock() { CoTaskMemFree(m_memory); }
  TaskMemoryBlock(const TaskMemoryBlock&) = delete;
  TaskMemoryBlock& operator=(const TaskMemoryBlock&) = delete;
  LPVOID Get() const { return m_memory; }

 private:
  LPVOID m_memory;
};

DWORD StrongDraw(DWORD bound) { return platform::StrongRandom(bound); }

// Overwrites a text that held a secret before it is let go.
void Wipe(std::u16string& text) {
  volatile char16_t* wipe = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) wipe[i] = u'\0';
  text.clear();
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKPassword, CVOKInfoBlock)

CZIBVOKPassword::CZIBVOKPassword(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_password, CVOKString(u"Password"), kItemSaved);
}

CZIBVOKPassword::~CZIBVOKPassword() {
  // The text is the block's own (no shared buffer): overwrite it in place.
  const int length = m_password.GetLength();
  volatile char16_t* wipe = const_cast<char16_t*>(m_password.GetCString().GetString());
  for (int i = 0; i < length && wipe != nullptr; ++i) wipe[i] = u'\0';
}

CString CZIBVOKPassword::GeneratePassword(DrawFunction draw) {
  if (draw == nullptr) draw = &StrongDraw;
  constexpr DWORD kLastLetterOrSign = 61;
  constexpr DWORD kLastSymbol = 71;
  std::u16string text;
  for (;;) {
    BOOL capital = FALSE;
    BOOL small = FALSE;
    BOOL sign = FALSE;
    BOOL digit = FALSE;
    Wipe(text);
    for (int i = 0; i < kGeneratedLength; ++i) {
      DWORD index = draw(i == 0 ? kLastLetterOrSign : kLastSymbol);
      // A draw function answering past its bound is held to it.
      if (index > (i == 0 ? kLastLetterOrSign : kLastSymbol)) index = i == 0 ? kLastLetterOrSign : kLastSymbol;
      if (index < 26) {
        capital = TRUE;
      } else if (index < 52) {
        small = TRUE;
      } else if (index < 62) {
        sign = TRUE;
      } else {
        digit = TRUE;
      }
      text += kPasswordSymbols[index];
    }
    if (capital && small && sign && digit) break;
  }
  CString password(text);
  Wipe(text);
  return password;
}

BOOL CZIBVOKPassword::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!VOKIsSameName(name, u"PasswordRandom")) return CVOKInfoBlock::GetComputedValue(name, holder);
  if (m_password.GetLength() == 0) {
    CString generated = GeneratePassword();
    m_password = generated;
    std::u16string taken = generated.TakeString();
    Wipe(taken);
  }
  holder.SetFrom(&m_password);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKAccountCurrentNameGet, CVOKAction)

CZAVOKAccountCurrentNameGet::CZAVOKAccountCurrentNameGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccountCurrent));
}

BOOL CZAVOKAccountCurrentNameGet::Execute(CVOKObject* object) {
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccountCurrent, object);
  if (account == nullptr) return ErrorFail();
  if (account->GetAccountName().GetLength() != 0) return TRUE;
  char16_t buffer[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(buffer, &size)) return ErrorAddLastError(0);
  account->GetAccountName() = CString(buffer);
  if (account->GetAccountName().GetLength() == 0) return ErrorFailNullObject();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKAccountCurrentSIDGet, CVOKAction)

CZAVOKAccountCurrentSIDGet::CZAVOKAccountCurrentSIDGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccountCurrent));
}

BOOL CZAVOKAccountCurrentSIDGet::Execute(CVOKObject* object) {
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccountCurrent, object);
  if (account == nullptr) return ErrorFail();
  if (!account->GetSID().IsEmpty()) return TRUE;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return ErrorAddLastError(0);
  const TokenCloser closer(token);
  if (token == nullptr) return ErrorFailNullObject();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return ErrorAddLastError(0);
  const TaskMemoryBlock block(size);
  if (block.Get() == nullptr) return ErrorFail();
  if (!GetTokenInformation(token, TokenUser, block.Get(), size, &size)) return ErrorAddLastError(0);
  PSID sid = static_cast<TOKEN_USER*>(block.Get())->User.Sid;
  const DWORD length = GetLengthSid(sid);
  if (length == 0) return ErrorFailNullObject();
  account->GetSID().SetData(static_cast<const BYTE*>(sid), static_cast<INT_PTR>(length));
  if (account->GetSID().IsEmpty()) return ErrorFailNullObject();
  return TRUE;
}
