// Resource strings: texts that name resource texts by placeholders
// ("<%Resource=" + the decimal text ID + "%>"), expanded through the
// application's resources in their language. Until expanded a resource string
// is a plain string in every respect; a text ID of 0 or no resources give no
// text.
#include "core/strings/resource.h"

#include "core/numbers.h"
#include "core/seams.h"
#include "core/values.h"

// Builds placeholder texts and has the application's resources expand them. The setters and
// appenders only edit the stored text; a resource is looked up when Expand, ExpandTemplate or
// LoadResourceText runs. These three fetch the resources anew on each call and return FALSE on
// failure, with details going to the error block if one was given.
IMPLEMENT_DYNCREATE(CVOKStringResource, CVOKString)

namespace {

// The recorder is reached through a function pointer that may be null; the failure then goes
// unrecorded and the caller's FALSE is the only sign of it.
void RecordGeneralFailure(CVOKObject* errorBlock) {
  auto record = UpperLayerClasses().recordGeneralFailure;
  if (errorBlock != nullptr && record != nullptr) record(errorBlock);
}

void TakeOverResourceErrors(const IVOKApplication* resources, CVOKObject* errorBlock) {
  if (errorBlock != nullptr && resources != nullptr) resources->CopyErrorsTo(errorBlock);
}

}  // namespace

CVOKString MakeResourcePlaceholder(DWORD textId) {
  CVOKString text(u"<%Resource=");
  text.Append(FormatUnsignedDecimal(textId, 0));
  text.Append(CVOKString(u"%>"));
  return text;
}

// The fetched text is thrown away; only the success of the lookup counts.
BOOL IsKnownTextID(DWORD textId) {
  IVOKApplication* resources = GetAppResources();
  if (textId == 0 || resources == nullptr) return FALSE;
  CVOKString text;
  return resources->GetText(textId, text);
}

// --- CVOKStringResource ----------------------------------------------------------

CVOKStringResource::CVOKStringResource(DWORD textId) : CVOKString(MakeResourcePlaceholder(textId)) {}

CVOKStringResource::CVOKStringResource(const mDWORD& textId) : CVOKString(MakeResourcePlaceholder(textId.GetValue())) {}

BOOL CVOKStringResource::SetText(LPCWSTR text) {
  CVOKString::SetText(text);
  return TRUE;
}

BOOL CVOKStringResource::SetResourceID(DWORD textId) {
  m_text = MakeResourcePlaceholder(textId).GetCString();
  return TRUE;
}

BOOL CVOKStringResource::SetString(const CVOKString& other) {
  m_text = other.GetCString();
  return TRUE;
}

BOOL CVOKStringResource::SetCString(const CString& text) {
  m_text = text;
  return TRUE;
}

// Placeholders can stand side by side: SetResourceID(5) and then AppendResourceID(7) leave
// "<%Resource=5%><%Resource=7%>", which one Expand call handles.
BOOL CVOKStringResource::AppendResourceID(DWORD textId) {
  m_text += MakeResourcePlaceholder(textId).GetCString();
  return TRUE;
}

BOOL CVOKStringResource::AppendString(const CVOKString& other) {
  m_text += other.GetCString();
  return TRUE;
}

BOOL CVOKStringResource::Expand(const CVOKObject* context, CVOKObject* errorBlock, BOOL html) {
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr) {
    RecordGeneralFailure(errorBlock);
    return FALSE;
  }
  // The result goes into a separate string because this one is the input; after a failure the
  // placeholders are still in place.
  CVOKString expanded;
  if (!resources->ExpandPlaceholders(*this, context, expanded, html)) {
    TakeOverResourceErrors(resources, errorBlock);
    return FALSE;
  }
  SetString(expanded);
  return TRUE;
}

// --- The resource operations of CVOKString ----------------------------------------

BOOL CVOKString::ExpandTemplate(const CVOKObject* context, CVOKString& output, CVOKObject* errorBlock) const {
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr) {
    RecordGeneralFailure(errorBlock);
    return FALSE;
  }
  if (!resources->ExpandPlaceholders(*this, context, output, FALSE)) {
    // The expansion writes straight into the caller's string, so whatever it left there is dropped
    // on failure.
    output.Clear();
    TakeOverResourceErrors(resources, errorBlock);
    return FALSE;
  }
  return TRUE;
}

BOOL CVOKString::LoadResourceText(DWORD textId, CVOKObject* context, BOOL mustNotBeEmpty) {
  Clear();
  // Errors are recorded only in a context that is an info block; any other context still serves
  // the expansion.
  CVOKObject* errorBlock = IsInfoBlock(context) ? context : nullptr;
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr) {
    // When the general failure text itself is being loaded, its absence is not recorded as another
    // general failure.
    if (textId != kGeneralFailureTextID) RecordGeneralFailure(errorBlock);
    return FALSE;
  }
  if (textId == 0) {
    RecordGeneralFailure(errorBlock);
    return FALSE;
  }
  // An empty text counts as a failure only with mustNotBeEmpty set.
  if (resources->GetExpandedText(textId, context, *this) && (!IsEmpty() || !mustNotBeEmpty)) return TRUE;
  TakeOverResourceErrors(resources, errorBlock);
  return FALSE;
}
