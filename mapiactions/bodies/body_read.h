// Reading a message's body: its compressed RTF property opened as a stream,
// wrapped so that it reads as plain RTF, and read whole into the body
// block's data.
#pragma once

#include "infoblock/rules/action.h"

// Source a stream block holding an open stream of the compressed RTF
// property (below a message), destination a stream block: the destination
// gets the stream that reads (or, by the source's "Type", writes) the RTF
// uncompressed. A property that holds no compressed RTF hands the source's
// stream over as it is.
class CZAVOKMapiMessageBodyRTFStreamWrap : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyRTFStreamWrap)

 public:
  static constexpr DWORD kClassID = 11000153;
  explicit CZAVOKMapiMessageBodyRTFStreamWrap(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills a message body's "Data" with the message's RTF, once: a body that
// holds data already is not read again. A message without an RTF body sets
// "NoRTF" and succeeds with "Data" empty.
class CZAVOKMapiMessageBodyReadRTF : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyReadRTF)

 public:
  static constexpr DWORD kClassID = 12000061;
  explicit CZAVOKMapiMessageBodyReadRTF(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
