// Replacing text by a map: each key of the map, in the map's order, is replaced
// by its value throughout the string (exactly or ignoring case); an empty key
// is skipped.
#include "core/containers/map.h"
#include "core/strings/string.h"

void CVOKString::ReplaceFromMap(const CVOKMapStringToString& map, BOOL ignoreCase) {
  for (INT i = 0; i < map.GetCount(); ++i) {
    const CString key = map.GetKeyAt(i);
    if (key.IsEmpty()) continue;
    Replace(CVOKString(key), ignoreCase, CVOKString(map.GetValueAt(i)), FALSE);
  }
}
