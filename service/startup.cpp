// The application's start-up: the steps that bring it into service, and the
// requirements check (operating system, a mail client and the mail library,
// the directory).
#include <string>

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/block_rules.h"
#include "platform/loader/loader.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"
#include "service/app.h"
#include "system/access/product_blocks.h"
#include "system/access/product_info.h"

namespace {

constexpr DWORD kErrorOperatingSystem = 16000169;
constexpr DWORD kErrorMailClient = 16000262;
constexpr DWORD kMapiInitActionId = 11000003;
constexpr DWORD kDirectoryRootId = 13000009;
// The mail libraries, in the order the mail client installs them.
constexpr const char16_t* kMailLibraries[] = {u"MSMAPI32.DLL", u"MAPI32.DLL"};
// The wording is built in because it is needed exactly when the resource texts could not be
// loaded.
constexpr const char16_t kResourcesMissingText[] =
    u"The main resources used by this application could not be loaded.\nPlease reinstall the application.";

// The lowest digit comes first and each later one is inserted before it: 305 gives "5", "05",
// "305". The test stands at the end of the loop so that 0 still gives "0" and not an empty text.
CString Decimal(DWORD value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return CString(text);
}

}  // namespace

// The order matters: the log gets its path before the first message, and the application path is
// set before LoadResources reads from it. A failed resource load returns before m_initialized is
// set, so a later call runs all the steps again.
BOOL CVOKApp::Startup() {
  if (m_initialized.GetValue()) return TRUE;
  Install();
  m_mainThreadInfo.RecordThread();
  // The main thread's information is registered under its thread ID, so an ID still 0 after
  // RecordThread is filled in first.
  if (m_mainThreadInfo.GetThreadID() == 0) m_mainThreadInfo.SetThreadID(GetCurrentThreadId());
  VOKSetMainThreadInfo(m_mainThreadInfo.GetThreadID(), &m_mainThreadInfo);
  m_appWideObjects.Initialize();
  InitProduct();

  CString folder;
  CString name;
  if (FindExecutablePath(folder, name)) {
    m_appPathDefault = folder;
    m_exeName = name;
  }
  const CString logPath = m_appPathDefault.GetCString() + CString(kLogFileName);
  m_logFile.SetFullPath(logPath);
  // Without an executable folder logPath would be a bare file name, relative to the current
  // directory. The log gets an empty path instead and writes no file, though the journal can still
  // receive the lines.
  m_log.SetPath(m_appPathDefault.IsEmpty() ? CString() : logPath);

  CString banner = m_company.GetCString() + u" " + m_product.GetCString() + u" (" + Decimal(m_appVersion.GetMajor()) +
                   u"." + Decimal(m_appVersion.GetMinor()) + u"." + Decimal(m_appVersion.GetBuild()) + u"." +
                   Decimal(m_appVersion.GetRevision()) + u")";
  WriteLogMessage(banner);
  WriteLogMessage(CString(u"Initializing..."));
  AppPathSet(m_appPathDefault.GetCString());
  WriteLogMessage(CString(u"Application Path: ") + m_appPath.GetCString());

  if (!LoadResources()) return FALSE;

  CString settingsFolder;
  if (GetAppFolderPath(u"FolderPathSettings", settingsFolder)) {
    BOOL read = FALSE;
    // The settings are optional: the result is not tested and the errors are cleared, so a failed
    // read neither stops the start-up nor leaves errors behind for the requirements check.
    m_settings.ConfigRead(settingsFolder, TRUE, &read);
    m_settings.ClearErrors();
  }
  m_initialized.SetValue(TRUE);
  return CheckRequirements();
}

BOOL CVOKApp::FindExecutablePath(CString& folder, CString& name) { return m_fileSystem.GetModuleFolder(folder, &name); }

// Also called by the service's configuration step after it has moved the application to the
// server's share, so the folder is taken afresh from m_appPath on each call. On failure the
// resources' own errors are kept and the general text is added to them.
BOOL CVOKApp::LoadResources() {
  m_resources.SetAppFolder(m_appPath.GetCString());
  m_resources.ReadLanguage();
  WriteLogMessage(CString(u"Loading Resources..."));
  if (m_resources.LoadTextFiles(m_productCode.GetCString())) {
    WriteLogMessage(CString(u"Resources Loaded"));
    return TRUE;
  }
  WriteLogMessage(CString(u"Resource Load Failed"), VOKLogPriority::kError);
  CopyErrorsFrom(&m_resources);
  ErrorAddText(CString(kResourcesMissingText), 2, 0);
  return FALSE;
}

// Each check runs only when its getter asks for it, and the first one that fails ends the whole
// check with its error.
BOOL CVOKApp::CheckRequirements() {
  WriteLogMessage(CString(u"Checking requirements..."));
  if (GetCheckOperatingSystem()) {
    WriteLogMessage(CString(u"Checking OS..."));
    OSVERSIONINFOEXW record{};
    BOOL extended = FALSE;
    if (!GetOSVersionInfo(this, record, extended)) return FALSE;
    // The product type counts only when the extended record was obtained. Major version 4 fails
    // either way; major version 6 fails with an extended record of type 3 and passes with type 1.
    if (record.dwMajorVersion < 5 || (extended && record.wProductType == 3)) {
      ClearErrors();
      return ErrorFailCode(kErrorOperatingSystem, 0);
    }
  }
  if (GetCheckMapiClient() && !CheckMapi()) return FALSE;
  if (GetCheckDirectory()) {
    WriteLogMessage(CString(u"Checking Active Directory..."));
    const CRuntimeClass* rootClass = ClassRegistryGetClass(kDirectoryRootId);
    // An unregistered class and an object that cannot be had end the same way; the null test comes
    // first so that AppWideObjectGet is not called without a class.
    if (rootClass == nullptr || AppWideObjectGet(rootClass) == nullptr) {
      WriteLogMessage(CString(u"Could not access Active Directory"), VOKLogPriority::kError);
      return ErrorPropagate();
    }
  }
  WriteLogMessage(CString(u"Requirements Check Completed"));
  return TRUE;
}

// Either product is enough. For the first one the version is only logged, so failing to read it
// does no harm; for Outlook the version decides, so failing to read it fails the check. Both ways
// end in InitializeMapi, whose result is the answer.
BOOL CVOKApp::CheckMapi() {
  WriteLogMessage(CString(u"Checking MAPI..."));
  WriteLogMessage(CString(u"Checking to see if Exchange System Manager is installed..."));
  CZCVOKExchangeSystemManagerInstalled condition;
  BOOL installed = FALSE;
  if (!condition.Evaluate(this, installed)) return ErrorFailFrom(&condition);
  if (installed) {
    WriteLogMessage(CString(u"Exchange System Manager found."));
    CZIBVOKProductInfo& product = condition.GetProduct();
    mVERSION version;
    CVOKString text;
    if (product.ReadFileVersion(version)) {
      version.GetDisplayText(text);
    } else {
      // The errors on one line: the reason and its context.
      product.GetErrorsText(text, FALSE, FALSE);
      std::u16string joined(text.GetCString().view());
      // The log stamps each line of a message separately, so line breaks become spaces to keep the
      // reason beside its label.
      for (char16_t& ch : joined) ch = ch == u'\n' || ch == u'\r' ? u' ' : ch;
      CString trimmed(joined);
      trimmed.Trim();
      text = trimmed;
    }
    WriteLogMessage(CString(u"Exchange System Manager Version: ") + text.GetCString());
  } else {
    CZIBVOKProductInfoOutlook outlook;
    WriteLogMessage(CString(u"Checking to see if Outlook XP or higher is installed..."));
    CZAVOKProductInfoRead read;
    if (!read.Execute(&outlook)) return ErrorFailFrom(&read);
    if (outlook.IsNotFound()) {
      WriteLogMessage(CString(u"Neither are installed, requirements failed."), VOKLogPriority::kError);
      ClearErrors();
      return ErrorFailCode(kErrorMailClient, 0);
    }
    mVERSION version;
    if (!outlook.ReadFileVersion(version)) return ErrorFailFrom(&outlook);
    // Major version 9 is refused, 10 is accepted.
    if (version.GetMajor() < 10) {
      WriteLogMessage(CString(u"Outlook found but it is older than Outlook XP."), VOKLogPriority::kError);
      ClearErrors();
      return ErrorFailCode(kErrorMailClient, 0);
    }
    CVOKString text;
    version.GetDisplayText(text);
    WriteLogMessage(CString(u"Outlook XP or higher was found."));
    WriteLogMessage(CString(u"Outlook Version: ") + text.GetCString());
  }
  return InitializeMapi();
}

// The mail layer's initialising action runs when it is built; until then the
// start-up loads the mail library by name and initialises it for the process,
// and hands its per-thread entry points to the action threads.
BOOL CVOKApp::InitializeMapi() {
  // A registered action takes over completely: its result is returned, and the library handle, the
  // flag and the thread entry points below are left untouched.
  if (const CRuntimeClass* action = ClassRegistryGetClass(kMapiInitActionId)) {
    CVOKPtrRuntimeClass actionClass;
    actionClass.Attach(action);
    return VOKRunTempAction(*this, actionClass, this, nullptr, nullptr);
  }
  if (m_mailInitialised) return TRUE;
  // The module and its entry points outlive a failed initialisation, so another call goes straight
  // to initialising and does not load the library again.
  if (m_mailModule == nullptr) {
    DWORD error = ERROR_MOD_NOT_FOUND;
    for (const char16_t* name : kMailLibraries) {
      m_mailModule = LoadLibraryW(name);
      if (m_mailModule != nullptr) break;
      // Each failed load replaces the error, so when no library loads, the reason reported is that
      // of the last name tried.
      error = GetLastError();
    }
    if (m_mailModule == nullptr) return ErrorFailCode(error, VOK_CODETYPE_WIN32);
    m_mailInitialize = reinterpret_cast<LONG (*)(void*)>(GetProcAddress(m_mailModule, "MAPIInitialize"));
    m_mailUninitialize = reinterpret_cast<void (*)()>(GetProcAddress(m_mailModule, "MAPIUninitialize"));
  }
  // Tested outside the loading block, so a library kept from an earlier call without this entry
  // point fails here again instead of being called through null.
  if (m_mailInitialize == nullptr) return ErrorFailCode(ERROR_PROC_NOT_FOUND, VOK_CODETYPE_WIN32);
  VOKMapiInit init{0, VOK_MAPI_NT_SERVICE | VOK_MAPI_MULTITHREAD_NOTIFICATIONS};
  const LONG result = m_mailInitialize(&init);
  if (result != 0) return ErrorFailMapi(result);
  // Set only after success: a failed call can be repeated, while a successful one is not, which
  // keeps the process at one initialisation from here. The action threads get the entry points
  // only once the process itself is initialised.
  m_mailInitialised = true;
  MapiThreadEntryPoints().initialize = m_mailInitialize;
  MapiThreadEntryPoints().uninitialize = m_mailUninitialize;
  return TRUE;
}
