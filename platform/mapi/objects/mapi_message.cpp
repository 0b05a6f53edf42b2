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

constexpr ULONG kDisplayTypeMailUser = 0;

// ---------------------------------------------------------------------------
// Text in the forms MAPI hands it over.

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
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(GetACP(), 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(size, 0)), u'\0');
  if (size > 0) MultiByteToWideChar(GetACP(), 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::u16string TextOfValue(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) == PT_UNICODE && value.Value.lpszW != nullptr) {
    return std::u16string(value.Value.lpszW);
  }
  if (PROP_TYPE(value.ulPropTag) == PT_STRING8 && value.Value.lpszA != nullptr) return Widen(value.Value.lpszA);
  return {};
}

// ---------------------------------------------------------------------------
// MIME model values and MAPI values.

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
  const SCODE code = MAPIAllocateMore(static_cast<ULONG>(bytes.size() + (terminate ? 1 : 0)), chain, &buffer);
  if (code != S_OK) return code;
  auto* target = static_cast<BYTE*>(buffer);
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  if (terminate) target[bytes.size()] = 0;
  *out = target;
  return S_OK;
}

// The model's value as a MAPI value of the wanted tag (PT_UNSPECIFIED: the
// value's own type, text as PT_STRING8 without `unicode`). False when the
// value has no form of that type.
bool ToPropValue(const MimeProperty& property, ULONG want, bool unicode, LPVOID chain, SPropValue* value,
                 HRESULT* result) {
  *result = S_OK;
  ULONG type = PROP_TYPE(property.tag);
  ULONG wantType = PROP_TYPE(want);
  if (wantType == PT_UNSPECIFIED) wantType = type == PT_UNICODE && !unicode ? PT_STRING8 : type;
  value->ulPropTag = PROP_TAG(wantType, PROP_ID(property.tag));
  value->dwAlignPad = 0;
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
      LPVOID buffer = nullptr;
      *result = MAPIAllocateMore(static_cast<ULONG>(std::max<size_t>(property.texts.size(), 1) * sizeof(LPWSTR)), chain,
                                 &buffer);
      if (*result != S_OK) return true;
      auto* texts = static_cast<LPWSTR*>(buffer);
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

// A MAPI value as the model takes it; false for a type it has no form for.
bool FromPropValue(const SPropValue& value, MimeProperty* property) {
  *property = MimeProperty();
  property->tag = value.ulPropTag;
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_I2: property->number = value.Value.i; return true;
    case PT_LONG: property->number = value.Value.l; return true;
    case PT_BOOLEAN: property->number = value.Value.b != 0 ? 1 : 0; return true;
    case PT_I8: property->number = value.Value.li.QuadPart; return true;
    case PT_SYSTIME:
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
      if (value.Value.bin.cb > 0 && value.Value.bin.lpb == nullptr) return false;
      property->bytes.assign(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
      return true;
    case PT_MV_UNICODE:
      for (ULONG i = 0; i < value.Value.MVszW.cValues; ++i) {
        if (value.Value.MVszW.lppszW == nullptr || value.Value.MVszW.lppszW[i] == nullptr) return false;
        property->texts.emplace_back(value.Value.MVszW.lppszW[i]);
      }
      return true;
    case PT_MV_STRING8:
      property->tag = CHANGE_PROP_TYPE(value.ulPropTag, PT_MV_UNICODE);
      for (ULONG i = 0; i < value.Value.MVszA.cValues; ++i) {
        if (value.Value.MVszA.lppszA == nullptr || value.Value.MVszA.lppszA[i] == nullptr) return false;
        property->texts.push_back(Widen(value.Value.MVszA.lppszA[i]));
      }
      return true;
    default: return false;
  }
}

// The tag of a text property in the width the caller asked for.
ULONG TextTag(ULONG id, bool unicode) { return PROP_TAG(unicode ? PT_UNICODE : PT_STRING8, id); }

// ---------------------------------------------------------------------------
// A stream over the bytes of one property.

using CommitFunction = std::function<HRESULT(const std::string&)>;

class ByteStream : public MapiObject<IStream> {
 public:
  // `keep` (may be null) is held while the stream lives; `commit` (may be
  // empty: read only) takes the bytes on Commit.
  ByteStream(std::string bytes, IUnknown* keep, CommitFunction commit)
      : m_bytes(std::move(bytes)), m_keep(keep), m_commit(std::move(commit)) {
    if (m_keep != nullptr) m_keep->AddRef();
  }
  ~ByteStream() override {
    if (m_keep != nullptr) m_keep->Release();
  }

  HRESULT Read(void* data, ULONG count, ULONG* read) override {
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const size_t taken = std::min<size_t>(available, count);
    if (taken > 0) std::memcpy(data, m_bytes.data() + m_position, taken);
    m_position += taken;
    if (read != nullptr) *read = static_cast<ULONG>(taken);
    return S_OK;
  }
  HRESULT Write(const void* data, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (!m_commit) return STG_E_ACCESSDENIED;
    if (data == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    if (m_position + count > m_bytes.size()) m_bytes.resize(m_position + count);
    if (count > 0) std::memcpy(m_bytes.data() + m_position, data, count);
    m_position += count;
    if (written != nullptr) *written = count;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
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
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!m_commit) return STG_E_ACCESSDENIED;
    m_bytes.resize(static_cast<size_t>(size.QuadPart));
    return S_OK;
  }
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const size_t taken = static_cast<size_t>(std::min<ULONGLONG>(available, count.QuadPart));
    ULONG done = 0;
    const HRESULT result =
        taken > 0 ? target->Write(m_bytes.data() + m_position, static_cast<ULONG>(taken), &done) : S_OK;
    m_position += taken;
    if (read != nullptr) read->QuadPart = taken;
    if (written != nullptr) written->QuadPart = done;
    return result;
  }
  HRESULT Commit(DWORD) override { return m_commit ? m_commit(m_bytes) : S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG();
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = m_bytes.size();
    stat->grfMode = m_commit ? STGM_READWRITE : STGM_READ;
    return S_OK;
  }
  HRESULT Clone(IStream** stream) override {
    if (stream != nullptr) *stream = nullptr;
    return STG_E_INVALIDFUNCTION;
  }

 private:
  std::string m_bytes;
  size_t m_position = 0;
  IUnknown* m_keep;
  CommitFunction m_commit;
};

// Reads a stream from its position to its end.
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
  if (SUCCEEDED(result) && written != bytes.size()) result = STG_E_MEDIUMFULL;
  return result;
}

// The bytes a stream over a property holds: binary as it is, wide text as
// UTF-16 (little-endian), 8-bit text as it is.
std::string StreamBytes(const SPropValue& value) {
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_BINARY: return std::string(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
    case PT_UNICODE: {
      std::string bytes;
      for (const char16_t* c = value.Value.lpszW; c != nullptr && *c != u'\0'; ++c) {
        bytes += static_cast<char>(*c & 0xFF);
        bytes += static_cast<char>(*c >> 8);
      }
      return bytes;
    }
    case PT_STRING8: return value.Value.lpszA != nullptr ? std::string(value.Value.lpszA) : std::string();
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// What messages and attachments share: the IMAPIProp calls over three
// hooks (find a value, set a value, delete a value) and a tag list.

template <class I>
class PropObject : public MapiObject<I> {
 public:
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override {
    return NewMapiError(result, flags, error);
  }

  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
    *count = 0;
    *values = nullptr;
    if (const HRESULT fault = MapiInjectedFault(Method("GetProps")); fault != S_OK) return fault;
    const bool unicode = (flags & MAPI_UNICODE) != 0;
    std::vector<ULONG> wanted;
    if (tags != nullptr) {
      wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
    } else {
      wanted = Tags(unicode);
    }
    LPVOID buffer = nullptr;
    const ULONG size = static_cast<ULONG>(std::max<size_t>(wanted.size(), 1) * sizeof(SPropValue));
    if (const SCODE code = MAPIAllocateBuffer(size, &buffer); code != S_OK) return code;
    auto* array = static_cast<SPropValue*>(buffer);
    bool missing = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      HRESULT result = S_OK;
      if (!FindValue(wanted[i], unicode, buffer, &array[i], &result)) {
        array[i] = NotFoundValue(wanted[i]);
        missing = true;
      }
      if (result != S_OK) {
        MAPIFreeBuffer(buffer);
        return result;
      }
    }
    *count = static_cast<ULONG>(wanted.size());
    *values = array;
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
  }

  HRESULT GetPropList(ULONG flags, LPSPropTagArray* tags) override {
    if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
    *tags = nullptr;
    const std::vector<ULONG> list = Tags((flags & MAPI_UNICODE) != 0);
    return NewPropTagArray(static_cast<ULONG>(list.size()), list.data(), tags);
  }

  HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override {
    if (problems != nullptr) *problems = nullptr;
    if (count > 0 && values == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT fault = MapiInjectedFault(Method("SetProps")); fault != S_OK) return fault;
    if (!Writable()) return MAPI_E_NO_ACCESS;
    std::vector<SPropProblem> found;
    for (ULONG i = 0; i < count; ++i) {
      const SCODE code = SetValue(values[i]);
      if (code != S_OK) found.push_back({i, values[i].ulPropTag, code});
    }
    return Problems(found, problems);
  }

  HRESULT DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) override {
    if (problems != nullptr) *problems = nullptr;
    if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT fault = MapiInjectedFault(Method("DeleteProps")); fault != S_OK) return fault;
    if (!Writable()) return MAPI_E_NO_ACCESS;
    std::vector<SPropProblem> found;
    for (ULONG i = 0; i < tags->cValues; ++i) {
      const SCODE code = DeleteValue(tags->aulPropTag[i]);
      if (code != S_OK) found.push_back({i, tags->aulPropTag[i], code});
    }
    return Problems(found, problems);
  }

  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags, LPUNKNOWN* object) override {
    if (object == nullptr || iid == nullptr) return MAPI_E_INVALID_PARAMETER;
    *object = nullptr;
    if (const HRESULT fault = MapiInjectedFault(Method("OpenProperty")); fault != S_OK) return fault;
    if (*iid != IID_IStream) return OpenOther(tag, *iid, flags, object);
    const ULONG type = PROP_TYPE(tag);
    if (type != PT_BINARY && type != PT_UNICODE && type != PT_STRING8) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    const bool modify = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
    if (modify && !Writable()) return MAPI_E_NO_ACCESS;
    std::string bytes;
    if ((flags & MAPI_CREATE) == 0) {
      LPVOID buffer = nullptr;
      if (const SCODE code = MAPIAllocateBuffer(sizeof(SPropValue), &buffer); code != S_OK) return code;
      HRESULT result = S_OK;
      const bool present = FindValue(tag, type == PT_UNICODE, buffer, static_cast<SPropValue*>(buffer), &result);
      if (present && result == S_OK) bytes = StreamBytes(*static_cast<SPropValue*>(buffer));
      MAPIFreeBuffer(buffer);
      if (result != S_OK) return result;
      if (!present) return MAPI_E_NOT_FOUND;
    }
    CommitFunction commit;
    if (modify) {
      commit = [this, tag](const std::string& written) -> HRESULT {
        SPropValue value{};
        value.ulPropTag = tag;
        std::u16string text;
        std::string narrow;
        if (PROP_TYPE(tag) == PT_BINARY) {
          value.Value.bin.cb = static_cast<ULONG>(written.size());
          value.Value.bin.lpb = reinterpret_cast<LPBYTE>(const_cast<char*>(written.data()));
        } else if (PROP_TYPE(tag) == PT_UNICODE) {
          for (size_t i = 0; i + 1 < written.size(); i += 2) {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(written[i]) |
                                                     static_cast<unsigned char>(written[i + 1]) << 8);
            if (c == u'\0') break;
            text += c;
          }
          value.Value.lpszW = text.data();
        } else {
          narrow = written.substr(0, written.find('\0'));
          value.Value.lpszA = narrow.data();
        }
        const SCODE code = SetValue(value);
        return code == S_OK ? S_OK : code;
      };
    }
    *object = static_cast<IStream*>(
        new ByteStream(std::move(bytes), static_cast<IUnknown*>(static_cast<I*>(this)), std::move(commit)));
    return S_OK;
  }

  HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                 LPSPropProblemArray* problems) override {
    if (problems != nullptr) *problems = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                    LPSPropProblemArray* problems) override {
    if (problems != nullptr) *problems = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 protected:
  // The value of the tag into *value (contents on chain); false when the
  // object has none. *result is set on an allocation failure.
  virtual bool FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) = 0;
  virtual SCODE SetValue(const SPropValue& value) = 0;
  virtual SCODE DeleteValue(ULONG tag) = 0;
  virtual std::vector<ULONG> Tags(bool unicode) = 0;
  virtual bool Writable() const = 0;
  virtual const char* Interface() const = 0;
  virtual HRESULT OpenOther(ULONG, REFIID, ULONG, LPUNKNOWN*) { return MAPI_E_INTERFACE_NOT_SUPPORTED; }

  // "IMessage::GetProps" and so on.
  const char* Method(const char* name) {
    m_method = std::string(Interface()) + "::" + name;
    return m_method.c_str();
  }

  static HRESULT Problems(const std::vector<SPropProblem>& found, LPSPropProblemArray* problems) {
    if (found.empty() || problems == nullptr) return S_OK;
    LPVOID buffer = nullptr;
    const ULONG size = static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + found.size() * sizeof(SPropProblem));
    if (const SCODE code = MAPIAllocateBuffer(size, &buffer); code != S_OK) return code;
    auto* array = static_cast<SPropProblemArray*>(buffer);
    array->cProblem = static_cast<ULONG>(found.size());
    std::copy(found.begin(), found.end(), array->aProblem);
    *problems = array;
    return S_OK;
  }

 private:
  std::string m_method;
};

// A value made from a model property, when the tag's ID matches.
bool FromModel(const MimeProperty& property, ULONG tag, bool unicode, LPVOID chain, SPropValue* value,
               HRESULT* result) {
  return ToPropValue(property, tag, unicode, chain, value, result);
}

class MessageObject;

// ---------------------------------------------------------------------------

class AttachObject : public PropObject<IAttach> {
 public:
  AttachObject(MessageObject* message, LONG number, bool created, bool writable);
  ~AttachObject() override;

  HRESULT SaveChanges(ULONG flags) override;
  HRESULT GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG* count, LPMAPINAMEID** names) override {
    if (count != nullptr) *count = 0;
    if (names != nullptr) *names = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray* tags) override {
    if (tags != nullptr) *tags = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 protected:
  bool FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) override;
  SCODE SetValue(const SPropValue& value) override;
  SCODE DeleteValue(ULONG tag) override;
  std::vector<ULONG> Tags(bool unicode) override;
  bool Writable() const override { return m_writable; }
  const char* Interface() const override { return "IAttach"; }
  HRESULT OpenOther(ULONG tag, REFIID iid, ULONG flags, LPUNKNOWN* object) override;

 private:
  MimeMessage& Model();

  MessageObject* m_message;  // one reference held
  LONG m_number;
  bool m_created;
  bool m_saved = false;
  bool m_writable;
  std::vector<MimeProperty> m_pending;  // changes not yet saved into the message
  std::set<ULONG> m_pendingIds;
};

// ---------------------------------------------------------------------------

class MessageObject : public PropObject<IMessage> {
 public:
  // `owner` (may be null) is held while the message lives: the attachment
  // of an embedded message.
  MessageObject(const StoreMessageSite& site, IUnknown* owner, std::unique_ptr<MimeMessage> model, std::string original,
                bool writable, std::vector<SideProperty> side)
      : m_site(site),
        m_owner(owner),
        m_uniqueName(site.unique_name),
        m_model(std::move(model)),
        m_original(std::move(original)),
        m_originalFlags(m_model->MaildirFlags()),
        m_writable(writable) {
    if (m_owner != nullptr) m_owner->AddRef();
    for (SideProperty& property : side) m_side[PROP_ID(property.tag)] = std::move(property);
  }
  ~MessageObject() override {
    if (m_owner != nullptr) m_owner->Release();
  }

  MimeMessage& Model() { return *m_model; }
  bool CanWrite() const { return m_writable; }

  HRESULT SaveChanges(ULONG) override {
    if (const HRESULT fault = MapiInjectedFault("IMessage::SaveChanges"); fault != S_OK) return fault;
    if (!m_writable || m_site.store == nullptr) return MAPI_E_NO_ACCESS;
    StoreBackend& store = *m_site.store;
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
      if (bytes != m_original) {
        std::string name;
        result = store.WriteMessage(m_site.folder, bytes, flags, m_uniqueName, &name);
      } else if (flags != m_originalFlags) {
        result = store.SetFlags(m_site.folder, m_uniqueName, flags);
      }
      if (FAILED(result)) {
        Restore(owner, before, absent);
        return result;
      }
    }
    for (auto& [id, property] : m_sideSet) m_side[id] = property;
    for (const ULONG tag : m_sideDeleted) m_side.erase(PROP_ID(tag));
    m_sideSet.clear();
    m_sideDeleted.clear();
    m_original = bytes;
    m_originalFlags = flags;
    return S_OK;
  }

  // A message first saved gets the Date, From and Message-ID it lacks: the
  // time now, the address of the mailbox whose store it is saved in, and a
  // random ID at this machine's name.
  void AddMissingOrigin() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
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

  HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID, ULONG, ULONG* count, LPMAPINAMEID** names) override {
    if (count == nullptr || names == nullptr || tags == nullptr || *tags == nullptr) return MAPI_E_NO_SUPPORT;
    *count = 0;
    *names = nullptr;
    if (m_site.store == nullptr) return MAPI_E_NO_SUPPORT;
    const ULONG n = (*tags)->cValues;
    LPVOID buffer = nullptr;
    if (const SCODE code = MAPIAllocateBuffer(std::max<ULONG>(n, 1) * sizeof(LPMAPINAMEID), &buffer); code != S_OK) {
      return code;
    }
    auto* array = static_cast<LPMAPINAMEID*>(buffer);
    bool missing = false;
    for (ULONG i = 0; i < n; ++i) {
      array[i] = nullptr;
      PropertyName name;
      const ULONG id = PROP_ID((*tags)->aulPropTag[i]);
      if (id < MAPI_FIRST_NAMED_PROP_ID || FAILED(m_site.store->NamedPropertyName(static_cast<USHORT>(id), &name))) {
        missing = true;
        continue;
      }
      LPVOID entry = nullptr;
      LPVOID guid = nullptr;
      if (MAPIAllocateMore(sizeof(MAPINAMEID), buffer, &entry) != S_OK ||
          MAPIAllocateMore(sizeof(GUID), buffer, &guid) != S_OK) {
        MAPIFreeBuffer(buffer);
        return MAPI_E_NOT_ENOUGH_MEMORY;
      }
      auto* named = static_cast<MAPINAMEID*>(entry);
      *static_cast<GUID*>(guid) = name.set;
      named->lpguid = static_cast<GUID*>(guid);
      named->ulKind = name.is_string ? MNID_STRING : MNID_ID;
      if (name.is_string) {
        if (CopyText(name.name, buffer, &named->Kind.lpwstrName) != S_OK) {
          MAPIFreeBuffer(buffer);
          return MAPI_E_NOT_ENOUGH_MEMORY;
        }
      } else {
        named->Kind.lID = name.id;
      }
      array[i] = named;
    }
    *count = n;
    *names = array;
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
  }

  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override {
    if (tags == nullptr || (count > 0 && names == nullptr)) return MAPI_E_INVALID_PARAMETER;
    *tags = nullptr;
    if (const HRESULT fault = MapiInjectedFault("IMessage::GetIDsFromNames"); fault != S_OK) return fault;
    if (m_site.store == nullptr || count == 0) return MAPI_E_NO_SUPPORT;
    std::vector<ULONG> found(count, PROP_TAG(PT_ERROR, 0));
    bool missing = false;
    for (ULONG i = 0; i < count; ++i) {
      PropertyName name;
      if (!NameOf(names[i], &name)) {
        missing = true;
        continue;
      }
      // The categories are the Keywords header: their name always has an id.
      const bool create = (flags & MAPI_CREATE) != 0 || IsKeywords(name);
      USHORT id = 0;
      if (SUCCEEDED(m_site.store->NamedPropertyId(name, create, &id))) {
        found[i] = PROP_TAG(PT_UNSPECIFIED, id);
      } else {
        missing = true;
      }
    }
    const HRESULT result = NewPropTagArray(count, found.data(), tags);
    if (FAILED(result)) return result;
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
  }

  HRESULT GetAttachmentTable(ULONG flags, LPMAPITABLE* table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    *table = nullptr;
    if (const HRESULT fault = MapiInjectedFault("IMessage::GetAttachmentTable"); fault != S_OK) return fault;
    const bool unicode = (flags & MAPI_UNICODE) != 0;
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

  HRESULT OpenAttach(ULONG number, LPCIID, ULONG flags, LPATTACH* attach) override {
    if (attach == nullptr) return MAPI_E_INVALID_PARAMETER;
    *attach = nullptr;
    if (const HRESULT fault = MapiInjectedFault("IMessage::OpenAttach"); fault != S_OK) return fault;
    if (!m_model->HasAttachment(static_cast<LONG>(number))) return MAPI_E_NOT_FOUND;
    const bool writable = m_writable && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
    *attach = new AttachObject(this, static_cast<LONG>(number), false, writable);
    return S_OK;
  }

  HRESULT CreateAttach(LPCIID, ULONG, ULONG* number, LPATTACH* attach) override {
    if (attach == nullptr || number == nullptr) return MAPI_E_INVALID_PARAMETER;
    *attach = nullptr;
    if (const HRESULT fault = MapiInjectedFault("IMessage::CreateAttach"); fault != S_OK) return fault;
    if (!m_writable) return MAPI_E_NO_ACCESS;
    const LONG made = m_model->CreateAttachment();
    *number = static_cast<ULONG>(made);
    *attach = new AttachObject(this, made, true, true);
    return S_OK;
  }

  HRESULT DeleteAttach(ULONG number, ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
    if (const HRESULT fault = MapiInjectedFault("IMessage::DeleteAttach"); fault != S_OK) return fault;
    if (!m_writable) return MAPI_E_NO_ACCESS;
    return m_model->DeleteAttachment(static_cast<LONG>(number)) ? S_OK : MAPI_E_NOT_FOUND;
  }

  HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) override {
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
        property->tag = PROP_TAG(PROP_TYPE(tag) == PT_STRING8 ? PT_UNICODE : PROP_TYPE(tag), PROP_ID(tag));
        switch (PROP_ID(tag)) {
          case PROP_ID(PR_ROWID): property->number = static_cast<LONG>(i); return true;
          case PROP_ID(PR_DISPLAY_NAME):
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

  HRESULT ModifyRecipients(ULONG flags, LPADRLIST mods) override {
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
        if (rowId->Value.l < 0 || static_cast<size_t>(rowId->Value.l) >= current.size()) return MAPI_E_NOT_FOUND;
        removed[static_cast<size_t>(rowId->Value.l)] = true;
        if ((flags & MODRECIP_REMOVE) != 0) continue;
      }
      MimeRecipient recipient;
      if (!RecipientOf(entry, &recipient)) return MAPI_E_INVALID_PARAMETER;
      if ((flags & MODRECIP_MODIFY) != 0) {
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

  // The stand-in transport (store_backend.h): the message goes out from the
  // mailbox it was made in, with that mailbox as its sender whatever the
  // message says (a mailbox sends as itself only); it is saved, then
  // handed to the mail transfer agent for the outside addresses among its
  // recipients, then delivered whole into each other recipient's Inbox.
  // Every recipient is found before anything is sent: one that names no
  // mailbox and is no outside address fails the submit and nothing is sent;
  // so does a failed hand-over (an outside address that cannot be handed
  // over among them), which comes before any delivery.
  HRESULT SubmitMessage(ULONG) override {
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
      if (found == MAPI_E_NOT_FOUND && IsOutsideAddress(recipient.address)) {
        if (std::find(outside.begin(), outside.end(), recipient.address) == outside.end()) {
          outside.push_back(recipient.address);
        }
        continue;
      }
      if (FAILED(found)) return found;
      if (std::find(targets.begin(), targets.end(), folder) == targets.end()) targets.push_back(folder);
    }
    MimeProperty sender;
    sender.tag = PR_SENDER_EMAIL_ADDRESS_W;
    sender.text = MailboxTransportAddress(from.server, from.mailbox);
    m_model->SetProperty(sender);
    const HRESULT saved = SaveChanges(0);
    if (FAILED(saved)) return saved;
    const std::string bytes = m_model->Serialize();
    if (!outside.empty()) {
      std::string failure;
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

  // What becomes of a submitted message, as the spooler does it: deleted
  // with PR_DELETE_AFTER_SUBMIT, else moved into the folder of
  // PR_SENTMAIL_ENTRYID (a folder of its own store), else left where it is.
  HRESULT FileAfterSubmit() {
    if (m_site.store == nullptr || m_uniqueName.empty()) return S_OK;
    SizedSPropTagArray(2, tags) = {2, {PR_DELETE_AFTER_SUBMIT, PR_SENTMAIL_ENTRYID}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    const HRESULT read = GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values);
    if (FAILED(read)) return read;
    const bool remove = count == 2 && values[0].ulPropTag == PR_DELETE_AFTER_SUBMIT && values[0].Value.b != 0;
    std::string sentItems;
    if (count == 2 && values[1].ulPropTag == PR_SENTMAIL_ENTRYID) {
      sentItems.assign(reinterpret_cast<const char*>(values[1].Value.bin.lpb), values[1].Value.bin.cb);
    }
    MAPIFreeBuffer(values);
    if (remove) return m_site.store->DeleteMessage(m_site.folder, m_uniqueName);
    if (sentItems.empty()) return S_OK;
    EntryIdParts parts;
    if (!ParseEntryId(sentItems.data(), static_cast<ULONG>(sentItems.size()), &parts) ||
        parts.kind != EntryKind::kFolder || !(parts.store == m_site.store->StoreGuid())) {
      return MAPI_E_INVALID_ENTRYID;
    }
    if (parts.folder == m_site.folder) return S_OK;
    std::string filed;
    const HRESULT moved = m_site.store->MoveMessage(m_site.folder, m_uniqueName, *m_site.store, parts.folder, &filed);
    if (FAILED(moved)) return moved;
    m_site.folder = parts.folder;
    m_uniqueName = filed;
    return S_OK;
  }

  HRESULT SetReadFlag(ULONG flags) override {
    if (const HRESULT fault = MapiInjectedFault("IMessage::SetReadFlag"); fault != S_OK) return fault;
    if ((flags & GENERATE_RECEIPT_ONLY) != 0) return S_OK;
    MimeProperty value;
    m_model->GetProperty(PR_MESSAGE_FLAGS, value);
    const bool read = (flags & CLEAR_READ_FLAG) == 0;
    value.number = read ? (value.number | MSGFLAG_READ) : (value.number & ~static_cast<LONGLONG>(MSGFLAG_READ));
    m_model->SetProperty(value);
    // The read state takes effect at once, without SaveChanges.
    if (m_site.store != nullptr && !m_uniqueName.empty()) {
      const std::string wanted = ReadFlags(m_originalFlags, read);
      if (wanted != m_originalFlags) {
        const HRESULT result = m_site.store->SetFlags(m_site.folder, m_uniqueName, wanted);
        if (FAILED(result)) return result;
        m_originalFlags = wanted;
      }
    }
    return S_OK;
  }

  // The categories' named id of this store, 0 before it is known.
  bool IsKeywordsId(ULONG id) {
    if (id < MAPI_FIRST_NAMED_PROP_ID || m_site.store == nullptr) return false;
    const auto known = m_namedIsKeywords.find(id);
    if (known != m_namedIsKeywords.end()) return known->second;
    PropertyName name;
    const bool keywords =
        SUCCEEDED(m_site.store->NamedPropertyName(static_cast<USHORT>(id), &name)) && IsKeywords(name);
    m_namedIsKeywords[id] = keywords;
    return keywords;
  }

 protected:
  bool FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) override {
    *result = S_OK;
    const ULONG id = PROP_ID(tag);
    // Side properties (changed or kept).
    if (m_sideDeleted.count(id) == 0) {
      auto it = m_sideSet.find(id);
      const SideProperty* side = nullptr;
      if (it != m_sideSet.end()) {
        side = &it->second;
      } else if (const auto kept = m_side.find(id); kept != m_side.end()) {
        side = &kept->second;
      }
      if (side != nullptr) {
        const ULONG type = PROP_TYPE(tag);
        if (type == PT_UNSPECIFIED || type == PROP_TYPE(side->tag)) {
          *result = DecodePropValue(side->tag, side->value, chain, value);
          return true;
        }
        if ((type == PT_UNICODE || type == PT_STRING8) &&
            (PROP_TYPE(side->tag) == PT_UNICODE || PROP_TYPE(side->tag) == PT_STRING8)) {
          SPropValue stored{};
          *result = DecodePropValue(side->tag, side->value, chain, &stored);
          if (*result != S_OK) return true;
          MimeProperty text;
          text.tag = PROP_TAG(PT_UNICODE, id);
          text.text = TextOfValue(stored);
          return ToPropValue(text, tag, unicode, chain, value, result);
        }
        return false;
      }
    }
    // What the store says of the message.
    MimeProperty property;
    switch (tag == PROP_TAG(PT_UNSPECIFIED, id) ? PROP_TAG(PT_LONG, id) : tag) {
      case PR_OBJECT_TYPE:
        property.tag = PR_OBJECT_TYPE;
        property.number = MAPI_MESSAGE;
        return FromModel(property, tag, unicode, chain, value, result);
      case PR_ACCESS:
        property.tag = PR_ACCESS;
        property.number = m_writable ? (MAPI_ACCESS_MODIFY | MAPI_ACCESS_READ | MAPI_ACCESS_DELETE) : MAPI_ACCESS_READ;
        return FromModel(property, tag, unicode, chain, value, result);
      case PR_ACCESS_LEVEL:
        property.tag = PR_ACCESS_LEVEL;
        property.number = m_writable ? 1 : 0;
        return FromModel(property, tag, unicode, chain, value, result);
      case PR_MSG_STATUS:
        property.tag = PR_MSG_STATUS;
        property.number = 0;
        return FromModel(property, tag, unicode, chain, value, result);
      case PR_STORE_SUPPORT_MASK:
        if (m_site.store == nullptr) return false;
        property.tag = PR_STORE_SUPPORT_MASK;
        property.number = SupportMask(*m_site.store);
        return FromModel(property, tag, unicode, chain, value, result);
      default: break;
    }
    std::string binary;
    bool identity = true;
    if (id == PROP_ID(PR_ENTRYID) || id == PROP_ID(PR_RECORD_KEY) || id == PROP_ID(PR_INSTANCE_KEY)) {
      if (m_uniqueName.empty() || m_site.store == nullptr) return false;
      binary = MakeMessageEntryId(m_site.store->StoreGuid(), m_site.folder, m_uniqueName);
    } else if (id == PROP_ID(PR_PARENT_ENTRYID)) {
      binary = m_site.folder_entry_id;
    } else if (id == PROP_ID(PR_STORE_ENTRYID)) {
      binary = m_site.store_entry_id;
    } else if (id == PROP_ID(PR_STORE_RECORD_KEY)) {
      if (m_site.store == nullptr) return false;
      const GUID guid = m_site.store->StoreGuid();
      binary.assign(reinterpret_cast<const char*>(&guid), sizeof(guid));
    } else {
      identity = false;
    }
    if (identity) {
      if (binary.empty()) return false;
      property.tag = PROP_TAG(PT_BINARY, id);
      property.bytes = std::move(binary);
      return FromModel(property, tag, unicode, chain, value, result);
    }
    if (IsKeywordsId(id)) {
      property.tag = PROP_TAG(PT_MV_UNICODE, id);
      property.texts = m_model->Keywords();
      if (property.texts.empty()) return false;
      return FromModel(property, tag, unicode, chain, value, result);
    }
    if (!m_model->GetProperty(tag, property)) return false;
    return FromModel(property, tag, unicode, chain, value, result);
  }

  SCODE SetValue(const SPropValue& value) override {
    const ULONG id = PROP_ID(value.ulPropTag);
    const ULONG type = PROP_TYPE(value.ulPropTag);
    if (type == PT_ERROR || type == PT_OBJECT || type == PT_UNSPECIFIED) return MAPI_E_INVALID_TYPE;
    if (IsComputed(id)) return MAPI_E_COMPUTED;
    MimeProperty property;
    if (IsKeywordsId(id)) {
      if (!FromPropValue(value, &property) || PROP_TYPE(property.tag) != PT_MV_UNICODE) return MAPI_E_BAD_VALUE;
      m_model->SetKeywords(property.texts);
      return S_OK;
    }
    if (FromPropValue(value, &property)) {
      switch (m_model->SetProperty(property)) {
        case MimeSetResult::kDone:
          m_sideSet.erase(id);
          if (m_side.count(id) != 0) m_sideDeleted.insert(id);
          return S_OK;
        case MimeSetResult::kBadValue: return MAPI_E_BAD_VALUE;
        case MimeSetResult::kNotHeld: break;
      }
    }
    SideProperty side;
    side.tag = value.ulPropTag;
    const HRESULT encoded = EncodePropValue(value, &side.value);
    if (FAILED(encoded)) return encoded;
    m_sideSet[id] = std::move(side);
    m_sideDeleted.erase(id);
    return S_OK;
  }

  SCODE DeleteValue(ULONG tag) override {
    const ULONG id = PROP_ID(tag);
    if (IsComputed(id)) return MAPI_E_COMPUTED;
    if (IsKeywordsId(id)) {
      m_model->SetKeywords({});
      return S_OK;
    }
    if (m_sideSet.count(id) != 0 || m_side.count(id) != 0) {
      m_sideSet.erase(id);
      if (m_side.count(id) != 0) m_sideDeleted.insert(id);
      return S_OK;
    }
    m_model->DeleteProperty(tag);
    return S_OK;
  }

  std::vector<ULONG> Tags(bool unicode) override {
    std::vector<ULONG> tags = {PR_OBJECT_TYPE, PR_ACCESS, PR_ACCESS_LEVEL, PR_MSG_STATUS};
    if (m_site.store != nullptr) {
      tags.push_back(PR_STORE_SUPPORT_MASK);
      tags.push_back(PR_STORE_RECORD_KEY);
    }
    if (!m_uniqueName.empty() && m_site.store != nullptr) {
      tags.push_back(PR_ENTRYID);
      tags.push_back(PR_RECORD_KEY);
    }
    if (!m_site.folder_entry_id.empty()) tags.push_back(PR_PARENT_ENTRYID);
    if (!m_site.store_entry_id.empty()) tags.push_back(PR_STORE_ENTRYID);
    std::set<ULONG> ids;
    for (const ULONG tag : tags) ids.insert(PROP_ID(tag));
    auto add = [&](ULONG tag) {
      if (!ids.insert(PROP_ID(tag)).second) return;
      if (PROP_TYPE(tag) == PT_UNICODE && !unicode) tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
      tags.push_back(tag);
    };
    for (const auto& [id, property] : m_sideSet) add(property.tag);
    for (const auto& [id, property] : m_side) {
      if (m_sideDeleted.count(id) == 0) add(property.tag);
    }
    for (const ULONG tag : m_model->PropertyTags()) add(tag);
    return tags;
  }

  bool Writable() const override { return m_writable; }
  const char* Interface() const override { return "IMessage"; }

 private:
  static bool IsKeywords(const PropertyName& name) {
    if (!(name.set == PS_PUBLIC_STRINGS) || !name.is_string || name.name.size() != 8) return false;
    return EqualsNoCaseAscii(name.name, u"keywords");
  }

  static bool NameOf(const MAPINAMEID* named, PropertyName* name) {
    if (named == nullptr || named->lpguid == nullptr) return false;
    name->set = *named->lpguid;
    if (named->ulKind == MNID_STRING) {
      if (named->Kind.lpwstrName == nullptr) return false;
      name->is_string = true;
      name->name = named->Kind.lpwstrName;
      return true;
    }
    if (named->ulKind != MNID_ID) return false;
    name->id = named->Kind.lID;
    return true;
  }

  static bool IsComputed(ULONG id) {
    static const ULONG kComputed[] = {PROP_ID(PR_ENTRYID),
                                      PROP_ID(PR_RECORD_KEY),
                                      PROP_ID(PR_INSTANCE_KEY),
                                      PROP_ID(PR_PARENT_ENTRYID),
                                      PROP_ID(PR_STORE_ENTRYID),
                                      PROP_ID(PR_STORE_RECORD_KEY),
                                      PROP_ID(PR_OBJECT_TYPE),
                                      PROP_ID(PR_ACCESS),
                                      PROP_ID(PR_ACCESS_LEVEL),
                                      PROP_ID(PR_STORE_SUPPORT_MASK),
                                      PROP_ID(PR_MESSAGE_SIZE),
                                      PROP_ID(PR_HASATTACH),
                                      PROP_ID(PR_DISPLAY_TO),
                                      PROP_ID(PR_DISPLAY_CC),
                                      PROP_ID(PR_DISPLAY_BCC),
                                      PROP_ID(PR_TRANSPORT_MESSAGE_HEADERS),
                                      PROP_ID(PR_NORMALIZED_SUBJECT),
                                      PROP_ID(PR_SUBJECT_PREFIX)};
    return std::find(std::begin(kComputed), std::end(kComputed), id) != std::end(kComputed);
  }

  static std::string ReadFlags(std::string flags, bool read) {
    const size_t at = flags.find('S');
    if (read && at == std::string::npos) {
      flags += 'S';
      std::sort(flags.begin(), flags.end());
    } else if (!read && at != std::string::npos) {
      flags.erase(at, 1);
    }
    return flags;
  }

  static bool RecipientOf(const ADRENTRY& entry, MimeRecipient* recipient) {
    auto text = [&](ULONG id) -> std::u16string {
      const SPropValue* value = FindProp(entry.cValues, entry.rgPropVals, PROP_TAG(PT_UNICODE, id));
      if (value == nullptr) value = FindProp(entry.cValues, entry.rgPropVals, PROP_TAG(PT_STRING8, id));
      return value != nullptr ? TextOfValue(*value) : std::u16string();
    };
    recipient->name = text(PROP_ID(PR_DISPLAY_NAME));
    recipient->address = text(PROP_ID(PR_EMAIL_ADDRESS));
    if (recipient->address.empty()) recipient->address = text(PROP_ID(PR_SMTP_ADDRESS));
    const SPropValue* type = FindProp(entry.cValues, entry.rgPropVals, PR_RECIPIENT_TYPE);
    recipient->type = type != nullptr ? static_cast<LONG>(type->Value.l & 0x3) : static_cast<LONG>(MAPI_TO);
    if (recipient->name == recipient->address) recipient->name.clear();
    return !recipient->address.empty() && recipient->type >= 1;
  }

  template <class Fill>
  static HRESULT AddModelRow(const ULONG* columns, ULONG count, bool unicode, MapiRowList& rows, Fill fill) {
    LPVOID buffer = nullptr;
    if (const SCODE code = MAPIAllocateBuffer(count * sizeof(SPropValue), &buffer); code != S_OK) return code;
    auto* values = static_cast<SPropValue*>(buffer);
    HRESULT result = S_OK;
    for (ULONG i = 0; i < count && result == S_OK; ++i) {
      MimeProperty property;
      const ULONG asked = PROP_TYPE(columns[i]) == PT_STRING8 ? CHANGE_PROP_TYPE(columns[i], PT_UNICODE) : columns[i];
      if (!fill(asked, &property) || !ToPropValue(property, columns[i], unicode, buffer, &values[i], &result)) {
        values[i] = NotFoundValue(columns[i]);
      }
    }
    if (result == S_OK) result = rows.AddRow(count, values);
    MAPIFreeBuffer(buffer);
    return result;
  }

  static HRESULT MakeTable(const std::shared_ptr<MapiRowList>& rows, const ULONG* columns, ULONG count,
                           LPMAPITABLE* table) {
    LPSPropTagArray tags = nullptr;
    HRESULT result = NewPropTagArray(count, columns, &tags);
    if (FAILED(result)) return result;
    result = CreateMapiTable(rows, tags, table);
    MAPIFreeBuffer(tags);
    return result;
  }

  void Restore(const PropertyOwner& owner, const std::vector<SideProperty>& before, const std::vector<ULONG>& absent) {
    if (!absent.empty()) m_site.store->DeleteProperties(owner, absent);
    if (!before.empty()) m_site.store->SetProperties(owner, before);
  }

  // What the stores of the library support; the same as the store object
  // answers.
  static LONG SupportMask(const StoreBackend& store) {
    return static_cast<LONG>(STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK | STORE_CREATE_OK | STORE_ATTACH_OK |
                             STORE_NOTIFY_OK | STORE_MV_PROPS_OK | STORE_RTF_OK | STORE_RESTRICTION_OK | STORE_SORT_OK |
                             STORE_HTML_OK | STORE_UNICODE_OK |
                             (store.Kind() == StoreKind::kPublicFolders ? STORE_PUBLIC_FOLDERS : 0));
  }

  StoreMessageSite m_site;
  IUnknown* m_owner;
  std::string m_uniqueName;
  std::unique_ptr<MimeMessage> m_model;
  std::string m_original;  // the bytes the store holds
  std::string m_originalFlags;
  bool m_writable;
  std::map<ULONG, SideProperty> m_side;     // by property id, as the store holds them
  std::map<ULONG, SideProperty> m_sideSet;  // changed, not yet saved
  std::set<ULONG> m_sideDeleted;            // ids deleted, not yet saved
  std::map<ULONG, bool> m_namedIsKeywords;
};

// ---------------------------------------------------------------------------

AttachObject::AttachObject(MessageObject* message, LONG number, bool created, bool writable)
    : m_message(message), m_number(number), m_created(created), m_writable(writable) {
  m_message->AddRef();
}

AttachObject::~AttachObject() {
  if (m_created && !m_saved) Model().DeleteAttachment(m_number);
  m_message->Release();
}

MimeMessage& AttachObject::Model() { return m_message->Model(); }

HRESULT AttachObject::SaveChanges(ULONG) {
  if (const HRESULT fault = MapiInjectedFault("IAttach::SaveChanges"); fault != S_OK) return fault;
  if (!m_writable) return MAPI_E_NO_ACCESS;
  if (!Model().HasAttachment(m_number)) return MAPI_E_OBJECT_DELETED;
  for (const MimeProperty& property : m_pending) {
    if (Model().SetAttachmentProperty(m_number, property) == MimeSetResult::kBadValue) return MAPI_E_BAD_VALUE;
  }
  m_pending.clear();
  m_pendingIds.clear();
  m_saved = true;
  return S_OK;
}

bool AttachObject::FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) {
  *result = S_OK;
  const ULONG id = PROP_ID(tag);
  MimeProperty property;
  if (id == PROP_ID(PR_OBJECT_TYPE)) {
    property.tag = PR_OBJECT_TYPE;
    property.number = MAPI_ATTACH;
    return ToPropValue(property, tag, unicode, chain, value, result);
  }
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
  if (id == PROP_ID(PR_ATTACH_METHOD) && property.number != ATTACH_BY_VALUE && property.number != ATTACH_EMBEDDED_MSG) {
    return MAPI_E_BAD_VALUE;
  }
  m_pending.push_back(std::move(property));
  m_pendingIds.insert(id);
  return S_OK;
}

SCODE AttachObject::DeleteValue(ULONG tag) {
  return PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_BIN) ? SetValue([&] {
    SPropValue empty{};
    empty.ulPropTag = PR_ATTACH_DATA_BIN;
    return empty;
  }())
                                                     : MAPI_E_NO_SUPPORT;
}

std::vector<ULONG> AttachObject::Tags(bool unicode) {
  std::vector<ULONG> tags = {PR_OBJECT_TYPE};
  std::set<ULONG> ids = {PROP_ID(PR_OBJECT_TYPE)};
  auto add = [&](ULONG tag) {
    if (!ids.insert(PROP_ID(tag)).second) return;
    if (PROP_TYPE(tag) == PT_UNICODE && !unicode) tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
    tags.push_back(tag);
  };
  for (const MimeProperty& property : m_pending) add(property.tag);
  for (const ULONG tag : Model().AttachmentPropertyTags(m_number)) add(tag);
  return tags;
}

HRESULT AttachObject::OpenOther(ULONG tag, REFIID iid, ULONG flags, LPUNKNOWN* object) {
  if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ) || !(iid == IMessage::kIID)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  // An embedded message is read, not changed, through this object.
  if ((flags & (MAPI_MODIFY | MAPI_CREATE)) != 0) return MAPI_E_NO_SUPPORT;
  std::unique_ptr<MimeMessage> inner = Model().OpenEmbeddedMessage(m_number);
  if (inner == nullptr) return MAPI_E_NOT_FOUND;
  const std::string bytes = inner->Serialize();
  *object = static_cast<IMessage*>(
      new MessageObject(StoreMessageSite(), static_cast<IAttach*>(this), std::move(inner), bytes, false, {}));
  return S_OK;
}

}  // namespace mapi_message

using namespace mapi_message;

HRESULT OpenStoreMessage(const StoreMessageSite& site, ULONG flags, LPMESSAGE* message) {
  if (message == nullptr || site.store == nullptr) return MAPI_E_INVALID_PARAMETER;
  *message = nullptr;
  if (site.unique_name.empty()) {
    // A new message, written by its first SaveChanges.
    if (const HRESULT fault = MapiInjectedFault("IMessage::Create"); fault != S_OK) return fault;
    std::unique_ptr<MimeMessage> model = MimeMessage::CreateEmpty();
    MimeProperty unsent;
    unsent.tag = PR_MESSAGE_FLAGS;
    unsent.number = MSGFLAG_UNSENT | MSGFLAG_READ;
    model->SetProperty(unsent);
    *message = new MessageObject(site, nullptr, std::move(model), "", true, {});
    return S_OK;
  }
  if (const HRESULT fault = MapiInjectedFault("IMessage::Open"); fault != S_OK) return fault;
  MessageInfo info;
  HRESULT result = site.store->GetMessageInfo(site.folder, site.unique_name, &info);
  if (FAILED(result)) return result;
  // A message that cannot be opened is named: its store, folder and file.
  const auto named = [&site](HRESULT failure) {
    FolderInfo folder;
    std::string folderName;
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
  if (model == nullptr) return named(MAPI_E_CORRUPT_DATA);
  const bool writable = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  *message = new MessageObject(site, nullptr, std::move(model), std::move(bytes), writable, std::move(side));
  return S_OK;
}

HRESULT WrapCompressedRtf(IStream* compressed, ULONG flags, IStream** rtf) {
  if (rtf == nullptr || compressed == nullptr) return MAPI_E_INVALID_PARAMETER;
  *rtf = nullptr;
  std::string text;
  if ((flags & MAPI_CREATE) == 0) {
    std::string bytes;
    HRESULT result = ReadAll(compressed, &bytes);
    if (FAILED(result)) return result;
    if (bytes.empty()) return MAPI_E_NOT_FOUND;
    if (DecompressRtf(bytes, text) != CompressedRtfError::kNone) return MAPI_E_CORRUPT_DATA;
  }
  CommitFunction commit;
  if ((flags & (MAPI_MODIFY | MAPI_CREATE)) != 0) {
    const bool uncompressed = (flags & STORE_UNCOMPRESSED_RTF) != 0;
    commit = [compressed, uncompressed](const std::string& written) -> HRESULT {
      const std::string bytes = uncompressed ? StoreRtfUncompressed(written) : CompressRtf(written);
      if (bytes.empty()) return MAPI_E_TOO_BIG;
      const HRESULT result = WriteAll(compressed, bytes);
      return FAILED(result) ? result : compressed->Commit(STGC_DEFAULT);
    };
  }
  *rtf = new ByteStream(std::move(text), compressed, std::move(commit));
  return S_OK;
}

}  // namespace platform
