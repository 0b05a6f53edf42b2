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
