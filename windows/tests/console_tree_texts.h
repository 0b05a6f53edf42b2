// The texts of the product console's tree the console tests show: the
// root's caption, the headings of the servers, services, policies and
// assignments, the name column and the menu items every such test uses.
#pragma once

#include "testsupport/fake_application.h"
#include "windows/console/product_console_tree.h"
#include "windows/console/product_policy_nodes.h"

inline void SetConsoleTreeTexts(CFakeApplication& app) {
  static constexpr struct {
    DWORD id;
    const char16_t* text;
  } kTexts[] = {
      {CZWMMCQJConsole::kCaptionTextID, u"Mail Steward"},
      {25000408, u"Single-share servers"},
      {25000404, u"Services"},
      {25000140, u"PST servers"},
      {25000143, u"Exchange servers"},
      {25000149, u"Mailboxes"},
      {25000150, u"Public folders"},
      {25000134, u"Mailbox policies"},
      {25000414, u"Assignments"},
      {25000135, u"Scheduler"},
      {VOKProductMenuTexts::kNameHeading, u"Name"},
      {VOKProductMenuTexts::kNew, u"New"},
      {VOKProductMenuTexts::kRunNow, u"Run now"},
  };
  for (const auto& [id, text] : kTexts) app.SetText(id, text);
}
