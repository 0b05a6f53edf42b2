// Stream blocks: one COM stream with the bytes read from it or to be written to
// it, and the actions that read, write, commit and copy them. A failed COM
// result is recorded on the action with its code, and the stream is held only
// for the step.
#include "system/access/streams.h"

#include <vector>

#include "infoblock/rules/input.h"

IMPLEMENT_DYNCREATE(CVOKPtrIStream, CVOKPtrIUnknown)

namespace {

// The stream of the block, held for the action; FALSE with the error
// recorded on the action.
BOOL StreamOf(CVOKAction& action, CZIBVOKStream* block, CVOKPtrIStream& holder) {
  // An error of GetInterface is carried over from the block to the action. A call that succeeds
  // but leaves the holder without a stream fails too, so callers can use GetStream() without a
  // test of their own.
  if (!block->GetInterface(&holder)) return action.ErrorFailFrom(block);
  if (holder.GetStream() == nullptr) return action.ErrorFail();
  return TRUE;
}

// TRUE for a failed COM result, which is then recorded on the action.
bool Failed(CVOKAction& action, HRESULT result) {
  if (!IsFailedResult(result)) return false;
  // The cast keeps the bits of the HRESULT, so 0x80030005 is recorded as that same number. The
  // caller still has to return FALSE itself.
  action.ErrorFailCode(static_cast<DWORD>(result), VOK_CODETYPE_WIN32);
  return true;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKStream, CVOKInfoBlock)

CZIBVOKStream::CZIBVOKStream(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemNotSaved);
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
  AddDataItem(&m_data, CVOKString(u"Data"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZAVOKStreamRead, CVOKAction)

CZAVOKStreamRead::CZAVOKStreamRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKStream));
}

BOOL CZAVOKStreamRead::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKStream, object);
  if (block == nullptr) return ErrorFail();
  // Bytes already present end the action before the stream is asked for; to read afresh, empty the
  // data first. A stream that gave no bytes is read again on each call.
  if (!block->GetData().IsEmpty()) return TRUE;
  CVOKPtrIStream holder;
  if (!StreamOf(*this, block, holder)) return FALSE;
  std::vector<BYTE> buffer(kChunk);
  size_t total = 0;
  for (;;) {
    ULONG read = 0;
    // Reading starts at the stream's current position and appends behind the bytes collected so
    // far. After a failure the block's data is still empty, because it is set only after the loop.
    if (Failed(*this, holder.GetStream()->Read(buffer.data() + total, kChunk, &read))) return FALSE;
    total += read;
    // A short chunk marks the end. With 150000 bytes the reads give 64000, 64000 and 22000; with
    // exactly 128000 a third read gives 0 and stops the loop.
    if (read < kChunk) break;
    // Makes room for one more full chunk behind total. The buffer may move, so its address is
    // taken anew for each read.
    buffer.resize(total + kChunk);
  }
  block->GetData().SetData(buffer.data(), static_cast<INT_PTR>(total));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKStreamWrite, CVOKAction)

CZAVOKStreamWrite::CZAVOKStreamWrite(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKStream));
}

BOOL CZAVOKStreamWrite::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKStream, object);
  if (block == nullptr || block->GetData().IsEmpty()) return ErrorFail();
  CVOKPtrIStream holder;
  if (!StreamOf(*this, block, holder)) return FALSE;
  const DWORD type = block->GetType().GetValue();
  if (type != CZIBVOKStream::kTypeWrite && type != CZIBVOKStream::kTypeCreate) return ErrorFail();
  const CVOKBinary& data = block->GetData();
  ULONG written = 0;
  if (Failed(*this, holder.GetStream()->Write(data.GetData(), static_cast<ULONG>(data.GetSize()), &written))) {
    return FALSE;
  }
  // A write can report success and still take fewer bytes than asked, so the count is compared as
  // well.
  if (written != static_cast<ULONG>(data.GetSize())) return ErrorFailNullObject();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKStreamCommit, CVOKAction)

CZAVOKStreamCommit::CZAVOKStreamCommit(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKStream));
}

BOOL CZAVOKStreamCommit::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKStream, object);
  if (block == nullptr) return ErrorFail();
  CVOKPtrIStream holder;
  if (!StreamOf(*this, block, holder)) return FALSE;
  // For a stream opened in transacted mode, the written bytes reach the parent storage only with
  // this call.
  if (Failed(*this, holder.GetStream()->Commit(STGC_DEFAULT))) return FALSE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKStreamCopy, CVOKAction)

CZAVOKStreamCopy::CZAVOKStreamCopy(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKStream),
                                                  RUNTIME_CLASS(CZIBVOKStream));
}

BOOL CZAVOKStreamCopy::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKStream, pair->GetSource());
  auto* destination = DYNAMIC_DOWNCAST(CZIBVOKStream, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return ErrorFail();
  CZAVOKStreamRead read;
  // Each step is a local action, so its error is carried over to this action before the step's
  // object goes.
  if (!read.Execute(source)) return ErrorFailFrom(&read);
  // The write takes its bytes from the destination block, so they are placed there first,
  // replacing what it held. An empty source ends in a failure, as the write refuses empty data.
  destination->GetData() = source->GetData();
  CZAVOKStreamWrite write;
  if (!write.Execute(destination)) return ErrorFailFrom(&write);
  CZAVOKStreamCommit commit;
  if (!commit.Execute(destination)) return ErrorFailFrom(&commit);
  return TRUE;
}
