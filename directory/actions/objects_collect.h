// The collection of the objects a process would run on: the process is
// copied, a directory search of users (for directory lists) or a file
// search (for file lists) is prepared as the starting point, and the copy's
// conditions and exceptions select the objects into the destination list
// (VOKSelectObjectsByConditions, infoblock/rules/block_rules.h).
#pragma once

#include "infoblock/rules/action.h"

// Input: a source-and-destination pair of the process and the empty
// associated list to fill.
class CZAVOKObjectsCollect : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKObjectsCollect)

 public:
  static constexpr DWORD kClassID = 11000259;
  explicit CZAVOKObjectsCollect(DWORD classId = kClassID);

  // The source process is copied (its copy keeps the source's parent, so
  // its lookups resolve as the source's do) and left unchanged; the list
  // must be empty. A directory list gets a subtree search under the
  // directory root (users only for a users list; other directory lists
  // fail), a file list a file search with the folder and specific-file
  // conditions preferred; other lists no search. 16000115 for a copy that
  // is no process, a list that is not empty and search objects that cannot
  // be made; the errors of the pair, the root's lookup and the selection
  // otherwise.
  BOOL Execute(CVOKObject* object) override;
};
