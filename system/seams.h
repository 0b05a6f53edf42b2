// The seams of the system library: what files and system access ask of the
// layers above them, in one list. VOKListSystemSeams tells which are filled.
//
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

// The system library's seams and whether each is filled.
void VOKListSystemSeams(VOKSeamList& out);
