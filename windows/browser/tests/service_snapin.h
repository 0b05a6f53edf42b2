// A small console snap-in for the browser view's tests: "Mail Steward" >
// "Servers" > "MAIL01" > "Services", whose rows (Name, Schedule, Enabled,
// Priority) open a properties dialog by double-click or by their
// "Properties" command; "Delete" asks first and removes the row on yes. OK in the dialog writes the service's settings
// file
// "<name>.cfg" in the folder the snap-in was given (a temporary file renamed
// over the old one).
#pragma once

#include <string>
#include <vector>

#include "platform/mmc/mmc.h"

HMODULE ServiceDialogResources();

namespace browser_test {

constexpr WORD kServiceDialog = 800;
constexpr int kScheduleEdit = 801;
constexpr int kEnabledCheck = 802;
constexpr int kPasswordEdit = 803;
constexpr int kPriorityCombo = 804;
constexpr LONG kPropertiesCommand = 1;
constexpr LONG kStartCommand = 2;
constexpr LONG kDeleteCommand = 3;
constexpr LONG kRefreshCommand = 4;

struct Service {
  std::u16string name;
  std::u16string schedule;
  bool enabled = false;
  std::u16string password;
  int priority = 1;  // Low, Normal, High
  HRESULTITEM row = 0;
};

// The snap-in; made with one reference, which the caller gives to the host
// and then lets go.
IUnknown* NewServiceSnapin(std::string folder);

// The settings file's text for a service (what OK writes).
std::string ServiceFileText(const Service& service);

}  // namespace browser_test

namespace browser_test {

constexpr WORD kControlsDialog = 810;
constexpr int kListBox = 811;
constexpr int kListView = 812;
constexpr int kTree = 813;
constexpr int kTab = 814;
constexpr int kProgress = 815;
constexpr int kServerCombo = 816;

}  // namespace browser_test
