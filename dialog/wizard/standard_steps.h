// The ready-made pages and windows that guides and product windows put
// together: the welcome page, text pages, a window shown as a one-page
// wizard, the advertisement panel of guides and the about window.
#pragma once

#include "core/containers/array.h"
#include "dialog/host/gradient_wnd.h"
#include "dialog/wizard/window_step.h"

// The page a guide may open with: a banner, the text of a resource page and
// a check box that suppresses the page from then on.
class CZWGVOKWelcome : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKWelcome)

 public:
  static constexpr DWORD kClassID = 17000070;
  static constexpr DWORD kTemplate = 18136;
  // The check box bound to the guide's "DoNotShowWelcome", the page text,
  // the banner and the bitmap.
  static constexpr DWORD kDoNotShowControl = 23248;
  static constexpr DWORD kTextControl = 18139;
  static constexpr DWORD kBannerControl = 18137;
  static constexpr DWORD kTextPanelControl = 18138;
  static constexpr DWORD kBitmapControl = 18141;
  static constexpr DWORD kBitmap = 18193;
  // The number of banner colours.
  static constexpr INT kBannerSteps = 255;
  CZWGVOKWelcome();

  const CVOKString& GetPageFile() const { return m_pageFile; }
  void SetPageFile(const CString& pageFile) { m_pageFile = pageFile; }
  // The banner's colours, top to bottom: from the application's first
  // wizard colour towards its second; none without an application.
  const CVOKArrayCOLOURREF& GetBannerColours() const { return m_banner.GetColours(); }
  CVOKDlgGradientWnd& GetBanner() { return m_banner; }

  // The guide the page belongs to (the nearest guide ancestor).
  CVOKInfoBlock* GetInfoBlock(CVOKObject* candidate) override;
  // Reads the text of the page file from the application's resources into
  // the page text; the listed configurations are not read.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Takes the do-not-show check box off the page: banner and text fill the
  // height. Nothing changes without the check box's item.
  void HideDoNotShow();

 private:
  CVOKString m_pageFile;
  CVOKDlgGradientWnd m_banner;
};

// A page that shows a resource page (control 18212) and a second text
// (18213).
class CZWGVOKText : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKText)

 public:
  static constexpr DWORD kClassID = 17000121;
  static constexpr DWORD kTemplate = 18211;
  static constexpr DWORD kPageTextControl = 18212;
  static constexpr DWORD kSecondTextControl = 18213;
  explicit CZWGVOKText(DWORD classId = kClassID, DWORD templateId = kTemplate);
};

// The same page with a scrolling text.
class CZWGVOKTextScroll : public CZWGVOKText {
  DECLARE_DYNCREATE(CZWGVOKTextScroll)

 public:
  static constexpr DWORD kClassID = 17000227;
  static constexpr DWORD kTemplate = 18439;
  CZWGVOKTextScroll();
};

// A window that shows one other window as a one-page wizard: its page
// hosts the embedded window's dialog.
class CZWVOKWizardStepSingle : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKWizardStepSingle)

 public:
  static constexpr DWORD kClassID = 17000277;
  static constexpr DWORD kTemplate = 18507;
  static constexpr DWORD kPlaceholderControl = 18508;
  explicit CZWVOKWizardStepSingle(DWORD classId = kClassID, const CRuntimeClass* embeddedClass = nullptr);
};

// The advertisement panel of guides: a picture and three texts.
class CZWVOKAdvertisement : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKAdvertisement)

 public:
  static constexpr DWORD kClassID = 17000258;
  static constexpr DWORD kTemplate = 18491;
  static constexpr DWORD kPictureControl = 18493;
  static constexpr DWORD kPanelControl = 18492;
  static constexpr DWORD kFirstTextControl = 23584;
  static constexpr DWORD kBoldTextControl = 23586;
  static constexpr DWORD kLinkControl = 23585;
  static constexpr DWORD kPicture = 18340;
  // The texts the panel shows, and the address behind the link.
  static constexpr DWORD kBoldTextID = 15000302;
  static constexpr DWORD kLinkTextID = 15001395;
  static constexpr DWORD kLinkAddressTextID = 15001394;
  CZWVOKAdvertisement();

  // Sets the bold text and the link from their resource texts expanded
  // against this window, then redraws the dialog with its children.
  virtual void RefreshTexts(CVOKObject* dialog);
  // The address a click at the point of the dialog's client area opens: the
  // company's web site on the picture, the link's address on the link, else
  // the product's web site.
  CString ClickAddress(CVOKObject* dialog, INT x, INT y);
  // A click on the panel (the point travels as an empty CVOKRect in
  // `extra`): opens the address in the HTML program. FALSE with the file
  // system's errors when it cannot be opened.
  BOOL DisplayInfoBlock(CVOKObject* dialog, CVOKObject* object, CVOKObject* extra, DWORD flags) override;
};

// The about window: the product's name and version, support, two links,
// the company's web site and the product's bitmaps.
class CZWVOKAbout : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKAbout)

 public:
  static constexpr DWORD kClassID = 17000154;
  static constexpr DWORD kTemplate = 18337;
  // The texts of the application's product name and version.
  static constexpr DWORD kProductText = 23403;
  static constexpr DWORD kVersionText = 23404;
  static constexpr DWORD kTitleTextID = 15000614;
  explicit CZWVOKAbout(DWORD classId = kClassID, const CVOKStringResource& firstLink = CVOKStringResource(),
                       const CVOKStringResource& secondLink = CVOKStringResource());
  // Names the product and its version, as the application gives them.
  BOOL OnDialogReady(CVOKObject* dialog) override;
};
