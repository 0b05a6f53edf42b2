// The message and attachment objects over the MIME model, and the value
// conversions and streams they share: shared by the message's files (the
// objects, the message's properties, the attachments and streams).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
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

std::string Narrow(std::u16string_view text);

std::u16string Widen(std::string_view text);

std::u16string TextOfValue(const SPropValue& value);

// ---------------------------------------------------------------------------
// MIME model values and MAPI values.

HRESULT CopyText(std::u16string_view text, LPVOID chain, LPWSTR* out);

HRESULT CopyBytes(std::string_view bytes, LPVOID chain, bool terminate, LPBYTE* out);

// The model's value as a MAPI value of the wanted tag (PT_UNSPECIFIED: the
// value's own type, text as PT_STRING8 without `unicode`). False when the
// value has no form of that type.
bool ToPropValue(const MimeProperty& property, ULONG want, bool unicode, LPVOID chain, SPropValue* value,
                 HRESULT* result);

// A MAPI value as the model takes it; false for a type it has no form for.
bool FromPropValue(const SPropValue& value, MimeProperty* property);

// The tag of a text property in the width the caller asked for.
inline ULONG TextTag(ULONG id, bool unicode) { return PROP_TAG(unicode ? PT_UNICODE : PT_STRING8, id); }

// ---------------------------------------------------------------------------
// A stream over the bytes of one property.

using CommitFunction = std::function<HRESULT(const std::string&)>;

class ByteStream : public MapiObject<IStream> {
 public:
  // `keep` (may be null) is held while the stream lives; `commit` (may be
  // empty: read only) takes the bytes on Commit.
  ByteStream(std::string bytes, IUnknown* keep, CommitFunction commit);
  ~ByteStream() override {
    if (m_keep != nullptr) m_keep->Release();
  }

  HRESULT Read(void* data, ULONG count, ULONG* read) override;
  HRESULT Write(const void* data, ULONG count, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT SetSize(ULARGE_INTEGER size) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD) override { return m_commit ? m_commit(m_bytes) : S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* stat, DWORD) override;
  HRESULT Clone(IStream** stream) override;

 private:
  std::string m_bytes;
  size_t m_position = 0;
  IUnknown* m_keep;
  CommitFunction m_commit;
};

// Reads a stream from its position to its end.
HRESULT ReadAll(IStream* stream, std::string* bytes);

HRESULT WriteAll(IStream* stream, const std::string& bytes);

// The bytes a stream over a property holds: binary as it is, wide text as
// UTF-16 (little-endian), 8-bit text as it is.
std::string StreamBytes(const SPropValue& value);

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
bool FromModel(const MimeProperty& property, ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result);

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
                bool writable, std::vector<SideProperty> side);
  ~MessageObject() override {
    if (m_owner != nullptr) m_owner->Release();
  }

  MimeMessage& Model() { return *m_model; }
  bool CanWrite() const { return m_writable; }

  HRESULT SaveChanges(ULONG) override;

  // A message first saved gets the Date, From and Message-ID it lacks: the
  // time now, the address of the mailbox whose store it is saved in, and a
  // random ID at this machine's name.
  void AddMissingOrigin();

  HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID, ULONG, ULONG* count, LPMAPINAMEID** names) override;

  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags) override;

  HRESULT GetAttachmentTable(ULONG flags, LPMAPITABLE* table) override;

  HRESULT OpenAttach(ULONG number, LPCIID, ULONG flags, LPATTACH* attach) override;

  HRESULT CreateAttach(LPCIID, ULONG, ULONG* number, LPATTACH* attach) override;

  HRESULT DeleteAttach(ULONG number, ULONG_PTR, LPMAPIPROGRESS, ULONG) override;

  HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) override;

  HRESULT ModifyRecipients(ULONG flags, LPADRLIST mods) override;

  // The stand-in transport (store_backend.h): the message goes out from the
  // mailbox it was made in, with that mailbox as its sender whatever the
  // message says (a mailbox sends as itself only); it is saved, then
  // handed to the mail transfer agent for the outside addresses among its
  // recipients, then delivered whole into each other recipient's Inbox.
  // Every recipient is found before anything is sent: one that names no
  // mailbox and is no outside address fails the submit and nothing is sent;
  // so does a failed hand-over (an outside address that cannot be handed
  // over among them), which comes before any delivery.
  HRESULT SubmitMessage(ULONG) override;

  // What becomes of a submitted message, as the spooler does it: deleted
  // with PR_DELETE_AFTER_SUBMIT, else moved into the folder of
  // PR_SENTMAIL_ENTRYID (a folder of its own store), else left where it is.
  HRESULT FileAfterSubmit();

  HRESULT SetReadFlag(ULONG flags) override;

  // The categories' named id of this store, 0 before it is known.
  bool IsKeywordsId(ULONG id);

 protected:
  bool FindValue(ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result) override;

  SCODE SetValue(const SPropValue& value) override;

  SCODE DeleteValue(ULONG tag) override;

  std::vector<ULONG> Tags(bool unicode) override;

  bool Writable() const override { return m_writable; }
  const char* Interface() const override { return "IMessage"; }

 private:
  static bool IsKeywords(const PropertyName& name);

  static bool NameOf(const MAPINAMEID* named, PropertyName* name);

  static bool IsComputed(ULONG id);
  // The side property of the id, changed or kept; null when there is none
  // or it was deleted.
  const SideProperty* SideOf(ULONG id) const;
  // A side property's value in the wanted type; false when it has no form of
  // that type.
  bool FromSide(const SideProperty& side, ULONG tag, bool unicode, LPVOID chain, SPropValue* value, HRESULT* result);
  // The message's identity properties (entry IDs, record keys) as bytes:
  // false when `id` is none of them; empty bytes when the message has no
  // such identity (not saved, or no store).
  bool IdentityValue(ULONG id, std::string* binary) const;

  static std::string ReadFlags(std::string flags, bool read);

  static bool RecipientOf(const ADRENTRY& entry, MimeRecipient* recipient);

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
                           LPMAPITABLE* table);

  void Restore(const PropertyOwner& owner, const std::vector<SideProperty>& before, const std::vector<ULONG>& absent);

  // What the stores of the library support; the same as the store object
  // answers.
  static LONG SupportMask(const StoreBackend& store);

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

}  // namespace mapi_message
}  // namespace platform
