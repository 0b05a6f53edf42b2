// Links to files of the single share. A single share kept in a web folder
// is served by the web server: a stored file's link is the folder's web
// address followed by the file's path below the folder, each part of it
// percent-encoded (UTF-8; only the unreserved characters of RFC 3986 stay
// as they are), so a name with blanks, "%", "#", "?" or any other character
// opens exactly that file. Any other single share gets a file link.
#pragma once

#include "core/strings/string.h"

// The text percent-encoded as one part of a URL path.
CString VOKUrlEncodePathPart(const CString& text);

// The web link of the stored file (full path) below the folder served at the
// address (an "http://" address without a trailing "/"); empty when the
// file does not lie below the folder (compared ignoring case, as the file
// system does) or a part of its path is empty, "." or "..".
CString VOKSingleShareWebLink(const CString& folder, const CString& address, const CString& fullPath);

// A path on the disk of the computer named, as this computer reaches it: a
// drive path (C:\x) of another computer goes through that computer's
// administrative share of the drive (\\SERVER\C$\x). A path of this
// computer (no name, its own name, "localhost" or "."), a UNC path and any
// other path stay as they are.
CString VOKPathSeenFromHere(const CString& computer, const CString& path);
