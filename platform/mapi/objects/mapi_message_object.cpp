// The message object: saving into the store, attachments, recipients,
// submitting and the read flag.
#include "platform/mapi/objects/mapi_message.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_message_internal.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/nls/codepage.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"

namespace platform {
namespace mapi_message {

// Sets up the baseline that SaveChanges later compares against: the original bytes, the Maildir
// flags the model had at opening, and the side properties that the store holds. The model must not
// be null, because its flags are read here, and m_model must be declared before m_originalFlags
// since members initialize in declaration order. An empty unique_name marks a message that has not
// been stored yet.
MessageObject::MessageObject(const StoreMessageSite& site, IUnknown* owner, std::unique_ptr<MimeMessage> model,
                             std::string original, bool writable, std::vector<SideProperty> side)
    : m_site(site),
      m_owner(owner),
      m_uniqueName(site.unique_name),
      m_model(std::move(model)),
      m_original(std::move(original)),
      m_originalFlags(m_model->MaildirFlags()),
      m_writable(writable) {
  if (m_owner != nullptr) m_owner->AddRef();
  // Side properties are keyed by property id, not by full tag, so one id has one entry whatever
  // its type. If the input repeats an id, the last one wins.
  for (SideProperty& property : side) m_side[PROP_ID(property.tag)] = std::move(property);
}

// Writes the message in one of two ways. A message without a unique name is created first and then
// given its side properties; a stored one gets its side properties first and its content last. The
// pending sets and the baseline change only after the store calls have succeeded, so a failed save
// keeps the pending edits for another try.
HRESULT MessageObject::SaveChanges(ULONG) {
  if (const HRESULT fault = MapiInjectedFault("IMessage::SaveChanges"); fault != S_OK) return fault;
  if (!m_writable || m_site.store == nullptr) return MAPI_E_NO_ACCESS;
  StoreBackend& store = *m_site.store;
  // This has to run before Serialize, so that the stamped origin is part of the bytes written. A
  // message that already has a name was stamped at its first save or came from the store.
  if (m_uniqueName.empty()) AddMissingOrigin();
  const std::string bytes = m_model->Serialize();
  const std::string flags = m_model->MaildirFlags();
  std::vector<SideProperty> set;
  for (const auto& [id, property] : m_sideSet) set.push_back(property);
  std::vector<ULONG> deleted(m_sideDeleted.begin(), m_sideDeleted.end());

  if (m_uniqueName.empty()) {
    std::string name;
    HRESULT result = store.WriteMessage(m_site.folder, bytes, flags, "", &name);
    if (FAILED(result)) return result;
    // Side properties are filed under the message's name, which only exists once WriteMessage has
    // returned it. If they cannot be stored, the new message is deleted again so that no copy
    // without its properties stays behind, and m_uniqueName stays empty so the next save starts
    // afresh.
    if (!set.empty()) result = store.SetProperties({m_site.folder, name}, set);
    if (FAILED(result)) {
      store.DeleteMessage(m_site.folder, name);
      return result;
    }
    m_uniqueName = name;
  } else {
    const PropertyOwner owner{m_site.folder, m_uniqueName};
    // What the side table held before, to put back when the message
    // cannot be written.
    std::vector<SideProperty> before;
    // Tags that this save adds and a rollback must delete. An id that is stored with another type
    // goes into both lists: with a stored PT_STRING8 value and a new PT_UNICODE one, the old
    // property goes into before and the new tag into absent.
    std::vector<ULONG> absent;
    for (const SideProperty& property : set) {
      const auto it = m_side.find(PROP_ID(property.tag));
      if (it != m_side.end()) {
        before.push_back(it->second);
        if (it->second.tag != property.tag) absent.push_back(property.tag);
      } else {
        absent.push_back(property.tag);
      }
    }
    for (const ULONG tag : deleted) {
      const auto it = m_side.find(PROP_ID(tag));
      if (it != m_side.end()) before.push_back(it->second);
    }
    std::vector<ULONG> removed;
    for (const ULONG tag : deleted) {
      const auto it = m_side.find(PROP_ID(tag));
      if (it != m_side.end()) removed.push_back(it->second.tag);
    }
    HRESULT result = set.empty() ? S_OK : store.SetProperties(owner, set);
    if (SUCCEEDED(result) && !removed.empty()) {
      result = store.DeleteProperties(owner, removed);
      if (FAILED(result) && !set.empty()) Restore(owner, before, absent);
    }
    if (FAILED(result)) return result;
    // Only changed content is written again, and that write carries the flags as well. When the
    // bytes are equal but the flags differ, SetFlags is enough; when both are equal, neither call
    // is made and result keeps its success from the property step.
    if (bytes != m_original) {
      std::string name;
      result = store.WriteMessage(m_site.folder, bytes, flags, m_uniqueName, &name);
    } else if (flags != m_originalFlags) {
      result = store.SetFlags(m_site.folder, m_uniqueName, flags);
    }
    // The side properties are already in the store at this point, so a failed content or flag
    // write has to take them back, or the stored message would mix new properties with old
    // content.
    if (FAILED(result)) {
      Restore(owner, before, absent);
      return result;
    }
  }
  // The pending values become the stored baseline, which SideOf reads and the next save compares
  // with.
  for (auto& [id, property] : m_sideSet) m_side[id] = property;
  for (const ULONG tag : m_sideDeleted) m_side.erase(PROP_ID(tag));
  m_sideSet.clear();
  m_sideDeleted.clear();
  // Without this new baseline the next save would compare against the content from opening and
  // write the message again.
  m_original = bytes;
  m_originalFlags = flags;
  return S_OK;
}

// Hands the model the current time, the mailbox's address and the computer name, to be used where
// the message lacks them. The address stays empty when the store entry id does not parse or does
// not name a mailbox, for example for public folders.
void MessageObject::AddMissingOrigin() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Joins the two 32-bit halves into one count of 100-nanosecond units. The high half is widened
  // to 64 bits before the shift, which would otherwise push out all its bits; the shift binds
  // tighter than the OR.
  const LONGLONG ticks = static_cast<LONGLONG>(static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
  std::u16string from;
  EntryIdParts store;
  if (ParseEntryId(m_site.store_entry_id.data(), static_cast<ULONG>(m_site.store_entry_id.size()), &store) &&
      store.kind == EntryKind::kStore && store.store_kind == StoreKind::kMailbox) {
    from = MailboxTransportAddress(store.server, store.mailbox);
  }
  std::string host;
  EncodeUtf8(LocalComputerName(), host, false);
  m_model->AddMissingOrigin(ticks, from, host);
}

// Builds one row per attachment from the model as it is now, unsaved changes included. The rows
// are collected once, so attachments added later need a new call.
HRESULT MessageObject::GetAttachmentTable(ULONG flags, LPMAPITABLE* table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if (const HRESULT fault = MapiInjectedFault("IMessage::GetAttachmentTable"); fault != S_OK) return fault;
  const bool unicode = (flags & MAPI_UNICODE) != 0;
  // TextTag picks the wide or the 8-bit string type from MAPI_UNICODE, so the columns announced to
  // the caller and the row values use the same tags.
  const ULONG columns[] = {PR_ATTACH_NUM,
                           PR_ATTACH_METHOD,
                           TextTag(PROP_ID(PR_ATTACH_LONG_FILENAME), unicode),
                           TextTag(PROP_ID(PR_ATTACH_FILENAME), unicode),
                           TextTag(PROP_ID(PR_DISPLAY_NAME), unicode),
                           TextTag(PROP_ID(PR_ATTACH_EXTENSION), unicode),
                           TextTag(PROP_ID(PR_ATTACH_MIME_TAG), unicode),
                           PR_ATTACH_SIZE,
                           PR_RENDERING_POSITION};
  constexpr ULONG kColumns = sizeof(columns) / sizeof(columns[0]);
  auto rows = std::make_shared<MapiRowList>();
  for (const LONG number : m_model->AttachmentNumbers()) {
    HRESULT result = AddModelRow(columns, kColumns, unicode, *rows, [&](ULONG tag, MimeProperty* property) {
      return m_model->GetAttachmentProperty(number, tag, *property);
    });
    if (FAILED(result)) return result;
  }
  return MakeTable(rows, columns, kColumns, table);
}

HRESULT MessageObject::OpenAttach(ULONG number, LPCIID, ULONG flags, LPATTACH* attach) {
  if (attach == nullptr) return MAPI_E_INVALID_PARAMETER;
  *attach = nullptr;
  if (const HRESULT fault = MapiInjectedFault("IMessage::OpenAttach"); fault != S_OK) return fault;
  if (!m_model->HasAttachment(static_cast<LONG>(number))) return MAPI_E_NOT_FOUND;
  // An attachment can be written only if the message itself can. Asking for MAPI_MODIFY or
  // MAPI_BEST_ACCESS on a read-only message does not fail here; it yields a read-only attachment.
  const bool writable = m_writable && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  *attach = new AttachObject(this, static_cast<LONG>(number), false, writable);
  return S_OK;
}

HRESULT MessageObject::CreateAttach(LPCIID, ULONG, ULONG* number, LPATTACH* attach) {
  if (attach == nullptr || number == nullptr) return MAPI_E_INVALID_PARAMETER;
  *attach = nullptr;
  if (const HRESULT fault = MapiInjectedFault("IMessage::CreateAttach"); fault != S_OK) return fault;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  // The attachment enters the model at once and gets its number there, but the store sees nothing
  // of it until the message's SaveChanges.
  const LONG made = m_model->CreateAttachment();
  *number = static_cast<ULONG>(made);
  *attach = new AttachObject(this, made, true, true);
  return S_OK;
}

HRESULT MessageObject::DeleteAttach(ULONG number, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  if (const HRESULT fault = MapiInjectedFault("IMessage::DeleteAttach"); fault != S_OK) return fault;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  // Removes the attachment from the model only; the stored message keeps it until SaveChanges
  // writes the changed bytes.
  return m_model->DeleteAttachment(static_cast<LONG>(number)) ? S_OK : MAPI_E_NOT_FOUND;
}

// Builds one row per recipient. PR_ROWID is the recipient's position in the model's list, and
// ModifyRecipients uses the same number to find it again, so row ids from a table are outdated
// once a recipient before them has been removed.
HRESULT MessageObject::GetRecipientTable(ULONG flags, LPMAPITABLE* table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if (const HRESULT fault = MapiInjectedFault("IMessage::GetRecipientTable"); fault != S_OK) return fault;
  const bool unicode = (flags & MAPI_UNICODE) != 0;
  const ULONG columns[] = {PR_ROWID,
                           TextTag(PROP_ID(PR_DISPLAY_NAME), unicode),
                           TextTag(PROP_ID(PR_EMAIL_ADDRESS), unicode),
                           TextTag(PROP_ID(PR_ADDRTYPE), unicode),
                           TextTag(PROP_ID(PR_SMTP_ADDRESS), unicode),
                           PR_RECIPIENT_TYPE,
                           PR_OBJECT_TYPE,
                           PR_DISPLAY_TYPE};
  constexpr ULONG kColumns = sizeof(columns) / sizeof(columns[0]);
  auto rows = std::make_shared<MapiRowList>();
  const std::vector<MimeRecipient> recipients = m_model->Recipients();
  for (size_t i = 0; i < recipients.size(); ++i) {
    const MimeRecipient& recipient = recipients[i];
    HRESULT result = AddModelRow(columns, kColumns, unicode, *rows, [&](ULONG tag, MimeProperty* property) {
      // The texts below are UTF-16 whatever the caller asked for, so a PT_STRING8 column is
      // labelled PT_UNICODE here and AddModelRow is told the wanted width through unicode.
      property->tag = PROP_TAG(PROP_TYPE(tag) == PT_STRING8 ? PT_UNICODE : PROP_TYPE(tag), PROP_ID(tag));
      switch (PROP_ID(tag)) {
        case PROP_ID(PR_ROWID): property->number = static_cast<LONG>(i); return true;
        case PROP_ID(PR_DISPLAY_NAME):
          // The model leaves the name empty when it equals the address, as RecipientOf does, so
          // the address stands in for it here.
          property->text = recipient.name.empty() ? recipient.address : recipient.name;
          return true;
        case PROP_ID(PR_EMAIL_ADDRESS):
        case PROP_ID(PR_SMTP_ADDRESS): property->text = recipient.address; return true;
        case PROP_ID(PR_ADDRTYPE): property->text = u"SMTP"; return true;
        case PROP_ID(PR_RECIPIENT_TYPE): property->number = recipient.type; return true;
        case PROP_ID(PR_OBJECT_TYPE): property->number = MAPI_MAILUSER; return true;
        case PROP_ID(PR_DISPLAY_TYPE): property->number = kDisplayTypeMailUser; return true;
        default: return false;
      }
    });
    if (FAILED(result)) return result;
  }
  return MakeTable(rows, columns, kColumns, table);
}

// Works on copies and hands the model the finished list in one step, so a bad entry in the middle
// changes nothing. Without any of the three flags the entries replace the whole list. Otherwise
// the kept recipients come first, in their order, and added ones follow. With rows A, B, C,
// removing row 1 gives A, C; adding D instead gives A, B, C, D.
HRESULT MessageObject::ModifyRecipients(ULONG flags, LPADRLIST mods) {
  if (const HRESULT fault = MapiInjectedFault("IMessage::ModifyRecipients"); fault != S_OK) return fault;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  if (mods == nullptr) return MAPI_E_INVALID_PARAMETER;
  std::vector<MimeRecipient> current = m_model->Recipients();
  std::vector<bool> removed(current.size(), false);
  std::vector<MimeRecipient> added;
  for (ULONG i = 0; i < mods->cEntries; ++i) {
    const ADRENTRY& entry = mods->aEntries[i];
    const SPropValue* rowId = FindProp(entry.cValues, entry.rgPropVals, PR_ROWID);
    if ((flags & (MODRECIP_MODIFY | MODRECIP_REMOVE)) != 0) {
      if (rowId == nullptr) return MAPI_E_INVALID_PARAMETER;
      // The row id indexes the list as it was before this call. Removal only marks a position, so
      // the other row ids in the same call stay valid.
      if (rowId->Value.l < 0 || static_cast<size_t>(rowId->Value.l) >= current.size()) return MAPI_E_NOT_FOUND;
      removed[static_cast<size_t>(rowId->Value.l)] = true;
      if ((flags & MODRECIP_REMOVE) != 0) continue;
    }
    MimeRecipient recipient;
    if (!RecipientOf(entry, &recipient)) return MAPI_E_INVALID_PARAMETER;
    if ((flags & MODRECIP_MODIFY) != 0) {
      // The replacement takes the old position, and clearing the mark set above keeps it in the
      // list.
      current[static_cast<size_t>(rowId->Value.l)] = recipient;
      removed[static_cast<size_t>(rowId->Value.l)] = false;
    } else {
      added.push_back(recipient);
    }
  }
  std::vector<MimeRecipient> result;
  if ((flags & (MODRECIP_ADD | MODRECIP_MODIFY | MODRECIP_REMOVE)) != 0) {
    for (size_t i = 0; i < current.size(); ++i) {
      if (!removed[i]) result.push_back(current[i]);
    }
  }
  result.insert(result.end(), added.begin(), added.end());
  return m_model->SetRecipients(result) == MimeSetResult::kDone ? S_OK : MAPI_E_INVALID_PARAMETER;
}

// Resolves all recipients before anything is saved or sent, so an unknown address stops the
// submission without side effects. Then it stamps the sender, saves, sends to outside addresses,
// delivers to local folders, and at last files or deletes the submitted message. Only a message in
// a mailbox store can be submitted, since the sender's address comes from that mailbox.
HRESULT MessageObject::SubmitMessage(ULONG) {
  if (const HRESULT fault = MapiInjectedFault("IMessage::SubmitMessage"); fault != S_OK) return fault;
  if (!m_writable || m_site.store == nullptr) return MAPI_E_NO_ACCESS;
  EntryIdParts from;
  if (!ParseEntryId(m_site.store_entry_id.data(), static_cast<ULONG>(m_site.store_entry_id.size()), &from) ||
      from.kind != EntryKind::kStore || from.store_kind != StoreKind::kMailbox) {
    return MAPI_E_NO_SUPPORT;
  }
  const std::vector<MimeRecipient> recipients = m_model->Recipients();
  if (recipients.empty()) return MAPI_E_NO_RECIPIENTS;
  std::vector<std::string> targets;
  std::vector<std::u16string> outside;
  for (const MimeRecipient& recipient : recipients) {
    std::string folder;
    const HRESULT found = FindMailboxOfAddress(recipient.address, &folder);
    // An address without a local mailbox is acceptable only if it counts as outside; any other
    // lookup failure ends the submission with its own code.
    if (found == MAPI_E_NOT_FOUND && IsOutsideAddress(recipient.address)) {
      if (std::find(outside.begin(), outside.end(), recipient.address) == outside.end()) {
        outside.push_back(recipient.address);
      }
      continue;
    }
    if (FAILED(found)) return found;
    // Two addresses can lead to the same folder, for example when a recipient is listed twice, and
    // that folder should get a single copy.
    if (std::find(targets.begin(), targets.end(), folder) == targets.end()) targets.push_back(folder);
  }
  MimeProperty sender;
  sender.tag = PR_SENDER_EMAIL_ADDRESS_W;
  sender.text = MailboxTransportAddress(from.server, from.mailbox);
  m_model->SetProperty(sender);
  const HRESULT saved = SaveChanges(0);
  if (FAILED(saved)) return saved;
  // Serialized after SaveChanges, so the copies sent out contain the sender and, for a new
  // message, the origin that the save added.
  const std::string bytes = m_model->Serialize();
  if (!outside.empty()) {
    std::string failure;
    // Outside sending goes first, so its failure is reported before any local folder has received
    // a copy.
    const HRESULT handed = SendToOutsideAddresses(sender.text, outside, bytes, &failure);
    if (FAILED(handed)) {
      SetMapiFailureDetail(handed, failure);
      return handed;
    }
  }
  for (const std::string& folder : targets) {
    const HRESULT delivered = DeliverToMaildir(folder, bytes);
    if (FAILED(delivered)) return delivered;
  }
  return FileAfterSubmit();
}

// Handles what the client asked to happen to the message after sending. PR_DELETE_AFTER_SUBMIT
// takes precedence over PR_SENTMAIL_ENTRYID; with neither set, the message stays where it is.
HRESULT MessageObject::FileAfterSubmit() {
  if (m_site.store == nullptr || m_uniqueName.empty()) return S_OK;
  SizedSPropTagArray(2, tags) = {2, {PR_DELETE_AFTER_SUBMIT, PR_SENTMAIL_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  const HRESULT read = GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values);
  if (FAILED(read)) return read;
  // A property that is missing comes back in its slot with a PT_ERROR tag, so the tag has to be
  // compared before the value is read. Slots follow the order of the request.
  const bool remove = count == 2 && values[0].ulPropTag == PR_DELETE_AFTER_SUBMIT && values[0].Value.b != 0;
  std::string sentItems;
  if (count == 2 && values[1].ulPropTag == PR_SENTMAIL_ENTRYID) {
    // The entry id is copied because its bytes belong to values, which is freed before they are
    // parsed.
    sentItems.assign(reinterpret_cast<const char*>(values[1].Value.bin.lpb), values[1].Value.bin.cb);
  }
  MAPIFreeBuffer(values);
  if (remove) return m_site.store->DeleteMessage(m_site.folder, m_uniqueName);
  if (sentItems.empty()) return S_OK;
  EntryIdParts parts;
  // The target must be a folder of this same store, since the move below uses this store for both
  // ends.
  if (!ParseEntryId(sentItems.data(), static_cast<ULONG>(sentItems.size()), &parts) ||
      parts.kind != EntryKind::kFolder || !(parts.store == m_site.store->StoreGuid())) {
    return MAPI_E_INVALID_ENTRYID;
  }
  if (parts.folder == m_site.folder) return S_OK;
  std::string filed;
  const HRESULT moved = m_site.store->MoveMessage(m_site.folder, m_uniqueName, *m_site.store, parts.folder, &filed);
  if (FAILED(moved)) return moved;
  // Later store calls address the message by folder and name, so both must follow the move.
  m_site.folder = parts.folder;
  m_uniqueName = filed;
  return S_OK;
}

HRESULT MessageObject::SetReadFlag(ULONG flags) {
  if (const HRESULT fault = MapiInjectedFault("IMessage::SetReadFlag"); fault != S_OK) return fault;
  if ((flags & GENERATE_RECEIPT_ONLY) != 0) return S_OK;
  MimeProperty value;
  m_model->GetProperty(PR_MESSAGE_FLAGS, value);
  const bool read = (flags & CLEAR_READ_FLAG) == 0;
  // The flag is widened before it is inverted, so that the mask keeps all higher bits instead of
  // only the low 32.
  value.number = read ? (value.number | MSGFLAG_READ) : (value.number & ~static_cast<LONGLONG>(MSGFLAG_READ));
  m_model->SetProperty(value);
  // The read state takes effect at once, without SaveChanges.
  if (m_site.store != nullptr && !m_uniqueName.empty()) {
    // Starts from the flags the store is known to have, not from the model's, so other unsaved
    // flag changes are not written early. Keeping m_originalFlags in step afterwards spares
    // SaveChanges from writing the same read state again.
    const std::string wanted = ReadFlags(m_originalFlags, read);
    if (wanted != m_originalFlags) {
      const HRESULT result = m_site.store->SetFlags(m_site.folder, m_uniqueName, wanted);
      if (FAILED(result)) return result;
      m_originalFlags = wanted;
    }
  }
  return S_OK;
}

// Fills a recipient from an address list entry and returns false if it has no address or no usable
// type. Wide strings are preferred over 8-bit ones, and PR_SMTP_ADDRESS is used only when
// PR_EMAIL_ADDRESS gives nothing.
bool MessageObject::RecipientOf(const ADRENTRY& entry, MimeRecipient* recipient) {
  auto text = [&](ULONG id) -> std::u16string {
    const SPropValue* value = FindProp(entry.cValues, entry.rgPropVals, PROP_TAG(PT_UNICODE, id));
    if (value == nullptr) value = FindProp(entry.cValues, entry.rgPropVals, PROP_TAG(PT_STRING8, id));
    return value != nullptr ? TextOfValue(*value) : std::u16string();
  };
  recipient->name = text(PROP_ID(PR_DISPLAY_NAME));
  recipient->address = text(PROP_ID(PR_EMAIL_ADDRESS));
  if (recipient->address.empty()) recipient->address = text(PROP_ID(PR_SMTP_ADDRESS));
  const SPropValue* type = FindProp(entry.cValues, entry.rgPropVals, PR_RECIPIENT_TYPE);
  // The mask drops high marker bits and keeps the recipient class: 0x10000001 becomes 1, MAPI_TO.
  // A result of 0 is rejected below, while a missing property counts as MAPI_TO.
  recipient->type = type != nullptr ? static_cast<LONG>(type->Value.l & 0x3) : static_cast<LONG>(MAPI_TO);
  if (recipient->name == recipient->address) recipient->name.clear();
  return !recipient->address.empty() && recipient->type >= 1;
}

HRESULT MessageObject::MakeTable(const std::shared_ptr<MapiRowList>& rows, const ULONG* columns, ULONG count,
                                 LPMAPITABLE* table) {
  LPSPropTagArray tags = nullptr;
  HRESULT result = NewPropTagArray(count, columns, &tags);
  if (FAILED(result)) return result;
  result = CreateMapiTable(rows, tags, table);
  // The tag array is needed only while the table is created, so it is freed on success and on
  // failure alike.
  MAPIFreeBuffer(tags);
  return result;
}

}  // namespace mapi_message
}  // namespace platform
