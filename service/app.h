// The application object: one per process, reachable from everywhere through
// the global accessors below. It holds the program's paths, product texts and
// version, the resource texts, the application settings, the main thread's
// information, the application-wide objects and the service log, and fills
// the application seam of the lower layers (core/seams.h, the lookup
// environment, the thread map).
//
// Every accessor works without an application and then answers null, 0,
// FALSE or an empty text.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/map.h"
#include "core/lock.h"
#include "core/seams.h"
#include "core/values.h"
#include "infoblock/rules/action_thread.h"
#include "service/service_log.h"
#include "system/access/app_wide_objects.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resources.h"

class CVOKApp;
class CZIBVOKService;

// The application settings, kept in a configuration file (configuration
// ID 1): how the console updates itself.
class CZIBVOKAppSettings : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAppSettings)

 public:
  static constexpr DWORD kClassID = 13000281;
  explicit CZIBVOKAppSettings(DWORD classId = kClassID);

  DWORD GetConsoleUpdateType() const { return m_consoleUpdateType.GetValue(); }
  void SetConsoleUpdateType(DWORD type) { m_consoleUpdateType.SetValue(type); }
  BOOL GetConsoleUpdateRestart() const { return m_consoleUpdateRestart.GetValue(); }
  void SetConsoleUpdateRestart(BOOL restart) { m_consoleUpdateRestart.SetValue(restart ? TRUE : FALSE); }

 private:
  mDWORD m_consoleUpdateType{0};
  mBOOL m_consoleUpdateRestart{TRUE};
};

// One open dialog window of the console: the record the window registry
// keeps (the windows layer fills it).
class CVOKAppWindowInfo : public CVOKObject {
  DECLARE_DYNCREATE(CVOKAppWindowInfo)

 public:
  CVOKAppWindowInfo() = default;

  HWND window = nullptr;                 // the dialog's window
  DWORD resourceNumber = 0;              // its dialog template
  DWORD windowClassId = 0;               // the class ID of its window info block (its kind)
  DWORD shownClassId = 0;                // the class ID of the block it shows
  CObject* dialog = nullptr;             // the dialog object (not owned)
  CVOKInfoBlock* windowBlock = nullptr;  // its window info block (not owned)
  CVOKInfoBlock* shownBlock = nullptr;   // the block it shows (not owned)
  CVOKString shownKey;                   // the shown block's unique key as text
};

// The registry of open dialog windows, oldest first.
class CVOKAppWindowsInfo {
 public:
  CVOKAppWindowsInfo() = default;
  CVOKAppWindowsInfo(const CVOKAppWindowsInfo&) = delete;
  CVOKAppWindowsInfo& operator=(const CVOKAppWindowsInfo&) = delete;

  // Removes, last to first, every record without a window or whose window no
  // longer exists.
  void RemoveClosed();
  // Removes closed records, then keeps the record (a copy); FALSE for a
  // record without a window.
  BOOL Add(const CVOKAppWindowInfo& record);
  // Removes closed records, then searches from the newest record for one
  // that shows a block of the block's class ID; with an owner, the shown
  // block must also be found among the owner's sub-blocks by its stored key.
  // Null when none.
  CVOKAppWindowInfo* FindForBlock(const CVOKInfoBlock* block, CVOKInfoBlock* owner);
  // Removes the newest record of the window; FALSE when none.
  BOOL Remove(HWND window);
  INT GetCount() const { return static_cast<INT>(m_records.size()); }
  CVOKAppWindowInfo* GetAt(INT index) const;

 private:
  std::vector<std::unique_ptr<CVOKAppWindowInfo>> m_records;
};

class CVOKApp : public CVOKThread {
  DECLARE_DYNCREATE(CVOKApp)

 public:
  static constexpr DWORD kClassID = 13000085;
  // The product texts of the build.
  static constexpr const char16_t* kCompany = u"Brindlecove";
  static constexpr const char16_t* kProduct = u"Mail Steward";
  static constexpr const char16_t* kProductCode = u"QK";
  static constexpr const char16_t* kLogFileName = u"Service Log.log";

  explicit CVOKApp(DWORD classId = kClassID);
  ~CVOKApp() override;

  // --- Start-up (startup.cpp) -----------------------------------------------
  // Brings the application into service once per process: the global
  // pointer, the main thread, the application-wide objects, the product
  // texts, the executable's folder, the log's banner, the resource texts,
  // the settings, the requirements check. FALSE leaves the reasons on the
  // error list. A started application answers TRUE at once.
  BOOL Startup();
  BOOL LoadResources();
  BOOL CheckRequirements();
  // The teardown step: removes the application-wide objects, clears the
  // global pointer and the thread-information records.
  void EndApplication();

  // --- Product texts ----------------------------------------------------------
  void InitProduct();
  void SetProductTexts();

  // --- Members ------------------------------------------------------------------
  CZIBVOKResources& GetResources() { return m_resources; }
  CZIBVOKAppSettings& GetSettings() { return m_settings; }
  CZIBVOKAppWideObjects& GetAppWideObjects() { return m_appWideObjects; }
  CZIBVOKThreadInfo& GetMainThreadInfo() { return m_mainThreadInfo; }
  CZIBVOKFile& GetLogFile() { return m_logFile; }
  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }
  CVOKServiceLog& GetLog() { return m_log; }
  IVOKApplication& GetSeam();

  const CVOKString& GetAppPath() const { return m_appPath; }
  const CVOKString& GetAppPathDefault() const { return m_appPathDefault; }
  void SetAppPathDefault(const CString& folder) { m_appPathDefault = folder; }
  const CVOKString& GetExecutableName() const { return m_exeName; }
  void SetAppPath(const CString& path);
  const CVOKString& GetCompany() const { return m_company; }
  const CVOKString& GetProduct() const { return m_product; }
  const CVOKString& GetProductCode() const { return m_productCode; }
  const CVOKString& GetProductGeneric() const { return m_productGeneric; }
  const mVERSION& GetVersion() const { return m_appVersion; }

  // The requirement switches.
  BOOL GetCheckOperatingSystem() const { return m_checkOperatingSystem.GetValue(); }
  void SetCheckOperatingSystem(BOOL on) { m_checkOperatingSystem.SetValue(on ? TRUE : FALSE); }
  BOOL GetCheckMapiClient() const { return m_checkMapiClient.GetValue(); }
  void SetCheckMapiClient(BOOL on) { m_checkMapiClient.SetValue(on ? TRUE : FALSE); }
  BOOL GetCheckDirectory() const { return m_checkDirectory.GetValue(); }
  void SetCheckDirectory(BOOL on) { m_checkDirectory.SetValue(on ? TRUE : FALSE); }
  BOOL IsInitialized() const { return m_initialized.GetValue(); }

  // The service object (set by the service host) and the console interface
  // (set by the console layer); borrowed.
  CObject* GetService() const { return m_service; }
  void SetService(CObject* service) { m_service = service; }
  void* GetConsole() const { return m_console; }
  void SetConsole(void* console) { m_console = console; }
  HWND GetMainWindow() const { return m_mainWindow; }
  void SetMainWindow(HWND window) { m_mainWindow = window; }

  // The message modules, loaded on first use (a failed load is tried again).
  HMODULE GetNetMsgModule();
  HMODULE GetWinHttpModule();

  // Small numbers by key, named objects, thread information by thread and
  // the window registry (the application look-ups).
  INT GetKeyNumber(DWORD key);
  CZIBVOKThreadInfo* GetThreadInfoOf(DWORD threadId);
  void SetNamedObject(const CString& name, CObject* object);
  CObject* GetNamedObject(const CString& name) const;
  CVOKAppWindowsInfo& GetWindows() { return m_windows; }

  // --- Wizard settings ----------------------------------------------------------
  // The bitmap of wizard steps ("WizardStepBitmapID", 0 for none) and the
  // two colours the welcome page's banner runs between (not persisted).
  DWORD GetWizardStepBitmapID() const { return m_wizardStepBitmapID.GetValue(); }
  void SetWizardStepBitmapID(DWORD bitmapId) { m_wizardStepBitmapID.SetValue(bitmapId); }
  // Index 0 is the banner's top colour, 1 the colour it runs towards; other
  // indexes read 0 and are not stored.
  COLORREF GetWizardColour(INT index) const;
  void SetWizardColour(INT index, COLORREF colour);

  // --- Dialog icon ------------------------------------------------------------------
  // The icon resource (its number in the resource module) that top-level
  // dialogs show as their small icon; 0 for none. Not persisted.
  DWORD GetSnapInIconID() const { return m_snapInIconID; }
  void SetSnapInIconID(DWORD iconId) { m_snapInIconID = iconId; }

  // --- User settings ----------------------------------------------------------------
  // Values kept for the current user by name, below the product's key of
  // HKEY_CURRENT_USER. The value object's class chooses the stored type
  // (mBOOL, mDWORD, CVOKString, CVOKBinary). Reading answers FALSE when
  // nothing readable is stored under the name (the value is then cleared);
  // neither operation leaves errors on the application.
  BOOL ReadUserSetting(const CString& name, CVOKObject* value);
  BOOL WriteUserSetting(const CString& name, const CVOKObject* value);

  // The pristine block of a class, made on first request and kept until the
  // application ends.
  CVOKObject* GetClassPrototype(const CRuntimeClass* runtimeClass);

  // "SummaryOperatingSystem", "EditionText" and the names that begin with
  // "FolderPath"; others go to the base.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // Makes this application the process's: the global pointer, the
  // application seam, the lookup environment and the main thread's entry.
  void Install();

 protected:
  // The folder of the executable (with its trailing backslash) and its file
  // name, from the program's module path.
  virtual BOOL FindExecutablePath(CString& folder, CString& name);

 private:
  class CSeam;
  BOOL CheckMapi();
  BOOL InitializeMapi();

  // Data items.
  CVOKString m_appPathDefault;
  CVOKString m_appPath;
  CVOKString m_company;
  mVERSION m_appVersion;
  CVOKString m_product;
  CVOKString m_productCode;
  CVOKString m_productGeneric;
  CVOKString m_companyAbout;
  CVOKString m_copyright;
  CVOKString m_companyTagLine;
  CVOKString m_companyWebSite;
  CVOKString m_productWebSite;
  mDWORD m_wizardStepBitmapID{0};
  mCOLOURREF m_wizardColours[2]{mCOLOURREF(RGB(0, 70, 140)), mCOLOURREF(RGB(255, 255, 255))};
  DWORD m_snapInIconID = 0;

  // Sub-blocks.
  CZIBVOKResources m_resources;
  CZIBVOKAppSettings m_settings;
  CZIBVOKAppWideObjects m_appWideObjects;
  CZIBVOKThreadInfo m_mainThreadInfo;
  CZIBVOKFile m_logFile;
  CZIBVOKFile m_otherFile;

  mBOOL m_checkOperatingSystem{FALSE};
  mBOOL m_checkMapiClient{FALSE};
  mBOOL m_checkDirectory{FALSE};
  CVOKString m_exeName;
  mBOOL m_initialized{FALSE};
  HWND m_mainWindow = nullptr;
  HMODULE m_netMsgModule = nullptr;
  HMODULE m_winHttpModule = nullptr;
  CVOKFileSystem m_fileSystem;
  CVOKServiceLog m_log;
  CObject* m_service = nullptr;
  // The mail library the start-up initialised for the process until the
  // mail layer brings its library stub.
  HMODULE m_mailModule = nullptr;
  LONG (*m_mailInitialize)(void*) = nullptr;  // the library's own signature: the settings by address
  void (*m_mailUninitialize)() = nullptr;
  bool m_mailInitialised = false;
  void* m_console = nullptr;

  // The key numbers, thread records, named objects, prototypes.
  mutable CVOKLock m_mapsLock{kVOKLockLeaf, "CVOKApp::m_mapsLock"};
  CVOKMapDWORDToINT m_keyNumbers;
  std::vector<std::unique_ptr<CZIBVOKThreadInfo>> m_threadInfos;
  std::map<DWORD, CZIBVOKThreadInfo*> m_threadInfoMap;
  std::map<std::u16string, CObject*> m_namedObjects;
  std::map<const CRuntimeClass*, std::unique_ptr<CObject>> m_prototypes;
  CVOKAppWindowsInfo m_windows;
  std::unique_ptr<CSeam> m_seam;
};

// --- Global accessors ---------------------------------------------------------------
CVOKApp* GetApp();
// Stores the pointer only when none is stored yet; TRUE when stored.
BOOL SetApp(CVOKApp* app);
// A copy of "AppPath"; empty without application.
CString AppPathGet();
// Stores the path as "AppPath" with a trailing backslash.
void AppPathSet(const CString& path);
CObject* GetAppService();
void* GetAppConsole();
DWORD GetAppMainThreadID();
HWND GetAppMainWindow();
// The application-wide object of the class (made on first use); null, with
// the reason on the application's error list, when there is none.
CVOKInfoBlock* AppWideObjectGet(const CRuntimeClass* runtimeClass);
HMODULE GetWinHttpMessageModule();
HMODULE GetNetMsgMessageModule();
// The folder name of a folder-path key ("FolderPathReports" ...; letter case
// ignored); FALSE with an empty name for an unknown key or a missing text.
BOOL GetAppFolderName(const CString& key, CString& name);
// "AppPath" followed by the key's folder name and a backslash;
// "FolderPathProductFiles" answers GetAppProductFilesPath.
BOOL GetAppFolderPath(const CString& key, CString& path);
// The product-files folder: "AppPath" followed by its folder name and a
// backslash, on every service.
BOOL GetAppProductFilesPath(CString& path);

// The application look-ups.
BOOL GetAppProductCode(CString& code);
BOOL GetAppPathDefault(CString& path);
void SetAppPath(const CString& path);
HWND GetParentWindow(HWND window);
// The small number of a key: a new key gets the largest number held plus
// one, at least 10; 0 for key 0 or without application.
INT GetKeyNumber(DWORD key);
// The thread-information record of a thread, made on first request; null
// for 0 or without application.
CZIBVOKThreadInfo* GetThreadInfo(DWORD threadId);
CObject* GetAppNamedObject(const CString& name);
// The service block of the running service: the block of the service
// object's info-block class that a lookup by that class finds from the given
// block; null, with the general failure on the block, when there is no
// service or no such block.
CZIBVOKService* FindServiceBlock(CVOKInfoBlock* block);
// Removes from the application's open-windows list the newest record of the
// dialog; nothing without application or record.
void AppWindowsRemove(const CObject* dialog);
