// The IMAPIProp part the library's stores, folders and address book share:
// computed properties first, then the side properties the store keeps for the
// object. Changes are written at once, so SaveChanges has nothing left to do
// and a crash loses no change already answered.
#include "platform/mapi/objects/mapi_prop_base.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_props.h"

namespace platform {

namespace {

// Matches on the property ID alone, so a request in another type still counts as computed: a
// computed 0x3001001F also claims 0x3001001E.
bool IsComputed(const PropHooks& hooks, ULONG tag) {
  return std::any_of(hooks.computed.begin(), hooks.computed.end(),
                     [tag](ULONG have) { return PROP_ID(have) == PROP_ID(tag); });
}

// A caller that passes no place for the list gets S_OK and never learns which entries were
// refused. An empty list leaves the pointer null, so a null array after S_OK means that every
// entry went through.
HRESULT Problems(const std::vector<SPropProblem>& list, LPSPropProblemArray* problems) {
  if (problems == nullptr) return S_OK;
  *problems = nullptr;
  if (list.empty()) return S_OK;
  LPVOID block = nullptr;
  // Header plus the real number of entries, measured from aProblem because the struct declares
  // that array with a nominal length.
  const ULONG size = static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + list.size() * sizeof(SPropProblem));
  const HRESULT hr = MAPIAllocateBuffer(size, &block);
  if (FAILED(hr)) return hr;
  auto* array = static_cast<LPSPropProblemArray>(block);
  array->cProblem = static_cast<ULONG>(list.size());
  std::copy(list.begin(), list.end(), array->aProblem);
  *problems = array;
  return S_OK;
}

// The side property with the tag's ID, decoded on the chain and converted
// to the tag's type.
bool SideProp(const std::vector<SideProperty>& side, ULONG tag, LPVOID chain, SPropValue* value) {
  // The first entry with the ID decides. If its bytes do not decode or its type does not convert,
  // the search ends with false and HookGetProps reports the property as not found.
  for (const SideProperty& property : side) {
    if (PROP_ID(property.tag) != PROP_ID(tag)) continue;
    SPropValue stored{};
    if (FAILED(DecodePropValue(property.tag, property.value, chain, &stored))) return false;
    return ConvertPropValue(stored, tag, chain, value);
  }
  return false;
}

// Units from 0x100 up become '?'. Each UTF-16 unit is judged alone, so a character stored as a
// surrogate pair gives two of them. A null text gives an empty string.
std::string Latin1Of(const char16_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) narrow.push_back(*text < 0x100 ? static_cast<char>(*text) : '?');
  return narrow;
}

}  // namespace

// Works in two ways: a value already of the wanted type, or asked for as PT_UNSPECIFIED, is
// deep-copied and keeps its own type under the asked ID; otherwise a temporary value is built and
// copied. The only conversions are wide to 8-bit text, 8-bit to wide text, and PT_LONG to PT_I8.
// The reverse, PT_I8 to PT_LONG, is refused because it could lose the upper half.
bool ConvertPropValue(const SPropValue& value, ULONG tag, LPVOID chain, SPropValue* out) {
  const ULONG have = PROP_TYPE(value.ulPropTag);
  const ULONG want = PROP_TYPE(tag);
  if (want == PT_UNSPECIFIED || want == have) {
    if (FAILED(CopyPropValue(out, value, chain))) return false;
    out->ulPropTag = PROP_TAG(have, PROP_ID(tag));
    return true;
  }
  SPropValue converted{};
  std::u16string wide;
  std::string narrow;
  if (have == PT_UNICODE && want == PT_STRING8) {
    narrow = Latin1Of(value.Value.lpszW);
    converted.ulPropTag = tag;
    // Points into a local string that ends with this call. The CopyPropValue at the bottom moves
    // the text onto the chain, so the temporary value must not be handed out itself.
    converted.Value.lpszA = narrow.data();
  } else if (have == PT_STRING8 && want == PT_UNICODE) {
    for (const char* c = value.Value.lpszA == nullptr ? "" : value.Value.lpszA; *c != 0; ++c) {
      // The cast stops sign extension: byte 0xE9 becomes U+00E9, where a signed char would give
      // 0xFFE9.
      wide.push_back(static_cast<unsigned char>(*c));
    }
    converted.ulPropTag = tag;
    converted.Value.lpszW = wide.data();
  } else if (have == PT_LONG && want == PT_I8) {
    converted.ulPropTag = tag;
    // Widening keeps the sign, so a PT_LONG of -2 is still -2 as PT_I8.
    converted.Value.li.QuadPart = value.Value.l;
  } else {
    return false;
  }
  return SUCCEEDED(CopyPropValue(out, converted, chain));
}

// Runs in two stages: settle the list of wanted tags, then fill one slot for each. Slot i answers
// wanted tag i, duplicates included, so a caller may index the result by its own request. Both
// outputs are cleared first and set only at the end, so a failure hands out nothing.
HRESULT HookGetProps(const PropHooks& hooks, LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) {
  if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *values = nullptr;
  if ((flags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  const std::string method = std::string(hooks.name) + "::GetProps";
  // Asked before the store is read and before anything is allocated, so an injected failure has
  // nothing to undo.
  if (const HRESULT fault = MapiInjectedFault(method.c_str()); fault != S_OK) return fault;
  std::vector<SideProperty> side;
  if (hooks.backend != nullptr) {
    const HRESULT hr = hooks.backend->GetProperties(hooks.owner, &side);
    if (FAILED(hr)) return hr;
  }
  std::vector<ULONG> wanted;
  if (tags != nullptr) {
    wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  } else {
    // The flag picks the text type only when the caller gives no tag list. With a list, the type
    // inside each tag decides.
    const ULONG text = (flags & MAPI_UNICODE) != 0 ? PT_UNICODE : PT_STRING8;
    auto add = [&](ULONG tag) {
      if (PROP_TYPE(tag) == PT_UNICODE || PROP_TYPE(tag) == PT_STRING8) tag = PROP_TAG(text, PROP_ID(tag));
      // Compares IDs, not whole tags. Computed tags are added first, so a side property with the
      // same ID does not get a second slot.
      for (ULONG have : wanted) {
        if (PROP_ID(have) == PROP_ID(tag)) return;
      }
      wanted.push_back(tag);
    };
    for (ULONG tag : hooks.computed) add(tag);
    for (const SideProperty& property : side) add(property.tag);
  }
  LPVOID block = nullptr;
  // Room for at least one value, so an object without properties still gives the caller a block to
  // free.
  const std::size_t size = sizeof(SPropValue) * std::max<std::size_t>(1, wanted.size());
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(size), &block);
  if (FAILED(hr)) return hr;
  std::memset(block, 0, size);
  auto* array = static_cast<LPSPropValue>(block);
  bool missing = false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const ULONG tag = wanted[i];
    SPropValue computed{};
    bool found = false;
    if (IsComputed(hooks, tag)) {
      // The computed value is made on the chain, then given the asked type.
      if (hooks.compute(hooks.object, tag, block, &computed)) {
        found = ConvertPropValue(computed, tag, block, &array[i]);
      }
    }
    // Also reached for a computed tag when the object has no value for it after all or the value
    // does not convert, so a stored value can still fill the slot.
    if (!found) found = SideProp(side, tag, block, &array[i]);
    if (!found) {
      // Overwrites whatever a failed conversion left in the slot, such as a half-made copy. Blocks
      // already on the chain go when the root is freed.
      array[i] = NotFoundValue(tag);
      missing = true;
    }
  }
  *count = static_cast<ULONG>(wanted.size());
  *values = array;
  // The warning is a success code: FAILED is false for it and the array is valid. Callers have to
  // look for PT_ERROR in the single slots.
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Lists the computed tags without calling compute, so a listed property can still come back as not
// found from HookGetProps.
HRESULT HookGetPropList(const PropHooks& hooks, ULONG flags, LPSPropTagArray* tags) {
  if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
  *tags = nullptr;
  if ((flags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  std::vector<ULONG> list = hooks.computed;
  if (hooks.backend != nullptr) {
    std::vector<SideProperty> side;
    const HRESULT hr = hooks.backend->GetProperties(hooks.owner, &side);
    if (FAILED(hr)) return hr;
    for (const SideProperty& property : side) {
      // Without this test an ID that is both computed and stored would be listed twice.
      if (!IsComputed(hooks, property.tag)) list.push_back(property.tag);
    }
  }
  return NewPropTagArray(static_cast<ULONG>(list.size()), list.data(), tags);
}

// Sorts the values into those to write and those to refuse, then writes the accepted ones in a
// single backend call. Refused entries do not fail the call: with three values of which the second
// is computed, values 0 and 2 are written, the problem list holds index 1, and the answer is S_OK.
// A backend failure is returned as it is, without a list.
HRESULT HookSetProps(const PropHooks& hooks, ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  if (problems != nullptr) *problems = nullptr;
  if (count > 0 && values == nullptr) return MAPI_E_INVALID_PARAMETER;
  const std::string method = std::string(hooks.name) + "::SetProps";
  if (const HRESULT fault = MapiInjectedFault(method.c_str()); fault != S_OK) return fault;
  if (hooks.backend == nullptr) return MAPI_E_NO_ACCESS;
  std::vector<SideProperty> side;
  std::vector<SPropProblem> list;
  for (ULONG i = 0; i < count; ++i) {
    const ULONG tag = values[i].ulPropTag;
    if (IsComputed(hooks, tag)) {
      // The index is the position in the caller's array, which is how the caller finds the refused
      // value again.
      list.push_back({i, tag, MAPI_E_COMPUTED});
      continue;
    }
    SideProperty property;
    property.tag = tag;
    if (FAILED(EncodePropValue(values[i], &property.value))) {
      // Every encoding failure is reported under this code, including text that cannot be turned
      // into UTF-8.
      list.push_back({i, tag, MAPI_E_INVALID_TYPE});
      continue;
    }
    side.push_back(std::move(property));
  }
  if (!side.empty()) {
    const HRESULT hr = hooks.backend->SetProperties(hooks.owner, side);
    if (FAILED(hr)) return hr;
  }
  return Problems(list, problems);
}

// Reads the stored properties first because the caller's tag may name another type than the stored
// one. Asking for 0x3001001E when 0x3001001F is stored passes 0x3001001F on to the backend. A
// property that is not stored is no problem entry; it is simply skipped.
HRESULT HookDeleteProps(const PropHooks& hooks, LPSPropTagArray tags, LPSPropProblemArray* problems) {
  if (problems != nullptr) *problems = nullptr;
  if (tags == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (hooks.backend == nullptr) return MAPI_E_NO_ACCESS;
  std::vector<SideProperty> side;
  HRESULT hr = hooks.backend->GetProperties(hooks.owner, &side);
  if (FAILED(hr)) return hr;
  std::vector<ULONG> remove;
  std::vector<SPropProblem> list;
  for (ULONG i = 0; i < tags->cValues; ++i) {
    const ULONG tag = tags->aulPropTag[i];
    if (IsComputed(hooks, tag)) {
      list.push_back({i, tag, MAPI_E_COMPUTED});
      continue;
    }
    for (const SideProperty& property : side) {
      if (PROP_ID(property.tag) == PROP_ID(tag)) remove.push_back(property.tag);
    }
  }
  if (!remove.empty()) {
    hr = hooks.backend->DeleteProperties(hooks.owner, remove);
    if (FAILED(hr)) return hr;
  }
  return Problems(list, problems);
}

// Builds the pointer array as the root of one chain and hangs each name on it, so a single
// MAPIFreeBuffer releases the lot. Only lookups by ID are offered: without a tag array the answer
// is MAPI_E_NO_SUPPORT.
HRESULT HookGetNamesFromIDs(const PropHooks& hooks, LPSPropTagArray* tags, LPGUID, ULONG, ULONG* count,
                            LPMAPINAMEID** names) {
  if (tags == nullptr || *tags == nullptr || count == nullptr || names == nullptr) return MAPI_E_NO_SUPPORT;
  *count = 0;
  *names = nullptr;
  if (hooks.backend == nullptr) return MAPI_E_NO_SUPPORT;
  const ULONG n = (*tags)->cValues;
  LPVOID block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(sizeof(LPMAPINAMEID) * std::max<ULONG>(1, n)), &block);
  if (FAILED(hr)) return hr;
  auto* array = static_cast<LPMAPINAMEID*>(block);
  bool missing = false;
  for (ULONG i = 0; i < n; ++i) {
    array[i] = nullptr;
    PropertyName name;
    const ULONG id = PROP_ID((*tags)->aulPropTag[i]);
    // IDs below the named range have no name, so the backend is not asked. A failed lookup is
    // treated the same way: the slot stays null and the call ends with a warning.
    if (id < MAPI_FIRST_NAMED_PROP_ID || FAILED(hooks.backend->NamedPropertyName(static_cast<USHORT>(id), &name))) {
      missing = true;
      continue;
    }
    LPVOID entry = nullptr;
    hr = MAPIAllocateMore(sizeof(MAPINAMEID) + sizeof(GUID), block, &entry);
    if (FAILED(hr)) {
      // Freeing the root also frees the names made in earlier rounds.
      MAPIFreeBuffer(block);
      return hr;
    }
    auto* nameId = static_cast<LPMAPINAMEID>(entry);
    // The GUID sits directly behind the struct in the same allocation, which is why the size above
    // is the sum of both.
    nameId->lpguid = reinterpret_cast<LPGUID>(static_cast<BYTE*>(entry) + sizeof(MAPINAMEID));
    *nameId->lpguid = name.set;
    if (name.is_string) {
      nameId->ulKind = MNID_STRING;
      LPVOID text = nullptr;
      hr = MAPIAllocateMore(static_cast<ULONG>((name.name.size() + 1) * sizeof(char16_t)), block, &text);
      if (FAILED(hr)) {
        MAPIFreeBuffer(block);
        return hr;
      }
      std::memcpy(text, name.name.c_str(), (name.name.size() + 1) * sizeof(char16_t));
      nameId->Kind.lpwstrName = static_cast<LPWSTR>(text);
    } else {
      nameId->ulKind = MNID_ID;
      nameId->Kind.lID = name.id;
    }
    array[i] = nameId;
  }
  *count = n;
  *names = array;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

// Entry i of the result belongs to name i. A found name gives its ID with PT_UNSPECIFIED, for
// example 0x80050000 for ID 0x8005, and the caller adds the real type. A name that is malformed or
// unknown gives a PT_ERROR tag and turns the answer into a warning.
HRESULT HookGetIDsFromNames(const PropHooks& hooks, ULONG count, LPMAPINAMEID* names, ULONG flags,
                            LPSPropTagArray* tags) {
  if (tags == nullptr || (count > 0 && names == nullptr)) return MAPI_E_INVALID_PARAMETER;
  *tags = nullptr;
  if ((flags & ~MAPI_CREATE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (count == 0) return MAPI_E_NO_SUPPORT;  // every name of the store is not listed
  if (hooks.backend == nullptr) return MAPI_E_NO_SUPPORT;
  const std::string method = std::string(hooks.name) + "::GetIDsFromNames";
  if (const HRESULT fault = MapiInjectedFault(method.c_str()); fault != S_OK) return fault;
  std::vector<ULONG> list(count);
  bool missing = false;
  for (ULONG i = 0; i < count; ++i) {
    const MAPINAMEID* name = names[i];
    PropertyName property;
    USHORT id = 0;
    // The kind is checked here because it selects which member of the Kind union may be read
    // below.
    bool ok = name != nullptr && name->lpguid != nullptr && (name->ulKind == MNID_ID || name->ulKind == MNID_STRING);
    if (ok) {
      property.set = *name->lpguid;
      property.is_string = name->ulKind == MNID_STRING;
      if (property.is_string) {
        ok = name->Kind.lpwstrName != nullptr && name->Kind.lpwstrName[0] != 0;
        if (ok) property.name = name->Kind.lpwstrName;
      } else {
        property.id = name->Kind.lID;
      }
    }
    if (ok) {
      const HRESULT hr = hooks.backend->NamedPropertyId(property, (flags & MAPI_CREATE) != 0, &id);
      // Only "not found" is a matter of the single name. Any other failure ends the call, with the
      // output still null.
      if (FAILED(hr) && hr != MAPI_E_NOT_FOUND) return hr;
      ok = SUCCEEDED(hr);
    }
    list[i] = ok ? PROP_TAG(PT_UNSPECIFIED, id) : PROP_TAG(PT_ERROR, PROP_ID_NULL);
    if (!ok) missing = true;
  }
  const HRESULT hr = NewPropTagArray(count, list.data(), tags);
  if (FAILED(hr)) return hr;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace platform
