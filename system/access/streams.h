// Stream blocks: one COM stream with the bytes read from it or to be written
// to it, and the actions that read, write, commit and copy them.
#pragma once

#include "core/binary/binary.h"
#include "core/containers/ptr_iunknown.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "infoblock/block/infoblock.h"
#include "platform/com/stream.h"

// A holder of an IStream interface, released when the holder ends.
class CVOKPtrIStream : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKPtrIStream)

 public:
  CVOKPtrIStream() : CVOKPtrIUnknown(IID_IStream) {}
  CVOKPtrIStream(const CVOKPtrIStream& other) : CVOKPtrIUnknown(other) {}
  IStream* GetStream() const { return static_cast<IStream*>(GetTyped()); }
};

// "Type" (0 read, 1 write, 2 create and write), "Interface" and "Data".
class CZIBVOKStream : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKStream)

 public:
  static constexpr DWORD kClassID = 13000213;
  static constexpr DWORD kTypeRead = 0;
  static constexpr DWORD kTypeWrite = 1;
  static constexpr DWORD kTypeCreate = 2;

  explicit CZIBVOKStream(DWORD classId = kClassID);

  mDWORD& GetType() { return m_type; }
  const mDWORD& GetType() const { return m_type; }
  CVOKPtrIStream& GetStreamHolder() { return m_interface; }
  CVOKBinary& GetData() { return m_data; }

 private:
  mDWORD m_type;
  CVOKPtrIStream m_interface;
  CVOKBinary m_data;
};

// Reads the whole stream into "Data" in chunks of 64000 bytes, unless "Data"
// holds bytes already.
class CZAVOKStreamRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKStreamRead)

 public:
  static constexpr DWORD kClassID = 11000125;
  static constexpr ULONG kChunk = 64000;
  explicit CZAVOKStreamRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Writes "Data" to a stream opened for writing (type 1 or 2) in one call.
class CZAVOKStreamWrite : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKStreamWrite)

 public:
  static constexpr DWORD kClassID = 11000126;
  explicit CZAVOKStreamWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Commits the stream.
class CZAVOKStreamCommit : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKStreamCommit)

 public:
  static constexpr DWORD kClassID = 11000124;
  explicit CZAVOKStreamCommit(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Reads the source stream block, copies its bytes to the destination block,
// writes and commits the destination.
class CZAVOKStreamCopy : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKStreamCopy)

 public:
  static constexpr DWORD kClassID = 12000058;
  explicit CZAVOKStreamCopy(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
