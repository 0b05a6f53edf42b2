// Directory names that need an info block: expanding a configured DN template
// (only unescaped "<%" ... "%>" placeholders; a placeholder naming a DN value
// inserts that DN, any other value is escaped as one attribute value, so it can
// never add a component), and the directory paths of an object by GUID, DN or
// SID.
#include "directory/names/ad_names.h"

#include <string>

#include "core/strings/distinguished_name.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/lookup/placeholders.h"

namespace {

constexpr std::u16string_view kOpen = u"<%";
constexpr std::u16string_view kClose = u"%>";

// The position of the next unescaped "<%" at or after start; npos when none.
size_t FindPlaceholder(std::u16string_view text, size_t start) {
  for (size_t i = start; i + 1 < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
      continue;
    }
    if (text.substr(i, 2) == kOpen) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

BOOL ADDNHasPlaceholder(const CString& dn) {
  return FindPlaceholder(dn.view(), 0) != std::u16string_view::npos ? TRUE : FALSE;
}

BOOL ADExpandDNTemplate(CVOKInfoBlock& context, const CString& dn, CString& out) {
  out.Empty();
  const std::u16string_view text = dn.view();
  std::u16string result;
  size_t done = 0;
  for (size_t open = FindPlaceholder(text, 0); open != std::u16string_view::npos; open = FindPlaceholder(text, done)) {
    const size_t close = text.find(kClose, open + kOpen.size());
    if (close == std::u16string_view::npos) return VOKFailNamingText(context, VOK_ERROR_GENERAL, dn);
    result += text.substr(done, open - done);
    const CString inner(text.substr(open + kOpen.size(), close - open - kOpen.size()));
    // A DN value goes in as a DN; everything else as one escaped value.
    const CVOKObject* resolved = nullptr;
    {
      // A placeholder that names no object leaves no error behind here: its
      // expansion below reports it.
      CVOKErrors before;
      before.AppendErrorsFrom(&context);
      CVOKObject* found = VOKFindByLookup(&context, CVOKLookup(inner), FALSE);
      if (found != nullptr && found->IsKindOf(RUNTIME_CLASS(CVOKStringADDN))) resolved = found;
      context.ClearErrors();
      context.AppendErrorsFrom(&before);
    }
    if (resolved != nullptr) {
      result += static_cast<const CVOKStringADDN*>(resolved)->GetCString().view();
    } else {
      CVOKString expanded;
      const CVOKString segment{CString(text.substr(open, close + kClose.size() - open))};
      if (!VOKExpandText(segment, &context, expanded, FALSE, context)) return context.ErrorPropagate();
      result += ADDNEscapeValue(expanded.GetCString()).view();
    }
    done = close + kClose.size();
  }
  result += text.substr(done);
  out = CString(std::move(result));
  return TRUE;
}

CString ADPathFromGUID(const CVOKGUID& guid) {
  CVOKString text;
  guid.GetDisplayText(text);
  CString bare = text.GetCString();
  bare.Remove(u'{');
  bare.Remove(u'}');
  return CString(u"LDAP://<GUID=") + bare + CString(u">");
}

CString ADPathFromDN(const CString& dn) {
  CString normalised = dn;
  ADDNNormaliseForPath(normalised);
  return CString(u"LDAP://") + normalised;
}

CString ADPathFromSID(const CVOKBinary& sid) {
  CVOKString hex;
  if (!sid.SaveToText(hex) || hex.IsEmpty()) return CString();
  CString upper = hex.GetCString();
  upper.MakeUpper();
  return CString(u"LDAP://<SID=") + upper + CString(u">");
}
