// The seams through which the core reaches the layers above it (the
// application, the class registry, the info block and the lookup result set),
// and VOKListCoreSeams. Until something is installed every seam answers
// "nothing there", never a crash; tests replace a seam for a scope.
#include "core/seams.h"

#include <atomic>

#include "core/class_registry_changes.h"

namespace {

// Keeps the process-wide pointers through which lower code calls upward, and forwards each call or
// gives a neutral answer when the target is absent. Installing swaps a pointer and hands back the
// previous one; nothing here deletes either object, so the installer must keep its object alive
// while callers can still reach it. The application and registry pointers are atomic, but the hook
// struct is a plain global without a lock, so it has to be filled before other threads read it.
// Registry installations also advance a change counter.
std::atomic<IVOKApplication*> g_application{nullptr};
std::atomic<IVOKClassRegistry*> g_registry{nullptr};
// Counts the installations and changes of the registry (ClassRegistryChangeCount).
std::atomic<std::uint64_t> g_registryChanges{0};
VOKUpperLayerClasses g_upperLayerClasses;

}  // namespace

IVOKApplication* SetApplication(IVOKApplication* app) { return g_application.exchange(app); }

IVOKApplication* GetApplication() { return g_application.load(); }

BOOL HasApp() { return GetApplication() != nullptr ? TRUE : FALSE; }

// An answer of 0 does not tell a missing application from one whose resources are not valid;
// HasApp does.
UINT GetAppCodePage() {
  // The pointer is loaded once, so the null test and the call use the same object even if another
  // thread swaps it in between.
  IVOKApplication* app = GetApplication();
  return app != nullptr ? app->GetCodePage() : 0;
}

IVOKClassRegistry* SetClassRegistry(IVOKClassRegistry* registry) {
  IVOKClassRegistry* previous = g_registry.exchange(registry);
  // The count rises after the swap, so a reader that sees the new count also sees the new
  // registry. In the reverse order it could keep an answer of the old registry under the new
  // count. Installing null or the same registry again counts too.
  ClassRegistryNoteChange();
  return previous;
}

// A caller that keeps look-up results can store this count with them and look up again once it
// differs. The acquire load pairs with the release in ClassRegistryNoteChange.
std::uint64_t ClassRegistryChangeCount() { return g_registryChanges.load(std::memory_order_acquire); }

void ClassRegistryNoteChange() { g_registryChanges.fetch_add(1, std::memory_order_acq_rel); }

const CRuntimeClass* ClassRegistryGetClass(DWORD classId) {
  IVOKClassRegistry* r = g_registry.load();
  // ID 0 means "no class", so it is answered here without asking the registry. ClassRegistryGetID
  // gives the same 0 for a null class or a missing registry.
  return (r != nullptr && classId != 0) ? r->GetClass(classId) : nullptr;
}

const CRuntimeClass* ClassRegistryFindClass(const CString& text) {
  IVOKClassRegistry* r = g_registry.load();
  return r != nullptr ? r->FindClass(text) : nullptr;
}

DWORD ClassRegistryGetID(const CRuntimeClass* runtimeClass) {
  IVOKClassRegistry* r = g_registry.load();
  return (r != nullptr && runtimeClass != nullptr) ? r->GetID(runtimeClass) : 0;
}

const char16_t* ClassRegistryGetPersistedNameOf(const CRuntimeClass* runtimeClass) {
  IVOKClassRegistry* r = g_registry.load();
  // The text is handed on as the registry's own pointer, not as a copy.
  return (r != nullptr && runtimeClass != nullptr) ? r->GetPersistedName(runtimeClass) : nullptr;
}

DWORD ClassRegistryFindLinkedID(const CRuntimeClass* runtimeClass) {
  IVOKClassRegistry* r = g_registry.load();
  return (r != nullptr && runtimeClass != nullptr) ? r->FindLinkedID(runtimeClass) : 0;
}

const CRuntimeClass* ClassRegistryFindUniqueDerived(const CRuntimeClass* runtimeClass) {
  IVOKClassRegistry* r = g_registry.load();
  return (r != nullptr && runtimeClass != nullptr) ? r->FindDerivedClass(runtimeClass) : nullptr;
}

// The reference is to the live struct, so a hook set through it takes effect at once for all
// callers. A hook may still be null and has to be tested before use, as CVOKObject::SetFrom does.
VOKUpperLayerClasses& UpperLayerClasses() { return g_upperLayerClasses; }

// Neutral defaults of the resource operations: no resources, nothing found.
BOOL IVOKApplication::GetText(DWORD, CVOKString&) const { return FALSE; }
// The output is left as it was, so a caller must test the result before using the text.
BOOL IVOKApplication::ExpandPlaceholders(const CVOKString&, const CVOKObject*, CVOKString&, BOOL) { return FALSE; }
BOOL IVOKApplication::GetExpandedText(DWORD, const CVOKObject*, CVOKString&) { return FALSE; }
BOOL IVOKApplication::GetResourceFileText(const CString&, CVOKString&, CVOKObject*) { return FALSE; }
BOOL IVOKApplication::FormatResourceFile(const CString&, CVOKObject*, CVOKString&, CVOKObject*) { return FALSE; }
BOOL IVOKApplication::GetNumberFormat(NUMBERFMTW*) const { return FALSE; }
BOOL IVOKApplication::GetCurrencyFormat(CURRENCYFMTW*) const { return FALSE; }
void IVOKApplication::CopyErrorsTo(CVOKObject*) const {}

IVOKApplication* GetAppResources() {
  IVOKApplication* app = GetApplication();
  // An application without resource texts counts as none here, so callers need a single null test
  // before formatting.
  return (app != nullptr && app->HasResources()) ? app : nullptr;
}

// Entries are appended without clearing the list, so several libraries can report into one. The
// hooks are named by hand: a new member of VOKUpperLayerClasses needs its own line here, or an
// empty hook goes unnoticed.
void VOKListCoreSeams(VOKSeamList& out) {
  // The raw pointer is loaded because VOKAddSeam only compares it with null; the entry records the
  // state at this moment and does not follow later changes.
  VOKAddSeam(out, "SetApplication", g_application.load());
  VOKAddSeam(out, "SetClassRegistry", g_registry.load());
  const VOKUpperLayerClasses& classes = g_upperLayerClasses;
  VOKAddSeam(out, "UpperLayerClasses().infoBlock", classes.infoBlock);
  VOKAddSeam(out, "UpperLayerClasses().lookupResultSet", classes.lookupResultSet);
  VOKAddSeam(out, "UpperLayerClasses().lookupSubBlocks", classes.lookupSubBlocks);
  VOKAddSeam(out, "UpperLayerClasses().assignFromLookupResultSet", classes.assignFromLookupResultSet);
  VOKAddSeam(out, "UpperLayerClasses().lookupDataItem", classes.lookupDataItem);
  VOKAddSeam(out, "UpperLayerClasses().addLookupDataItem", classes.addLookupDataItem);
  VOKAddSeam(out, "UpperLayerClasses().recordGeneralFailure", classes.recordGeneralFailure);
  VOKAddSeam(out, "UpperLayerClasses().reportAccessViolation", classes.reportAccessViolation);
  VOKAddSeam(out, "UpperLayerClasses().storeRecordInInfoBlock", classes.storeRecordInInfoBlock);
  VOKAddSeam(out, "UpperLayerClasses().collectEnabledSubBlocks", classes.collectEnabledSubBlocks);
  VOKAddSeam(out, "UpperLayerClasses().openHtmlFile", classes.openHtmlFile);
}
