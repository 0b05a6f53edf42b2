// The container of the application-wide objects: the run-time library stubs,
// the directory and Exchange roots, the current network domain and account,
// and the installed-product information. The application owns one and makes
// its objects at start-up; every layer reaches them by class.
#pragma once

#include <mutex>

#include "core/lock.h"
#include "infoblock/block/infoblock.h"

// Guards the find-or-make of an application-wide object
// (CZIBVOKAppWideObjects::FindSubBlockOfClass; the class adds no data to the
// block, so the lock is not a member). Held only while the objects are
// searched and one object is constructed, never while an object's actions
// run; only the block tables' locks are taken under it. The list itself is
// one other threads search by name and class at any time (a lookup's step
// "Application.AppWideObjects.MailSession"): the block is marked as shared
// by threads, so its list changes under the shared lists' lock
// (infoblock/block/shared_lists.h) and those searches read it under that
// lock too.
extern constinit CVOKLock g_appWideObjectsLock;

class CZIBVOKAppWideObjects : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAppWideObjects)

 public:
  static constexpr DWORD kClassID = 13000286;
  explicit CZIBVOKAppWideObjects(DWORD classId = kClassID);
  ~CZIBVOKAppWideObjects() override;

  // Creates the objects, in this order, of the classes the class registry
  // knows (a class not built yet is skipped): the mail-library stub, the
  // directory-library stub, the directory root, the Exchange root, the
  // current network domain, the current account, the Outlook and the
  // Exchange System Manager product information. The directory stub gets the
  // library-loading action as its initialising action, the directory root its
  // own initialising action, each with a lookup of its own class. TRUE.
  BOOL Initialize();

  // The first object of exactly the class; when there is
  // none, a new one of that class made as an unnamed object at the end
  // (derived classes do not count). Found and made under
  // g_appWideObjectsLock, so threads that ask at once share the one object
  // made.
  // Null (with 16000115) for a null class or one that cannot be created.
  CVOKInfoBlock* FindSubBlockOfClass(const CRuntimeClass* runtimeClass);
  using CVOKInfoBlock::FindSubBlockOfClass;
  // A lookup step that names a class ("Application.AppWideObjects.
  // ADUserCurrent") answers the object of that class, made on first use as
  // FindSubBlockOfClass makes it; other steps go to the base.
  CVOKObject* GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) override;

  // Lets the directory root ask the directory again. A root whose
  // initialisation found the directory down keeps that, and every later
  // lookup of it fails at once without asking, for as long as the
  // application runs; a start of work that must run as the application's
  // first start would (a scheduled assignment tried again after a failed
  // start) calls this first. A root that knows its domain, or none made
  // yet, stays as it is. Takes the object lock this list's members are
  // filled under, so no initialisation of the root is under way meanwhile.
  void RetryDirectory();

  // Removes every object: the library stubs are taken out first (last made
  // first), the other objects deleted, then the stubs deleted in the order
  // they were taken out, so no object outlives the library it may use.
  void RemoveAllObjects();
};
