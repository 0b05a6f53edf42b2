// The security descriptor, access list and access entry objects, and the
// variant enumeration.
#include "platform/adsi/adsi_internal.h"
#include "platform/com/create.h"
#include "platform/win32/hex.h"

namespace platform::adsi {

namespace {

// Implements the COM objects through which callers read and edit a security descriptor, its access
// lists and their entries, plus an enumerator over variants. NewSecurityDescriptorObject parses
// stored bytes into a tree of these objects, with SIDs shown as text; SecurityDescriptorBytes
// walks the tree and turns it back into bytes. Parents hold one reference to each child, and
// setters and getters share objects, so an edit to an entry shows in each list that holds it. The
// Copy methods build separate trees. The factories at the end let the objects be created by class
// id.
std::u16string GuidText(const GUID& guid) {
  char16_t buffer[40] = {};
  StringFromGUID2(guid, buffer, 40);
  return buffer;
}

bool GuidFromText(std::u16string_view text, GUID& guid) {
  // The braces are optional: 38 characters with them, 36 without.
  if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  auto hex = [&](size_t at, size_t count, unsigned long long& value) {
    value = 0;
    for (size_t i = 0; i < count; ++i) {
      const int digit = platform::HexDigitValue(text[at + i]);
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
  };
  unsigned long long part = 0;
  // The length was checked above, so these positions exist.
  if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-') return false;
  if (!hex(0, 8, part)) return false;
  guid.Data1 = static_cast<DWORD>(part);
  if (!hex(9, 4, part)) return false;
  guid.Data2 = static_cast<WORD>(part);
  if (!hex(14, 4, part)) return false;
  guid.Data3 = static_cast<WORD>(part);
  for (int i = 0; i < 8; ++i) {
    // Skips the dash between the second and third byte: bytes 0 and 1 are read at 19 and 21, bytes
    // 2 to 7 at 24 to 34. A failure here leaves the GUID partly written.
    const size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
    if (!hex(at, 2, part)) return false;
    guid.Data4[i] = static_cast<BYTE>(part);
  }
  return true;
}

// The string is newly made for the caller, who frees it as usual for a BSTR result.
HRESULT PutText(BSTR* out, std::u16string_view text) {
  if (out == nullptr) return E_POINTER;
  *out = NewBstr(text);
  return S_OK;
}

// Walks a fixed set of variants. Clones share the set and differ only in their position, so the
// values must not change while an enumerator is alive.
class VariantEnumeration final : public ComObject<IEnumVARIANT> {
 public:
  explicit VariantEnumeration(std::shared_ptr<std::vector<VARIANT>> values) : m_values(std::move(values)) {}
  HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override {
    if (values == nullptr) return E_POINTER;
    ULONG done = 0;
    while (done < count && m_position < m_values->size()) {
      // VariantCopy clears its target first, and the caller's array may hold arbitrary bytes, so
      // each slot is initialised before the copy.
      VariantInit(&values[done]);
      VariantCopy(&values[done], &(*m_values)[m_position]);
      ++done;
      ++m_position;
    }
    if (fetched != nullptr) *fetched = done;
    // Fewer items than asked for is S_FALSE, not an error: with 3 left and 5 wanted, 3 are copied
    // and counted.
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = m_values->size() - m_position;
    // Stops at the end, so the position never passes the size and the subtraction above cannot
    // wrap. With 2 left, skipping 5 moves 2 and returns S_FALSE.
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** copy) override {
    if (copy == nullptr) return E_POINTER;
    auto* made = new VariantEnumeration(m_values);
    made->m_position = m_position;
    *copy = made;
    return S_OK;
  }

 private:
  ~VariantEnumeration() override {
    // The last enumerator to go clears the variants, which drops the references they hold.
    if (m_values.use_count() == 1) {
      for (VARIANT& value : *m_values) VariantClear(&value);
    }
  }
  std::shared_ptr<std::vector<VARIANT>> m_values;
  size_t m_position = 0;
};

// One access entry, edited in place. The trustee is kept as text beside the binary data, and that
// text decides the SID when the descriptor is written.
class AccessControlEntry final : public ComObject<IADsAccessControlEntry> {
 public:
  HRESULT get_AccessMask(LONG* value) override { return Out(value, static_cast<LONG>(m_data.mask)); }
  HRESULT put_AccessMask(LONG value) override {
    m_data.mask = static_cast<DWORD>(value);
    return S_OK;
  }
  HRESULT get_AceType(LONG* value) override { return Out(value, m_data.type); }
  HRESULT put_AceType(LONG value) override {
    // The type is stored in one byte, so larger values are refused instead of being cut off.
    if (value < 0 || value > 255) return E_ADS_BAD_PARAMETER;
    m_data.type = static_cast<BYTE>(value);
    return S_OK;
  }
  HRESULT get_AceFlags(LONG* value) override { return Out(value, m_data.flags); }
  HRESULT put_AceFlags(LONG value) override {
    if (value < 0 || value > 255) return E_ADS_BAD_PARAMETER;
    m_data.flags = static_cast<BYTE>(value);
    return S_OK;
  }
  HRESULT get_Flags(LONG* value) override { return Out(value, static_cast<LONG>(m_data.objectFlags)); }
  HRESULT put_Flags(LONG value) override {
    // Keeps the two bits that say which GUIDs are in use: 1 for the object type, 2 for the
    // inherited object type.
    m_data.objectFlags = static_cast<DWORD>(value) & 3;
    return S_OK;
  }
  HRESULT get_ObjectType(BSTR* value) override {
    // The GUID is shown only while its flag is set; otherwise the text is empty.
    return PutText(value, (m_data.objectFlags & 1) != 0 ? GuidText(m_data.objectType) : std::u16string());
  }
  HRESULT put_ObjectType(const OLECHAR* value) override { return SetGuid(value, m_data.objectType, 1); }
  HRESULT get_InheritedObjectType(BSTR* value) override {
    return PutText(value, (m_data.objectFlags & 2) != 0 ? GuidText(m_data.inheritedObjectType) : std::u16string());
  }
  HRESULT put_InheritedObjectType(const OLECHAR* value) override {
    return SetGuid(value, m_data.inheritedObjectType, 2);
  }
  HRESULT get_Trustee(BSTR* value) override { return PutText(value, m_trustee); }
  HRESULT put_Trustee(const OLECHAR* value) override {
    if (value == nullptr) return E_ADS_BAD_PARAMETER;
    // Any text is accepted here. Whether it names a known trustee is found out in
    // SecurityDescriptorBytes, and the SID in m_data is left as it was until then.
    m_trustee = value;
    return S_OK;
  }

  AceData m_data;
  std::u16string m_trustee;

 private:
  static HRESULT Out(LONG* out, LONG value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  HRESULT SetGuid(const OLECHAR* value, GUID& target, DWORD flag) {
    if (value == nullptr || *value == u'\0') {
      // An empty value switches the GUID off by its flag alone; the stored GUID stays but is
      // neither shown nor written.
      m_data.objectFlags &= ~flag;
      return S_OK;
    }
    // Parsed into a local first, because GuidFromText may fail halfway; the entry then keeps its
    // old GUID.
    GUID guid{};
    if (!GuidFromText(value, guid)) return E_ADS_BAD_PARAMETER;
    target = guid;
    m_data.objectFlags |= flag;
    return S_OK;
  }
};

AccessControlEntry* EntryOf(IDispatch* object) {
  // Only the entries made here are read.
  IADsAccessControlEntry* entry = nullptr;
  if (object == nullptr ||
      FAILED(object->QueryInterface(IID_IADsAccessControlEntry, reinterpret_cast<void**>(&entry)))) {
    return nullptr;
  }
  // The reference is dropped at once, so the result is borrowed: it is valid while the caller's
  // object lives, and whoever keeps it must add a reference.
  entry->Release();
  return static_cast<AccessControlEntry*>(entry);
}

// An ordered list of entries. Each pointer in m_entries stands for one reference, released on
// removal or in the destructor.
class AccessControlList final : public ComObject<IADsAccessControlList> {
 public:
  ~AccessControlList() override {
    for (AccessControlEntry* entry : m_entries) entry->Release();
  }
  HRESULT get_AclRevision(LONG* value) override {
    if (value == nullptr) return E_POINTER;
    *value = m_revision;
    return S_OK;
  }
  HRESULT put_AclRevision(LONG value) override {
    if (value != ACL_REVISION && value != ACL_REVISION_DS) return E_ADS_BAD_PARAMETER;
    m_revision = value;
    return S_OK;
  }
  HRESULT get_AceCount(LONG* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<LONG>(m_entries.size());
    return S_OK;
  }
  HRESULT AddAce(IDispatch* object) override {
    AccessControlEntry* entry = EntryOf(object);
    if (entry == nullptr) return E_ADS_BAD_PARAMETER;
    // The list keeps the entry itself and not a copy, so later edits by the caller show up here.
    entry->AddRef();
    m_entries.push_back(entry);
    return S_OK;
  }
  HRESULT RemoveAce(IDispatch* object) override {
    AccessControlEntry* wanted = EntryOf(object);
    if (wanted == nullptr) return E_ADS_BAD_PARAMETER;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      AccessControlEntry* entry = *it;
      // Matches the same object or one with equal fields, so a caller can remove an entry by
      // describing it. The first match in list order goes, and only that one.
      if (entry == wanted ||
          (entry->m_data.type == wanted->m_data.type && entry->m_data.flags == wanted->m_data.flags &&
           entry->m_data.mask == wanted->m_data.mask && entry->m_data.objectFlags == wanted->m_data.objectFlags &&
           entry->m_trustee == wanted->m_trustee)) {
        entry->Release();
        m_entries.erase(it);
        // Returns at once, since erase has made the iterator invalid.
        return S_OK;
      }
    }
    return E_ADS_PROPERTY_NOT_FOUND;
  }
  HRESULT CopyAccessList(IDispatch** copy) override {
    if (copy == nullptr) return E_POINTER;
    auto* made = new AccessControlList();
    made->m_revision = m_revision;
    for (AccessControlEntry* entry : m_entries) {
      // A new object starts with one reference, which the new list takes over; adding another
      // would leak the entry.
      auto* twin = new AccessControlEntry();
      twin->m_data = entry->m_data;
      twin->m_trustee = entry->m_trustee;
      made->m_entries.push_back(twin);
    }
    *copy = made;
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** enumerator) override {
    std::vector<VARIANT> values;
    for (AccessControlEntry* entry : m_entries) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_DISPATCH;
      // The variant needs a reference of its own, which the enumerator releases when it clears the
      // values. The enumeration is a snapshot: entries added to or removed from the list later
      // don't change it.
      entry->AddRef();
      value.pdispVal = entry;
      values.push_back(value);
    }
    return NewVariantEnumeration(std::move(values), enumerator);
  }

  LONG m_revision = ACL_REVISION_DS;
  std::vector<AccessControlEntry*> m_entries;
};

// Like EntryOf, returns a borrowed pointer, or null when the object does not offer the interface.
AccessControlList* ListOf(IDispatch* object) {
  IADsAccessControlList* list = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_IADsAccessControlList, reinterpret_cast<void**>(&list)))) {
    return nullptr;
  }
  list->Release();
  return static_cast<AccessControlList*>(list);
}

// Builds the objects for a parsed list, keeping the order of the entries. The caller receives the
// list's first reference.
AccessControlList* NewList(const AclData& data) {
  auto* list = new AccessControlList();
  list->m_revision = data.revision;
  for (const AceData& ace : data.entries) {
    auto* entry = new AccessControlEntry();
    entry->m_data = ace;
    entry->m_trustee = SidText(ace.sid);
    list->m_entries.push_back(entry);
  }
  return list;
}

// Holds owner and group as text and the two lists by reference; a null list pointer means that the
// descriptor has no such list.
class SecurityDescriptor final : public ComObject<IADsSecurityDescriptor> {
 public:
  ~SecurityDescriptor() override {
    if (m_dacl != nullptr) m_dacl->Release();
    if (m_sacl != nullptr) m_sacl->Release();
  }
  HRESULT get_Revision(LONG* value) override { return Out(value, m_revision); }
  HRESULT put_Revision(LONG value) override {
    m_revision = value;
    return S_OK;
  }
  HRESULT get_Control(LONG* value) override { return Out(value, m_control); }
  HRESULT put_Control(LONG value) override {
    m_control = value;
    return S_OK;
  }
  HRESULT get_Owner(BSTR* value) override { return PutText(value, m_owner); }
  HRESULT put_Owner(const OLECHAR* value) override {
    m_owner = value == nullptr ? u"" : value;
    return S_OK;
  }
  HRESULT get_Group(BSTR* value) override { return PutText(value, m_group); }
  HRESULT put_Group(const OLECHAR* value) override {
    m_group = value == nullptr ? u"" : value;
    return S_OK;
  }
  HRESULT get_DiscretionaryAcl(IDispatch** list) override { return GetList(m_dacl, list); }
  HRESULT put_DiscretionaryAcl(IDispatch* list) override { return SetList(m_dacl, list); }
  HRESULT get_SystemAcl(IDispatch** list) override { return GetList(m_sacl, list); }
  HRESULT put_SystemAcl(IDispatch* list) override { return SetList(m_sacl, list); }
  HRESULT CopySecurityDescriptor(IDispatch** copy) override {
    if (copy == nullptr) return E_POINTER;
    auto* made = new SecurityDescriptor();
    made->m_revision = m_revision;
    made->m_control = m_control;
    made->m_owner = m_owner;
    made->m_group = m_group;
    // Each list is copied with its entries, so the two descriptors share nothing that can be
    // edited.
    for (auto [from, to] : {std::pair{m_dacl, &made->m_dacl}, std::pair{m_sacl, &made->m_sacl}}) {
      if (from == nullptr) continue;
      IDispatch* list = nullptr;
      from->CopyAccessList(&list);
      *to = ListOf(list);
      // Takes the reference that the new descriptor keeps; the release below gives up the one from
      // CopyAccessList, which leaves exactly one.
      if (*to != nullptr) (*to)->AddRef();
      list->Release();
    }
    *copy = made;
    return S_OK;
  }

  LONG m_revision = 1;
  LONG m_control = 0;
  std::u16string m_owner;
  std::u16string m_group;
  AccessControlList* m_dacl = nullptr;
  AccessControlList* m_sacl = nullptr;

 private:
  static HRESULT Out(LONG* out, LONG value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  static HRESULT GetList(AccessControlList* held, IDispatch** list) {
    if (list == nullptr) return E_POINTER;
    *list = held;
    if (held == nullptr) return E_ADS_PROPERTY_NOT_FOUND;
    held->AddRef();
    return S_OK;
  }
  static HRESULT SetList(AccessControlList*& held, IDispatch* object) {
    AccessControlList* list = nullptr;
    if (object != nullptr) {
      list = ListOf(object);
      // A wrong object is refused before anything changes, so the list already held stays.
      if (list == nullptr) return E_ADS_BAD_PARAMETER;
      // The new list is referenced before the old one is released; otherwise setting the list
      // already held could destroy it.
      list->AddRef();
    }
    if (held != nullptr) held->Release();
    held = list;
    return S_OK;
  }
};

template <class Object, class Interface>
HRESULT MakeObject(REFIID iid, void** object) {
  auto* made = new Object();
  const HRESULT hr = made->QueryInterface(iid, object);
  // Drops the reference from creation. After a successful query the caller's reference keeps the
  // object alive; after a failed one this deletes it.
  made->Release();
  return hr;
}

HRESULT MakeEntry(REFIID iid, void** object) {
  return MakeObject<AccessControlEntry, IADsAccessControlEntry>(iid, object);
}
HRESULT MakeList(REFIID iid, void** object) {
  return MakeObject<AccessControlList, IADsAccessControlList>(iid, object);
}
HRESULT MakeDescriptor(REFIID iid, void** object) {
  auto* made = new SecurityDescriptor();
  // 0x8004 combines the self-relative bit 0x8000 with 0x0004 for a discretionary list, which
  // matches the empty list made next.
  made->m_control = 0x8004;
  made->m_dacl = new AccessControlList();
  const HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

}  // namespace

// Takes over the variants in both outcomes: without a place for the result they are cleared here,
// so the caller must not clear them again.
HRESULT NewVariantEnumeration(std::vector<VARIANT>&& values, IUnknown** enumerator) {
  if (enumerator == nullptr) {
    for (VARIANT& value : values) VariantClear(&value);
    return E_POINTER;
  }
  *enumerator =
      static_cast<IEnumVARIANT*>(new VariantEnumeration(std::make_shared<std::vector<VARIANT>>(std::move(values))));
  return S_OK;
}

void RegisterSecurityClasses(bool on) {
  RegisterComClass(CLSID_AccessControlEntry, on ? &MakeEntry : nullptr);
  RegisterComClass(CLSID_AccessControlList, on ? &MakeList : nullptr);
  RegisterComClass(CLSID_SecurityDescriptor, on ? &MakeDescriptor : nullptr);
}

HRESULT NewSecurityDescriptorObject(std::string_view bytes, const std::string& defaultOwner, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  SecurityDescriptorData data;
  if (bytes.empty()) {
    // An object without a stored descriptor: owned by the domain's
    // administrators, an empty discretionary list.
    data.hasDacl = true;
    // Without a valid SID to start from, owner and group stay empty.
    if (ValidSidBytes(defaultOwner)) {
      std::string admins = defaultOwner;
      // Byte 1 counts the sub-authorities, so it must grow with the one appended next: a SID with
      // 4, 24 bytes long, becomes one with 5 and 28 bytes.
      admins[1] = static_cast<char>(admins[1] + 1);
      // Appends 512 in little-endian order, as the bytes 00 02 00 00.
      for (DWORD rid = 512, i = 0; i < 4; ++i) admins.push_back(static_cast<char>((rid >> (8 * i)) & 0xFF));
      data.owner = admins;
      data.group = admins;
    }
  } else if (!ParseSecurityDescriptor(bytes, data)) {
    return E_ADS_CANT_CONVERT_DATATYPE;
  }
  auto* made = new SecurityDescriptor();
  made->m_revision = data.revision;
  made->m_control = data.control;
  // A missing SID becomes empty text, which SecurityDescriptorBytes turns back into a missing one.
  made->m_owner = SidText(data.owner);
  made->m_group = SidText(data.group);
  if (data.hasDacl) made->m_dacl = NewList(data.dacl);
  if (data.hasSacl) made->m_sacl = NewList(data.sacl);
  *object = made;
  return S_OK;
}

HRESULT SecurityDescriptorBytes(IDispatch* object, TrusteeResolver resolve, void* context, std::string& bytes) {
  IADsSecurityDescriptor* descriptor = nullptr;
  if (object == nullptr ||
      FAILED(object->QueryInterface(IID_IADsSecurityDescriptor, reinterpret_cast<void**>(&descriptor)))) {
    return E_ADS_CANT_CONVERT_DATATYPE;
  }
  auto* ours = static_cast<SecurityDescriptor*>(descriptor);
  // Tries the text as a SID first and asks the resolver only for what is left, such as account
  // names. Empty text succeeds with an empty SID, which suits an owner or group that is not set.
  auto sidOf = [&](const std::u16string& trustee, std::string& sid) {
    if (trustee.empty()) {
      sid.clear();
      return true;
    }
    if (SidFromText(trustee, sid)) return true;
    return resolve != nullptr && resolve(context, trustee, sid);
  };
  SecurityDescriptorData data;
  data.revision = static_cast<BYTE>(ours->m_revision);
  data.control = static_cast<WORD>(ours->m_control);
  HRESULT hr = S_OK;
  if (!sidOf(ours->m_owner, data.owner) || !sidOf(ours->m_group, data.group)) hr = E_ADS_CANT_CONVERT_DATATYPE;
  for (auto [list, target, present] :
       {std::tuple{ours->m_dacl, &data.dacl, &data.hasDacl}, std::tuple{ours->m_sacl, &data.sacl, &data.hasSacl}}) {
    // An earlier failure skips the remaining lists instead of returning, so that the descriptor is
    // still released below.
    if (list == nullptr || FAILED(hr)) continue;
    *present = true;
    target->revision = static_cast<BYTE>(list->m_revision);
    for (AccessControlEntry* entry : list->m_entries) {
      // Works on a copy, so the changes made for writing do not show in the caller's object. An
      // entry of type 0 with a GUID flag is written as type 5; without one it stays 0.
      AceData ace = entry->m_data;
      // Unlike an owner, an entry must have a trustee: an empty SID fails the whole conversion.
      if (!sidOf(entry->m_trustee, ace.sid) || ace.sid.empty()) {
        hr = E_ADS_CANT_CONVERT_DATATYPE;
        break;
      }
      // Object entries are those that name a GUID.
      if (ace.objectFlags != 0 && ace.type <= 2) ace.type = static_cast<BYTE>(ace.type + 5);
      target->entries.push_back(std::move(ace));
    }
  }
  // Comes after the last use of the descriptor's members, since this may be the reference that
  // keeps them alive.
  descriptor->Release();
  if (FAILED(hr)) return hr;
  // The output is assigned only on success; after a failure the caller's bytes are unchanged.
  bytes = WriteSecurityDescriptor(data);
  return S_OK;
}

}  // namespace platform::adsi
