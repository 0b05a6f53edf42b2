// The single-share server's wizard (its name, its administrative share when
// that does not exist yet, and where the single share lies) and the one-page
// window that edits where the single share lies.
//
// This file defines what single_share_wizard.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/product/resources/.
#include "windows/product/single_share_wizard.h"

#include "engine/file_conditions.h"
#include "engine/info_block_conditions.h"
#include "product/singleshare/single_share_servers.h"
#include "system/shares/share_blocks.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZIGQJSingleShareServer, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJSingleShareServerName, CZWGVOKComputer)
IMPLEMENT_DYNCREATE(CZWGQJSingleShareServerAdminShare, CZWGVOKShareCreate)
IMPLEMENT_DYNCREATE(CZWGQJSingleShareLocation, CZWGVOKFileOptionsLocationNetworkAndWebOnly)
IMPLEMENT_DYNCREATE(CZWIBQJSingleShareServer, CZWVOKWizardStepSingle)

namespace {

// From a page: the server the guide edits, then its sub-block of the class.
CVOKLookup ServerPart(const CRuntimeClass* partClass) {
  CVOKLookup lookup(CString(u"Parent!Class=27000178.InfoBlock"));
  lookup.AddClassItem(partClass);
  return lookup;
}

}  // namespace

CZIGQJSingleShareServer::CZIGQJSingleShareServer()
    : CVOKWindowGuide(TRUE, kClassID, RUNTIME_CLASS(CZIBQJSingleShareServer), kTitleTextID) {
  SetWelcomeFile(CString(kWelcomeFile));
  AddStep(CString(u"ServerName"), RUNTIME_CLASS(CZWGQJSingleShareServerName), CVOKLookup(), -1);
  const CVOKLookup share = ServerPart(RUNTIME_CLASS(CZIBVOKShare));
  AddStep(CString(u"AdminShare"), RUNTIME_CLASS(CZWGQJSingleShareServerAdminShare), share, -1);
  // A share whose folder exists already needs no page. The exception finds
  // the share from itself as the page does, through the guide.
  CVOKPtrAutoDeleteObject exists;
  exists.HoldObject(new CZEVOKFileFolderExists(), TRUE);
  AddStepException(CString(u"AdminShare"), exists, share);
  AddStep(CString(u"SingleShare"), RUNTIME_CLASS(CZWGQJSingleShareLocation),
          ServerPart(RUNTIME_CLASS(CZIBQJSingleShareLocation)), -1);
}

CZWGQJSingleShareServerName::CZWGQJSingleShareServerName()
    : CZWGVOKComputer(kClassID, RUNTIME_CLASS(CZIBQJSingleShareServer), kTitleTextID,
                      CString(u"QK Wizard Server Single Share Name.dat")) {}

BOOL CZWGQJSingleShareServerName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique unique;
  BOOL isUnique = FALSE;
  if (!unique.Evaluate(block, isUnique)) return ErrorFailFrom(&unique);
  if (!isUnique) return ErrorFailCode(kNameTakenCode, 0, block);
  return CZWGVOKComputer::WriteListedConfigs(block, parent);
}

CZWGQJSingleShareServerAdminShare::CZWGQJSingleShareServerAdminShare()
    : CZWGVOKShareCreate(kClassID, RUNTIME_CLASS(CZIBVOKShare), kTitleTextID,
                         CString(u"QK Wizard Server Single Share Admin Share.dat")) {}

CZWGQJSingleShareLocation::CZWGQJSingleShareLocation()
    : CZWGVOKFileOptionsLocationNetworkAndWebOnly(kClassID, kTemplate) {
  SetInfoBlockClass(RUNTIME_CLASS(CZIBQJSingleShareLocation));
  SetTitleTextID(kTitleTextID);
  SetItemTextResourceFile(kPageText, CString(u"QK Wizard Server Single Share Single Share.dat"));
  AddWriteConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
  AddReadConfigLookup(VOKEditedPath(u""), FALSE, FALSE);
}

CZWIBQJSingleShareServer::CZWIBQJSingleShareServer()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJSingleShareLocation)) {}
