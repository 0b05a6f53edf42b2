#include "config/secret_items.h"

#include <string>

#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"
#include "platform/security/secrets.h"
#include "platform/win32/errors.h"

BOOL VOKIsSecretItemName(const CString& name) { return VOKIsSameName(name, u"Password"); }

BOOL VOKProtectSecretText(CVOKInfoBlock* block, const CVOKString& text, CVOKString& reference) {
  const std::u16string_view clear(text.GetString(), static_cast<size_t>(text.GetLength()));
  if (clear.empty() || platform::IsSecretReference(clear)) {
    reference = text;
    return TRUE;
  }
  std::u16string stored;
  const DWORD error = platform::StoreSecret(clear, stored);
  if (error != ERROR_SUCCESS) return block->ErrorFailCode(error, VOK_CODETYPE_WIN32);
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
