// Small shared steps of the directory actions: reading texts from blocks and
// attribute blocks (a failed read takes over the block's errors), the default
// display name of a directory object, and binding an object when it is not
// bound yet, for good or only for the step.
#include "directory/actions/action_helpers_internal.h"

#include "core/strings/literal.h"
#include "directory/actions/object_actions.h"
#include "directory/objects/ad_object.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"

BOOL ADReadBlockText(CVOKInfoBlock& reporter, CVOKInfoBlock& block, const CString& name, CString& out) {
  CVOKString text;
  if (!block.ReadNamedValue(name, &text)) return reporter.ErrorFailFrom(&block);
  out = text.GetCString();
  return TRUE;
}

BOOL ADReadPropText(CVOKInfoBlock& reporter, CZIBVOKADProp& prop, CString& out) {
  out = CString();
  const CVOKObject* value = prop.GetValue();
  if (value == nullptr) return TRUE;
  CVOKString text;
  if (VOKIsExpandableText(value)) {
    if (!static_cast<const CVOKString*>(value)->ExpandTemplate(&prop, text, &prop))
      return reporter.ErrorFailFrom(&prop);
  } else if (!value->GetDisplayText(text, CString())) {
    return reporter.ErrorFail();
  }
  out = text.GetCString();
  return TRUE;
}

void ADSetDefaultDisplayName(CZIBVOKADObject& object) {
  CVOKString name;
  if (!object.GetDisplayNameDefault(name)) name.Clear();
  if (name.GetLength() == 0) name = CString(u" ");
  object.GetDisplayNameItem() = name.GetCString();
}

BOOL ADOpenIfClosed(CVOKInfoBlock& reporter, CZIBVOKADObject& object) {
  if (object.IsInterfaceOpen()) return TRUE;
  CZAVOKADObjectOpen open;
  if (!open.Run(&object, FALSE)) return reporter.ErrorFailFrom(&open);
  return TRUE;
}

BOOL ADOpenIfClosedTemp(CVOKInfoBlock& reporter, CZIBVOKADObject& object) {
  if (object.IsInterfaceOpen()) return TRUE;
  if (!VOKRunTempAction(reporter, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectOpen)), &object, nullptr, nullptr)) {
    return reporter.ErrorPropagate();
  }
  return TRUE;
}
