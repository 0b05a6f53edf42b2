// Record blocks of mail properties: one property with its tag and value, a
// property whose value is a stream, and an attachment held as a file whose
// bytes come through such a stream. They carry data only; the mail layer fills
// them and reads them.
#include "system/access/mail_properties.h"

#include "core/binary/binary.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/time/time.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"

// Holds one mail property as named data items, and lets an attachment act as a file by passing its
// open, read and mode questions to a stream block nested inside it. The attachment file finds its
// attachment by a parent lookup, so it must sit below a block of class MailAttachment before its
// bytes can be opened. FileRead calls FileOpen itself; FileOpen runs a registered action that
// fills the nested stream, and later reads go on from that same open stream. Times and size are
// asked of the enclosing mail blocks first and of the file block second.
IMPLEMENT_DYNCREATE(CZIBVOKMapiProp, CVOKInfoBlock)

CZIBVOKMapiProp::CZIBVOKMapiProp(DWORD propTag) : CVOKInfoBlock(kClassID) { Declare(propTag); }

CZIBVOKMapiProp::CZIBVOKMapiProp(DWORD propTag, DWORD classId) : CVOKInfoBlock(classId) { Declare(propTag); }

// Both constructors come through here, so a derived kind that passes its own class ID still gets
// the same items and the same key.
void CZIBVOKMapiProp::Declare(DWORD propTag) {
  m_propTag.SetValue(propTag);
  AddDataItem(&m_value, CVOKString(u"Value"), kItemSaved);
  AddDataItem(&m_propTag, CVOKString(u"PropTag"), kItemSaved);
  SetUniqueKeyDataItem(&m_propTag, kItemNotSaved);
  AddDataItem(&m_cdoPropTag, CVOKString(u"CDOPropTag"), kItemSaved);
  AddDataItem(&m_namedPropType, CVOKString(u"NamedPropType"), kItemSaved);
  AddDataItem(&m_namedProp, CVOKString(u"NamedProp"), kItemSaved);
  AddDataItem(&m_propError, CVOKString(u"PropError"), kItemSaved);
}

BOOL CZIBVOKMapiProp::AssignAndClear(const CVOKObject* value) {
  SetFrom(value);
  return m_value.Clear();
}

// The parts run from the most readable to the raw tag, and the raw tag is always there. With no
// name and no CDO tag, 0x0037001F gives just "37001F".
CVOKString CZIBVOKMapiProp::GetPropertyInfo() const {
  CString info;
  if (m_namedProp.GetLength() != 0) {
    info += u"Named:";
    info += m_namedProp.GetCString();
    info += u"-";
  }
  if (m_cdoPropTag.GetValue() != 0) {
    info += u"CDO:";
    info += FormatHex(m_cdoPropTag.GetValue(), 0).GetCString();
    info += u"-";
  }
  info += FormatHex(m_propTag.GetValue(), 0).GetCString();
  return CVOKString(info);
}

BOOL CZIBVOKMapiProp::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!VOKIsSameName(name, u"PropertyInfo")) return CVOKInfoBlock::GetComputedValue(name, holder);
  const CVOKString info = GetPropertyInfo();
  holder.SetFrom(&info);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPropStream, CZIBVOKMapiProp)

CZIBVOKMapiPropStream::CZIBVOKMapiPropStream(DWORD classId) : CZIBVOKMapiProp(0, classId) { AddSubBlock(&m_stream, 0); }

IMPLEMENT_DYNCREATE(CZIBVOKMapiAttachmentFile, CZIBVOKFile)

CZIBVOKMapiAttachmentFile::CZIBVOKMapiAttachmentFile(DWORD classId) : CZIBVOKFile(classId) {
  // The base constructor has already run, so its item can be taken out here. Whether the file is
  // open is then answered by the nested stream alone.
  RemoveDataItem(CString(u"Interface"));
  AddSubBlock(&m_streamProp, 0);
}

BOOL CZIBVOKMapiAttachmentFile::IsInterfaceOpen() const { return m_streamProp.GetStream().IsInterfaceOpen(); }

// This is the mode FileOpen stored in the stream, not a system handle. Reading is mode 0, so a
// zero does not mean closed; IsInterfaceOpen tells that.
DWORD CZIBVOKMapiAttachmentFile::GetFileHandle() const { return m_streamProp.GetStream().GetType().GetValue(); }

BOOL CZIBVOKMapiAttachmentFile::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL lastModified = VOKIsSameName(name, u"LastModified");
  const BOOL creation = VOKIsSameName(name, u"CreationTime");
  const BOOL size = VOKIsSameName(name, u"Size");
  if (lastModified || creation || size) {
    // The mail's answer when it has one; the file's own otherwise.
    CVOKPtrAutoDeleteObject answer;
    // Both time names use the same lookup, so they give the same time whenever the message can
    // answer.
    const CVOKLookup lookup(CString(size ? u"Parent!Class=MailAttachment.Size" : u"Parent!Class=MailMessage.Received"));
    if (GetParent() != nullptr && VOKFindDataItemByLookup(this, lookup, answer, FALSE) && answer.GetPtr() != nullptr) {
      const auto* time = DYNAMIC_DOWNCAST(CVOKTime, answer.GetPtr());
      // A size is taken as it comes, while a time must be a valid CVOKTime; otherwise the file's
      // own time is used.
      if (size || (time != nullptr && time->IsValid())) {
        holder.SetFrom(answer.GetPtr());
        return TRUE;
      }
    }
    // Errors left by the lookup are dropped, because the file block's answer below is a normal
    // outcome and not a failure.
    ClearErrors();
    return CZIBVOKFile::GetComputedValue(name, holder);
  }
  if (VOKIsSameName(name, u"Data")) {
    auto* attachment = DYNAMIC_DOWNCAST(
        CVOKInfoBlock, VOKFindByLookup(this, CVOKLookup(CString(u"Parent!Class=MailAttachment")), FALSE));
    // A lookup that ends at this very block counts as no attachment; asking it for "Data" would
    // mean asking ourselves.
    if (attachment == nullptr || attachment == this) return ErrorFail();
    const auto* loaded = DYNAMIC_DOWNCAST(CVOKBinary, attachment->GetDataItem(CString(u"Data")));
    // The file's own bytes are used only while the attachment holds none and the file has some. In
    // every other case the attachment is asked by name below.
    if ((loaded == nullptr || loaded->IsEmpty()) && !m_data.IsEmpty()) {
      holder.SetFrom(&m_data);
      return TRUE;
    }
    CVOKBinary bytes;
    if (!attachment->ReadNamedValue(CString(u"Data"), &bytes)) return ErrorFailFrom(attachment);
    holder.SetFrom(&bytes);
    return TRUE;
  }
  return CZIBVOKFile::GetComputedValue(name, holder);
}

namespace {

// The attachment's stream open, from the class registry (the mail actions
// provide it).
constexpr DWORD kAttachmentStreamOpenClassID = 11000123;

}  // namespace

BOOL CZIBVOKMapiAttachmentFile::FileOpen(DWORD mode) {
  CZIBVOKStream& stream = m_streamProp.GetStream();
  // A stream that is already open keeps the mode it was opened with, and the mode passed in is not
  // looked at.
  if (stream.IsInterfaceOpen()) return TRUE;
  auto* attachment = DYNAMIC_DOWNCAST(
      CVOKInfoBlock, VOKFindByLookup(this, CVOKLookup(CString(u"Parent!Class=MailAttachment")), FALSE));
  if (attachment == nullptr || attachment == this) return ErrorFail();
  const CRuntimeClass* openClass = ClassRegistryGetClass(kAttachmentStreamOpenClassID);
  if (openClass == nullptr) return ErrorFail();
  CVOKPtrAutoDeleteObject holder;
  // The new object goes into the holder before the cast, so it is still held there when the class
  // proves wrong and the method returns early.
  holder.HoldObject(static_cast<CVOKObject*>(openClass->CreateObject()), TRUE);
  auto* open = DYNAMIC_DOWNCAST(CVOKAction, holder.GetPtr());
  if (open == nullptr) return ErrorFail();
  // The mode has to be set before the action runs: the call below has no argument for it, so the
  // stream property is what carries it.
  stream.GetType().SetValue(mode);
  if (!open->RunWithSourceAndDestination(attachment, &m_streamProp)) return ErrorFailFrom(open);
  // Success of the action is not taken as proof of an open stream, since FileRead depends on the
  // interface being there.
  if (!stream.IsInterfaceOpen()) return ErrorFailNullObject();
  return TRUE;
}

BOOL CZIBVOKMapiAttachmentFile::FileRead(CVOKBinary& bytes, DWORD count, DWORD& read) {
  read = 0;
  if (!FileOpen(CZIBVOKStream::kTypeRead)) return FALSE;
  IStream* stream = m_streamProp.GetStream().GetStreamHolder().GetStream();
  if (stream == nullptr) return ErrorFailNullObject();
  // The buffer is sized to the request and not cut down afterwards, so callers must go by read.
  // Asking for 4096 bytes with 100 left gives a 4096-byte buffer and read = 100.
  bytes.SetSize(static_cast<INT_PTR>(count));
  ULONG got = 0;
  const HRESULT result = stream->Read(bytes.GetData(), count, &got);
  // A short read at the end of the stream is no failure, so TRUE with read below count is a normal
  // result.
  if (FAILED(result)) return ErrorFailResult(result);
  read = got;
  return TRUE;
}
