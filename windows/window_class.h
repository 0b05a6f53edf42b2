// The shared shape of the many windows, pages and steps that are their base
// under IDs of their own: a class template that gives the class ID (and,
// where the window names them, its dialog template and title text) and
// passes the base's constructors on. Each window derives from it under its
// own name, with its own run-time class record, and builds itself in its
// own constructor:
//
//   class CZWEVOKMsgSize : public CVOKWindowClass<CZWCVOKMsgSize, 17000016> {
//     DECLARE_DYNCREATE(CZWEVOKMsgSize)
//
//    public:
//     CZWEVOKMsgSize();
//   };
//   IMPLEMENT_DYNCREATE(CZWEVOKMsgSize, CZWCVOKMsgSize)  // in its source
//
// A window that other windows derive from passes the base's constructors on
// with `using CVOKWindowClass::CVOKWindowClass;`.
#pragma once

#include "platform/win32/types.h"

template <class Base, DWORD ClassID>
class CVOKWindowClass : public Base {
 public:
  static constexpr DWORD kClassID = ClassID;

 protected:
  using Base::Base;
};

// A window class with its dialog template.
template <class Base, DWORD ClassID, DWORD Template>
class CVOKWindowClassOnTemplate : public CVOKWindowClass<Base, ClassID> {
 public:
  static constexpr DWORD kTemplate = Template;

 protected:
  using CVOKWindowClass<Base, ClassID>::CVOKWindowClass;
};

// A window class with its dialog template and title text.
template <class Base, DWORD ClassID, DWORD Template, DWORD TitleTextID>
class CVOKWindowClassTitled : public CVOKWindowClassOnTemplate<Base, ClassID, Template> {
 public:
  static constexpr DWORD kTitleTextID = TitleTextID;

 protected:
  using CVOKWindowClassOnTemplate<Base, ClassID, Template>::CVOKWindowClassOnTemplate;
};
