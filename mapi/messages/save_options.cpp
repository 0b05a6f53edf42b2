// The subfolder options of saving mail items to files: the mail folder's
// structure repeated below the location, or one subfolder per item named after
// the sender, the category, the sender's address or a fixed text. The
// constructor declares the options in their stored order.
#include "mapi/messages/save_options.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiObjectOptionsFileSubfolder, CVOKInfoBlock)

CZIBVOKMapiObjectOptionsFileSubfolder::CZIBVOKMapiObjectOptionsFileSubfolder(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_createStructure, CVOKString(u"CreateStructure"), kItemSaved);
  AddDataItem(&m_createSubfolder, CVOKString(u"CreateSubfolder"), kItemSaved);
  AddDataItem(&m_subfolderType, CVOKString(u"SubfolderType"), kItemSaved);
  AddDataItem(&m_senderNameRemoveBrackets, CVOKString(u"SenderNameRemoveBrackets"), kItemSaved);
  AddDataItem(&m_subfolderSpecified, CVOKString(u"SubfolderSpecified"), kItemSaved);
}
