// Secret items ("Password") of info blocks and the machine's protected store. A
// secret item is never written to a configuration file, log or record in the
// clear: the configuration writer stores a reference "{VOKSECRET:<32 hex
// digits>}" made by VOKProtectSecretText, the reader turns it back with
// VOKRevealSecretText, and the secret lies encrypted in the machine database. A
// block copied for a request or a report has its secret items emptied. A
// rewrite of a file keeps one live secret per password: references the new file
// no longer holds are deleted only once it is written.
#include "config/secret_items.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "platform/security/secrets.h"
#include "platform/win32/errors.h"

BOOL VOKIsSecretItemName(const CString& name) { return VOKIsSameName(name, u"Password"); }

BOOL VOKProtectSecretText(CVOKInfoBlock* block, const CVOKString& text, CVOKString& reference) {
  const std::u16string_view clear(text.GetString(), static_cast<size_t>(text.GetLength()));
  if (clear.empty() || platform::IsSecretReference(clear)) {
    if (!clear.empty() && VOKSecretRewrite::Current() != nullptr) {
      VOKSecretRewrite::Current()->NoteUsed(std::u16string(clear), false);
    }
    reference = text;
    return TRUE;
  }
  VOKSecretRewrite* rewrite = VOKSecretRewrite::Current();
  if (rewrite != nullptr) {
    const std::u16string known = rewrite->FindReference(clear);
    if (!known.empty()) {
      rewrite->NoteUsed(known, false);
      reference = known.c_str();
      return TRUE;
    }
  }
  std::u16string stored;
  const DWORD error = platform::StoreSecret(clear, stored);
  if (error != ERROR_SUCCESS) return block->ErrorFailCode(error, VOK_CODETYPE_WIN32);
  if (rewrite != nullptr) rewrite->NoteUsed(stored, true);
  reference = stored.c_str();
  return TRUE;
}

BOOL VOKRevealSecretText(CVOKInfoBlock* block, const CVOKString& stored, CVOKString& text) {
  const std::u16string_view reference(stored.GetString(), static_cast<size_t>(stored.GetLength()));
  if (!platform::IsSecretReference(reference)) {
    text = stored;
    return TRUE;
  }
  std::u16string clear;
  const DWORD error = platform::LoadSecret(reference, clear);
  if (error != ERROR_SUCCESS) return block->ErrorFailCode(error, VOK_CODETYPE_WIN32);
  text = clear.c_str();
  return TRUE;
}

void VOKClearSecretItems(CVOKInfoBlock* block) {
  if (block == nullptr) return;
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    CZZVOKInfoBlockDataItemInfo* item = block->GetDataItemInfoAt(i);
    if (item != nullptr && VOKIsSecretItemName(item->GetName().GetCString()) && item->GetValueObject() != nullptr) {
      item->GetValueObject()->Clear();
    }
  }
  for (INT i = 0; i < block->GetSubBlockCount(); ++i) VOKClearSecretItems(block->GetSubBlockAt(i));
}

namespace {

// The first "{" at or after `from`: memchr finds its byte, and a hit counts
// where it is a whole unit's low byte and the high byte is 0. A stored text
// is long and holds few "{", so this runs at memchr's pace.
size_t FindOpeningBrace(std::u16string_view text, size_t from) {
  if constexpr (std::endian::native != std::endian::little) {
    return text.find(u'{', from);
  } else {
    const char* bytes = reinterpret_cast<const char*>(text.data());
    const size_t total = text.size() * sizeof(char16_t);
    for (size_t at = from * sizeof(char16_t); at < total;) {
      const void* hit = std::memchr(bytes + at, '{', total - at);
      if (hit == nullptr) break;
      const size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
      if (offset % sizeof(char16_t) == 0 && text[offset / sizeof(char16_t)] == u'{') return offset / sizeof(char16_t);
      at = offset + 1;
    }
    return std::u16string_view::npos;
  }
}

}  // namespace

std::vector<std::u16string> VOKFindSecretReferences(std::u16string_view text) {
  static constexpr std::u16string_view kStart = u"{VOKSECRET:";
  static constexpr size_t kLength = kStart.size() + 32 + 1;
  std::vector<std::u16string> found;
  for (size_t at = FindOpeningBrace(text, 0); at != std::u16string_view::npos; at = FindOpeningBrace(text, at + 1)) {
    if (text.substr(at, kStart.size()) != kStart) continue;
    const std::u16string_view candidate = text.substr(at, kLength);
    if (!platform::IsSecretReference(candidate)) continue;
    std::u16string reference(candidate);
    if (std::find(found.begin(), found.end(), reference) == found.end()) found.push_back(std::move(reference));
  }
  return found;
}

void VOKDeleteSecrets(const std::vector<std::u16string>& references) {
  for (const std::u16string& reference : references) platform::DeleteSecret(reference);
}

namespace {

thread_local VOKSecretRewrite* t_rewrite = nullptr;

bool Holds(const std::vector<std::u16string>& list, std::u16string_view reference) {
  return std::find(list.begin(), list.end(), reference) != list.end();
}

}  // namespace

VOKSecretRewrite::VOKSecretRewrite(std::vector<std::u16string> previous, std::vector<std::u16string> shared)
    : m_previous(std::move(previous)), m_shared(std::move(shared)), m_outer(t_rewrite) {
  t_rewrite = this;
}

VOKSecretRewrite::~VOKSecretRewrite() {
  t_rewrite = m_outer;
  if (m_committed) return;
  // The file was not written: what it still holds stays, what this rewrite
  // stored for it goes.
  for (const std::u16string& reference : m_stored) {
    if (!Holds(m_previous, reference) && !Holds(m_shared, reference)) platform::DeleteSecret(reference);
  }
}

void VOKSecretRewrite::Commit() {
  if (m_committed) return;
  m_committed = true;
  for (const std::u16string& reference : m_previous) {
    if (!Holds(m_used, reference) && !Holds(m_shared, reference)) platform::DeleteSecret(reference);
  }
}

VOKSecretRewrite* VOKSecretRewrite::Current() { return t_rewrite; }

std::u16string VOKSecretRewrite::FindReference(std::u16string_view secret) {
  for (const std::vector<std::u16string>* list : {&m_used, &m_previous, &m_shared}) {
    for (const std::u16string& reference : *list) {
      std::u16string stored;
      if (platform::LoadSecret(reference, stored) == ERROR_SUCCESS && stored == secret) return reference;
    }
  }
  return std::u16string();
}

void VOKSecretRewrite::NoteUsed(const std::u16string& reference, bool stored) {
  if (!Holds(m_used, reference)) m_used.push_back(reference);
  if (stored && !Holds(m_stored, reference)) m_stored.push_back(reference);
}
