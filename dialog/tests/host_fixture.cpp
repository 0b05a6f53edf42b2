// The shared set-up of the dialog host tests: the test templates as the current
// resource module, the controls' window classes, a fake application for the
// resource texts, and a block with a flag and a text to edit.
#include "dialog/tests/host_fixture.h"

namespace dialog_tests {

IMPLEMENT_DYNCREATE(CHostBlock, CVOKInfoBlock)

CHostBlock::CHostBlock() : CVOKInfoBlock(0) {
  AddDataItem(&flag, u"Flag", kItemNotSaved);
  AddDataItem(&other, u"Other", kItemNotSaved);
  AddDataItem(&text, u"Text", kItemNotSaved);
}

CVOKLookup HostShownItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(name));
  return lookup;
}

CPlainWindow::CPlainWindow() : CVOKWindow(27999001, RUNTIME_CLASS(CHostBlock), IDD_HOST_PLAIN, IDD_HOST_PLAIN) {
  AddItemEdit(IDC_HOST_EDIT, HostShownItem(u"Text"), 0);
  AddItem(IDC_HOST_CHECK, HostShownItem(u"Flag"), kVOKNoSelectionIndex);
  AddItem(IDC_HOST_CHECK2, HostShownItem(u"Other"), kVOKNoSelectionIndex);
}

BOOL CPlainWindow::OnDialogIdle(CVOKObject* /*dialog*/) {
  ++idles;
  return wantsIdle ? TRUE : FALSE;
}

}  // namespace dialog_tests
