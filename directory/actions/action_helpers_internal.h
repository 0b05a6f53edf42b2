// Small shared steps of the directory actions: the failure rule of wrapped
// library results, reading texts from blocks, and the typed access to the
// interface a holder keeps.
#pragma once

#include "core/containers/ptr_iunknown.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/types.h"

class CZIBVOKADObject;
class CVOKAction;

// Where every directory object finds the directory root.
inline constexpr char16_t kADRootLookup[] = u"Application.AppWideObjects.ADRoot";

// A wrapped library result fails when it is negative or lies strictly
// between 16000000 and 16000050.
inline BOOL ADCallFailed(HRESULT result) {
  return (result < 0 || (result > 16000000 && result < 16000050)) ? TRUE : FALSE;
}

// The interface a holder keeps, as the interface type its ID stands for.
template <class I>
I* ADHeldInterface(const CVOKPtrIUnknown& holder) {
  return static_cast<I*>(holder.GetTyped());
}

// The named value of the block as text; FALSE with the block's errors taken
// over by the reporter.
BOOL ADReadBlockText(CVOKInfoBlock& reporter, CVOKInfoBlock& block, const CString& name, CString& out);

// The prop's value as text (a configured text with placeholders expanded);
// FALSE with the prop's errors taken over by the reporter.
class CZIBVOKADProp;
BOOL ADReadPropText(CVOKInfoBlock& reporter, CZIBVOKADProp& prop, CString& out);

// The object's "displayName" becomes its default display name, or a single
// blank when that is empty too (a failed bind or read still shows a name).
void ADSetDefaultDisplayName(CZIBVOKADObject& object);

// Opens the object when it is not open: a local open action run on it, whose
// errors the reporter takes over.
BOOL ADOpenIfClosed(CVOKInfoBlock& reporter, CZIBVOKADObject& object);
// The same, run as a temporary action of the reporter (its failure passed on).
BOOL ADOpenIfClosedTemp(CVOKInfoBlock& reporter, CZIBVOKADObject& object);
