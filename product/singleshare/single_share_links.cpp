// Links to files of the single share. A single share kept in a web folder is
// served by the web server: a stored file's link is the folder's web address
// followed by the file's path below the folder, each part percent-encoded as
// UTF-8 with only RFC 3986's unreserved characters left as they are, so any
// name opens exactly its file. Any other single share gets a file link. A path
// on another computer is seen from here through that computer's share of the
// drive.
#include "product/singleshare/single_share_links.h"
#include "platform/win32/hex.h"
#include "platform/winreg/machine_db.h"

#include <string>

CString VOKUrlEncodePathPart(const CString& text) {
  // RFC 3986's unreserved characters stay.
  return CString::FromUtf8(platform::PercentEncoded(text.ToUtf8(), platform::PercentRules{"-._~"}));
}

CString VOKSingleShareWebLink(const CString& folder, const CString& address, const CString& fullPath) {
  if (folder.IsEmpty() || address.IsEmpty()) return CString();
  CString base = folder;
  if (base.Right(1) != CString(u"\\")) base += u"\\";
  if (fullPath.GetLength() <= base.GetLength() || fullPath.Left(base.GetLength()).CompareNoCase(base) != 0) {
    return CString();
  }
  const std::u16string rest(fullPath.Mid(base.GetLength()).view());
  CString link = address;
  while (link.Right(1) == CString(u"/")) link = link.Left(link.GetLength() - 1);
  size_t start = 0;
  for (;;) {
    const size_t end = rest.find(u'\\', start);
    const std::u16string part = rest.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part.empty() || part == u"." || part == u"..") return CString();
    link += u"/";
    link += VOKUrlEncodePathPart(CString(part));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return link;
}

CString VOKPathSeenFromHere(const CString& computer, const CString& path) {
  if (computer.IsEmpty() || computer.CompareNoCase(CString(u"localhost")) == 0 ||
      computer.CompareNoCase(CString(u".")) == 0 ||
      computer.CompareNoCase(CString(platform::LocalComputerName())) == 0) {
    return path;
  }
  const std::u16string text(path.view());
  const bool drivePath = text.size() >= 3 && text[1] == u':' && text[2] == u'\\' &&
                         ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
  if (!drivePath) return path;
  return CString(u"\\\\") + computer + CString(u"\\") + CString(text.substr(0, 1)) + CString(u"$") +
         CString(text.substr(2));
}
