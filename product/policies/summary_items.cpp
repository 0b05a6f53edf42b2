// The list columns of policies and of the objects processed with them.
#include "infoblock/lookup/summary_items.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"

namespace {

constexpr DWORD kNameHeading = 25000075;
constexpr DWORD kStatusHeading = 25000175;
constexpr DWORD kTypeHeading = 25000076;
constexpr DWORD kActionsHeading = 25000182;
constexpr DWORD kServerHeading = 25000526;

}  // namespace

void CZPQJPolicy::UpdateSummaryItems(CVOKInfoBlock* columns) {
  // The set is filled once: a console asks again each time it shows the
  // policies.
  if (columns == nullptr || VOKHasSummaryColumns(columns)) return;
  VOKAddSummaryColumn(columns, kNameHeading, 1, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kStatusHeading, 1, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, kTypeHeading, 1, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, 1, CString(u"SummaryActions"));
  VOKAddSummaryColumn(columns, 25000077, 1, CString(u"LastModifiedBy"));
  VOKAddSummaryColumn(columns, 25000078, 3, CString(u"LastModifiedTime"));
  VOKAddSummaryColumn(columns, kServerHeading, 1, CString(u"ConfigFileServerName"));
}

void CZPQJObjectWithPolicies::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, kNameHeading, 1, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kTypeHeading, 1, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, 1, CString(u"SummaryActions"));
  VOKAddSummaryColumn(columns, kServerHeading, 1, CString(u"ConfigFileServerName"));
}

void CZPQJExchangePublicFolderWithPolicies::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, kNameHeading, 1, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kStatusHeading, 1, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, kTypeHeading, 1, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, 1, CString(u"SummaryActions"));
}
