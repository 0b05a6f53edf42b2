// The seams of the configuration library: what its files ask of the layers
// above them, in one list. VOKListConfigSeams tells which are filled.
//
//   SystemHooks()   below: the resource files of the application's resources
//                   (the service layer, which owns the application object
//                   and its resources), for a file block whose path names a
//                   resource.
//
// Tests replace a seam for a scope with CVOKScopedSeam (core/seams.h).
#pragma once

#include "core/seams.h"

struct VOKSystemHooks {
  // The path of the resource file of a key (parts joined by "."), empty when
  // there is none. While null no key has a file.
  CString (*resourceFilePath)(const CString& key) = nullptr;
};
VOKSystemHooks& SystemHooks();

// The configuration library's seams and whether each is filled.
void VOKListConfigSeams(VOKSeamList& out);
