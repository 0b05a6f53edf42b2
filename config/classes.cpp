// The configuration library's run-time class records and its start-up step,
// which starts the info-block library first and then fills its configuration
// seam with the text form of blocks (block_xml.cpp) and the file services. The
// list holds every class of the library once; a class missing from it cannot be
// made by class ID, so a stored block of it does not load.
#include "config/classes.h"

#include <iterator>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "config/xml/block_xml.h"
#include "config/xml/external_config.h"
#include "config/xml/xml_document.h"
#include "config/filesystem/file_system.h"
#include "infoblock/classes.h"
#include "infoblock/config_services.h"
#include "infoblock/block/infoblock.h"

namespace {

constinit const CRuntimeClass* const kConfigClasses[] = {
    RUNTIME_CLASS(CVOKXMLDocument),
    RUNTIME_CLASS(CZZVOKXMLItem),
    RUNTIME_CLASS(CZIBVOKAssignmentsExternalSettings),
    RUNTIME_CLASS(CZIBVOKExternalConfigFiles),
};

BOOL WriteBlockText(CVOKInfoBlock* block, CString& text) {
  CVOKErrors errors;
  if (VOKWriteBlockText(errors, block, text)) return TRUE;
  return block != nullptr ? block->ErrorFailFrom(&errors) : FALSE;
}

BOOL WriteBlockItemsText(CVOKInfoBlock* block, CString& text) {
  text = CString();
  CVOKErrors errors;
  CVOKXMLDocument document;
  if (block != nullptr && VOKWriteDataItemsXML(errors, block, document, 0)) {
    text = document.GetText();
    return TRUE;
  }
  return block != nullptr ? block->ErrorFailFrom(&errors) : FALSE;
}

BOOL ReadBlockText(CVOKInfoBlock* block, const CString& text) {
  std::vector<std::u16string_view> lines;
  SplitLinesView(text.view(), lines);
  CVOKErrors errors;
  if (VOKReadBlockFromLines(errors, block, lines, TRUE)) return TRUE;
  return block != nullptr ? block->ErrorFailFrom(&errors) : FALSE;
}

}  // namespace

const CRuntimeClass* const* ConfigClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kConfigClasses);
  return kConfigClasses;
}

void InitConfigLibrary() {
  InitInfoBlockLibrary();
  VOKConfigServices& services = ConfigServices();
  services.writeBlockText = &WriteBlockText;
  services.readBlockText = &ReadBlockText;
  services.writeBlockItemsText = &WriteBlockItemsText;
  VOKInstallConfigFileServices();
}
