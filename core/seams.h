// Seams through which the core library reaches layers above it.
//
// The core never includes a higher layer. The application, the class registry
// and the layers that own the info block and the lookup result set install
// themselves here at start-up; tests install fakes. Until something is
// installed every seam answers "nothing there".
//
// Each library that offers seams lists them all in its own seams.h (this one,
// infoblock/seams.h, config/seams.h, system/seams.h, engine/seams.h), and
// each lists their state in its inventory function (VOKListCoreSeams and the
// others), so that a program can tell after its start-up that no seam was
// left empty: a forgotten Init call shows up there, not as a 16000115 later.
// A class that a lower layer tests for is not a seam: the lower layer asks
// the class registry for it by its class ID or persisted name.
//
// Every seam of the system has one of two shapes, and one scoped installer:
// - a struct of hooks that the lower library owns and answers by reference
//   (UpperLayerClasses() here, FileServices(), ConfigServices() in the
//   info-block library). The higher library fills it
//   in its start-up step, one call per library (InitInfoBlockLibrary,
//   InitConfigLibrary, InitSystemLibrary, InitEngineLibrary, each calling the
//   one below it first). Tests replace it for a scope with CVOKScopedSeam.
// - an object behind an interface (the application, the class registry),
//   installed with its Set function, which answers the previous one. Tests
//   replace it for a scope with CVOKScopedSeam too.
#pragma once

#include <vector>

#include "platform/afx/afx.h"

class CVOKArray;
class CVOKArrayPtr;
class CVOKObject;
class CVOKObjectWithValues;
class CVOKString;
struct NUMBERFMTW;
struct CURRENCYFMTW;

// The weight of a service log line, its event type: error, warning,
// information, success (a start-up or a run that completed) or audit (a
// change an administrator made). The system journal files each under its
// own priority.
enum class VOKLogPriority { kError, kWarning, kInformation, kSuccess, kAudit };

// What the core library asks of the application object and its resources.
// Each operation has a neutral default so a fake overrides only what it needs.
class IVOKApplication {
 public:
  virtual ~IVOKApplication() = default;

  // The code page for 8-bit texts kept by the application's resources; 0 when
  // the resources are not valid.
  virtual UINT GetCodePage() const { return 0; }
  // The collation locale name of the resources' locale ("English_United
  // States.1252"); empty when the resources hold no locale ID.
  virtual CString GetCollationLocaleName() const { return CString(); }

  // --- The resource texts -------------------------------------------------
  // TRUE when the application's resource texts exist. Without them every
  // operation below fails and every locale-formatted display answers FALSE.
  virtual BOOL HasResources() const { return FALSE; }
  // The resources' locale ID (0: the user's default locale).
  virtual LCID GetResourcesLocaleID() const { return 0; }
  // Clears the string and fills it with the stored text of the ID,
  // placeholders not expanded; FALSE when the ID has no text.
  virtual BOOL GetText(DWORD textId, CVOKString& out) const;
  // Writes the text with every placeholder between "<%" and "%>" replaced by
  // its value: lookup paths resolved against the context (which may be
  // null), "<%Resource=N%>" by the resource text N; with the HTML flag line
  // breaks become "<br>". FALSE when the expansion fails.
  virtual BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html);
  // The resource text of the ID expanded against the context; FALSE when the
  // ID has no text or the expansion fails.
  virtual BOOL GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out);
  // When the resources define a number (currency) format of the application's
  // language, fills the record and answers TRUE; otherwise FALSE and the
  // record is untouched. Its text pointers stay valid while the application
  // lives.
  virtual BOOL GetNumberFormat(NUMBERFMTW* format) const;
  virtual BOOL GetCurrencyFormat(CURRENCYFMTW* format) const;
  // Copies the error records of the resources' last failure to the error
  // block (an info block); the default has none to copy.
  virtual void CopyErrorsTo(CVOKObject* errorBlock) const;

  // --- Resource files -------------------------------------------------------
  // The text of the named resource file; FALSE with the failure recorded on
  // the error block (an info block) when it has none. The default has no
  // resource files.
  virtual BOOL GetResourceFileText(const CString& name, CVOKString& out, CVOKObject* errorBlock);
  // The named resource file formatted with the source as its input; FALSE
  // with the failure recorded on the error block (an info block).
  virtual BOOL FormatResourceFile(const CString& name, CVOKObject* source, CVOKString& out, CVOKObject* errorBlock);

  // --- The service log ----------------------------------------------------
  // Appends one line to the service log (the application adds the date and
  // time); the default writes nothing. FALSE, with the last error set, when
  // the line could not be written.
  virtual BOOL WriteLogLine(const CString& line) {
    (void)line;
    return TRUE;
  }
  // As WriteLogLine, with the line's weight (the system journal files it
  // so); the default writes it as WriteLogLine does.
  virtual BOOL WriteLogLineOf(VOKLogPriority priority, const CString& line) {
    (void)priority;
    return WriteLogLine(line);
  }

  // --- Class prototypes -----------------------------------------------------
  // The application's pristine block of the class, made on first request and
  // kept for the life of the process; null when it keeps none (the default).
  virtual CVOKObject* GetClassPrototype(const CRuntimeClass* runtimeClass) {
    (void)runtimeClass;
    return nullptr;
  }
  // --- Requirement switches ----------------------------------------------
  // The "check the MAPI client" switch: while it is on, every worker thread
  // of an action initialises MAPI for itself.
  virtual BOOL IsMapiClientCheckOn() const { return FALSE; }

  // --- Folders ------------------------------------------------------------
  // The application's folder of the name ("FolderPathSettings",
  // "FolderPathExternal"), as configured; FALSE when it has none.
  virtual BOOL GetFolderPath(const CString& name, CString& out) {
    (void)name;
    out = CString();
    return FALSE;
  }
  // The application's own folder ("AppPath", ending in "\"); empty when it
  // has none.
  virtual CString GetAppPath() const { return CString(); }
  // --- Windows --------------------------------------------------------------
  // The application's main window; null when it has none (the service).
  virtual HWND GetMainWindow() const { return nullptr; }
  // --- Product texts ------------------------------------------------------
  // The product's generic name, the sub-key of the product's settings below
  // the maker's registry key; empty when the application has none.
  virtual CString GetProductGeneric() const { return CString(); }
};

// Installs the application (null removes it); answers the previous one.
IVOKApplication* SetApplication(IVOKApplication* app);
IVOKApplication* GetApplication();
// TRUE once the application is set.
BOOL HasApp();
// The application when it has its resource texts; null otherwise.
IVOKApplication* GetAppResources();
// The application's code page for 8-bit texts; 0 without an application.
UINT GetAppCodePage();

// Replaces a seam for a scope and puts back what was installed before.
//
// A struct of hooks: CVOKScopedSeam<VOKFileServices> files(FileServices());
// keeps the installed hooks (the test then sets members), and
// CVOKScopedSeam<VOKFileServices> files(FileServices(), replacement)
// installs a whole replacement.
template <class Hooks>
class CVOKScopedSeam {
 public:
  explicit CVOKScopedSeam(Hooks& seam) : m_seam(seam), m_saved(seam) {}
  CVOKScopedSeam(Hooks& seam, const Hooks& replacement) : m_seam(seam), m_saved(seam) { m_seam = replacement; }
  ~CVOKScopedSeam() { m_seam = m_saved; }
  CVOKScopedSeam(const CVOKScopedSeam&) = delete;
  CVOKScopedSeam& operator=(const CVOKScopedSeam&) = delete;

 private:
  Hooks& m_seam;
  Hooks m_saved;
};

// An object behind an interface, installed by its Set function:
// CVOKScopedSeam<IVOKApplication*> app(&SetApplication, &fake);
template <class Interface>
class CVOKScopedSeam<Interface*> {
 public:
  using Setter = Interface* (*)(Interface*);
  CVOKScopedSeam(Setter set, Interface* object) : m_set(set), m_saved(set(object)) {}
  ~CVOKScopedSeam() { m_set(m_saved); }
  CVOKScopedSeam(const CVOKScopedSeam&) = delete;
  CVOKScopedSeam& operator=(const CVOKScopedSeam&) = delete;

 private:
  Setter m_set;
  Interface* m_saved;
};

// The application installed for a scope (tests).
class CVOKScopedApplication : public CVOKScopedSeam<IVOKApplication*> {
 public:
  explicit CVOKScopedApplication(IVOKApplication* app) : CVOKScopedSeam(&SetApplication, app) {}
};

// The class registry's look-ups, installed by the registry library.
class IVOKClassRegistry {
 public:
  virtual ~IVOKClassRegistry() = default;
  // The class registered under the ID; null for none (0 gives null).
  virtual const CRuntimeClass* GetClass(DWORD classId) const = 0;
  // A text starting with a decimal digit is looked up as an ID, any other
  // text exactly among the persisted names; null when nothing matches.
  virtual const CRuntimeClass* FindClass(const CString& text) const = 0;
  // The ID registered for exactly that record; 0 for null or unregistered.
  virtual DWORD GetID(const CRuntimeClass* runtimeClass) const = 0;
  // The ID of the window registered with the class, or with its nearest base
  // class that has one, as linked class; 0 for none.
  virtual DWORD FindLinkedID(const CRuntimeClass* runtimeClass) const {
    (void)runtimeClass;
    return 0;
  }
  // The persisted name registered with exactly that record; null for none.
  virtual const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const {
    (void)runtimeClass;
    return nullptr;
  }
  // The one registered class that derives from the class (its own entry
  // aside); null when there is none or more than one.
  virtual const CRuntimeClass* FindDerivedClass(const CRuntimeClass* runtimeClass) const {
    (void)runtimeClass;
    return nullptr;
  }
};

IVOKClassRegistry* SetClassRegistry(IVOKClassRegistry* registry);
const CRuntimeClass* ClassRegistryGetClass(DWORD classId);
const CRuntimeClass* ClassRegistryFindClass(const CString& text);
DWORD ClassRegistryGetID(const CRuntimeClass* runtimeClass);
DWORD ClassRegistryFindLinkedID(const CRuntimeClass* runtimeClass);
const char16_t* ClassRegistryGetPersistedNameOf(const CRuntimeClass* runtimeClass);
const CRuntimeClass* ClassRegistryFindUniqueDerived(const CRuntimeClass* runtimeClass);

// The class registry installed for a scope (tests).
class CVOKScopedClassRegistry : public CVOKScopedSeam<IVOKClassRegistry*> {
 public:
  explicit CVOKScopedClassRegistry(IVOKClassRegistry* registry) : CVOKScopedSeam(&SetClassRegistry, registry) {}
};

// Classes of higher layers that the core's generic algorithms test for, and
// the assignment of a lookup result set to an array, which only the lookup
// layer can carry out. Installed once at start-up by the layers that own them.
struct VOKUpperLayerClasses {
  const CRuntimeClass* infoBlock = nullptr;        // the info block
  const CRuntimeClass* lookupResultSet = nullptr;  // the result set of a lookup
  // The lookup layer's sub-block list, which keeps sub-blocks of any class
  // even where its block declares a sub-block class.
  const CRuntimeClass* lookupSubBlocks = nullptr;
  // Assigns a lookup result set to a target; only called for result sets.
  BOOL (*assignFromLookupResultSet)(CVOKObject* target, const CVOKObject* resultSet) = nullptr;
  // A value found by a lookup together with its block, and how an array
  // appends one: TRUE/FALSE when the step decided, -1 when the array is to
  // append *rest (the item's value) as any other object.
  const CRuntimeClass* lookupDataItem = nullptr;
  BOOL (*addLookupDataItem)(CVOKArray* array, const CVOKObject* item, const CVOKObject** rest) = nullptr;
  // Records the general failure on an error block (an info block); installed
  // by the info-block layer. Until then nothing is recorded.
  void (*recordGeneralFailure)(CVOKObject* errorBlock) = nullptr;
  // Writes the service-log report of an access violation caught at the
  // address while working on the object (the info-block layer's error
  // report, with an empty message text). Until installed nothing is written.
  void (*reportAccessViolation)(const void* address, const CVOKObject* object) = nullptr;
  // Stores a record's values into an info block (nested records into
  // sub-blocks, other values into data items); installed by the info-block
  // layer. Until then records answer FALSE.
  BOOL (*storeRecordInInfoBlock)(const CVOKObjectWithValues& record, CVOKObject* block) = nullptr;
  // Fills the array (emptied first) with the object's sub-blocks of its
  // declared sub-block class whose gate is open, in order; an object that is
  // no info block, or an associated-object list, gives none. Installed by
  // the info-block layer; until then pointer arrays stay empty.
  BOOL (*collectEnabledSubBlocks)(CVOKObject* object, CVOKArrayPtr& out) = nullptr;
  // Opens the file at the path as an HTML document with the system's HTML
  // viewer (a new process); TRUE when it was started. Installed by the file
  // layer; until then nothing opens.
  BOOL (*openHtmlFile)(const CString& path) = nullptr;
};

VOKUpperLayerClasses& UpperLayerClasses();

// --- The inventory ---------------------------------------------------------------
// One seam as an inventory lists it: "UpperLayerClasses().infoBlock", and
// whether something fills it now.
struct VOKSeamState {
  const char* name;
  BOOL filled;
};
using VOKSeamList = std::vector<VOKSeamState>;

// Appends one entry per hook; a hook is filled when it is not null.
template <class Hook>
void VOKAddSeam(VOKSeamList& out, const char* name, const Hook& hook) {
  out.push_back(VOKSeamState{name, hook != nullptr ? TRUE : FALSE});
}

// The core's seams: the application, the class registry and each hook of
// UpperLayerClasses().
void VOKListCoreSeams(VOKSeamList& out);
