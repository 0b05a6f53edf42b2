/*
 * Holds the dialog library's one hook table and reports its entries. The table is made on the
 * first call with null pointers, so start-up code can fill it without depending on initialisation
 * order.
 */
#include "dialog/seams.h"

VOKDialogHostHooks& DialogHostHooks() {
  static VOKDialogHostHooks hooks;
  return hooks;
}

void VOKListDialogSeams(VOKSeamList& out) {
  VOKAddSeam(out, "DialogHostHooks().createHost", DialogHostHooks().createHost);
  VOKAddSeam(out, "DialogHostHooks().runModal", DialogHostHooks().runModal);
  VOKAddSeam(out, "DialogHostHooks().shownWindow", DialogHostHooks().shownWindow);
  VOKAddSeam(out, "DialogHostHooks().topLevelDialog", DialogHostHooks().topLevelDialog);
  VOKAddSeam(out, "DialogHostHooks().windowOf", DialogHostHooks().windowOf);
  VOKAddSeam(out, "DialogHostHooks().checkItem", DialogHostHooks().checkItem);
}
