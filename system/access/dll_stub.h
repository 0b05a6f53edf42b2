// The run-time library loader block: loads a library by folder and file
// name, binds a table of named entry points to function-pointer variables
// of the deriving layer, logs each step to the service log, maps library
// error codes to framework codes for error texts, and unloads again,
// clearing every bound pointer. The ADSI and MAPI stubs derive from it.
#pragma once

#include <utility>
#include <vector>

#include "core/containers/map.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/block/infoblock.h"

class CVOKFileDllStub : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKFileDllStub)

 public:
  // The error context of loading a library.
  static constexpr DWORD kContextLoad = 16000004;

  explicit CVOKFileDllStub(DWORD classId = 0);
  ~CVOKFileDllStub() override;

  // Loads the library and binds its entry points once; the result of the
  // library's initialisation. A loaded stub succeeds at once.
  BOOL Load();
  // Clears every bound pointer and frees the library.
  void Unload();
  // Loads folder + "\" + name (the name alone for an empty folder).
  virtual BOOL LoadLibraryFile();
  // Loads one file by full path or name, logging the step.
  BOOL LoadLibraryPath(const CString& path);
  // Resolves every entry of the table into its variable (null when the
  // library lacks it); an entry without a variable fails (16000115).
  BOOL BindEntryPoints();
  // The framework code the library's code maps to; the default (0) when
  // the map does not hold it.
  virtual DWORD MapErrorCode(DWORD code) const;
  // The full path of the library in the registry's shared-libraries list:
  // the first value name whose last path component is the library name
  // (ignoring case). FALSE when none is.
  BOOL FindInSharedDLLs(CString& path);

  virtual void DeclareEntryPoints();
  virtual BOOL InitializeLibrary();
  virtual void BeforeUnload();

  // Adds one (entry-point name, variable) pair to the table.
  void AddEntryPoint(const CString& name, void** variable);

  const CString& GetLibraryName() const { return m_libraryName; }
  void SetLibraryName(const CString& name) { m_libraryName = name; }
  const CString& GetLibraryFolder() const { return m_libraryFolder; }
  void SetLibraryFolder(const CString& folder) { m_libraryFolder = folder; }
  HMODULE GetModule() const { return m_module; }
  CVOKMapDWORDToDWORD& GetErrorCodeMap() { return m_errorCodeMap; }

 protected:
  CString m_libraryName;
  CString m_libraryFolder;
  HMODULE m_module = nullptr;
  std::vector<std::pair<CString, void**>> m_entryPoints;
  CVOKMapDWORDToDWORD m_errorCodeMap;
  mDWORD m_defaultMappedCode{0};
};

// Loads the library of the input stub.
class CZAVOKFileDllStubInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileDllStubInitialize)

 public:
  static constexpr DWORD kClassID = 11000165;
  explicit CZAVOKFileDllStubInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
