// The subfolder options of saving mail items to files: the mail folder's
// structure repeated below the location, and one subfolder per item named
// after the sender, the message's category, the sender's address or a
// fixed text.
#pragma once

#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKMapiObjectOptionsFileSubfolder : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiObjectOptionsFileSubfolder)

 public:
  static constexpr DWORD kClassID = 13000018;
  // "SubfolderType".
  static constexpr DWORD kSenderName = 0;
  static constexpr DWORD kCategory = 1;
  static constexpr DWORD kSenderAddress = 2;
  static constexpr DWORD kSpecified = 3;

  explicit CZIBVOKMapiObjectOptionsFileSubfolder(DWORD classId = kClassID);

  mBOOL& GetCreateStructure() { return m_createStructure; }
  mBOOL& GetCreateSubfolder() { return m_createSubfolder; }
  mDWORD& GetSubfolderType() { return m_subfolderType; }
  mBOOL& GetSenderNameRemoveBrackets() { return m_senderNameRemoveBrackets; }
  CVOKString& GetSubfolderSpecified() { return m_subfolderSpecified; }

 private:
  mBOOL m_createStructure{TRUE};
  mBOOL m_createSubfolder;
  mDWORD m_subfolderType;
  mBOOL m_senderNameRemoveBrackets;
  CVOKString m_subfolderSpecified;
};
