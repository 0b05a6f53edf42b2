// The application object of a process and its global accessors: the program's
// paths, product texts and version, resource texts, settings, the main thread's
// information, the application-wide objects and the service log, and the
// application seam it fills for the lower layers. Every accessor works without
// an application and then answers null, 0, FALSE or an empty text. The
// application's folders ("FolderPathReports" and the others of kFolderKeys)
// always lie in the application's own folder under the names the resource texts
// give, never relative to the current folder, so every service of an
// installation finds the same files.
#include "service/app.h"

#include <atomic>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/block/names.h"
#include "infoblock/seams.h"
#include "config/seams.h"
#include "platform/ui/window.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "system/access/dll_stub.h"
#include "system/access/product_info.h"
#include "config/access/registry_access.h"

namespace {

// Does not own the application. SetApp fills it only from null, Install overwrites it, and
// EndApplication clears it only while it still points to the ending application.
std::atomic<CVOKApp*> g_app{nullptr};

// Folder-path keys and the resource text that names each folder (0: the
// literal "Resources").
struct FolderKey {
  const char16_t* key;
  DWORD textId;
};
// A name missing here makes GetAppFolderName and GetAppFolderPath answer FALSE. GetComputedValue
// reaches the table too, so a new entry can also be read as a computed value, provided its key
// begins with "FolderPath".
constexpr FolderKey kFolderKeys[] = {
    {u"FolderPathReports", 15000443},  {u"FolderPathHelp", 15000472},      {u"FolderPathResources", 0},
    {u"FolderPathLogs", 15000493},     {u"FolderPathServices", 15000664},  {u"FolderPathSettings", 15000459},
    {u"FolderPathExternal", 15001743}, {u"FolderPathUsageData", 15001768}, {u"FolderPathProductFiles", 15001770},
};

// Ignores letter case, so "folderpathlogs" finds the entry of "FolderPathLogs". The result points
// into the constant table and never needs freeing.
const FolderKey* FindFolderKey(const CString& key) {
  for (const FolderKey& entry : kFolderKeys) {
    if (key.CompareNoCase(entry.key) == 0) return &entry;
  }
  return nullptr;
}

// The message source of the library stubs among the application-wide objects.
BOOL StubMessageSource(DWORD stubClassId, DWORD code, DWORD* frameworkCode, HMODULE* module) {
  CVOKApp* app = GetApp();
  if (app == nullptr) return FALSE;
  CZIBVOKAppWideObjects& objects = app->GetAppWideObjects();
  // Only the direct sub-blocks are searched, and the first stub with the class ID answers.
  for (INT i = 0; i < objects.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = objects.GetSubBlockAt(i);
    // The null test must come first because the other two call the block. The IsKindOf test is
    // what permits the static_cast below, since a class ID alone does not prove the C++ type.
    if (block == nullptr || block->GetClassID() != stubClassId || !block->IsKindOf(RUNTIME_CLASS(CVOKFileDllStub))) {
      continue;
    }
    auto* stub = static_cast<CVOKFileDllStub*>(block);
    // Either output may be null when the caller does not want it. Both stay untouched when the
    // function answers FALSE.
    if (frameworkCode != nullptr) *frameworkCode = stub->MapErrorCode(code);
    if (module != nullptr) *module = stub->GetModule();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// --- The application seam ------------------------------------------------------------

class CVOKApp::CSeam : public CVOKResourcesApplication {
 public:
  // Takes the address of the application's resources while the application is still being
  // constructed. This works because m_seam is declared after m_resources, so the resources already
  // exist; keep that order of members.
  explicit CSeam(CVOKApp& app) : CVOKResourcesApplication(&app.m_resources), m_app(app) {}

  BOOL WriteLogLine(const CString& line) override { return m_app.m_log.Write(line); }
  BOOL WriteLogLineOf(VOKLogPriority priority, const CString& line) override {
    return m_app.m_log.Write(line, priority);
  }
  CVOKObject* GetClassPrototype(const CRuntimeClass* runtimeClass) override {
    return m_app.GetClassPrototype(runtimeClass);
  }
  BOOL IsMapiClientCheckOn() const override { return m_app.GetCheckMapiClient(); }
  BOOL GetFolderPath(const CString& name, CString& out) override {
    out = CString();
    // GetAppFolderPath works on the global application, not on m_app. Without this test a seam
    // whose application is not the global one would hand out another application's folder.
    // AppPathGet and GetAppMainWindow need the same test below, while the members that read m_app
    // directly do not.
    if (GetApp() != &m_app) return FALSE;
    return GetAppFolderPath(name, out);
  }
  CString GetAppPath() const override { return GetApp() == &m_app ? AppPathGet() : CString(); }
  HWND GetMainWindow() const override { return GetApp() == &m_app ? GetAppMainWindow() : nullptr; }
  CString GetProductGeneric() const override { return m_app.m_productGeneric.GetCString(); }

 private:
  // The application owns the seam through m_seam, so the reference stays valid for the seam's
  // whole life.
  CVOKApp& m_app;
};

// --- Settings ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKAppSettings, CVOKInfoBlock)

CZIBVOKAppSettings::CZIBVOKAppSettings(DWORD classId) : CVOKInfoBlock(classId) {
  SetConfigID(1);
  AddDataItem(&m_consoleUpdateType, CVOKString(u"ConsoleUpdateType"), kItemSaved);
  AddDataItem(&m_consoleUpdateRestart, CVOKString(u"ConsoleUpdateRestart"), kItemSaved);
}

// --- Window registry -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKAppWindowInfo, CVOKObject)

void CVOKAppWindowsInfo::RemoveClosed() {
  // Runs backwards so that an erase moves only records already visited. The test compares before
  // it decrements: with three records the body sees 2, 1 and 0, and the unsigned index never wraps
  // inside it.
  for (size_t i = m_records.size(); i-- > 0;) {
    const HWND window = m_records[i]->window;
    if (window == nullptr || !IsWindow(window)) m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The same window can be added twice, as no duplicate is looked for; Remove and FindForBlock then
// meet the newer record first. Closed records are dropped even when the new one is refused.
BOOL CVOKAppWindowsInfo::Add(const CVOKAppWindowInfo& record) {
  RemoveClosed();
  if (record.window == nullptr) return FALSE;
  // Each record has its own allocation, so a pointer from GetAt or FindForBlock survives growth of
  // the vector and ends only when that record is removed. The fields are copied one by one: a
  // field added to CVOKAppWindowInfo must be added here too.
  auto copy = std::make_unique<CVOKAppWindowInfo>();
  copy->window = record.window;
  copy->resourceNumber = record.resourceNumber;
  copy->windowClassId = record.windowClassId;
  copy->shownClassId = record.shownClassId;
  copy->dialog = record.dialog;
  copy->windowBlock = record.windowBlock;
  copy->shownBlock = record.shownBlock;
  copy->shownKey = record.shownKey;
  m_records.push_back(std::move(copy));
  return TRUE;
}

// Without an owner the class ID alone decides, so the newest window showing any block of that
// class is returned, not necessarily one showing this very block. Closed records go first, even
// for a null block, so a pointer returned earlier may be dead after this call.
CVOKAppWindowInfo* CVOKAppWindowsInfo::FindForBlock(const CVOKInfoBlock* block, CVOKInfoBlock* owner) {
  RemoveClosed();
  if (block == nullptr) return nullptr;
  for (size_t i = m_records.size(); i-- > 0;) {
    CVOKAppWindowInfo* record = m_records[i].get();
    if (record->shownClassId != block->GetClassID()) continue;
    // The owner narrows the match by key text rather than by the shownBlock pointer. A record
    // whose shown block is no longer among the owner's direct sub-blocks is passed over and the
    // search goes on to older records.
    if (owner != nullptr) {
      BOOL found = FALSE;
      for (INT n = 0; n < owner->GetSubBlockCountDirect() && !found; ++n) {
        const CVOKInfoBlock* child = owner->GetSubBlockAt(n);
        if (child == nullptr || child->GetClassID() != record->shownClassId) continue;
        CVOKString key;
        // A child without a unique key leaves the text empty and so matches a record whose stored
        // key is empty.
        if (const CVOKObject* value = child->GetUniqueKey()) value->SaveToText(key);
        found = key.GetCString() == record->shownKey.GetCString() ? TRUE : FALSE;
      }
      if (!found) continue;
    }
    return record;
  }
  return nullptr;
}

// Does not drop closed records first, so it also finds the record of a window that has already
// been destroyed. One call removes one record at most.
BOOL CVOKAppWindowsInfo::Remove(HWND window) {
  for (size_t i = m_records.size(); i-- > 0;) {
    if (m_records[i]->window == window) {
      m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
      return TRUE;
    }
  }
  return FALSE;
}

CVOKAppWindowInfo* CVOKAppWindowsInfo::GetAt(INT index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_records[static_cast<size_t>(index)].get();
}

// --- The application -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKApp, CVOKThread)

CVOKApp::CVOKApp(DWORD classId) : CVOKThread(classId), m_seam(std::make_unique<CSeam>(*this)) {
  SetOwnThreadInfo(&m_mainThreadInfo);
  // From here on GetApp can answer this object, although its data items and product texts are not
  // set up yet. SetApp may call Install, which needs m_seam and m_mainThreadInfo; both are
  // constructed by now. When another application is already stored, this one stays an object
  // without the global role.
  SetApp(this);
  AddDataItem(&m_appPathDefault, CVOKString(u"AppPathDefault"), kItemNotSaved);
  AddDataItem(&m_appPath, CVOKString(u"AppPath"), kItemNotSaved);
  AddDataItem(&m_company, CVOKString(u"Company"), kItemNotSaved);
  AddDataItem(&m_appVersion, CVOKString(u"AppVersion"), kItemNotSaved);
  AddDataItem(&m_product, CVOKString(u"Product"), kItemNotSaved);
  AddDataItem(&m_productCode, CVOKString(u"ProductCode"), kItemNotSaved);
  AddDataItem(&m_productGeneric, CVOKString(u"ProductGeneric"), kItemNotSaved);
  AddDataItem(&m_companyAbout, CVOKString(u"CompanyAbout"), kItemNotSaved);
  AddDataItem(&m_copyright, CVOKString(u"Copyright"), kItemNotSaved);
  AddDataItem(&m_companyTagLine, CVOKString(u"CompanyTagLine"), kItemNotSaved);
  AddDataItem(&m_companyWebSite, CVOKString(u"CompanyWebSite"), kItemNotSaved);
  AddDataItem(&m_productWebSite, CVOKString(u"ProductWebSite"), kItemNotSaved);
  AddDataItem(&m_wizardStepBitmapID, CVOKString(u"WizardStepBitmapID"), kItemNotSaved);
  AddSubBlock(&m_resources, 0, CString());
  AddSubBlock(&m_settings, 0);
  AddSubBlock(&m_appWideObjects, 0);
  AddSubBlock(&m_mainThreadInfo, 0);
  AddSubBlock(&m_logFile, 0);
  AddSubBlock(&m_otherFile, 0);
  // Comes last, since it fills the texts and the version that were registered as data items above.
  InitProduct();
}

CVOKApp::~CVOKApp() {
  // The application-wide objects go first, while GetApp can still answer this application and the
  // mail library is still loaded.
  m_appWideObjects.RemoveAllObjects();
  if (m_mailInitialised) {
    // The shared entry points are cleared before the library is shut down, so that no later call
    // goes through them. The comparison leaves them alone when they no longer name the function
    // this application initialised with.
    if (MapiThreadEntryPoints().initialize == m_mailInitialize) MapiThreadEntryPoints() = VOKMapiThreadEntryPoints{};
    if (m_mailUninitialize != nullptr) m_mailUninitialize();
  }
  // Unloading must follow the uninitialize call, which runs code of the mail library.
  if (m_mailModule != nullptr) FreeLibrary(m_mailModule);
  // Skipped when EndApplication has already run or another application has taken over the global
  // pointer.
  if (GetApp() == this) EndApplication();
  // EndApplication leaves the seam registered, and m_seam dies with this object, so the lower
  // layers would keep a dangling pointer without this step.
  if (GetApplication() == m_seam.get()) SetApplication(nullptr);
  // The prototypes go outside the lock: a block's destruction takes locks of
  // its own.
  std::map<const CRuntimeClass*, std::unique_ptr<CObject>> prototypes;
  {
    // The lock covers only the swap. The local map is destroyed at the end of the destructor's
    // body, after the lock is released and before the members go.
    const CVOKLockGuard lock(m_mapsLock);
    prototypes.swap(m_prototypes);
  }
}

void CVOKApp::InitProduct() {
  SetProductTexts();
  // SetProductTexts has just set 7.0 and kept the build and revision; this keeps 7.0 and sets the
  // other two, giving 7.0.2006.1013. The order does not matter for the result, because each step
  // preserves the other's half.
  m_appVersion.SetVersion(m_appVersion.GetMajor(), m_appVersion.GetMinor(), 2006, 1013);
}

void CVOKApp::SetProductTexts() {
  m_company = CString(kCompany);
  m_product = CString(kProduct);
  m_productCode = CString(kProductCode);
  // ReadUserSetting and WriteUserSetting pass this text on as the product's name, so with another
  // text they no longer find values stored under the old one.
  m_productGeneric = CString(kProduct);
  m_companyAbout = CString(u"About Brindlecove");
  m_copyright = CString(u"Copyright (c) Brindlecove");
  m_companyTagLine = CString(u"Mail storage, kept in order");
  m_companyWebSite = CString(u"https://www.brindlecove.example");
  m_productWebSite = CString(u"https://www.brindlecove.example/mail-steward");
  // Switches the check on each time the texts are set, although the member starts as FALSE. A
  // caller that wants it off must call SetCheckMapiClient after this method.
  m_checkMapiClient.SetValue(TRUE);
  m_appVersion.SetVersion(7, 0, m_appVersion.GetBuild(), m_appVersion.GetRevision());
}

IVOKApplication& CVOKApp::GetSeam() { return *m_seam; }

COLORREF CVOKApp::GetWizardColour(INT index) const {
  return index == 0 || index == 1 ? m_wizardColours[index].GetValue() : 0;
}

void CVOKApp::SetWizardColour(INT index, COLORREF colour) {
  if (index == 0 || index == 1) m_wizardColours[index].SetValue(colour);
}

// A null value object or an empty generic product name fails before anything is read, and the
// value is then left as it was.
BOOL CVOKApp::ReadUserSetting(const CString& name, CVOKObject* value) {
  if (value == nullptr || m_productGeneric.IsEmpty()) return FALSE;
  // Collects the errors of the read and drops them on return, which keeps the application's own
  // error list unchanged. The caller learns of a failure only from the result.
  CVOKInfoBlock errors;
  return ReadMakerValue(&errors, m_productGeneric.GetCString(), FALSE, name, value, TRUE, nullptr);
}

BOOL CVOKApp::WriteUserSetting(const CString& name, const CVOKObject* value) {
  if (value == nullptr || m_productGeneric.IsEmpty()) return FALSE;
  CVOKInfoBlock errors;
  return WriteMakerValue(&errors, m_productGeneric.GetCString(), FALSE, name, value);
}

// Unlike SetApp, this replaces an application already stored. The replaced one then fails the
// compare in EndApplication and leaves the hooks set here in place.
void CVOKApp::Install() {
  g_app.store(this);
  SetApplication(m_seam.get());
  // The hooks capture nothing and ask GetApp on every call, so they follow a change of application
  // and answer null once the pointer is cleared. The seam registered above is a plain pointer and
  // must be cleared by the destructor.
  LookupEnvironment().application = []() -> CVOKInfoBlock* { return GetApp(); };
  LookupEnvironment().appWideObject = [](const CRuntimeClass* runtimeClass) -> CVOKInfoBlock* {
    return AppWideObjectGet(runtimeClass);
  };
  InfoBlockHooks().libraryStubMessage = &StubMessageSource;
  SystemHooks().resourceFilePath = [](const CString& key) -> CString {
    CVOKApp* app = GetApp();
    return app != nullptr ? app->GetResources().FindResourceFile(key) : CString();
  };
  // When the main thread's record has no ID yet, the calling thread is taken as the main thread.
  // Install must then run on that thread.
  const DWORD mainId = m_mainThreadInfo.GetThreadID() != 0 ? m_mainThreadInfo.GetThreadID() : GetCurrentThreadId();
  VOKSetMainThreadInfo(mainId, &m_mainThreadInfo);
}

void CVOKApp::EndApplication() {
  // Done while the global pointer is still set, so objects that ask GetApp during their removal
  // still find the application.
  m_appWideObjects.RemoveAllObjects();
  // A local copy is needed because a failed compare-exchange writes the pointer it found into its
  // first argument.
  CVOKApp* self = this;
  // The main thread's entry and the hooks belong to the global application, so only the
  // application that gives up the pointer clears them.
  if (g_app.compare_exchange_strong(self, nullptr)) {
    VOKSetMainThreadInfo(0, nullptr);
    LookupEnvironment().application = nullptr;
    LookupEnvironment().appWideObject = nullptr;
    InfoBlockHooks().libraryStubMessage = nullptr;
    SystemHooks().resourceFilePath = nullptr;
  }
  // The records go outside the lock: a block's destruction takes locks of
  // its own.
  std::vector<std::unique_ptr<CZIBVOKThreadInfo>> infos;
  std::map<DWORD, CZIBVOKThreadInfo*> infoMap;
  {
    // Both containers are emptied under one lock, so no thread sees the map pointing to records
    // that the vector no longer holds.
    const CVOKLockGuard lock(m_mapsLock);
    infos.swap(m_threadInfos);
    infoMap.swap(m_threadInfoMap);
  }
  // The IDs are unregistered while the records are still alive in the local vector, which frees
  // them at the end of the method. Pointers from GetThreadInfoOf are invalid after that.
  for (auto& [id, info] : infoMap) VOKUnregisterThreadInfo(id);
}

// The trailing backslash is a rule the folder functions rely on, as they append the folder name
// directly: "C:\Steward" is stored as "C:\Steward\", and "Resources" then gives
// "C:\Steward\Resources\".
void CVOKApp::SetAppPath(const CString& path) { m_appPath = VOKFolderWithBackslash(path); }

HMODULE CVOKApp::GetNetMsgModule() {
  if (m_netMsgModule == nullptr) m_netMsgModule = GetMessageModule(u"netmsg.dll");
  return m_netMsgModule;
}

HMODULE CVOKApp::GetWinHttpModule() {
  if (m_winHttpModule == nullptr) m_winHttpModule = GetMessageModule(u"winhttp.dll");
  return m_winHttpModule;
}

INT CVOKApp::GetKeyNumber(DWORD key) {
  if (key == 0) return 0;
  // Held from the search to the insertion, so two threads asking for the same new key get one
  // number and two new keys never share one.
  const CVOKLockGuard lock(m_mapsLock);
  const INT index = m_keyNumbers.FindKey(key);
  if (index >= 0) return m_keyNumbers.GetValueAt(index);
  // With 10 and 11 held, a new key gets 12. While the largest number plus one is below 10, the
  // next line raises it to 10, so numbers below 10 are not handed out here.
  INT number = m_keyNumbers.GetMaxValue() + 1;
  if (number < 10) number = 10;
  m_keyNumbers.SetAt(key, number);
  return number;
}

CZIBVOKThreadInfo* CVOKApp::GetThreadInfoOf(DWORD threadId) {
  if (threadId == 0) return nullptr;
  {
    const CVOKLockGuard lock(m_mapsLock);
    auto found = m_threadInfoMap.find(threadId);
    // The pointer is borrowed: m_threadInfos owns the record, and it stays valid until
    // EndApplication or the destructor.
    if (found != m_threadInfoMap.end()) return found->second;
  }
  // Made outside the lock (making a block takes locks of its own); a record
  // another thread stored meanwhile wins.
  auto info = std::make_unique<CZIBVOKThreadInfo>();
  info->SetThreadID(threadId);
  {
    const CVOKLockGuard lock(m_mapsLock);
    auto found = m_threadInfoMap.find(threadId);
    // When another thread was quicker, the record made here is dropped. It is declared outside
    // this block, so the lock is released before its destructor runs.
    if (found != m_threadInfoMap.end()) return found->second;
    // Taken before the move, because info is null afterwards.
    CZIBVOKThreadInfo* stored = info.get();
    m_threadInfos.push_back(std::move(info));
    m_threadInfoMap[threadId] = stored;
    return stored;
  }
}

// The map borrows the object, so its owner must call this again with null before destroying it. A
// name already in use is pointed at the new object, and an empty name is ignored.
void CVOKApp::SetNamedObject(const CString& name, CObject* object) {
  if (name.IsEmpty()) return;
  const CVOKLockGuard lock(m_mapsLock);
  if (object == nullptr) {
    m_namedObjects.erase(std::u16string(name.GetString()));
  } else {
    m_namedObjects[std::u16string(name.GetString())] = object;
  }
}

CObject* CVOKApp::GetNamedObject(const CString& name) const {
  if (name.IsEmpty()) return nullptr;
  // The lock protects the map, not the object: the pointer returned is only as good as its owner
  // keeps it.
  const CVOKLockGuard lock(m_mapsLock);
  auto found = m_namedObjects.find(std::u16string(name.GetString()));
  return found != m_namedObjects.end() ? found->second : nullptr;
}

CVOKObject* CVOKApp::GetClassPrototype(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return nullptr;
  {
    const CVOKLockGuard lock(m_mapsLock);
    auto found = m_prototypes.find(runtimeClass);
    if (found != m_prototypes.end()) return static_cast<CVOKObject*>(found->second.get());
  }
  // Made outside the lock (making a block takes locks of its own); a
  // prototype another thread stored meanwhile wins.
  std::unique_ptr<CObject> created(runtimeClass->CreateObject());
  // CreateObject may answer null. The kind test guards both static_casts in this method, so
  // nothing but a CVOKObject may enter m_prototypes. A rejected class leaves no entry and is tried
  // again on the next request.
  if (created == nullptr || !created->IsKindOf(RUNTIME_CLASS(CVOKObject))) return nullptr;
  // Declared after created, so it is released first, and a surplus prototype is destroyed outside
  // the lock.
  const CVOKLockGuard lock(m_mapsLock);
  // The index operator adds an empty entry for a new class, which the next line fills at once
  // under the same lock; a null entry is never left behind.
  std::unique_ptr<CObject>& stored = m_prototypes[runtimeClass];
  if (stored == nullptr) stored = std::move(created);
  return static_cast<CVOKObject*>(stored.get());
}

BOOL CVOKApp::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  BOOL handled = FALSE;
  // The system names come first. When handled comes back set, the result is final, even if it is
  // FALSE.
  const BOOL result = VOKAppSystemComputedValue(this, name, holder, handled);
  if (handled) return result;
  // The length test keeps shorter names away from the prefix compare. "FolderPathLogs" has 14
  // characters, and its first 10 match in any letter case.
  if (name.GetLength() >= 10 && name.Left(10).CompareNoCase(u"FolderPath") == 0) {
    CString path;
    // A name with the prefix but without an entry in kFolderKeys ends in ErrorFail here and is not
    // passed to the base.
    if (!GetAppFolderPath(name, path)) return ErrorFail();
    CVOKString value(path);
    return holder.Assign(&value) ? TRUE : ErrorFail();
  }
  return CVOKThread::GetComputedValue(name, holder);
}

// --- Global accessors ------------------------------------------------------------------

CVOKApp* GetApp() { return g_app.load(); }

BOOL SetApp(CVOKApp* app) {
  if (app == nullptr) return FALSE;
  CVOKApp* none = nullptr;
  // The compare and the store are one atomic step, so of several threads only one can succeed.
  // Storing the same application a second time also answers FALSE.
  if (!g_app.compare_exchange_strong(none, app)) return FALSE;
  // A seam registered earlier, such as a test's, is kept. The lookup hooks and the main thread's
  // entry are then not set either, until Install is called directly.
  if (GetApplication() == nullptr) app->Install();
  return TRUE;
}

CString AppPathGet() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetAppPath().GetCString() : CString();
}

void AppPathSet(const CString& path) {
  if (CVOKApp* app = GetApp()) app->SetAppPath(path);
}

CObject* GetAppService() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetService() : nullptr;
}

void* GetAppConsole() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetConsole() : nullptr;
}

DWORD GetAppMainThreadID() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetMainThreadInfo().GetThreadID() : 0;
}

HWND GetAppMainWindow() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetMainWindow() : nullptr;
}

CVOKInfoBlock* AppWideObjectGet(const CRuntimeClass* runtimeClass) {
  CVOKApp* app = GetApp();
  if (app == nullptr || runtimeClass == nullptr) return nullptr;
  CZIBVOKAppWideObjects& objects = app->GetAppWideObjects();
  CVOKInfoBlock* found = objects.FindSubBlockOfClass(runtimeClass);
  // The reason for the failed search lies on the objects block, so it is handed to the
  // application, where callers look for it.
  if (found == nullptr) app->ErrorFailFrom(&objects);
  return found;
}

HMODULE GetWinHttpMessageModule() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetWinHttpModule() : nullptr;
}

HMODULE GetNetMsgMessageModule() {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetNetMsgModule() : nullptr;
}

BOOL GetAppFolderName(const CString& key, CString& name) {
  name = CString();
  const FolderKey* entry = FindFolderKey(key);
  if (entry == nullptr) return FALSE;
  // The fixed name needs no resource text, so this key is answered even without an application.
  if (entry->textId == 0) {
    name = CString(u"Resources");
    return TRUE;
  }
  CVOKApp* app = GetApp();
  if (app == nullptr) return FALSE;
  CVOKString text;
  if (!app->GetResources().GetResourceLineExpanded(entry->textId, app, text, FALSE)) return FALSE;
  name = text.GetCString();
  // An empty text counts as a failure; otherwise GetAppFolderPath would answer the application's
  // own folder as the folder of the key.
  return name.IsEmpty() ? FALSE : TRUE;
}

BOOL GetAppFolderPath(const CString& key, CString& path) {
  // Handed on before path is cleared, as the called function clears it itself.
  if (key.CompareNoCase(u"FolderPathProductFiles") == 0) return GetAppProductFilesPath(path);
  path = CString();
  CVOKApp* app = GetApp();
  // With an empty application path the result would be a bare folder name, relative to the current
  // folder.
  if (app == nullptr || app->GetAppPath().IsEmpty()) return FALSE;
  CString name;
  if (!GetAppFolderName(key, name)) return FALSE;
  path = VOKFolderWithBackslash(app->GetAppPath().GetCString() + name);
  return TRUE;
}

// The product-files folder lies in the application's folder on every service,
// as every other folder of the application does: a folder relative to the
// current folder would move with whatever the process's current folder is.
BOOL GetAppProductFilesPath(CString& path) {
  path = CString();
  CVOKApp* app = GetApp();
  if (app == nullptr || app->GetAppPath().IsEmpty()) return FALSE;
  CString name;
  // Asks for the name only. Calling GetAppFolderPath with this key would come straight back here
  // and never end.
  if (!GetAppFolderName(u"FolderPathProductFiles", name)) return FALSE;
  path = VOKFolderWithBackslash(app->GetAppPath().GetCString() + name);
  return TRUE;
}

BOOL GetAppProductCode(CString& code) {
  CVOKApp* app = GetApp();
  code = app != nullptr ? app->GetProductCode().GetCString() : CString();
  // TRUE tells only that there is an application; the code itself may still be empty.
  return app != nullptr ? TRUE : FALSE;
}

BOOL GetAppPathDefault(CString& path) {
  CVOKApp* app = GetApp();
  path = app != nullptr ? app->GetAppPathDefault().GetCString() : CString();
  return app != nullptr ? TRUE : FALSE;
}

void SetAppPath(const CString& path) { AppPathSet(path); }

// A window passed in is returned unchecked. The result can still be null when there is no
// application or it has no main window.
HWND GetParentWindow(HWND window) { return window != nullptr ? window : GetAppMainWindow(); }

INT GetKeyNumber(DWORD key) {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetKeyNumber(key) : 0;
}

void AppWindowsRemove(const CObject* dialog) {
  CVOKApp* app = GetApp();
  if (app == nullptr || dialog == nullptr) return;
  CVOKAppWindowsInfo& windows = app->GetWindows();
  for (INT i = windows.GetCount() - 1; i >= 0; --i) {
    const CVOKAppWindowInfo* record = windows.GetAt(i);
    if (record != nullptr && record->dialog == dialog) {
      windows.Remove(record->window);
      // Stops at once, because the record pointer is dead after Remove and only one record is to
      // go.
      return;
    }
  }
}

CZIBVOKThreadInfo* GetThreadInfo(DWORD threadId) {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetThreadInfoOf(threadId) : nullptr;
}

CObject* GetAppNamedObject(const CString& name) {
  CVOKApp* app = GetApp();
  return app != nullptr ? app->GetNamedObject(name) : nullptr;
}

BOOL WriteLogMessage(const CVOKString& message, VOKLogPriority priority) {
  // Through the application seam, so a test's fake application sees the line.
  IVOKApplication* app = GetApplication();
  // Without a seam the line is dropped and the answer is TRUE, unlike the FALSE of the other
  // accessors, so a missing log does not look like a failed write.
  return app != nullptr ? app->WriteLogLineOf(priority, message.GetCString()) : TRUE;
}
