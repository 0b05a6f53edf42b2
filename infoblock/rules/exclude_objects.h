// The exclusion list of a window item: the objects a list control leaves
// out of its display or selection.
#pragma once

#include "core/containers/array_owned.h"

// An owning array of exclusion entries: run-time classes, associated-object
// lists, arrays of keys, conditions, exceptions, other info blocks and
// lookups that lead to one of these.
class CVOKExcludeObjects : public CVOKArrayObject {
  DECLARE_DYNCREATE(CVOKExcludeObjects)

 public:
  CVOKExcludeObjects() = default;

  // Whether an entry matches the object, the entries tested from the last to
  // the first; *matched is TRUE at the first that does, FALSE when none does
  // (an empty list matches nothing). An entry matches when it is a class the
  // object is of (or derives from); an associated-object list holding the
  // object's unique key (an object without one matches at once, unless its
  // alternative key is set: that is looked up instead); an array that finds
  // the object's unique key; an exception whose gated evaluation holds for
  // the object; a condition whose evaluation holds for it; any other info
  // block with a sub-block, at any depth, of the object's unique key. A
  // reference entry (CVOKPtrObject) stands for the object it refers to. A
  // lookup entry is resolved from the lookup base (an info block) at its
  // first test and replaced by a reference to what it finds, which lives in
  // its tree. FALSE (failure) for a null object, a lookup without a path,
  // base or result, an empty reference, a null class, an array test
  // without a key, a condition or exception test of an object that is no
  // info block, a failing evaluation, or an entry of another kind.
  BOOL MatchesObject(CVOKObject* object, CVOKObject* lookupBase, BOOL* matched);

 private:
  BOOL EntryMatches(CVOKObject* entry, CVOKObject* object, BOOL& matches);
};
