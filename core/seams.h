// Seams through which the core library reaches layers above it.
//
// The core never includes a higher layer. The application, the class registry
// and the layers that own the info block and the lookup result set install
// themselves here at start-up; tests install fakes. Until something is
// installed every seam answers "nothing there".
#pragma once

#include "platform/afx/afx.h"

class CVOKObject;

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
};

// Installs the application (null removes it); answers the previous one.
IVOKApplication* SetApplication(IVOKApplication* app);
IVOKApplication* GetApplication();
// TRUE once the application is set.
BOOL HasApp();
// The application's code page for 8-bit texts; 0 without an application.
UINT GetAppCodePage();

// RAII installation of a fake application for tests.
class CVOKScopedApplication {
 public:
  explicit CVOKScopedApplication(IVOKApplication* app) : m_previous(SetApplication(app)) {}
  ~CVOKScopedApplication() { SetApplication(m_previous); }
  CVOKScopedApplication(const CVOKScopedApplication&) = delete;
  CVOKScopedApplication& operator=(const CVOKScopedApplication&) = delete;

 private:
  IVOKApplication* m_previous;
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
};

IVOKClassRegistry* SetClassRegistry(IVOKClassRegistry* registry);
const CRuntimeClass* ClassRegistryGetClass(DWORD classId);
const CRuntimeClass* ClassRegistryFindClass(const CString& text);
DWORD ClassRegistryGetID(const CRuntimeClass* runtimeClass);

// Classes of higher layers that the core's generic algorithms test for, and
// the assignment of a lookup result set to an array, which only the lookup
// layer can carry out. Installed once at start-up by the layers that own them.
struct VOKUpperLayerClasses {
  const CRuntimeClass* infoBlock = nullptr;        // the info block
  const CRuntimeClass* lookupResultSet = nullptr;  // the result set of a lookup
  // Assigns a lookup result set to a target; only called for result sets.
  BOOL (*assignFromLookupResultSet)(CVOKObject* target, const CVOKObject* resultSet) = nullptr;
};

VOKUpperLayerClasses& UpperLayerClasses();
