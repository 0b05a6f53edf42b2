// Mail profiles and their message services: a free random profile name ("VOKS"
// + product code + hexadecimal digits from a strong random source, free among
// the profiles and the deleted profiles in the registry), creating and deleting
// a profile, opening the message-service administration, and creating and
// configuring a message service, among them an archive file's.
#include "mapiactions/profiles/profile_actions.h"

#include <set>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "infoblock/errors/error_list.h"
#include "mapi/objects/mapi_props_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/values/mapi_prop_value.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/profiles/service_table_open.h"
#include "mapi/tables/mapi_table_block.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/random.h"
#include "platform/winreg/winreg.h"
#include "service/app.h"
#include "config/access/registry_access.h"
#include "system/files/pst_files.h"
#include "platform/win32/hex.h"

namespace {

// The name action looks for a free name in the registry; the other actions work through MAPI's
// administration interfaces. Creating and deleting a profile open an IProfAdmin for that one call,
// while the IMsgServiceAdmin is kept on the profile block, where the service actions share it and
// open it when it is empty. A service has to be created before it is configured, because creation
// finds the UID that configuration needs; the archive action runs the two in that order on one
// service block. Text is tried wide first and again as 8-bit text when the library refuses it.
constexpr const char16_t* kProfilesKey =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
constexpr const char16_t* kDeletedProfilesKey =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Deleted Profiles";
// The code page for repeating a refused call with 8-bit text, and for the archive password, which
// is 8-bit from the start.
constexpr UINT kLatin1 = 28591;

// The profile's name; FALSE with the errors on the action when it cannot be
// read or is empty.
BOOL ProfileName(CVOKAction& action, CZIBVOKMapiProfile* profile, CString& name) {
  // Callers pass the result of a downcast straight in, so an input of the wrong class arrives here
  // as null and is caught for them.
  if (profile == nullptr) return action.ErrorFail();
  CVOKString text;
  if (!profile->ReadNamedValue(CString(u"DisplayName"), &text)) return action.ErrorFailFrom(profile);
  if (text.IsEmpty()) return action.ErrorFail();
  name = text.GetCString();
  return TRUE;
}

BOOL OpenProfileAdmin(CVOKAction& action, CVOKMapiPtrIProfAdmin& holder) {
  // The library's functions are bound at run time and this one may be missing; that case gets an
  // error code of its own, apart from the codes MAPI returns.
  const VOKMapiAdminProfilesFn adminProfiles = MapiEntryPoints().adminProfiles;
  if (adminProfiles == nullptr) return action.ErrorFailMapi(static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND));
  LPPROFADMIN admin = nullptr;
  const HRESULT result = adminProfiles(0, &admin);
  if (IsFailedMapiResult(result)) return action.ErrorFailMapi(result);
  return MapiStoreInterface(action, holder, admin);
}

// Calls with the name as wide text and the wide-text flag, then, when the
// library refuses wide text, with the name in ISO 8859-1 and no flag.
template <class Call>
BOOL CallWithName(CVOKAction& action, CVOKMapiPtrIUnknown& holder, const CString& name, Call call) {
  // MAPI declares its text parameters as pointers to writable characters, so the call gets a local
  // copy and not the CString's own buffer.
  std::u16string wide(name.GetString());
  HRESULT result = call(wide.data(), MAPI_UNICODE);
  if (IsMapiWideTextRefused(result)) {
    std::string narrow;
    // A failed conversion or an empty result ends the action here, so that MAPI is not asked to
    // create, open or delete a profile with an empty name.
    if (!MapiNarrowText(name, kLatin1, narrow) || narrow.empty()) return action.ErrorFail();
    // Without the flag MAPI reads the pointer as 8-bit text; the cast merely satisfies the
    // parameter type. Text and flag have to change together, or one encoding would be read as the
    // other.
    result = call(reinterpret_cast<LPTSTR>(narrow.data()), 0);
  }
  if (IsFailedMapiResult(result)) return action.ErrorFailMapiLastError(result, &holder);
  return TRUE;
}

// The profile's message-service administration, opened when needed.
IMsgServiceAdmin* ServiceAdmin(CVOKAction& action, CZIBVOKMapiProfile* profile) {
  // The open action stores the interface on the profile block, so creating, listing and
  // configuring services use one administration. The block keeps it, and callers must not release
  // the pointer they get.
  if (profile->GetServiceAdmin().GetTyped() == nullptr) {
    CZAVOKMapiProfileMsgServiceAdminOpen open;
    if (!open.Execute(profile)) {
      action.ErrorFailFrom(&open);
      return nullptr;
    }
  }
  auto* admin = static_cast<IMsgServiceAdmin*>(profile->GetServiceAdmin().GetTyped());
  // A null result comes with the error already on the action, so callers need no more than to
  // return FALSE.
  if (admin == nullptr) action.ErrorFail();
  return admin;
}

// The UIDs of the profile's services, in table order.
BOOL ServiceUIDs(CVOKAction& action, CZIBVOKMapiProfile* profile, IMsgServiceAdmin* admin,
                 std::vector<std::vector<BYTE>>& uids) {
  uids.clear();
  if (admin == nullptr) return action.ErrorFail();
  CZIBVOKMapiTable block;
  // The table action takes a single input object, so profile and table block travel as a pair. The
  // table block is a local and thus opened afresh on each call; the comparison in
  // CZAVOKMapiProfileMsgServiceCreate depends on this, because a table block that is already open
  // would be left as it is.
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(profile);
  pair.SetDestination(&block);
  CZAVOKMapiProfileMsgServiceTableOpen open;
  if (!open.Execute(&pair)) return action.ErrorFailFrom(&open);
  CVOKMapiPtrIMAPITable& table = block.GetTableInterface();
  auto* rows = static_cast<IMAPITable*>(table.GetTyped());
  HRESULT result = S_OK;
  CVOKMapiPtrSPropTagArray columns;
  // The UID is the one column needed. The choice has to be made before the first QueryRows, since
  // it shapes the rows which that call returns.
  columns.AddTag(PR_SERVICE_UID);
  result = rows->SetColumns(reinterpret_cast<LPSPropTagArray>(columns.Get()), 0);
  if (IsFailedMapiResult(result)) return action.ErrorFailMapiLastError(result, &table);
  // Each pass takes up to 100 rows from where the last one stopped. With 130 services the passes
  // can bring 100, 30 and 0 rows, and the empty set ends the loop. A short set does not, because
  // MAPI may return fewer rows than asked for before the end.
  for (;;) {
    LPSRowSet set = nullptr;
    result = rows->QueryRows(100, 0, &set);
    if (IsFailedMapiResult(result)) return action.ErrorFailMapiLastError(result, &table);
    if (set == nullptr) break;
    const ULONG count = set->cRows;
    for (ULONG i = 0; i < count; ++i) {
      const SRow& row = set->aRow[i];
      for (ULONG c = 0; c < row.cValues; ++c) {
        const SPropValue& value = row.lpProps[c];
        // A row that lacks the property carries an error type in the tag, so comparing the whole
        // tag, type included, keeps an error value from being read as binary data.
        if (value.ulPropTag != PR_SERVICE_UID || value.Value.bin.lpb == nullptr) continue;
        // The bytes are copied because the row set that holds them is freed below.
        uids.emplace_back(value.Value.bin.lpb, value.Value.bin.lpb + value.Value.bin.cb);
      }
    }
    // Freed before the count is tested, so that the empty set ending the loop is released too; the
    // count was saved beforehand for this.
    CallFreeProws(set);
    if (count == 0) break;
  }
  return TRUE;
}

}  // namespace

// --- Random names ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileNameRandomCreate, CVOKAction)

CZAVOKMapiProfileNameRandomCreate::CZAVOKMapiProfileNameRandomCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileNameRandomCreate::Execute(CVOKObject* object) {
  auto* profile = DYNAMIC_DOWNCAST(CZIBVOKMapiProfile, object);
  // The action fills an empty name and refuses to replace one, so a block does not lose the name
  // of the profile it already stands for.
  if (profile == nullptr || !profile->GetDisplayName().IsEmpty()) return ErrorFail();
  CString productCode;
  GetAppProductCode(productCode);
  // Draws until a name is free. Each round starts with a new number, and the loop ends with a free
  // name or with the first failure of the random source or the registry.
  for (;;) {
    // A strong random source: names are not guessable from the time.
    std::uint32_t number = 0;
    if (!platform::FillRandomBytes(&number, sizeof(number))) return ErrorFail();
    std::u16string digits(16, u'0');
    // Fills the last eight places from the right, four bits at a time, and leaves the first eight
    // as zeros. For 0x12345678 the digit 8 goes to place 15, 7 to place 14 and finally 1 to place
    // 8, giving 0000000012345678.
    for (int i = 15; i >= 8; --i, number >>= 4) digits[static_cast<size_t>(i)] = platform::HexDigit(number & 0xF);
    const CString name = CString(u"VOKS") + productCode + CString(digits.c_str());
    BOOL taken = FALSE;
    // The name is looked up as a subkey of both roots under the current user. A hit in either
    // rejects it, and a lookup that fails ends the action, since an unknown answer must not count
    // as free.
    for (const char16_t* key : {kProfilesKey, kDeletedProfilesKey}) {
      CVOKRegistryKey registry;
      BOOL exists = FALSE;
      if (!registry.KeyExists(HKEY_CURRENT_USER, CString(key) + CString(u"\\") + name, exists)) {
        return ErrorFailFrom(&registry);
      }
      if (exists) taken = TRUE;
    }
    if (taken) continue;
    // The name goes on the block alone; the profile itself comes into being when
    // CZAVOKMapiProfileCreate runs on that block.
    profile->GetDisplayName() = name;
    return TRUE;
  }
}

// --- Creating and deleting -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileCreate, CVOKAction)

CZAVOKMapiProfileCreate::CZAVOKMapiProfileCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileCreate::Execute(CVOKObject* object) {
  CString name;
  if (!ProfileName(*this, DYNAMIC_DOWNCAST(CZIBVOKMapiProfile, object), name)) return FALSE;
  CVOKMapiPtrIProfAdmin admin;
  if (!OpenProfileAdmin(*this, admin)) return FALSE;
  // A raw pointer borrowed from the holder, which therefore has to live until the call below has
  // returned.
  auto* profiles = static_cast<IProfAdmin*>(admin.GetTyped());
  // Neither a password nor a parent window is passed, and no flag but the one for wide text, so
  // MAPI creates the profile without its default services.
  return CallWithName(*this, admin, name,
                      [&](LPTSTR text, ULONG flags) { return profiles->CreateProfile(text, nullptr, 0, flags); });
}

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileDelete, CVOKAction)

CZAVOKMapiProfileDelete::CZAVOKMapiProfileDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileDelete::Execute(CVOKObject* object) {
  CString name;
  if (!ProfileName(*this, DYNAMIC_DOWNCAST(CZIBVOKMapiProfile, object), name)) return FALSE;
  CVOKMapiPtrIProfAdmin admin;
  if (!OpenProfileAdmin(*this, admin)) return FALSE;
  auto* profiles = static_cast<IProfAdmin*>(admin.GetTyped());
  // Success means that MAPI has accepted the deletion; a profile still in use goes when its last
  // session ends.
  return CallWithName(*this, admin, name,
                      [&](LPTSTR text, ULONG flags) { return profiles->DeleteProfile(text, flags); });
}

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceAdminOpen, CVOKAction)

CZAVOKMapiProfileMsgServiceAdminOpen::CZAVOKMapiProfileMsgServiceAdminOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileMsgServiceAdminOpen::Execute(CVOKObject* object) {
  auto* profile = DYNAMIC_DOWNCAST(CZIBVOKMapiProfile, object);
  // An interface already present is kept and the name is not even read. A null profile falls
  // through to ProfileName, which fails, so the profile can be used without a further test at the
  // end.
  if (profile != nullptr && profile->GetServiceAdmin().GetTyped() != nullptr) return TRUE;
  CString name;
  if (!ProfileName(*this, profile, name)) return FALSE;
  CVOKMapiPtrIProfAdmin admin;
  if (!OpenProfileAdmin(*this, admin)) return FALSE;
  auto* profiles = static_cast<IProfAdmin*>(admin.GetTyped());
  LPSERVICEADMIN services = nullptr;
  // The lambda may run twice, wide and then 8-bit; both runs write to the same variable, and the
  // one that succeeds leaves the interface there.
  if (!CallWithName(*this, admin, name, [&](LPTSTR text, ULONG flags) {
        return profiles->AdminServices(text, nullptr, 0, flags, &services);
      })) {
    return FALSE;
  }
  return MapiStoreInterface(*this, profile->GetServiceAdmin(), services);
}

// --- Message services ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceCreate, CVOKAction)

CZAVOKMapiProfileMsgServiceCreate::CZAVOKMapiProfileMsgServiceCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfileMsgService),
                                                  RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileMsgServiceCreate::Execute(CVOKObject* object) {
  CZIBVOKMapiProfileMsgService* service = nullptr;
  CZIBVOKMapiProfile* profile = nullptr;
  if (!MapiTakePair(*this, object, service, profile)) return FALSE;
  IMsgServiceAdmin* admin = ServiceAdmin(*this, profile);
  if (admin == nullptr) return FALSE;
  const CString name = service->GetName().GetCString();
  const CString displayName = service->GetDisplayName().GetCString();
  if (name.IsEmpty()) return ErrorFail();

  // CreateMsgService does not report the new service's UID, so the service table is read before
  // and after and the difference taken. This first reading has to precede the creation, or the new
  // service would already count as known.
  std::vector<std::vector<BYTE>> before;
  if (!ServiceUIDs(*this, profile, admin, before)) return FALSE;
  std::set<std::string> known;
  for (const auto& uid : before) known.insert(platform::HexText(uid.data(), uid.size()));

  std::u16string wideName(name.GetString());
  std::u16string wideDisplay(displayName.GetString());
  HRESULT result = admin->CreateMsgService(wideName.data(), wideDisplay.data(), 0, MAPI_UNICODE);
  if (IsMapiWideTextRefused(result)) {
    std::string narrowName;
    std::string narrowDisplay;
    // One flag governs both texts, so both must convert. An empty display name is let through in
    // the wide call but refused here.
    if (!MapiNarrowText(name, kLatin1, narrowName) || !MapiNarrowText(displayName, kLatin1, narrowDisplay) ||
        narrowDisplay.empty()) {
      return ErrorFail();
    }
    result = admin->CreateMsgService(reinterpret_cast<LPTSTR>(narrowName.data()),
                                     reinterpret_cast<LPTSTR>(narrowDisplay.data()), 0, 0);
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &profile->GetServiceAdmin());

  std::vector<std::vector<BYTE>> after;
  if (!ServiceUIDs(*this, profile, admin, after)) return FALSE;
  std::vector<const std::vector<BYTE>*> added;
  // With A and B known and A, B and C read afterwards, the result is C alone. The collected
  // pointers lead into the second list, which must stay unchanged until the UID is stored.
  for (auto it = after.rbegin(); it != after.rend(); ++it) {
    if (known.count(platform::HexText(it->data(), it->size())) == 0) added.push_back(&*it);
  }
  // None means that the table does not show the new service, several that others appeared
  // meanwhile. In either case the UID cannot be told for certain, so the block's UID is left
  // alone.
  if (added.size() != 1) return ErrorFailNullObject();
  service->GetUID().SetData(added.front()->data(), static_cast<INT_PTR>(added.front()->size()));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceConfigure, CVOKAction)

CZAVOKMapiProfileMsgServiceConfigure::CZAVOKMapiProfileMsgServiceConfigure(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProfileMsgService),
                                                  RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileMsgServiceConfigure::Execute(CVOKObject* object) {
  CZIBVOKMapiProfileMsgService* service = nullptr;
  CZIBVOKMapiProfile* profile = nullptr;
  if (!MapiTakePair(*this, object, service, profile)) return FALSE;
  IMsgServiceAdmin* admin = ServiceAdmin(*this, profile);
  if (admin == nullptr) return FALSE;
  CVOKBinary& uid = service->GetUID();
  // MAPI takes the UID as a bare pointer and reads 16 bytes without asking for a length, so any
  // other size has to be refused here. An empty UID, as on a service not yet created, fails this
  // way too.
  if (uid.GetSize() != static_cast<INT_PTR>(sizeof(MAPIUID))) return ErrorFail();
  // The property list is found by its class, not by a name. It need not exist beforehand, since a
  // missing one is created.
  auto* props =
      DYNAMIC_DOWNCAST(CZIBVOKMapiProps, service->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiProps), FALSE));
  if (props == nullptr) return ErrorFail();
  CVOKMapiArraySPropValue values;
  if (!values.SetFrom(props)) return ErrorFail();
  ULONG count = 0;
  SPropValue* list = values.GetMapiList(count);
  auto* mapiUid = reinterpret_cast<LPMAPIUID>(uid.GetData());
  // No flag allows a dialog, so the properties passed have to be sufficient by themselves.
  HRESULT result = admin->ConfigureMsgService(mapiUid, 0, MAPI_UNICODE, count, list);
  if (IsMapiWideTextRefused(result)) {
    if (!values.ConvertToCodePage(kLatin1)) return ErrorFail();
    // Count and list are fetched again after the conversion, so that the second call gets the
    // converted values and not what was taken for the wide call.
    list = values.GetMapiList(count);
    result = admin->ConfigureMsgService(mapiUid, 0, 0, count, list);
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &profile->GetServiceAdmin());
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiProfileMsgServiceCreatePST, CVOKAction)

CZAVOKMapiProfileMsgServiceCreatePST::CZAVOKMapiProfileMsgServiceCreatePST(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile),
                                                  RUNTIME_CLASS(CZIBVOKMapiProfile));
}

BOOL CZAVOKMapiProfileMsgServiceCreatePST::Execute(CVOKObject* object) {
  CZIBVOKPSTFile* file = nullptr;
  CZIBVOKMapiProfile* profile = nullptr;
  if (!MapiTakePair(*this, object, file, profile)) return FALSE;
  CZIBVOKMapiProfileMsgService service;
  // MAPI finds the provider by this service name, so it has to match the library's configuration
  // exactly; the display name below is a label for people.
  service.GetName() = CString(u"MSPST MS");
  service.GetDisplayName() = CString(u"Personal Folders File (.pst)");
  CVOKString name;
  CVOKString path;
  if (!file->ReadNamedValue(CString(u"Name"), &name) || !file->ReadNamedValue(CString(u"FullPath"), &path)) {
    return ErrorFailFrom(file);
  }
  // Name and path are required before anything is created, so an incomplete file block leaves the
  // profile's services as they were.
  if (name.IsEmpty() || path.IsEmpty()) return ErrorFail();

  // The list hangs on the service block, with the class by which the configure action looks for
  // it.
  auto* props = DYNAMIC_DOWNCAST(
      CZIBVOKMapiProps, service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiProps), 0, CString(u"MailProperties"), -1));
  if (props == nullptr) return ErrorFail();
  props->AddProp(PROP_TAG(PT_UNICODE, 0x3001), new CVOKString(name));
  props->AddProp(PR_PST_PATH_W, new CVOKString(path));
  // The password comes from the profile block, not from the file; when it is empty, none of the
  // three password properties is added.
  const CString password = profile->GetPassword().GetCString();
  if (!password.IsEmpty()) {
    CVOKStringASCII narrow;
    if (!narrow.SetFromUnicode(password.GetString(), kLatin1)) return ErrorFail();
    // Old and new carry the same password, each in an object of its own, so that no value object
    // is shared by two entries of the list.
    props->AddProp(PR_PST_PW_SZ_OLD, new CVOKStringASCII(narrow));
    props->AddProp(PR_PST_PW_SZ_NEW, new CVOKStringASCII(narrow));
    props->AddProp(PR_PST_REMEMBER_PW, new mBOOL(TRUE));
  }

  // The order is fixed: creating writes the UID into the local service block, and configuring
  // rejects a block without one. Both get the same profile, so the second uses the administration
  // already opened for the first.
  CZAVOKMapiProfileMsgServiceCreate create;
  if (!create.RunWithSourceAndDestination(&service, profile)) return ErrorFailFrom(&create);
  CZAVOKMapiProfileMsgServiceConfigure configure;
  if (!configure.RunWithSourceAndDestination(&service, profile)) return ErrorFailFrom(&configure);
  return TRUE;
}
