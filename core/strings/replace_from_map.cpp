#include "core/containers/map.h"
#include "core/strings/string.h"

void CVOKString::ReplaceFromMap(const CVOKMapStringToString& map, BOOL ignoreCase) {
  for (INT i = 0; i < map.GetCount(); ++i) {
    const CString key = map.GetKeyAt(i);
    if (key.IsEmpty()) continue;
    Replace(CVOKString(key), ignoreCase, CVOKString(map.GetValueAt(i)), FALSE);
  }
}
