// The seams of the system library: what files and system access ask of the
// layers above them, in one list. VOKListSystemSeams tells which are filled.
//
//   SystemHooks()         below: the resource files of the application's
//                         resources (the service layer, which owns the
//                         application object and its resources).
//   MailStoreServices()   system/files/pst_files.h: what needs an open mail
//                         store, the copy of a store's folder structure
//                         (the mail layers).
//
// The directory layer's object class is no seam: IsDirectoryObject
// (system/shares/storage_locations.h) asks the class registry for "ADObject";
// nor are the mail store and folder classes, which the folder-structure copy
// asks the registry for as "MailStore" and "MailFolder".
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"

struct VOKSystemHooks {
  // The path of the resource file of a key (parts joined by "."), empty when
  // there is none. While null no key has a file.
  CString (*resourceFilePath)(const CString& key) = nullptr;
};
VOKSystemHooks& SystemHooks();

// The system library's seams and whether each is filled.
void VOKListSystemSeams(VOKSeamList& out);
