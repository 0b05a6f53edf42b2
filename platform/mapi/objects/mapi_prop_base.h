// The IMAPIProp part that the library's stores, folders and address book
// share: computed properties first, then the side properties the store
// keeps for the object. Changes are written at once (SaveChanges has nothing
// left to do).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"

namespace platform {

// Converts a value to the type of `tag` (text between its two widths; any
// type to PT_UNSPECIFIED's own) onto `chain`. False when it cannot.
bool ConvertPropValue(const SPropValue& value, ULONG tag, LPVOID chain, SPropValue* out);

// Each IMAPIProp method goes through a private Prop method, which packs the answers of the virtual
// functions below into a PropHooks and calls the matching Hook function. The property logic
// therefore stands once, outside the template, whatever interfaces the object implements. A
// derived class supplies the five protected functions and inherits the rest.
template <class First, class... Rest>
class MapiPropObject : public MapiObject<First, Rest...> {
 public:
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return NewMapiError(hResult, ulFlags, lppMAPIError);
  }
  // Answers success for any flags, since SetProps and DeleteProps have already passed their
  // changes to the store when they return.
  HRESULT SaveChanges(ULONG) override { return S_OK; }
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    return PropGetProps(lpPropTagArray, ulFlags, lpcValues, lppPropArray);
  }
  HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override {
    return PropGetPropList(ulFlags, lppPropTagArray);
  }
  // Clears the output before refusing, so a caller that looks only at the pointer finds null and
  // not an old value.
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* lppUnk) override {
    if (lppUnk != nullptr) *lppUnk = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override {
    return PropSetProps(cValues, lpPropArray, lppProblems);
  }
  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override {
    return PropDeleteProps(lpPropTagArray, lppProblems);
  }
  // Refused without looking at the destination. The problem list is still cleared, because a
  // caller may free it whatever the result.
  HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                 LPSPropProblemArray* lppProblems) override {
    if (lppProblems != nullptr) *lppProblems = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                    LPSPropProblemArray* lppProblems) override {
    if (lppProblems != nullptr) *lppProblems = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetNamesFromIDs(LPSPropTagArray* lppPropTags, LPGUID lpPropSetGuid, ULONG ulFlags, ULONG* lpcPropNames,
                          LPMAPINAMEID** lpppPropNames) override {
    return PropGetNamesFromIDs(lppPropTags, lpPropSetGuid, ulFlags, lpcPropNames, lpppPropNames);
  }
  HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                          LPSPropTagArray* lppPropTags) override {
    return PropGetIDsFromNames(cPropNames, lppPropNames, ulFlags, lppPropTags);
  }

 protected:
  // The store whose side properties and names the object uses (null: none)
  // and whose properties they are.
  virtual StoreBackend* Backend() = 0;
  // Passed to the backend with every read, write and delete of side properties, so it has to name
  // the same object for as long as that object's properties are to be found.
  virtual PropertyOwner Owner() = 0;
  // The object's computed properties: their tags, and one's value on the
  // chain (false when the object has none after all).
  virtual std::vector<ULONG> ComputedTags() = 0;
  // Memory that the value needs must come from the chain or outlive the call: the caller copies
  // the result afterwards and frees only the chain. The tag may ask for another type than the one
  // the object makes; ConvertPropValue then adapts the result.
  virtual bool ComputedProp(ULONG tag, LPVOID chain, SPropValue* value) = 0;
  // The name of the object's interface for the fault-injection table.
  virtual const char* InterfaceName() const = 0;

 private:
  HRESULT PropGetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values);
  HRESULT PropGetPropList(ULONG flags, LPSPropTagArray* tags);
  HRESULT PropSetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems);
  HRESULT PropDeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems);
  HRESULT PropGetNamesFromIDs(LPSPropTagArray* tags, LPGUID set, ULONG flags, ULONG* count, LPMAPINAMEID** names);
  HRESULT PropGetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags, LPSPropTagArray* tags);
};

// The shared work of MapiPropObject, on the object's hooks.
struct PropHooks {
  // May be null. Reads then see only the computed properties, SetProps and DeleteProps answer
  // MAPI_E_NO_ACCESS, and the two name lookups answer MAPI_E_NO_SUPPORT.
  StoreBackend* backend;
  PropertyOwner owner;
  // The tags as ComputedTags gave them for this one call. The type in a tag matters only when
  // properties are listed; the test for "computed" looks at the ID.
  std::vector<ULONG> computed;
  // Calls the object's ComputedProp.
  bool (*compute)(void* object, ULONG tag, LPVOID chain, SPropValue* value);
  // Has to be the MapiPropObject pointer itself, because compute casts it back to exactly that
  // type.
  void* object;
  // Put in front of the method name to form the fault table's key: "IMAPIFolder" gives
  // "IMAPIFolder::GetProps".
  const char* name;
};

// On success, warning included, the caller owns one block and frees it with a single
// MAPIFreeBuffer; strings and binaries inside it must not be freed one by one.
HRESULT HookGetProps(const PropHooks& hooks, LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values);
HRESULT HookGetPropList(const PropHooks& hooks, ULONG flags, LPSPropTagArray* tags);
// S_OK does not mean that each value was stored. A caller that needs to know passes `problems` and
// looks for a non-null list, which it then frees.
HRESULT HookSetProps(const PropHooks& hooks, ULONG count, LPSPropValue values, LPSPropProblemArray* problems);
HRESULT HookDeleteProps(const PropHooks& hooks, LPSPropTagArray tags, LPSPropProblemArray* problems);
HRESULT HookGetNamesFromIDs(const PropHooks& hooks, LPSPropTagArray* tags, LPGUID set, ULONG flags, ULONG* count,
                            LPMAPINAMEID** names);
// With MAPI_CREATE in flags the backend is asked to assign IDs to names it does not know yet; any
// other flag is refused.
HRESULT HookGetIDsFromNames(const PropHooks& hooks, ULONG count, LPMAPINAMEID* names, ULONG flags,
                            LPSPropTagArray* tags);

// The initializers follow the field order of PropHooks, so a field added or moved there has to be
// changed here too. The lambda captures nothing, which is what lets it become a plain function
// pointer; the object travels as void* instead. Being written inside a member function, it may
// call the protected ComputedProp. The virtual functions are asked anew on each use, so the hooks
// reflect the object's state at that call and must not be kept after it.
#define VOK_MAPI_PROP_HOOKS                                                             \
  PropHooks hooks {                                                                     \
    Backend(), Owner(), ComputedTags(),                                                 \
        [](void* object, ULONG tag, LPVOID chain, SPropValue* value) {                  \
          return static_cast<MapiPropObject*>(object)->ComputedProp(tag, chain, value); \
        },                                                                              \
        this, InterfaceName()                                                           \
  }

// Defined after PropHooks and the Hook functions, which the bodies need; the class above only
// declares these methods.
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropGetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                                                     LPSPropValue* values) {
  VOK_MAPI_PROP_HOOKS;
  return HookGetProps(hooks, tags, flags, count, values);
}
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropGetPropList(ULONG flags, LPSPropTagArray* tags) {
  VOK_MAPI_PROP_HOOKS;
  return HookGetPropList(hooks, flags, tags);
}
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropSetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  VOK_MAPI_PROP_HOOKS;
  return HookSetProps(hooks, count, values, problems);
}
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropDeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  VOK_MAPI_PROP_HOOKS;
  return HookDeleteProps(hooks, tags, problems);
}
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropGetNamesFromIDs(LPSPropTagArray* tags, LPGUID set, ULONG flags,
                                                            ULONG* count, LPMAPINAMEID** names) {
  VOK_MAPI_PROP_HOOKS;
  return HookGetNamesFromIDs(hooks, tags, set, flags, count, names);
}
template <class First, class... Rest>
HRESULT MapiPropObject<First, Rest...>::PropGetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                                                            LPSPropTagArray* tags) {
  VOK_MAPI_PROP_HOOKS;
  return HookGetIDsFromNames(hooks, count, names, flags, tags);
}

#undef VOK_MAPI_PROP_HOOKS

}  // namespace platform
