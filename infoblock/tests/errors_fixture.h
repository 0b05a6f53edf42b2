// Shared set-up of the error-list tests: a fake application with the
// framework texts the tests read, a resolver that answers the values of
// error records and info blocks, and a small class registry that knows the
// action and condition classes the error scopes test for.
#pragma once

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/block/infoblock.h"
#include "testsupport/fake_class_registry.h"

// Stand-ins for the rule engine's action and condition bases.
class CErrorsTestAction : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CErrorsTestAction)

 public:
  explicit CErrorsTestAction(DWORD classId = 11000069) : CVOKInfoBlock(classId) {}
};

class CErrorsTestCondition : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CErrorsTestCondition)

 public:
  explicit CErrorsTestCondition(DWORD classId = 14000090) : CVOKInfoBlock(classId) {}
};

// Gives the fake application the texts of the framework errors and error
// lines the tests read, and a resolver of error and data-item values.
inline void InstallErrorTexts(CFakeApplication& app) {
  app.SetText(VOK_ERROR_GENERAL, u"General failure");
  app.SetText(VOK_ERROR_NULL_OBJECT, u"Object is null");
  app.SetText(VOK_ERROR_EMPTY, u"Value is empty");
  app.SetText(VOK_ERROR_CANCELLED, u"Cancelled");
  app.SetText(16000113, u"Could not open");
  app.SetText(16000232, u"Not found (HTTP)");
  app.SetText(VOK_ERROR_HTTP_OTHER, u"HTTP failure");
  app.SetText(VOK_ERROR_NONE_MAPPED, u"Account not mapped");
  app.SetText(VOK_ERROR_MAPI_DESCRIPTION, u"<%MapiErrorComponent%>: <%MapiErrorText%>");
  app.SetText(VOK_TEXT_ERROR_LINE, u"<%ErrorTranslation%> [<%CodeDisplay%>]");
  app.SetText(VOK_TEXT_ERROR_LINE_ENGLISH, u"<%ErrorEnglish%> (<%CodeDisplay%>)");
  app.SetText(VOK_TEXT_NO_ERROR_LINE, u"No error text");
  app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
    CVOKInfoBlock* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CVOKObject*>(context));
    if (block == nullptr) return FALSE;
    if (CZIBVOKError* record = DYNAMIC_DOWNCAST(CZIBVOKError, block)) {
      CVOKPtrAutoDeleteObject holder;
      if (record->GetComputedValue(path, holder)) {
        out.Clear();
        return holder.GetPtr() == nullptr ? TRUE : holder.GetPtr()->GetDisplayText(out);
      }
    }
    const CVOKObject* value = block->GetDataItem(path);
    return value != nullptr ? value->GetDisplayText(out) : FALSE;
  });
}

class ErrorsTest : public ::testing::Test {
 protected:
  ErrorsTest() : m_scope(&m_app) {
    InitInfoBlockLibrary();
    InstallErrorTexts(m_app);
  }
  // The codes of the holder's records, oldest first.
  static std::vector<DWORD> CodesOf(const CVOKErrors& holder) {
    std::vector<DWORD> codes;
    for (INT i = 0; i < holder.GetErrorCount(); ++i) codes.push_back(holder.GetError(i)->GetCode());
    return codes;
  }
  static std::vector<DWORD> TypesOf(const CVOKErrors& holder) {
    std::vector<DWORD> types;
    for (INT i = 0; i < holder.GetErrorCount(); ++i) types.push_back(holder.GetError(i)->GetCodeType());
    return types;
  }
  static std::u16string Text(const CVOKString& text) { return text.GetCString().GetString(); }

  CFakeApplication m_app;
  CVOKScopedApplication m_scope;
  CFakeClassRegistry m_registry{{VOK_ERROR_CONTEXT_ACTION, RUNTIME_CLASS(CErrorsTestAction)},
                                {VOK_ERROR_CONTEXT_CONDITION, RUNTIME_CLASS(CErrorsTestCondition)}};
};
