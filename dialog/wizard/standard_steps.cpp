// The ready-made pages and windows that guides and product windows put
// together: the welcome page, text pages, a window shown as a one-page wizard,
// the advertisement panel of guides and the about window. Their texts come from
// the resources; without an application a page shows no bitmap rather than
// failing.
#include "dialog/wizard/standard_steps.h"

#include "core/binary/rect.h"
#include "core/seams.h"
#include "dialog/host/dlg_wnd.h"
#include "dialog/wizard/guide.h"
#include "service/app.h"
#include "config/files/file_blocks.h"

// Builds its pages and windows mainly in their constructors, which declare what each control
// shows. Texts that depend on resources or the application are filled in later: the welcome text
// when the page is read, the product name and version when the about dialog is ready, the
// advertisement's texts on each refresh. A click on the advertisement enters at DisplayInfoBlock,
// is turned into an address by ClickAddress and is opened through the application's file system.
// The welcome page and the about window both ask the application for its wizard bitmap and leave a
// picture out when there is none.
IMPLEMENT_DYNCREATE(CZWGVOKWelcome, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKText, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKTextScroll, CZWGVOKText)
IMPLEMENT_DYNCREATE(CZWVOKWizardStepSingle, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKAdvertisement, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKAbout, CVOKWindow)

namespace {

// The application's bitmap of wizard steps; 0 without an application or
// without the value.
DWORD WizardStepBitmapID() {
  CVOKApp* application = GetApp();
  if (application == nullptr) return 0;
  // The downcast gives null for a missing value as well as for one of another type, so both end as
  // 0.
  const auto* value = DYNAMIC_DOWNCAST(mDWORD, application->GetDataItem(CString(u"WizardStepBitmapID")));
  return value != nullptr ? value->GetValue() : 0;
}

}  // namespace

// --- The welcome page ---------------------------------------------------------------------

CZWGVOKWelcome::CZWGVOKWelcome() : CVOKWindowStep(kClassID, RUNTIME_CLASS(CVOKWindowGuide), kTemplate, 0) {
  SetNoHeader(TRUE);
  // Without an application the banner keeps an empty colour list, and the page is still built.
  if (CVOKApp* application = GetApp()) {
    AddColourGradient(m_banner.GetColours(), application->GetWizardColour(0), application->GetWizardColour(1),
                      kBannerSteps);
  }
  AddItem(kDoNotShowControl, CVOKLookup(CString(u"Parent!Class=13000224.DoNotShowWelcome")), kVOKNoSelectionIndex);
  AddItemOfType(kTextControl, 1000, CVOKLookup(), kVOKNoSelectionIndex);
  SetItemRadioOn(kTextControl);
  SetItemWindowObject(kBannerControl, &m_banner);
  // The application's value only decides whether there is a picture; the item itself shows
  // kBitmap. The about window, by contrast, shows the application's bitmap.
  if (WizardStepBitmapID() != 0) AddItemBitmap(kBitmapControl, kBitmap);
  SetCtrlAutoSize(kTextPanelControl, FALSE, FALSE, TRUE, TRUE);
  SetCtrlAutoSize(kBannerControl, FALSE, FALSE, TRUE, FALSE);
}

// The candidate is ignored: the page works on the guide above it, whatever block it is offered.
CVOKInfoBlock* CZWGVOKWelcome::GetInfoBlock(CVOKObject* /*candidate*/) {
  return FindAncestorOfClass(RUNTIME_CLASS(CVOKWindowGuide));
}

BOOL CZWGVOKWelcome::ReadListedConfigs(CVOKInfoBlock* /*block*/, CVOKObject* /*parent*/) {
  IVOKApplication* resources = GetAppResources();
  if (resources == nullptr || !resources->HasResources()) return ErrorFail();
  CVOKString text;
  // The page file is read on each call, so SetPageFile has to come before the page is read; a file
  // set later shows only after the next reading.
  if (!resources->GetResourceFileText(m_pageFile.GetCString(), text, this)) return ErrorPropagate();
  SetItemText(kTextControl, text.GetCString());
  return TRUE;
}

void CZWGVOKWelcome::HideDoNotShow() {
  CZZVOKWindowItem* box = GetItem(kDoNotShowControl);
  if (box == nullptr) return;
  // The item is hidden, not removed, so GetItem still finds it afterwards.
  box->SetVisibleOnly(FALSE);
  SetCtrlAutoSizeFillParentHeight(kBannerControl, TRUE);
  SetCtrlAutoSizeFillParentHeight(kTextPanelControl, TRUE);
}

// --- Text pages -------------------------------------------------------------------------------

CZWGVOKText::CZWGVOKText(DWORD classId, DWORD templateId) : CVOKWindowStep(classId, nullptr, templateId, 0) {
  SetFocusNext(TRUE);
}

// Differs from the plain text page in class ID and template only; the focus setting comes from the
// base constructor.
CZWGVOKTextScroll::CZWGVOKTextScroll() : CZWGVOKText(kClassID, kTemplate) {}

// --- A window as a one-page wizard -----------------------------------------------------------

CZWVOKWizardStepSingle::CZWVOKWizardStepSingle(DWORD classId, const CRuntimeClass* embeddedClass)
    : CVOKWindow(classId, nullptr, kTemplate, 0) {
  // Without an embedded class, as when made with the default arguments, the window stays without
  // title text, block class and placeholder. The same holds when the class cannot be created or is
  // no CVOKWindow; no error is recorded here.
  if (embeddedClass == nullptr) return;
  // This instance exists only to be asked for its title, block class and class ID; the holder
  // deletes it when the constructor returns.
  CVOKPtrAutoDeleteObject holder;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(embeddedClass))) return;
  auto* embedded = DYNAMIC_DOWNCAST(CVOKWindow, holder.GetPtr());
  if (embedded == nullptr) return;
  SetTitleTextID(embedded->GetTitleTextID());
  SetInfoBlockClass(embedded->GetInfoBlockClass());
  // The placeholder names the embedded window by class ID, so it does not need the instance above
  // to live on.
  AddItemStaticPlaceholder(kPlaceholderControl, CVOKLookup(CString(u"InfoBlock")), embedded->GetClassID(), TRUE);
}

// --- The advertisement panel ---------------------------------------------------------------

CZWVOKAdvertisement::CZWVOKAdvertisement() : CVOKWindow(kClassID, nullptr, kTemplate, 0) {
  AddItemBitmap(kPictureControl, kPicture);
  SetItemVisible(kPictureControl, TRUE);
  // The three statics are locals that end with the constructor, so they are added as copies. Each
  // must be fully set before its AddItemCopy call.
  CZZVOKWindowStatic panel;
  panel.SetType(1006);
  panel.SetBitmapID(kPictureControl);
  // The panel lists the three text controls as its data, while their own items are made invisible
  // below.
  panel.GetDataArray().Add(kFirstTextControl);
  panel.GetDataArray().Add(kBoldTextControl);
  panel.GetDataArray().Add(kLinkControl);
  AddItemCopy(kPanelControl, panel);
  SetItemVisible(kFirstTextControl, FALSE);
  CZZVOKWindowStatic bold;
  bold.SetBold(TRUE);
  bold.SetVisible(FALSE);
  AddItemCopy(kBoldTextControl, bold);
  CZZVOKWindowStatic link;
  link.SetDisplayAsHyperlink(TRUE);
  link.SetVisible(FALSE);
  AddItemCopy(kLinkControl, link);
}

// --- The about window ---------------------------------------------------------------------

CZWVOKAbout::CZWVOKAbout(DWORD classId, const CVOKStringResource& firstLink, const CVOKStringResource& secondLink)
    : CVOKWindow(classId, nullptr, kTemplate, kTitleTextID) {
  AddItemButtonPageFile(23401, CString(u"VOK Contact Support.dat"));
  AddItemButtonText(23399, firstLink.GetCString());
  AddItemButtonText(23400, secondLink.GetCString());
  AddItemButtonText(23402, CString(u"<%Application.CompanyWebSite%>"));
  AddItemBitmap(18338, 18340);
  const DWORD bitmap = WizardStepBitmapID();
  // Without the application's bitmap, control 18339 gets no item.
  if (bitmap != 0) AddItemBitmap(18339, bitmap);
}

BOOL CZWVOKAbout::OnDialogReady(CVOKObject* dialog) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  // Under another kind of host the two texts are left alone, and the window still counts as ready.
  if (host == nullptr) return TRUE;
  const struct {
    DWORD control;
    const char16_t* text;
  } texts[] = {{kProductText, u"<%Application.Product%>"}, {kVersionText, u"<%Application.AppVersion%>"}};
  for (const auto& text : texts) {
    CVOKString shown;
    // A text that cannot be expanded is shown blank, so the user never sees a raw or half-expanded
    // template; the other text is still set.
    if (!CVOKString(CString(text.text)).ExpandTemplate(this, shown, nullptr)) shown = CString();
    host->SetCtrlText(text.control, shown.GetCString());
  }
  return TRUE;
}

// --- The advertisement's texts and clicks -------------------------------------------------

void CZWVOKAdvertisement::RefreshTexts(CVOKObject* dialog) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return;
  CVOKString text;
  text.LoadResourceText(kBoldTextID, this, FALSE);
  host->SetCtrlText(kBoldTextControl, text.GetCString());
  text.LoadResourceText(kLinkTextID, this, FALSE);
  host->SetCtrlText(kLinkControl, text.GetCString());
  if (host->GetSafeHwnd() != nullptr) {
    // The area is only marked for repainting, children included; the painting itself follows with
    // the next paint message.
    RedrawWindow(host->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

CString CZWVOKAdvertisement::ClickAddress(CVOKObject* dialog, INT x, INT y) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  CVOKString address;
  // The picture is tested first, so it wins wherever it and the link overlap.
  if (host != nullptr && host->IsPointInControl(kPictureControl, x, y)) {
    CVOKString(u"<%Application.CompanyWebSite%>").ExpandTemplate(this, address, this);
  } else if (host != nullptr && host->IsPointInControl(kLinkControl, x, y)) {
    address.LoadResourceText(kLinkAddressTextID, this, FALSE);
  }
  // This catches more than clicks beside both controls: a picture or link whose address came out
  // empty also ends at the product's web site, as does a call without a fitting dialog.
  if (address.IsEmpty()) CVOKString(u"<%Application.ProductWebSite%>").ExpandTemplate(this, address, this);
  return address.GetCString();
}

BOOL CZWVOKAdvertisement::DisplayInfoBlock(CVOKObject* dialog, CVOKObject* /*object*/, CVOKObject* extra,
                                           DWORD /*flags*/) {
  // Only the rectangle's left and top are used: left 40 and top 25 mean a click at (40, 25).
  // Without a rectangle the point is (-1, -1), outside the client area, which leads to the
  // product's web site.
  const auto* point = DYNAMIC_DOWNCAST(CVOKRect, extra);
  const CString address =
      ClickAddress(dialog, point != nullptr ? point->GetLeft() : -1, point != nullptr ? point->GetTop() : -1);
  CVOKApp* application = GetApp();
  if (application == nullptr) return ErrorFail();
  CZIBVOKFile file;
  file.SetFullPath(address);
  CVOKFileSystem& files = application->GetFileSystem();
  // Cleared first so that the count read after a failed open speaks of this attempt alone and not
  // of an earlier one.
  files.ClearErrors();
  // When the file system fails without recording an error, the window still fails with its own
  // general one.
  if (!files.FileOpenHTML(&file, nullptr)) return files.GetErrorCount() > 0 ? ErrorFailFrom(&files) : ErrorFail();
  return TRUE;
}
