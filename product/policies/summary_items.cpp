// The list columns (headings, value names and column types) the console shows
// for policies and for the objects processed with them. A policy's column set
// is filled once, as the console asks again each time it shows the list. The
// column order here is the order on screen; the headings are text numbers of
// the product's range.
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
  VOKAddSummaryColumn(columns, kNameHeading, kColumnText, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kStatusHeading, kColumnText, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, kTypeHeading, kColumnText, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, kColumnText, CString(u"SummaryActions"));
  VOKAddSummaryColumn(columns, 25000077, kColumnText, CString(u"LastModifiedBy"));
  VOKAddSummaryColumn(columns, 25000078, kColumnTime, CString(u"LastModifiedTime"));
  VOKAddSummaryColumn(columns, kServerHeading, kColumnText, CString(u"ConfigFileServerName"));
}

void CZPQJObjectWithPolicies::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, kNameHeading, kColumnText, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kTypeHeading, kColumnText, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, kColumnText, CString(u"SummaryActions"));
  VOKAddSummaryColumn(columns, kServerHeading, kColumnText, CString(u"ConfigFileServerName"));
}

void CZPQJExchangePublicFolderWithPolicies::UpdateSummaryItems(CVOKInfoBlock* columns) {
  VOKAddSummaryColumn(columns, kNameHeading, kColumnText, CString(u"DisplayName"));
  VOKAddSummaryColumn(columns, kStatusHeading, kColumnText, CString(u"SummaryStatus"));
  VOKAddSummaryColumn(columns, kTypeHeading, kColumnText, CString(u"SummaryType"));
  VOKAddSummaryColumn(columns, kActionsHeading, kColumnText, CString(u"SummaryActions"));
}
