// The framework's file value: an open file of the class library with the mode
// it was opened in, as file blocks keep it. Clearing or destroying the value
// closes the file, once.
#include "core/containers/file.h"

IMPLEMENT_DYNCREATE(CVOKFile, CVOKObject)

CVOKFile::CVOKFile() = default;

CVOKFile::~CVOKFile() { CVOKFile::Clear(); }

BOOL CVOKFile::Clear() {
  if (m_file.IsOpen()) m_file.Close();
  m_openMode.SetValue(0);
  return CVOKObject::Clear();
}

DWORD CVOKFile::GetOpenMode() const { return m_openMode.GetValue(); }

void CVOKFile::SetOpenMode(DWORD mode) { m_openMode.SetValue(mode); }
