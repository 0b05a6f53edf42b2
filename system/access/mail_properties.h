// Record blocks of mail properties: one property with its tag and value, a
// property whose value is a stream, and an attachment held as a file whose
// bytes come through such a stream. They carry data only; the mail layer
// fills them.
#pragma once

#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "config/files/file_blocks.h"
#include "system/access/streams.h"

// One mail property: "Value" (an owned value), "PropTag" (also the unique
// key, so properties are keyed by their tag), "CDOPropTag", "NamedPropType",
// "NamedProp" and "PropError", all saved.
class CZIBVOKMapiProp : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiProp)

 public:
  static constexpr DWORD kClassID = 13000036;
  explicit CZIBVOKMapiProp(DWORD propTag = 0);

  // Assigns this block from the value (SetFrom), then clears the owned value
  // and answers what the clearing answered.
  virtual BOOL AssignAndClear(const CVOKObject* value);

  CVOKPtrAutoDeleteObject& GetValueHolder() { return m_value; }
  DWORD GetPropTag() const { return m_propTag.GetValue(); }

  // "PropertyInfo", the property named for display and logs: "Named:" + the
  // name + "-" when "NamedProp" is set, then "CDO:" + the tag + "-" when
  // "CDOPropTag" is set, then the "PropTag"; numbers in upper-case
  // hexadecimal without leading zeros ("Named:Keywords-CDO:8530001F-0").
  // Other names as any block.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  CVOKString GetPropertyInfo() const;

 protected:
  // For kinds with a class ID of their own.
  CZIBVOKMapiProp(DWORD propTag, DWORD classId);

 private:
  void Declare(DWORD propTag);

  CVOKPtrAutoDeleteObject m_value;
  mDWORDID m_propTag;
  mDWORD m_cdoPropTag;
  mDWORD m_namedPropType;
  CVOKString m_namedProp;
  mHRESULT m_propError;
};

// A property whose value is a stream: the stream block is its sub-block
// (named by its class ID, not saved with the property).
class CZIBVOKMapiPropStream : public CZIBVOKMapiProp {
  DECLARE_DYNCREATE(CZIBVOKMapiPropStream)

 public:
  static constexpr DWORD kClassID = 13000339;
  explicit CZIBVOKMapiPropStream(DWORD classId = kClassID);

  CZIBVOKStream& GetStream() { return m_stream; }
  const CZIBVOKStream& GetStream() const { return m_stream; }

 private:
  CZIBVOKStream m_stream;
};

// An attachment as a file: a file block without an "Interface" item of its
// own, whose bytes come through the stream property it holds (a sub-block
// named by its class ID, not saved with the file). Whether its interface is
// open and its open mode are the stream's.
class CZIBVOKMapiAttachmentFile : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKMapiAttachmentFile)

 public:
  static constexpr DWORD kClassID = 13000256;
  explicit CZIBVOKMapiAttachmentFile(DWORD classId = kClassID);

  CZIBVOKMapiPropStream& GetStreamProp() { return m_streamProp; }

  // "LastModified" and "CreationTime": the received time of the enclosing
  // message ("Parent!Class=MailMessage.Received"); "Size": the enclosing
  // attachment's "Size"; "Data": the file's own bytes while the enclosing
  // attachment has none loaded, else the attachment's "Data" (read when first
  // asked for), 16000115 without an enclosing attachment. A time or size the
  // mail cannot give falls back to the file's own. Other names as a file.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // Opens the enclosing attachment's data stream into the stream property
  // in the mode (0 read, 1 modify, 2 create) by the attachment's stream
  // open (class 11000123); an open stream stays. No enclosing attachment
  // or no such action: 16000115; a stream still closed: 16000128.
  BOOL FileOpen(DWORD mode) override;
  // Opens the stream for reading when it is closed, then reads up to count
  // bytes; read holds the number read. A failed read records its result.
  BOOL FileRead(CVOKBinary& bytes, DWORD count, DWORD& read) override;

  BOOL IsInterfaceOpen() const override;
  // The stream's "Type".
  DWORD GetFileHandle() const override;

 private:
  CZIBVOKMapiPropStream m_streamProp;
};
