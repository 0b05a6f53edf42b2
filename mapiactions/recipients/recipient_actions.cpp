// Recipients, senders and mail users: a message's recipient table, the walk
// that reads its recipients into the message's recipient list, the sender read
// into "Sender", a mail user opened in the address book with all its proxy
// addresses, a recipient resolved to an address-book entry, and a recipient
// added to a message being sent. The message is opened when its interface is
// empty.
#include "mapiactions/recipients/recipient_actions.h"

#include <string>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// Two chains of actions start here. Reading recipients opens the recipient table, walks it with
// one reused row block and copies each row into the message's list, while reading the sender takes
// its values from the message itself. Adding a recipient first gives it an entry ID, made by the
// address book, and then hands MAPI a single entry built from the block. Addresses are kept as
// type, colon and address, joined when the sender is read and split again when MAPI wants the
// parts. Most actions return at once when their result is already there.
constexpr DWORD kMessageOpenClassId = 11000129;
constexpr UINT kLatin1CodePage = 28591;

// Opens the message through the message open action when its interface is
// empty.
BOOL OpenMessageIfClosed(CVOKAction& action, CZIBVOKMapiMessage* message) {
  if (message->GetMessageInterface().GetTyped() != nullptr) return TRUE;
  // The open action is found by its class ID in the class registry, so it has to be registered
  // under that number; otherwise a closed message cannot be opened here.
  const CRuntimeClass* openClass = ClassRegistryGetClass(kMessageOpenClassId);
  if (openClass == nullptr) return action.ErrorFail();
  CVOKPtrRuntimeClass holder;
  holder.Attach(openClass);
  return VOKRunTempAction(action, holder, message, nullptr, nullptr);
}

// The address book a lookup from the block finds; null (16000115 on the
// action, or the lookup's errors) when it finds none.
CZIBVOKMapiAddressBook* FindAddressBook(CVOKAction& action, CVOKInfoBlock* from, const char16_t* path) {
  CVOKObject* found = VOKFindByLookup(from, CVOKLookup(CString(path)), FALSE);
  auto* book = DYNAMIC_DOWNCAST(CZIBVOKMapiAddressBook, found);
  if (book == nullptr) {
    // Errors are taken over from the starting block when the lookup found nothing and left some
    // there. An object of another class, or a lookup that found nothing without an error, gets the
    // plain failure.
    if (found == nullptr && from->GetErrorCount() > 0) {
      action.ErrorFailFrom(from);
    } else {
      action.ErrorFail();
    }
  }
  return book;
}

// The mail user's default address split at its first ":"; FALSE with the
// errors of the rule (16000115 empty, 16000128 without ":").
BOOL SplitDefaultAddress(CVOKAction& action, CZIBVOKMapiMailUser* user, CString& type, CString& address) {
  CVOKString text;
  if (!user->ReadNamedValue(CString(u"EmailAddressDefault"), &text)) return action.ErrorFailFrom(user);
  if (text.IsEmpty()) return action.ErrorFail();
  const CString whole = text.GetCString();
  // The first colon divides the text, so later ones stay in the address: "SMTP:box" gives "SMTP"
  // and "box", and "X:a:b" gives "X" and "a:b".
  const int colon = whole.Find(u':');
  if (colon < 0) return action.ErrorFailNullObject();
  // Either part may come out empty, as with ":box" or "SMTP:", and the result is still TRUE.
  // Callers have to test both parts themselves.
  type = whole.Left(colon);
  address = whole.Mid(colon + 1);
  return TRUE;
}

// Copies the row's property records into the block's cache, then sets the
// block's mirrored items from them.
void TakeRowProperties(CZIBVOKMapiObject& row, CZIBVOKMapiObject& block) {
  CZIBVOKMapiPropsAssociated& from = row.GetPropCache();
  CZIBVOKMapiPropsAssociated& to = block.GetPropCache();
  for (INT i = 0; i < from.GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* record = from.GetEntry(i);
    // A tag the block already holds keeps its value; the row fills gaps and does not overwrite. If
    // the row lists a tag twice, the first record wins for the same reason.
    if (record == nullptr || to.FindByTag(record->m_propTag.GetValue(), FALSE) != nullptr) continue;
    CZIBVOKMapiPropAssociated* copy = to.FindByTag(record->m_propTag.GetValue(), TRUE);
    if (copy == nullptr) continue;
    copy->m_propTag.SetValue(record->m_propTag.GetValue());
    // A record without a value still leaves its tag in the cache, with no value set.
    if (record->m_value.GetPtr() != nullptr) copy->m_value.SetFrom(record->m_value.GetPtr());
  }
  // This pass reads from the cache just filled, so it has to come second. An item whose tag is
  // missing from the cache, or has no value there, stays as it is.
  const CVOKMapStringToString& aliases = block.GetAliases();
  for (INT i = 0; i < aliases.GetCount(); ++i) {
    const CString name = aliases.GetValueAt(i);
    // The alias names its property by five leading characters followed by the tag in hexadecimal;
    // the five are cut off and the rest becomes the number to search for.
    CZIBVOKMapiPropAssociated* record = to.FindByTag(MapiHexValue(name.Mid(5)), FALSE);
    if (record != nullptr && record->m_value.GetPtr() != nullptr) {
      block.SetDataItemValue(aliases.GetKeyAt(i), record->m_value.GetPtr());
    }
  }
}

}  // namespace

// --- The recipient table ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageRecipientsTableOpen, CVOKAction)

CZAVOKMapiMessageRecipientsTableOpen::CZAVOKMapiMessageRecipientsTableOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}

BOOL CZAVOKMapiMessageRecipientsTableOpen::Execute(CVOKObject* object) {
  // The shared helper does the work and gets the two things that are special here: how to open a
  // closed message, and which IMessage method returns the table.
  return MapiOpenMessageTable(*this, object, OpenMessageIfClosed, &IMessage::GetRecipientTable);
}

// --- Walking the recipients ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKMapiMessageRecipients, CZPVOKMapiTableRows)

CZPVOKMapiMessageRecipients::CZPVOKMapiMessageRecipients(DWORD classId) : CZPVOKMapiTableRows(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZPVOKMapiMessageRecipients::RunProcess(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // Table and row are locals, so the table is opened anew for each walk. The single row block
  // serves for all rows, and whatever should outlast a row has to be copied by then.
  CZIBVOKMapiTable table;
  CZIBVOKMapiMailUser row;
  CZAVOKMapiMessageRecipientsTableOpen open;
  if (!open.RunWithSourceAndDestination(message, &table)) return ErrorFailFrom(&open);
  // The link places the row below the message, so lookups that go through the parent work during
  // the walk. It is taken back whether or not the walk succeeded, before the local row goes away.
  row.SetParentLink(message);
  const BOOL walked = WalkRows(&table, &row, nullptr);
  row.SetParentLink(nullptr);
  return walked;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageRecipientsGet, CZPVOKMapiMessageRecipients)

CZAVOKMapiMessageRecipientsGet::CZAVOKMapiMessageRecipientsGet(DWORD classId) : CZPVOKMapiMessageRecipients(classId) {}

BOOL CZAVOKMapiMessageRecipientsGet::RunProcess(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // A list that already has recipients is taken as read, and the table is not opened. To read it
  // again, the list has to be emptied first.
  if (message->GetRecipients().HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  // RunItem is given the row alone and finds the message through this member. It is set for the
  // duration of the walk and cleared on success and failure alike; outside a walk RunItem fails.
  m_message = message;
  const BOOL walked = CZPVOKMapiMessageRecipients::RunProcess(message);
  m_message = nullptr;
  return walked;
}

BOOL CZAVOKMapiMessageRecipientsGet::RunItem(CVOKInfoBlock* item) {
  auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, item);
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, m_message);
  if (row == nullptr || message == nullptr) return ErrorFail();
  // The walk goes on using the row, so the list gets an entry of its own, and the steps below work
  // on that entry.
  CVOKInfoBlock* added = message->GetRecipients().AddSubBlock(row);
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, added);
  if (user == nullptr) {
    // An entry of an unexpected class is taken out again, so that the recipient list holds nothing
    // but mail users from this walk.
    if (added != nullptr) message->GetRecipients().RemoveSubBlock(added);
    return ErrorFail();
  }
  // The addresses are worked out from the properties, so these have to be in the new entry first.
  TakeRowProperties(*row, *user);
  if (!user->FillAddressesFromProperties()) return ErrorFailFrom(user);
  return TRUE;
}

// --- The sender -----------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSenderRead, CVOKAction)

CZAVOKMapiMessageSenderRead::CZAVOKMapiMessageSenderRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageSenderRead::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZIBVOKMapiMailUser& sender = message->GetSender();
  // The display name serves as the mark that the sender has been read; a sender without one is
  // read again on each call.
  if (!sender.GetDisplayName().IsEmpty()) return TRUE;
  CVOKString address;
  CVOKString type;
  // Reading stops at the first failure. Type and address go into locals because they still have to
  // be joined, while name and entry ID go straight into the sender block.
  if (!message->ReadNamedValue(MapiValueName(PR_SENDER_EMAIL_ADDRESS_W), &address) ||
      !message->ReadNamedValue(MapiValueName(0x0C1E001F), &type) ||
      !message->ReadNamedValue(MapiValueName(0x0C1A001F), &sender.GetDisplayName()) ||
      !message->ReadNamedValue(MapiValueName(0x0C190102), &sender.GetEntryID())) {
    return ErrorFailFrom(message);
  }
  CString typeName = type.GetCString();
  // When the message gives no type, it is derived from the form of the address, so that the entry
  // does not start with a bare colon.
  if (typeName.IsEmpty()) typeName = MapiAddressTypeOf(address.GetCString());
  sender.GetEmailAddresses().Clear();
  // The list was emptied above, so it ends with one entry at most: "SMTP" and "box" become
  // "SMTP:box". Without an address it stays empty, and that still counts as success.
  if (!address.IsEmpty()) sender.GetEmailAddresses().Add(typeName + CString(u":") + address.GetCString());
  return TRUE;
}

// --- Mail users in the address book ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMailUserOpen, CVOKAction)

CZAVOKMapiMailUserOpen::CZAVOKMapiMailUserOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMailUser));
}

BOOL CZAVOKMapiMailUserOpen::Execute(CVOKObject* object) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, object);
  if (user == nullptr) return ErrorFail();
  if (user->GetMapiInterface()->GetTyped() != nullptr) return TRUE;
  // The entry ID is the sole key by which the address book opens an entry; names and addresses are
  // not tried.
  if (user->GetEntryID().IsEmpty()) return ErrorFail();
  // The search starts at the user's parent and goes from there to the session's address book, so
  // the user has to be linked below an object that leads to a session.
  CZIBVOKMapiAddressBook* book = FindAddressBook(*this, user, u"Parent!Class=MailSession.MailAddressBook");
  if (book == nullptr) return FALSE;
  if (book->GetMapiInterface()->GetTyped() == nullptr) {
    CZAVOKMapiAddressBookOpen open;
    if (!open.Execute(book)) return ErrorFailFrom(&open);
  }
  auto* addressBook = static_cast<IAddrBook*>(book->GetMapiInterface()->GetTyped());
  CVOKBinary& entryId = user->GetEntryID();
  ULONG objectType = 0;
  LPUNKNOWN opened = nullptr;
  // The null interface ID asks for the entry's standard interface, and flags of 0 open it for
  // reading.
  const HRESULT result =
      addressBook->OpenEntry(static_cast<ULONG>(entryId.GetSize()), reinterpret_cast<LPENTRYID>(entryId.GetData()),
                             nullptr, 0, &objectType, &opened);
  if (IsFailedMapiResult(result)) {
    // The local pointer is still the sole holder at this point, so an object returned along with a
    // failure has to be released before leaving.
    if (opened != nullptr) opened->Release();
    return ErrorFailMapiLastError(result, book->GetMapiInterface());
  }
  return MapiStoreInterface(*this, *user->GetMapiInterface(), opened);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMailUserAddressesGet, CVOKAction)

CZAVOKMapiMailUserAddressesGet::CZAVOKMapiMailUserAddressesGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMailUser));
}

BOOL CZAVOKMapiMailUserAddressesGet::Execute(CVOKObject* object) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUser, object);
  if (user == nullptr) return ErrorFail();
  // One address is just the default one; more than one is taken to mean that the proxy addresses
  // are there already.
  if (user->GetEmailAddresses().GetCount() > 1) return TRUE;
  // The proxy addresses are a property of the address-book entry, so the entry has to be open
  // before they can be read.
  if (user->GetMapiInterface()->GetTyped() == nullptr) {
    CZAVOKMapiMailUserOpen open;
    if (!open.Execute(user)) return ErrorFailFrom(&open);
  }
  CVOKArrayString proxies;
  if (!user->ReadNamedValue(MapiValueName(0x800F101F), &proxies)) return ErrorFailFrom(user);
  // Appended behind what is there, so an address the user already had keeps its place at the
  // front.
  for (INT i = 0; i < proxies.GetCount(); ++i) user->GetEmailAddresses().Add(proxies.GetAt(i));
  return TRUE;
}

// --- Resolving and adding recipients --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiRecipientInitialize, CVOKAction)

CZAVOKMapiRecipientInitialize::CZAVOKMapiRecipientInitialize(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient));
}

BOOL CZAVOKMapiRecipientInitialize::Execute(CVOKObject* object) {
  auto* recipient = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUserRecipient, object);
  if (recipient == nullptr) return ErrorFail();
  // An existing entry ID is kept, even if the addresses have changed since; clear it to have a new
  // one made.
  if (!recipient->GetEntryID().IsEmpty()) return TRUE;
  if (recipient->GetEmailAddresses().GetCount() == 0) return ErrorFail();
  // Here the session is looked up from the recipient itself, not from its parent as when a mail
  // user is opened.
  CZIBVOKMapiAddressBook* book = FindAddressBook(*this, recipient, u"MailSession.MailAddressBook");
  if (book == nullptr) return FALSE;
  CZAVOKMapiAddressBookOpen open;
  if (!open.Execute(book)) return ErrorFailFrom(&open);
  CVOKMapiPtrIAddrBook holder;
  // The holder keeps the interface for this method and is passed on when the call below fails.
  holder.SetFrom(book->GetMapiInterface());
  auto* addressBook = static_cast<IAddrBook*>(holder.GetTyped());
  if (addressBook == nullptr) return ErrorFail();

  CString type;
  CString address;
  if (!SplitDefaultAddress(*this, recipient, type, address)) return FALSE;
  CVOKString name;
  if (!recipient->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(recipient);
  if (type.IsEmpty() || address.IsEmpty()) return ErrorFail();
  CString displayName = name.GetCString();
  // The address stands in for a missing name in this call alone; the recipient's own display name
  // stays empty.
  if (displayName.IsEmpty()) displayName = address;

  std::u16string wideName(displayName.GetString());
  std::u16string wideType(type.GetString());
  std::u16string wideAddress(address.GetString());
  ULONG size = 0;
  LPENTRYID entryId = nullptr;
  // CreateOneOff builds an entry ID from name, type and address without searching the directory,
  // so the recipient need not be listed in the address book, and a mistyped address is not noticed
  // here.
  HRESULT result =
      addressBook->CreateOneOff(wideName.data(), wideType.data(), wideAddress.data(), MAPI_UNICODE, &size, &entryId);
  if (IsMapiWideTextRefused(result)) {
    std::string narrowName;
    std::string narrowType;
    std::string narrowAddress;
    // All three texts have to convert before the second call, as its single flag covers them
    // together.
    if (!MapiNarrowText(displayName, kLatin1CodePage, narrowName) ||
        !MapiNarrowText(type, kLatin1CodePage, narrowType) ||
        !MapiNarrowText(address, kLatin1CodePage, narrowAddress)) {
      return ErrorFail();
    }
    result = addressBook->CreateOneOff(reinterpret_cast<LPTSTR>(narrowName.data()),
                                       reinterpret_cast<LPTSTR>(narrowType.data()),
                                       reinterpret_cast<LPTSTR>(narrowAddress.data()), 0, &size, &entryId);
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  // A success without usable data is treated as a failure, so no empty entry ID reaches the
  // recipient. A buffer that came with size 0 is still freed.
  if (entryId == nullptr || size == 0) {
    if (entryId != nullptr && MapiEntryPoints().freeBuffer != nullptr) MapiEntryPoints().freeBuffer(entryId);
    return ErrorFailNullObject();
  }
  // The bytes have to be stored before the buffer is freed. MAPI allocated it, so MAPI's own
  // function must free it, and that entry is tested first because it may not be bound.
  recipient->GetEntryID().SetData(reinterpret_cast<const BYTE*>(entryId), static_cast<INT_PTR>(size));
  if (MapiEntryPoints().freeBuffer != nullptr) MapiEntryPoints().freeBuffer(entryId);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageRecipientAdd, CVOKAction)

CZAVOKMapiMessageRecipientAdd::CZAVOKMapiMessageRecipientAdd(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMailUser),
                                                  RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageRecipientAdd::Execute(CVOKObject* object) {
  CZIBVOKMapiMailUserRecipient* recipient = nullptr;
  CZIBVOKMapiMessage* message = nullptr;
  if (!MapiTakePair(*this, object, recipient, message)) return FALSE;
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  // The message has to be open already; unlike the reading actions, this one does not open it. The
  // type must be positive, as MAPI's To, Cc and Bcc are 1, 2 and 3, while 0 stands for the
  // originator.
  if (recipient->GetRecipientType().GetValue() <= 0 || mapiMessage == nullptr) return ErrorFail();
  // Gives the recipient its entry ID, or does nothing when it has one.
  CZAVOKMapiRecipientInitialize initialize;
  if (!initialize.Execute(recipient)) return ErrorFailFrom(&initialize);
  if (recipient->GetEntryID().IsEmpty()) return ErrorFail();
  CString type;
  CString address;
  if (!SplitDefaultAddress(*this, recipient, type, address)) return FALSE;
  if (type.IsEmpty() || address.IsEmpty()) return ErrorFail();
  CVOKString name;
  if (!recipient->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(recipient);
  // The name is required here, although making the entry ID can do without it.
  if (name.IsEmpty()) return ErrorFail();

  // The property array below stores bare pointers into these strings and into the entry ID, so
  // they must stay alive and unchanged until ModifyRecipients returns.
  std::u16string wideName(name.GetString());
  std::u16string wideType(type.GetString());
  std::u16string wideAddress(address.GetString());
  CVOKBinary& entryId = recipient->GetEntryID();
  SPropValue props[5] = {};
  props[0].ulPropTag = PR_DISPLAY_NAME_W;
  props[0].Value.lpszW = wideName.data();
  props[1].ulPropTag = PR_ADDRTYPE_W;
  props[1].Value.lpszW = wideType.data();
  props[2].ulPropTag = PR_EMAIL_ADDRESS_W;
  props[2].Value.lpszW = wideAddress.data();
  props[3].ulPropTag = PR_ENTRYID;
  props[3].Value.bin.cb = static_cast<ULONG>(entryId.GetSize());
  props[3].Value.bin.lpb = entryId.GetData();
  props[4].ulPropTag = PR_RECIPIENT_TYPE;
  props[4].Value.l = recipient->GetRecipientType().GetValue();
  // ADRLIST has room for exactly one entry built in, so a local variable is enough for one
  // recipient; more would need a larger allocation.
  ADRLIST list{};
  list.cEntries = 1;
  // Has to agree with the size of the property array, as MAPI reads that many values from the
  // pointer.
  list.aEntries[0].cValues = 5;
  list.aEntries[0].rgPropVals = props;
  // MODRECIP_ADD puts the entry beside the recipients already there instead of replacing them. As
  // usual in MAPI, the change becomes permanent when the message is saved or submitted.
  const HRESULT result = mapiMessage->ModifyRecipients(MODRECIP_ADD, &list);
  if (IsFailedMapiResult(result)) return ErrorFailMapi(result);
  return TRUE;
}
