// The Exchange service's entries of the mail library's service information file
// ("MapiSvc.inf"): ten INI sections with their keys and values, in the order
// they are written. The file is read by the mail library, so the section names,
// keys and the order are fixed by that reader.
#include "mapi/services/mapi_service_file.h"

namespace {

// One key and its value, held as pointers to string literals, so the tables below are compile-time
// constants and nothing is allocated or freed for them.
struct Setting {
  const char16_t* key;
  const char16_t* value;
};

// A section refers to its settings by pointer, which loses the array's length, so the count has to
// travel with it. MakeSection fills in both.
struct Section {
  const char16_t* name;
  const Setting* settings;
  size_t count;
};

// Shared by the service's own section and its six provider sections, so that they all carry the
// same ID.
constexpr const char16_t* kInstallId = u"{6485D26A-C2AC-11D1-AD3E-10A0C911C9C0}";

// The key is the name of the section that describes the service, so it must be spelled like the
// third entry of kSections.
constexpr Setting kServices[] = {{u"MSEMS", u"Microsoft Exchange Server"}};
constexpr Setting kDefaultServices[] = {{u"MSEMS", u"Microsoft Exchange Server"}};
// "Sections" and "Providers" refer to other sections by name. Renaming one of those means changing
// it here and in kSections: "EMS_DSA" in the list, for example, is the section made from kDsa.
constexpr Setting kMsems[] = {
    {u"PR_DISPLAY_NAME", u"Microsoft Exchange Server"},
    {u"Sections", u"MSEMS_MSMail_Section"},
    {u"PR_SERVICE_DLL_NAME", u"emsui.dll"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_SERVICE_ENTRY_NAME", u"EMSCfg"},
    {u"PR_RESOURCE_FLAGS", u"SERVICE_SINGLE_COPY"},
    {u"WIZARD_ENTRY_NAME", u"EMSWizardEntry"},
    {u"Providers", u"EMS_DSA, EMS_MDB_public, EMS_MDB_private, EMS_RXP, EMS_MSX, EMS_Hook"},
    {u"PR_SERVICE_SUPPORT_FILES", u"emsui.dll,emsabp.dll,emsmdb.dll"},
};
// The value of 34140102 is, byte for byte, kPublicStoreProvider in mapi_store_block.cpp, which
// IsMapiPublicStoreProvider compares against. Keep the two the same.
constexpr Setting kMdbPublic[] = {
    {u"PR_RESOURCE_TYPE", u"MAPI_STORE_PROVIDER"},
    {u"PR_PROVIDER_DLL_NAME", u"EMSMDB.DLL"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_FLAGS", u"STATUS_NO_DEFAULT_STORE"},
    {u"66090003", u"06000000"},
    {u"660A0003", u"03000000"},
    {u"34140102", u"78b2fa70aff711cd9bc800aa002fc45a"},
    {u"PR_DISPLAY_NAME", u"Public Folders"},
    {u"PR_PROVIDER_DISPLAY", u"Microsoft Exchange Message Store"},
};
// Differs from the public store in its 34140102 value, so IsMapiPublicStoreProvider answers FALSE
// for it. The flags joined with "|" are one piece of text and are not evaluated here.
constexpr Setting kMdbPrivate[] = {
    {u"PR_PROVIDER_DLL_NAME", u"EMSMDB.DLL"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_TYPE", u"MAPI_STORE_PROVIDER"},
    {u"PR_RESOURCE_FLAGS", u"STATUS_PRIMARY_IDENTITY|STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE"},
    {u"66090003", u"0C000000"},
    {u"660A0003", u"01000000"},
    {u"34140102", u"5494A1C0297F101BA58708002B2A2517"},
    {u"PR_DISPLAY_NAME", u"Private Folders"},
    {u"PR_PROVIDER_DISPLAY", u"Microsoft Exchange Message Store"},
};
constexpr Setting kDsa[] = {
    {u"PR_DISPLAY_NAME", u"Microsoft Exchange Directory Service"},
    {u"PR_PROVIDER_DISPLAY", u"Microsoft Exchange Directory Service"},
    {u"PR_PROVIDER_DLL_NAME", u"EMSABP.DLL"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_TYPE", u"MAPI_AB_PROVIDER"},
};
// Named by the "Sections" key of kMsems and not by "Providers", hence no DLL name, resource type
// or install ID.
constexpr Setting kMsMailSection[] = {
    {u"UID", u"13DBB0C8AA05101A9BB000AA002FC45A"},
    {u"66000003", u"01050000"},
    {u"66010003", u"04000000"},
    {u"66050003", u"03000000"},
    {u"66040003", u"02000000"},
};
constexpr Setting kRxp[] = {
    {u"PR_DISPLAY_NAME", u"Microsoft Exchange Remote Transport"},
    {u"PR_PROVIDER_DISPLAY", u"Microsoft Exchange Remote Transport"},
    {u"PR_PROVIDER_DLL_NAME", u"EMSUI.DLL"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_TYPE", u"MAPI_TRANSPORT_PROVIDER"},
    {u"66090003", u"40000000"},
    {u"660A0003", u"0A000000"},
};
constexpr Setting kMsx[] = {
    {u"PR_DISPLAY_NAME", u"Microsoft Exchange Transport"},
    {u"PR_PROVIDER_DISPLAY", u"Microsoft Exchange Transport"},
    {u"PR_PROVIDER_DLL_NAME", u"EMSMDB.DLL"},
    {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_TYPE", u"MAPI_TRANSPORT_PROVIDER"},
    {u"66090003", u"00000000"},
};
constexpr Setting kHook[] = {
    {u"PR_DISPLAY_NAME", u"MS Exchange Hook"},    {u"PR_PROVIDER_DISPLAY", u"MS Exchange Hook"},
    {u"PR_PROVIDER_DLL_NAME", u"EMSMDB.DLL"},     {u"PR_SERVICE_INSTALL_ID", kInstallId},
    {u"PR_RESOURCE_TYPE", u"MAPI_HOOK_PROVIDER"}, {u"PR_RESOURCE_FLAGS", u"HOOK_INBOUND"},
};

// Taking the array by reference lets the compiler deduce N, so a count cannot drift from its table
// when settings are added: kServices gives 1, kMsems gives 9.
template <size_t N>
constexpr Section MakeSection(const char16_t* name, const Setting (&settings)[N]) {
  // Only the address is kept, so the array must live as long as the section; the tables above are
  // static.
  return Section{name, settings, N};
}

// The constructor below creates its blocks in this order, which is not the order of the
// "Providers" list. A new settings table has no effect until it is entered here.
constexpr Section kSections[] = {
    MakeSection(u"Services", kServices),
    MakeSection(u"Default Services", kDefaultServices),
    MakeSection(u"MSEMS", kMsems),
    MakeSection(u"EMS_MDB_public", kMdbPublic),
    MakeSection(u"EMS_MDB_private", kMdbPrivate),
    MakeSection(u"EMS_DSA", kDsa),
    MakeSection(u"MSEMS_MSMail_Section", kMsMailSection),
    MakeSection(u"EMS_RXP", kRxp),
    MakeSection(u"EMS_MSX", kMsx),
    MakeSection(u"EMS_Hook", kHook),
};

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKMapiAdminFileINISections, CZIBVOKFileINISections)

CZIBVOKMapiAdminFileINISections::CZIBVOKMapiAdminFileINISections(DWORD classId) : CZIBVOKFileINISections(classId) {
  for (const Section& section : kSections) {
    auto* block =
        DYNAMIC_DOWNCAST(CZIBVOKFileINISection, CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileINISection), 1, CString(), -1));
    // A constructor has no result to return, so a failure shows only in the number of blocks: if
    // the fourth cannot be made, "Services", "Default Services" and "MSEMS" remain.
    if (block == nullptr) break;
    block->GetSectionName() = CVOKString(section.name);
    for (size_t i = 0; i < section.count; ++i) {
      // No table repeats a key, so each call brings one that is new to its section.
      block->GetValues().SetAt(CString(section.settings[i].key), CString(section.settings[i].value));
    }
  }
}
