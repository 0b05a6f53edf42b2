// The name of the current server, and the attributes a schema class allows: its
// must and may attributes with the system's ones, gathered over the class and
// each name kept once (ignoring case) in the order found.
#include "directory/actions/account_server_actions.h"

#include <memory>
#include <vector>

#include "core/strings/array_string.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/actions/locate_actions.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/input.h"
#include "platform/security/accounts.h"

namespace {

constexpr const char16_t* kSrvActMustMayAttributes[] = {u"mustContain", u"systemMustContain", u"mayContain",
                                                        u"systemMayContain"};

// Adds each name once (ignoring case), in order.
void SrvActAddNames(std::vector<CString>& names, const CVOKArrayString& more) {
  for (INT i = 0; i < more.GetCount(); ++i) {
    const CString name = more.GetAt(i).GetCString();
    if (name.IsEmpty()) continue;
    bool known = false;
    for (const CString& have : names) known = known || VOKIsSameName(have, name);
    if (!known) names.push_back(name);
  }
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKADServerCurrentNameGet, CVOKAction)

CZAVOKADServerCurrentNameGet::CZAVOKADServerCurrentNameGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADServerCurrent));
}

BOOL CZAVOKADServerCurrentNameGet::Execute(CVOKObject* input) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServerCurrent, input);
  if (server == nullptr) return ErrorFail();
  if (server->GetDisplayNameItem().GetLength() != 0) return TRUE;
  char16_t buffer[16] = {};
  DWORD size = 16;
  if (!GetComputerNameW(buffer, &size)) return ErrorAddLastError(0);
  server->GetDisplayNameItem() = CString(buffer);
  if (server->GetDisplayNameItem().GetLength() == 0) return ErrorFailNullObject();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADSchemaClassAttributesAllowedRead, CVOKAction)

CZAVOKADSchemaClassAttributesAllowedRead::CZAVOKADSchemaClassAttributesAllowedRead(DWORD classId)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADSchemaClass));
}

BOOL CZAVOKADSchemaClassAttributesAllowedRead::Execute(CVOKObject* input) {
  auto* schemaClass = DYNAMIC_DOWNCAST(CZIBVOKADSchemaClass, input);
  if (schemaClass == nullptr) return ErrorFail();
  CZIBVOKADSchemaProps& allowed = schemaClass->GetPropsAllowedAttributes();
  if (allowed.GetSubBlockCount() > 1) return TRUE;

  // The class itself, then each superclass located in the schema by its
  // lDAPDisplayName, until "top" (which is its own superclass).
  std::vector<CString> names;
  std::vector<CString> visited;
  std::unique_ptr<CZIBVOKADSchemaClass> superclass;
  CZIBVOKADSchemaClass* current = schemaClass;
  for (int depth = 0; current != nullptr; ++depth) {
    if (depth >= kMaxClassDepth) return ErrorFail();
    for (const char16_t* attribute : kSrvActMustMayAttributes) {
      CVOKArrayString values;
      if (!current->ReadNamedValue(CString(u"LDAP=") + attribute, &values)) return ErrorFailFrom(current);
      SrvActAddNames(names, values);
    }
    CString parent;
    if (!ADReadBlockText(*this, *current, u"LDAP=subClassOf", parent)) return FALSE;
    CString self = current->GetLDAPDisplayName().GetCString();
    if (self.IsEmpty() && !ADReadBlockText(*this, *current, u"LDAP=lDAPDisplayName", self)) return FALSE;
    visited.push_back(self);
    bool seen = parent.IsEmpty();
    for (const CString& name : visited) seen = seen || VOKIsSameName(name, parent);
    if (seen) break;
    auto next = std::make_unique<CZIBVOKADSchemaClass>();
    next->SetParentLink(schemaClass->GetParent());
    next->GetLDAPDisplayName() = parent;
    // A superclass the schema holds no entry for (as "top" may be) ends the
    // chain; any other failure fails the read.
    CZAVOKADObjectLocate locate;
    if (!locate.Run(next.get(), FALSE)) {
      if (locate.GetResultNotFound()) break;
      return ErrorFailFrom(&locate);
    }
    superclass = std::move(next);
    current = superclass.get();
  }
  if (names.empty()) return ErrorFailNullObject();
  for (const CString& name : names) {
    if (allowed.FindOrAddProp(name) == nullptr) return ErrorFail();
  }
  return TRUE;
}
