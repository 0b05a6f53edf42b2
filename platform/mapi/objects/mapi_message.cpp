// The message objects' shared pieces: text and values between the MIME model
// and MAPI, the stream over a property's bytes, the attachment object, and
// the entry points that open a store's message and wrap compressed RTF.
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

// Carries message data between the MIME model and MAPI callers. ToPropValue and FromPropValue turn
// single properties from one form to the other, with the text helpers converting through the
// system's ANSI code page. ByteStream serves a property's bytes from memory and counts as writable
// only when it is given a commit function. AttachObject collects changes in a pending list that
// SaveChanges puts into its message's model. OpenStoreMessage builds message objects from stored
// or new messages, and WrapCompressedRtf joins the stream helpers to the RTF compression.
std::string Narrow(std::u16string_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(GetACP(), 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(GetACP(), 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::u16string Widen(std::string_view text) {
  // The conversion call fails for a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures and the second converts. The length is passed explicitly, so no
  // terminator is counted, and a failed conversion gives empty text.
  const int size = MultiByteToWideChar(GetACP(), 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(size, 0)), u'\0');
  if (size > 0) MultiByteToWideChar(GetACP(), 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Reads a string value of either width as wide text. A null pointer and a value of another type
// both give empty text, so the result alone does not tell them apart from an empty string.
std::u16string TextOfValue(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) == PT_UNICODE && value.Value.lpszW != nullptr) {
    return std::u16string(value.Value.lpszW);
  }
  if (PROP_TYPE(value.ulPropTag) == PT_STRING8 && value.Value.lpszA != nullptr) return Widen(value.Value.lpszA);
  return {};
}

// Copies text with a terminator into memory chained to the given MAPI block, so it is freed
// together with that block and not on its own. The out pointer is set only on success.
HRESULT CopyText(std::u16string_view text, LPVOID chain, LPWSTR* out) {
  LPVOID buffer = nullptr;
  const SCODE code = MAPIAllocateMore(static_cast<ULONG>((text.size() + 1) * sizeof(char16_t)), chain, &buffer);
  if (code != S_OK) return code;
  auto* target = static_cast<char16_t*>(buffer);
  std::copy(text.begin(), text.end(), target);
  target[text.size()] = u'\0';
  *out = target;
  return S_OK;
}

HRESULT CopyBytes(std::string_view bytes, LPVOID chain, bool terminate, LPBYTE* out) {
  LPVOID buffer = nullptr;
  // The terminator, where asked for, is extra room: it is not part of the byte count a binary
  // value reports.
  const SCODE code = MAPIAllocateMore(static_cast<ULONG>(bytes.size() + (terminate ? 1 : 0)), chain, &buffer);
  if (code != S_OK) return code;
  auto* target = static_cast<BYTE*>(buffer);
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  if (terminate) target[bytes.size()] = 0;
  *out = target;
  return S_OK;
}

// Two answers come back. The return value says whether the property can be given in the wanted
// type; the result says whether its memory could be allocated. True can therefore come with a
// failed result, and a caller has to look at both.
bool ToPropValue(const MimeProperty& property, ULONG want, bool unicode, LPVOID chain, SPropValue* value,
                 HRESULT* result) {
  *result = S_OK;
  ULONG type = PROP_TYPE(property.tag);
  ULONG wantType = PROP_TYPE(want);
  // With no type asked for, the property keeps its own, except that wide text becomes 8-bit for a
  // caller that did not ask for Unicode.
  if (wantType == PT_UNSPECIFIED) wantType = type == PT_UNICODE && !unicode ? PT_STRING8 : type;
  value->ulPropTag = PROP_TAG(wantType, PROP_ID(property.tag));
  value->dwAlignPad = 0;
  // Wide to 8-bit text is the one conversion made here; any other difference in type is refused
  // below.
  if (type == PT_UNICODE && wantType == PT_STRING8) {
    const std::string narrow = Narrow(property.text);
    LPBYTE bytes = nullptr;
    *result = CopyBytes(narrow, chain, true, &bytes);
    value->Value.lpszA = reinterpret_cast<LPSTR>(bytes);
    return true;
  }
  if (type != wantType) return false;
  switch (type) {
    case PT_I2: value->Value.i = static_cast<SHORT>(property.number); return true;
    case PT_LONG: value->Value.l = static_cast<LONG>(property.number); return true;
    case PT_BOOLEAN: value->Value.b = property.number != 0 ? 1 : 0; return true;
    case PT_I8: value->Value.li.QuadPart = property.number; return true;
    case PT_SYSTIME:
      // FILETIME keeps the 64-bit number in two halves. The unsigned cast makes the shift bring in
      // zeros.
      value->Value.ft.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(property.number));
      value->Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(property.number) >> 32);
      return true;
    case PT_UNICODE: *result = CopyText(property.text, chain, &value->Value.lpszW); return true;
    case PT_STRING8: {
      LPBYTE bytes = nullptr;
      *result = CopyBytes(property.bytes, chain, true, &bytes);
      value->Value.lpszA = reinterpret_cast<LPSTR>(bytes);
      return true;
    }
    case PT_BINARY:
      value->Value.bin.cb = static_cast<ULONG>(property.bytes.size());
      *result = CopyBytes(property.bytes, chain, false, &value->Value.bin.lpb);
      return true;
    case PT_MV_UNICODE: {
      // Room for at least one pointer is asked for, so an empty list still gets a block.
      LPVOID buffer = nullptr;
      *result = MAPIAllocateMore(static_cast<ULONG>(std::max<size_t>(property.texts.size(), 1) * sizeof(LPWSTR)), chain,
                                 &buffer);
      if (*result != S_OK) return true;
      auto* texts = static_cast<LPWSTR*>(buffer);
      // Stops at the first failed copy. The array and the strings copied so far hang on the chain,
      // so nothing has to be freed here.
      for (size_t i = 0; i < property.texts.size() && *result == S_OK; ++i) {
        *result = CopyText(property.texts[i], chain, &texts[i]);
      }
      value->Value.MVszW.cValues = static_cast<ULONG>(property.texts.size());
      value->Value.MVszW.lppszW = texts;
      return true;
    }
    default: return false;
  }
}

// The reverse of ToPropValue. The property is reset first, so nothing of its old content survives,
// and after a false answer it may be partly filled and should not be used.
bool FromPropValue(const SPropValue& value, MimeProperty* property) {
  *property = MimeProperty();
  property->tag = value.ulPropTag;
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_I2: property->number = value.Value.i; return true;
    case PT_LONG: property->number = value.Value.l; return true;
    case PT_BOOLEAN: property->number = value.Value.b != 0 ? 1 : 0; return true;
    case PT_I8: property->number = value.Value.li.QuadPart; return true;
    case PT_SYSTIME:
      // Joins the two halves again; the high one is widened before the shift, since shifting a
      // 32-bit value by 32 is undefined.
      property->number = static_cast<LONGLONG>(static_cast<ULONGLONG>(value.Value.ft.dwHighDateTime) << 32 |
                                               value.Value.ft.dwLowDateTime);
      return true;
    case PT_UNICODE:
      if (value.Value.lpszW == nullptr) return false;
      property->text = value.Value.lpszW;
      return true;
    case PT_STRING8:
      if (value.Value.lpszA == nullptr) return false;
      // The model reads 8-bit text as UTF-8: hand it over wide.
      property->tag = CHANGE_PROP_TYPE(value.ulPropTag, PT_UNICODE);
      property->text = Widen(value.Value.lpszA);
      return true;
    case PT_BINARY:
      // A null pointer is accepted for zero bytes, which is how DeleteValue hands over empty
      // attachment data.
      if (value.Value.bin.cb > 0 && value.Value.bin.lpb == nullptr) return false;
      property->bytes.assign(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
      return true;
    case PT_MV_UNICODE:
      for (ULONG i = 0; i < value.Value.MVszW.cValues; ++i) {
        // One missing string makes the whole value invalid; the list is not shortened.
        if (value.Value.MVszW.lppszW == nullptr || value.Value.MVszW.lppszW[i] == nullptr) return false;
        property->texts.emplace_back(value.Value.MVszW.lppszW[i]);
      }
      return true;
    case PT_MV_STRING8:
      // Like single 8-bit strings, a list of them is stored wide, so its tag must change with it.
      property->tag = CHANGE_PROP_TYPE(value.ulPropTag, PT_MV_UNICODE);
      for (ULONG i = 0; i < value.Value.MVszA.cValues; ++i) {
        if (value.Value.MVszA.lppszA == nullptr || value.Value.MVszA.lppszA[i] == nullptr) return false;
        property->texts.push_back(Widen(value.Value.MVszA.lppszA[i]));
      }
      return true;
    default: return false;
  }
}

// The added reference keeps alive the object that the commit function works on, as it may hold
// only a plain pointer to it. An empty commit function makes the stream read-only.
ByteStream::ByteStream(std::string bytes, IUnknown* keep, CommitFunction commit)
    : m_bytes(std::move(bytes)), m_keep(keep), m_commit(std::move(commit)) {
  if (m_keep != nullptr) m_keep->AddRef();
}

HRESULT ByteStream::Read(void* data, ULONG count, ULONG* read) {
  if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
  // A position past the end, which Seek allows, leaves nothing to read instead of wrapping around.
  const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
  const size_t taken = std::min<size_t>(available, count);
  if (taken > 0) std::memcpy(data, m_bytes.data() + m_position, taken);
  m_position += taken;
  if (read != nullptr) *read = static_cast<ULONG>(taken);
  // Reaching the end is no error: the count is just smaller, down to zero, and ReadAll stops on
  // that zero.
  return S_OK;
}

HRESULT ByteStream::Write(const void* data, ULONG count, ULONG* written) {
  if (written != nullptr) *written = 0;
  if (!m_commit) return STG_E_ACCESSDENIED;
  if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
  // Writing past the end grows the buffer and fills the gap with zeros. With 4 bytes held and the
  // position at 10, writing 3 gives 13 bytes, of which 4 to 9 are zero.
  if (m_position + count > m_bytes.size()) m_bytes.resize(m_position + count);
  if (count > 0) std::memcpy(m_bytes.data() + m_position, data, count);
  m_position += count;
  if (written != nullptr) *written = count;
  return S_OK;
}

// Moves the position without touching the bytes. With 10 bytes held, -3 from the end gives 7. A
// target past the end is allowed, while one before the start is refused and leaves the position as
// it was.
HRESULT ByteStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  LONGLONG base = 0;
  if (origin == STREAM_SEEK_CUR) {
    base = static_cast<LONGLONG>(m_position);
  } else if (origin == STREAM_SEEK_END) {
    base = static_cast<LONGLONG>(m_bytes.size());
  } else if (origin != STREAM_SEEK_SET) {
    return STG_E_INVALIDFUNCTION;
  }
  const LONGLONG target = base + move.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  m_position = static_cast<size_t>(target);
  if (position != nullptr) position->QuadPart = m_position;
  return S_OK;
}

HRESULT ByteStream::SetSize(ULARGE_INTEGER size) {
  if (!m_commit) return STG_E_ACCESSDENIED;
  // Growing adds zeros and shrinking cuts the tail; the position stays where it is in both cases.
  m_bytes.resize(static_cast<size_t>(size.QuadPart));
  return S_OK;
}

HRESULT ByteStream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
  // Capped by what is left, so a caller may pass a huge count to mean everything from here on.
  const size_t taken = static_cast<size_t>(std::min<ULONGLONG>(available, count.QuadPart));
  ULONG done = 0;
  const HRESULT result =
      taken > 0 ? target->Write(m_bytes.data() + m_position, static_cast<ULONG>(taken), &done) : S_OK;
  m_position += taken;
  // The two counts are reported separately because the target may take fewer bytes than were
  // handed to it.
  if (read != nullptr) read->QuadPart = taken;
  if (written != nullptr) written->QuadPart = done;
  return result;
}

HRESULT ByteStream::Stat(STATSTG* stat, DWORD) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  *stat = STATSTG();
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = m_bytes.size();
  // Reports the same rule that Write and SetSize apply: no commit function, no writing.
  stat->grfMode = m_commit ? STGM_READWRITE : STGM_READ;
  return S_OK;
}

HRESULT ByteStream::Clone(IStream** stream) {
  if (stream != nullptr) *stream = nullptr;
  return STG_E_INVALIDFUNCTION;
}

// Reads from the stream's current position, not from its start. Only a read of zero bytes counts
// as the end, since a stream may give less than was asked for before that. Earlier content of the
// output is dropped.
HRESULT ReadAll(IStream* stream, std::string* bytes) {
  bytes->clear();
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(buffer, sizeof(buffer), &read);
    if (FAILED(result)) return result;
    bytes->append(buffer, read);
    if (read == 0) return S_OK;
  }
}

// Replaces the whole content of a stream. It is cut to zero length before the write, since a
// shorter new content would otherwise leave the old tail behind it. For empty bytes the cut is all
// that happens.
HRESULT WriteAll(IStream* stream, const std::string& bytes) {
  LARGE_INTEGER start;
  start.QuadPart = 0;
  HRESULT result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  if (SUCCEEDED(result)) result = stream->SetSize(size);
  ULONG written = 0;
  if (SUCCEEDED(result) && !bytes.empty()) {
    result = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  }
  // A stream may report success and still take only part of the bytes, and that counts as a
  // failure here.
  if (SUCCEEDED(result) && written != bytes.size()) result = STG_E_MEDIUMFULL;
  return result;
}

// Gives a value the form its bytes have in a stream: binary as it is, strings without their
// terminator, and other types as nothing.
std::string StreamBytes(const SPropValue& value) {
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_BINARY: return std::string(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
    case PT_UNICODE: {
      std::string bytes;
      for (const char16_t* c = value.Value.lpszW; c != nullptr && *c != u'\0'; ++c) {
        // Low byte first, so U+20AC becomes AC 20.
        bytes += static_cast<char>(*c & 0xFF);
        bytes += static_cast<char>(*c >> 8);
      }
      return bytes;
    }
    case PT_STRING8: return value.Value.lpszA != nullptr ? std::string(value.Value.lpszA) : std::string();
    default: return {};
  }
}

bool FromModel(const MimeProperty& property, ULONG tag, bool unicode, LPVOID chain, SPropValue* value,
               HRESULT* result) {
  return ToPropValue(property, tag, unicode, chain, value, result);
}

// Holds a reference on the message, because the attachment's data lives in the message's model and
// is looked up there by number.
AttachObject::AttachObject(MessageObject* message, LONG number, bool created, bool writable)
    : m_message(message), m_number(number), m_created(created), m_writable(writable) {
  m_message->AddRef();
}

AttachObject::~AttachObject() {
  // An attachment that was created but never saved is taken out of the message again. This has to
  // come before the Release, which may be the last one and take the model with it.
  if (m_created && !m_saved) Model().DeleteAttachment(m_number);
  m_message->Release();
}

MimeMessage& AttachObject::Model() { return m_message->Model(); }

// Moves the pending properties into the message's model in the order they were set, so a later
// value for the same property is applied last. This does not write to the store.
HRESULT AttachObject::SaveChanges(ULONG) {
  if (const HRESULT fault = MapiInjectedFault("IAttach::SaveChanges"); fault != S_OK) return fault;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  // The attachment may have been deleted through the message while this object was still open.
  if (!Model().HasAttachment(m_number)) return MAPI_E_OBJECT_DELETED;
  for (const MimeProperty& property : m_pending) {
    if (Model().SetAttachmentProperty(m_number, property) == MimeSetResult::kBadValue) return MAPI_E_BAD_VALUE;
  }
  m_pending.clear();
  m_pendingIds.clear();
  m_saved = true;
  return S_OK;
}

// Looks in three places in turn: the object type, which is fixed; the values set but not yet
// saved; and the message's model. A caller thus sees its own changes before the save.
bool AttachObject::FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) {
  *result = S_OK;
  const ULONG id = PROP_ID(tag);
  MimeProperty property;
  if (id == PROP_ID(PR_OBJECT_TYPE)) {
    property.tag = PR_OBJECT_TYPE;
    property.number = MAPI_ATTACH;
    return ToPropValue(property, tag, unicode, chain, value, result);
  }
  // Runs from newest to oldest, because SetValue appends without removing an earlier value of the
  // same property.
  for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
    if (PROP_ID(it->tag) == id) {
      property = *it;
      return ToPropValue(property, tag, unicode, chain, value, result);
    }
  }
  if (m_pendingIds.count(id) != 0) return false;
  if (!Model().GetAttachmentProperty(m_number, tag, property)) return false;
  return ToPropValue(property, tag, unicode, chain, value, result);
}

// Checks a value and queues it; the model does not change until SaveChanges. The object type,
// number and size are computed and cannot be set.
SCODE AttachObject::SetValue(const SPropValue& value) {
  const ULONG id = PROP_ID(value.ulPropTag);
  if (id == PROP_ID(PR_OBJECT_TYPE) || id == PROP_ID(PR_ATTACH_NUM) || id == PROP_ID(PR_ATTACH_SIZE)) {
    return MAPI_E_COMPUTED;
  }
  MimeProperty property;
  if (!FromPropValue(value, &property)) return MAPI_E_INVALID_TYPE;
  // Whether MIME can hold it is known now, before the save.
  static const ULONG kHeld[] = {PROP_ID(PR_ATTACH_LONG_FILENAME), PROP_ID(PR_ATTACH_FILENAME),
                                PROP_ID(PR_DISPLAY_NAME),         PROP_ID(PR_ATTACH_MIME_TAG),
                                PROP_ID(PR_ATTACH_CONTENT_ID),    PROP_ID(PR_ATTACH_METHOD),
                                PROP_ID(PR_ATTACH_DATA_BIN),      PROP_ID(PR_RENDERING_POSITION)};
  if (std::find(std::begin(kHeld), std::end(kHeld), id) == std::end(kHeld)) return MAPI_E_NO_SUPPORT;
  // The only methods accepted are data held by value and an embedded message.
  if (id == PROP_ID(PR_ATTACH_METHOD) && property.number != ATTACH_BY_VALUE && property.number != ATTACH_EMBEDDED_MSG) {
    return MAPI_E_BAD_VALUE;
  }
  m_pending.push_back(std::move(property));
  m_pendingIds.insert(id);
  return S_OK;
}

// Deleting is possible for the attachment's data alone, and is done by queuing an empty binary
// value, so it also waits for SaveChanges. The zeroed value has a count of 0 and a null pointer,
// which FromPropValue accepts.
SCODE AttachObject::DeleteValue(ULONG tag) {
  return PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_BIN) ? SetValue([&] {
    SPropValue empty{};
    empty.ulPropTag = PR_ATTACH_DATA_BIN;
    return empty;
  }())
                                                     : MAPI_E_NO_SUPPORT;
}

// Lists each property id once, however many times it was set and even if the model has it too.
// Pending tags come first, so their type is the one reported.
std::vector<ULONG> AttachObject::Tags(bool unicode) {
  std::vector<ULONG> tags = {PR_OBJECT_TYPE};
  std::set<ULONG> ids = {PROP_ID(PR_OBJECT_TYPE)};
  auto add = [&](ULONG tag) {
    if (!ids.insert(PROP_ID(tag)).second) return;
    // Matches what ToPropValue gives the same caller when no type is asked for.
    if (PROP_TYPE(tag) == PT_UNICODE && !unicode) tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
    tags.push_back(tag);
  };
  for (const MimeProperty& property : m_pending) add(property.tag);
  for (const ULONG tag : Model().AttachmentPropertyTags(m_number)) add(tag);
  return tags;
}

// Opens an embedded message, the one object an attachment can give out here, and only through the
// IMessage interface.
HRESULT AttachObject::OpenOther(ULONG tag, REFIID iid, ULONG flags, LPUNKNOWN* object) {
  if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ) || !(iid == IMessage::kIID)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  // An embedded message is read, not changed, through this object.
  if ((flags & (MAPI_MODIFY | MAPI_CREATE)) != 0) return MAPI_E_NO_SUPPORT;
  std::unique_ptr<MimeMessage> inner = Model().OpenEmbeddedMessage(m_number);
  if (inner == nullptr) return MAPI_E_NOT_FOUND;
  // The bytes must be taken before the model is moved into the new object, which leaves this
  // pointer empty.
  const std::string bytes = inner->Serialize();
  *object = static_cast<IMessage*>(
      new MessageObject(StoreMessageSite(), static_cast<IAttach*>(this), std::move(inner), bytes, false, {}));
  return S_OK;
}

}  // namespace mapi_message

using namespace mapi_message;

// Opens the message a site names or, when the site has no unique name, starts a new one. The out
// pointer is cleared once the arguments are accepted, so later failures leave it null.
HRESULT OpenStoreMessage(const StoreMessageSite& site, ULONG flags, LPMESSAGE* message) {
  if (message == nullptr || site.store == nullptr) return MAPI_E_INVALID_PARAMETER;
  *message = nullptr;
  if (site.unique_name.empty()) {
    // A new message, written by its first SaveChanges.
    if (const HRESULT fault = MapiInjectedFault("IMessage::Create"); fault != S_OK) return fault;
    std::unique_ptr<MimeMessage> model = MimeMessage::CreateEmpty();
    MimeProperty unsent;
    unsent.tag = PR_MESSAGE_FLAGS;
    // A new message starts out as an unsent one that counts as read. It is opened as writable
    // whatever the flags say.
    unsent.number = MSGFLAG_UNSENT | MSGFLAG_READ;
    model->SetProperty(unsent);
    *message = new MessageObject(site, nullptr, std::move(model), "", true, {});
    return S_OK;
  }
  if (const HRESULT fault = MapiInjectedFault("IMessage::Open"); fault != S_OK) return fault;
  MessageInfo info;
  // Comes first because its flags and times are needed for the parse. A failure here is returned
  // without the detail text that follows for unreadable messages.
  HRESULT result = site.store->GetMessageInfo(site.folder, site.unique_name, &info);
  if (FAILED(result)) return result;
  // A message that cannot be opened is named: its store, folder and file.
  const auto named = [&site](HRESULT failure) {
    FolderInfo folder;
    std::string folderName;
    // A failed folder lookup only leaves the name empty in the text; the caller still gets the
    // original failure.
    if (SUCCEEDED(site.store->GetFolder(site.folder, &folder))) EncodeUtf8(folder.name, folderName, false);
    SetMapiFailureDetail(failure, "The message file " + site.unique_name + " of the folder \"" + folderName + "\" in " +
                                      site.store->Location() + " cannot be read as a message.");
    return failure;
  };
  std::string bytes;
  result = site.store->ReadMessage(site.folder, site.unique_name, &bytes);
  if (FAILED(result)) return named(result);
  std::vector<SideProperty> side;
  result = site.store->GetProperties({site.folder, site.unique_name}, &side);
  if (FAILED(result)) return result;
  std::unique_ptr<MimeMessage> model =
      MimeMessage::Parse(bytes, {info.flags, info.created_filetime, info.modified_filetime});
  // Bytes that were read but do not parse are reported as corrupt data, with the same detail text
  // as a failed read.
  if (model == nullptr) return named(MAPI_E_CORRUPT_DATA);
  // Asking for best access gives a writable object, the same as asking to modify.
  const bool writable = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  *message = new MessageObject(site, nullptr, std::move(model), std::move(bytes), writable, std::move(side));
  return S_OK;
}

// Puts a stream of plain RTF over one of compressed RTF. The whole text is unpacked into memory at
// once, and the compressed stream is written only when the commit function runs.
HRESULT WrapCompressedRtf(IStream* compressed, ULONG flags, IStream** rtf) {
  if (rtf == nullptr || compressed == nullptr) return MAPI_E_INVALID_PARAMETER;
  *rtf = nullptr;
  std::string text;
  // With MAPI_CREATE the old content is not read, so the stream starts empty even over bytes that
  // would not unpack.
  if ((flags & MAPI_CREATE) == 0) {
    std::string bytes;
    HRESULT result = ReadAll(compressed, &bytes);
    if (FAILED(result)) return result;
    if (bytes.empty()) return MAPI_E_NOT_FOUND;
    if (DecompressRtf(bytes, text) != CompressedRtfError::kNone) return MAPI_E_CORRUPT_DATA;
  }
  CommitFunction commit;
  // Without either flag the commit function stays empty, and ByteStream then refuses writes.
  if ((flags & (MAPI_MODIFY | MAPI_CREATE)) != 0) {
    const bool uncompressed = (flags & STORE_UNCOMPRESSED_RTF) != 0;
    // Captures a plain pointer; the reference ByteStream takes on the compressed stream keeps it
    // valid.
    commit = [compressed, uncompressed](const std::string& written) -> HRESULT {
      const std::string bytes = uncompressed ? StoreRtfUncompressed(written) : CompressRtf(written);
      // Tested before WriteAll, which would already have cut the stream to zero length.
      if (bytes.empty()) return MAPI_E_TOO_BIG;
      const HRESULT result = WriteAll(compressed, bytes);
      // The compressed stream is committed only after a complete write.
      return FAILED(result) ? result : compressed->Commit(STGC_DEFAULT);
    };
  }
  *rtf = new ByteStream(std::move(text), compressed, std::move(commit));
  return S_OK;
}

}  // namespace platform
