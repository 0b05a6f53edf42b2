// Writing the parts of a message: bodies and their texts (plain, HTML, RTF),
// attachment file names and contents, with their charsets and transfer
// encodings, through GMime.
#include "platform/mapi/mime/mime_model.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/encoded_words.h"
#include "platform/mapi/mime/gmime_support.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/hex.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"

namespace platform {
namespace mime_model {

// Changes the body and attachments of a message in its GMime tree and writes the message out
// again. The setters look up the present body, build new parts, put them in place of the old ones
// and then call Changed. When HTML replaces HTML, the line comparing helpers try to carry the edit
// over into the sender's own plain text instead of overwriting it. Serialize reuses the bytes read
// wherever parts were left alone, and falls back on GMime writing the whole message when the
// pieces cannot be joined or do not read back alike.
void SetPartBytes(GMimePart* part, std::string_view bytes, GMimeContentEncoding encoding) {
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  // Choosing an encoding means scanning the content, so the content has to be set before this. The
  // 7-bit constraint makes the result pass through transports that allow only ASCII lines.
  if (encoding == GMIME_CONTENT_ENCODING_DEFAULT) {
    encoding = g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT);
  }
  g_mime_part_set_content_encoding(part, encoding);
}

// The caller receives one reference, as from the other Make functions. The charset is fixed to
// UTF-8 because the text is converted to it here.
GMimeObject* MakeTextPart(std::u16string_view text) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
  const std::string utf8 = WithLf(ToUtf8(text));
  g_mime_text_part_set_charset(part, "utf-8");
  SetPartBytes(GMIME_PART(part), utf8, GMIME_CONTENT_ENCODING_DEFAULT);
  return GMIME_OBJECT(part);
}

// The bytes must already be in the charset named; they are labelled with it, not converted. An
// empty name is labelled as UTF-8.
GMimeObject* MakeHtmlPart(std::string_view bytes, const std::string& charset) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("html");
  g_mime_text_part_set_charset(part, charset.empty() ? "utf-8" : charset.c_str());
  SetPartBytes(GMIME_PART(part), WithLf(bytes), GMIME_CONTENT_ENCODING_DEFAULT);
  return GMIME_OBJECT(part);
}

// Base64 is fixed rather than chosen by content, which keeps the RTF bytes and their line ends
// exactly as given.
GMimeObject* MakeRtfPart(std::string_view rtf) {
  GMimePart* part = g_mime_part_new_with_type("text", "rtf");
  SetPartBytes(part, rtf, GMIME_CONTENT_ENCODING_BASE64);
  return GMIME_OBJECT(part);
}

// An attached message is not a GMimePart, so its name is read from the headers' parameters,
// "filename" before "name". Without a name the result is empty.
std::string FileNameOf(GMimeObject* object) {
  const char* name = nullptr;
  if (GMIME_IS_PART(object)) {
    name = g_mime_part_get_filename(GMIME_PART(object));
  } else {
    name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (name == nullptr) name = g_mime_object_get_content_type_parameter(object, "name");
  }
  return name != nullptr ? name : "";
}

// Splits at CRLF only, so callers bring the text to that form first. There is always at least one
// line: an empty text gives one empty line, and "a\r\n" gives "a" and an empty line.
std::vector<std::u16string> TextLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (size_t at = 0;;) {
    const size_t end = text.find(u"\r\n", at);
    lines.emplace_back(text.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at));
    if (end == std::u16string_view::npos) return lines;
    at = end + 2;
  }
}

// Looks at the lines from "from" up to but not including "to"; an empty range counts as blank.
bool BlankLines(const std::vector<std::u16string>& lines, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (lines[i].find_first_not_of(u" \t") != std::u16string::npos) return false;
  }
  return true;
}

// Takes over into the plain text the lines that an edit added to the rich text, for a plain text
// whose wording is its own. It returns false, with the text untouched, when a line was lost or the
// two texts share a line; true with no change means nothing new was added.
bool AddNewLines(const std::u16string& before, const std::u16string& after, std::u16string& text) {
  const std::vector<std::u16string> a = TextLines(before);
  const std::vector<std::u16string> b = TextLines(after);
  // The equal lines at the start and the end are set aside, and what lies between is the change.
  // From A, B to A, X, B both counts are 1, which leaves X.
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  // Subtracting head keeps the two runs from overlapping when lines repeat.
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const auto blank = [](const std::u16string& line) { return line.find_first_not_of(u" \t") == std::u16string::npos; };
  // Only lines added (every line the change replaced is still there) to a
  // text that says other words than the rich text (no line of it is one of
  // the rich text's).
  const std::set<std::u16string> now(b.begin(), b.end());
  for (size_t i = head; i < a.size() - tail; ++i) {
    if (!blank(a[i]) && now.count(a[i]) == 0) return false;
  }
  const std::set<std::u16string> rich(a.begin(), a.end());
  for (const std::u16string& line : TextLines(text)) {
    if (!blank(line) && rich.count(line) > 0) return false;
  }
  // The changed lines that were nowhere before, with the blank lines between
  // them: the words added, never words of the rich text the plain text does
  // not say.
  const std::set<std::u16string> old(a.begin(), a.end());
  std::vector<std::u16string> added;
  // Blank lines are held back until another added line follows, so those before the first and
  // after the last are dropped. X, blank, Y keeps its one blank line between.
  size_t blanks = 0;
  for (size_t i = head; i < b.size() - tail; ++i) {
    if (b[i].find_first_not_of(u" \t") == std::u16string::npos) {
      if (!added.empty()) ++blanks;
      continue;
    }
    if (old.count(b[i]) > 0) continue;
    added.insert(added.end(), blanks, std::u16string());
    blanks = 0;
    added.push_back(b[i]);
  }
  if (added.empty()) return true;
  std::u16string block;
  for (size_t i = 0; i < added.size(); ++i) {
    if (i > 0) block += u"\r\n";
    block += added[i];
  }
  // Nearer the top of the rich text goes to the top of the text.
  size_t end = text.size();
  while (end >= 2 && text.compare(end - 2, 2, u"\r\n") == 0) end -= 2;
  // Fewer equal lines before the change than after it means it is nearer the top: X put before A,
  // B, C gives head 0 and tail 3. Equal counts go to the end.
  if (head < tail) {
    text = block + (end == 0 ? u"" : u"\r\n\r\n") + text;
  } else {
    // The block goes in before the line breaks that end the text, so these stay at its end.
    text = text.substr(0, end) + (end == 0 ? u"" : u"\r\n\r\n") + block + text.substr(end);
  }
  return true;
}

// Makes in the plain text the same line change that turned "before" into "after". On false the
// text is untouched, since it is rebuilt only at the end, and PlainAlternative counts on that when
// it tries AddNewLines next.
bool ChangeLinesAlike(const std::u16string& before, const std::u16string& after, std::u16string& text) {
  const std::vector<std::u16string> a = TextLines(before);
  const std::vector<std::u16string> b = TextLines(after);
  std::vector<std::u16string> t = TextLines(text);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const size_t removedEnd = a.size() - tail;
  if (head == removedEnd && head == b.size() - tail) return true;  // no change
  // One past the last valid place, which stands for "not found".
  size_t at = t.size() + 1;
  if (head < removedEnd) {
    // The lines replaced, where they stand in the text.
    const size_t count = removedEnd - head;
    // Only the first run that matches in full is taken. With before A, B, C, after A, X, C and the
    // text 1, B, 2, the B is found at 1 and the text becomes 1, X, 2.
    for (size_t i = 0; i + count <= t.size() && at > t.size(); ++i) {
      if (std::equal(a.begin() + static_cast<std::ptrdiff_t>(head), a.begin() + static_cast<std::ptrdiff_t>(removedEnd),
                     t.begin() + static_cast<std::ptrdiff_t>(i))) {
        at = i;
      }
    }
    if (at > t.size()) return false;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(at), t.begin() + static_cast<std::ptrdiff_t>(at + count));
  } else if (BlankLines(a, 0, head)) {
    at = 0;
  } else if (BlankLines(a, removedEnd, a.size())) {
    at = t.size();
  } else {
    // Between the lines that stand before and after it in the text, the
    // place that most of them surround.
    size_t best = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
      // Counts the matching lines upward from the place and then downward. For N put between A and
      // B, in a text of A, B, place 1 scores 1 + 1 and wins.
      size_t score = 0;
      while (score < head && score < i && t[i - 1 - score] == a[head - 1 - score]) ++score;
      size_t following = 0;
      while (following < tail && i + following < t.size() && t[i + following] == a[removedEnd + following]) {
        ++following;
      }
      // Strictly greater, so the earliest place wins a tie.
      if (score + following > best) {
        best = score + following;
        at = i;
      }
    }
    // No neighbouring line occurs in the text, so there is no ground for choosing a place.
    if (best == 0) return false;
  }
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(head),
           b.end() - static_cast<std::ptrdiff_t>(tail));
  text.clear();
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0) text += u"\r\n";
    text += t[i];
  }
  return true;
}

}  // namespace mime_model

// The message state's part of this concern.

void MimeMessage::State::Replace(GMimeObject* old, GMimeObject* replacement) {
  // The root has no parent multipart to replace it in, so it is set on the message itself. A null
  // old part is treated the same way; an old part that is not in the tree changes nothing.
  GMimeObject* root = Root();
  if (old == root || old == nullptr) {
    g_mime_message_set_mime_part(message, replacement);
    return;
  }
  GMimeMultipart* parent = nullptr;
  int index = 0;
  if (FindParent(root, old, parent, index)) {
    GMimeObject* removed = g_mime_multipart_replace(parent, index, replacement);
    // The multipart hands its reference to the removed part over to the caller, who has to release
    // it.
    if (removed != nullptr) g_object_unref(removed);
    MakeBoundariesUsableAround(replacement);
  }
}

// Takes a part out of the multipart that holds it. The root is not found this way and stays, which
// is why RemoveBody treats it separately.
void MimeMessage::State::Remove(GMimeObject* object) {
  GMimeMultipart* parent = nullptr;
  int index = 0;
  if (object != nullptr && FindParent(Root(), object, parent, index)) {
    GMimeObject* removed = g_mime_multipart_remove_at(parent, index);
    if (removed != nullptr) g_object_unref(removed);
  }
}

// Puts a body where SearchBody will meet it first, ahead of the other parts. An alternative as
// root is wrapped rather than extended, since a part inside it would count as another version of
// the same content.
void MimeMessage::State::InsertBody(GMimeObject* body) {
  GMimeObject* root = Root();
  if (root == nullptr) {
    g_mime_message_set_mime_part(message, body);
  } else if (GMIME_IS_MULTIPART(root) && !IsType(root, "multipart", "alternative")) {
    g_mime_multipart_insert(GMIME_MULTIPART(root), 0, body);
    MakeBoundaryUsable(root);
  } else {
    GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), body);
    // The old root must be in the new multipart before the message lets go of it in the next step,
    // or its last reference could be lost.
    g_mime_multipart_add(mixed.get(), root);
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed.get()));
  }
}

// Only a multipart/mixed root takes the attachment directly. Another root, such as a related or
// alternative one, becomes the first part of a new mixed multipart, so its own meaning is kept.
void MimeMessage::State::AddAttachmentPart(GMimeObject* part) {
  GMimeObject* root = Root();
  if (root != nullptr && GMIME_IS_MULTIPART(root) && IsType(root, "multipart", "mixed")) {
    g_mime_multipart_add(GMIME_MULTIPART(root), part);
    MakeBoundaryUsable(root);
    return;
  }
  GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  if (root != nullptr) g_mime_multipart_add(mixed.get(), root);
  g_mime_multipart_add(mixed.get(), part);
  g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed.get()));
}

// Leaves the plain text as the only version of the body. The old HTML and RTF are removed because
// they would still show the former text.
void MimeMessage::State::SetBodyText(std::u16string_view text) {
  const BodyParts body = Body();
  GRef<GMimeObject> part(MakeTextPart(text));
  if (body.text != nullptr) {
    Replace(body.text, part.get());
  } else if (body.node != nullptr && !GMIME_IS_MULTIPART(body.node)) {
    Replace(body.node, part.get());
  } else if (body.node != nullptr) {
    g_mime_multipart_insert(GMIME_MULTIPART(body.node), 0, part.get());
    MakeBoundariesUsableAround(part.get());
  } else {
    InsertBody(part.get());
  }
  // A rich part that was itself the node has already been replaced above. It is only compared
  // here, as it may no longer exist.
  if (body.html != nullptr && body.html != body.node) Remove(body.html);
  if (body.rtf != nullptr && body.rtf != body.node) Remove(body.rtf);
  Changed();
}

void MimeMessage::State::SetBodyHtml(std::string_view bytes, const std::string& charset,
                                     std::u16string_view visibleText) {
  const BodyParts body = Body();
  GRef<GMimeObject> html(MakeHtmlPart(bytes, charset));
  // The plain text is worked out before SetRichBody starts, while the old HTML and plain parts are
  // still in the tree to compare with.
  SetRichBody(body, body.html, body.rtf, html.get(), PlainAlternative(body, visibleText));
}

// Chooses the plain text to go with new HTML. Without both an old plain and an old HTML version
// there is nothing to compare, and the visible text of the new HTML is used. Otherwise the old
// plain text gets the same edit, first line by line, then as added lines; if neither fits, the
// visible text replaces it.
std::u16string MimeMessage::State::PlainAlternative(const BodyParts& body, std::u16string_view visibleText) const {
  std::u16string shown = WithCrLf(visibleText);
  if (body.text == nullptr || body.html == nullptr) return shown;
  // Drawn from the old HTML with CRLF line ends, so that it can be compared line by line with the
  // new visible text.
  const std::u16string before = WithCrLf(RtfToVisibleText(EncapsulateHtmlInRtf(DecodeUtf8(PartText(body.html)))).text);
  std::u16string own = WithCrLf(DecodeUtf8(PartText(body.text)));
  if (ChangeLinesAlike(before, shown, own) || AddNewLines(before, shown, own)) return own;
  return shown;
}

void MimeMessage::State::SetBodyRtf(std::string_view rtf, std::u16string_view visibleText) {
  const BodyParts body = Body();
  GRef<GMimeObject> part(MakeRtfPart(rtf));
  SetRichBody(body, body.rtf, body.html, part.get(), visibleText);
}

// "own" is the present part of the kind being set and "other" the part of the other rich kind,
// either of which may be null. The other one is removed at the end, since it would still hold the
// former content.
void MimeMessage::State::SetRichBody(const BodyParts& body, GMimeObject* own, GMimeObject* other, GMimeObject* part,
                                     std::u16string_view visibleText) {
  GRef<GMimeObject> text(MakeTextPart(visibleText));
  // The new part takes the old one's place. A plain version is renewed but not added, so a body of
  // HTML alone stays HTML alone.
  if (own != nullptr) {
    Replace(own, part);
    if (body.text != nullptr) Replace(body.text, text.get());
  } else if (body.node != nullptr && GMIME_IS_MULTIPART(body.node)) {
    if (body.text != nullptr) {
      Replace(body.text, text.get());
    } else {
      // In an alternative the plainest version comes first and the richest last, hence the text at
      // 0 and the rich part added at the end.
      g_mime_multipart_insert(GMIME_MULTIPART(body.node), 0, text.get());
    }
    g_mime_multipart_add(GMIME_MULTIPART(body.node), part);
    MakeBoundariesUsableAround(part);
  } else {
    // The body is a single leaf of another kind, or there is none: a new alternative takes the
    // leaf's place or goes in as a new body.
    GRef<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
    g_mime_multipart_add(alternative.get(), text.get());
    g_mime_multipart_add(alternative.get(), part);
    if (body.node != nullptr) {
      Replace(body.node, GMIME_OBJECT(alternative.get()));
    } else {
      InsertBody(GMIME_OBJECT(alternative.get()));
    }
  }
  if (other != nullptr && other != body.node) Remove(other);
  Changed();
}

// Removes the whole node, so all versions in an alternative go together. If the body is the root,
// an empty text part takes its place and the message still has a part.
void MimeMessage::State::RemoveBody() {
  const BodyParts body = Body();
  if (body.node == nullptr) return;
  if (body.node == Root()) {
    GRef<GMimeObject> empty(MakeTextPart(u""));
    g_mime_message_set_mime_part(message, empty.get());
  } else {
    Remove(body.node);
  }
  Changed();
}

// Has GMime write an object, or only its headers, with the line ends the message was read with.
std::string MimeMessage::State::GMimeBytes(GMimeObject* object, Written what) const {
  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
  std::string bytes;
  if (what == Written::kHeaders) {
    bytes = TakeGText(g_mime_object_get_headers(object, options));
  } else {
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, options, stream.get());
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    bytes.assign(reinterpret_cast<const char*>(array->data), array->len);
  }
  g_mime_format_options_free(options);
  return bytes;
}

// Appends a part to the output, copying from the bytes read what has not changed. A nested part
// that cannot be pieced together is written by GMime; for the root the result is false, and the
// caller must then drop what was appended.
bool MimeMessage::State::WritePart(GMimeObject* object, bool root, std::string& out, int depth) const {
  const auto it = spans.find(object);
  if (depth > 64 || it == spans.end() || (root && object != originalRoot)) {
    if (root) return false;
    out += GMimeBytes(object);
    return true;
  }
  const PartSpan& span = it->second;
  if (Untouched(object)) {
    out.append(original, span.begin, span.end - span.begin);
    return true;
  }
  // Only a multipart whose layout is known and whose own headers were not changed can be rebuilt
  // child by child.
  if (!GMIME_IS_MULTIPART(object) || !span.laidOut || changedParts.count(object) != 0) {
    if (root) return false;
    out += GMimeBytes(object);
    return true;
  }
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  const char* boundary = g_mime_multipart_get_boundary(multipart);
  if (boundary == nullptr) return false;
  const std::string newline = crlf ? "\r\n" : "\n";
  out.append(original, span.begin, span.headEnd - span.begin);
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
    const auto at = std::find(span.children.begin(), span.children.end(), child);
    // A child that was there before keeps its original delimiter line; a removed child is not
    // visited, so its delimiter and bytes drop out.
    if (at != span.children.end()) {
      const auto& [start, childBegin] = span.delimiters[static_cast<size_t>(at - span.children.begin())];
      out.append(original, start, childBegin - start);
    } else {
      // The line break before the dashes belongs to the delimiter, not to the part in front of it.
      out += newline + "--" + boundary + newline;
    }
    if (!WritePart(child, false, out, depth + 1)) return false;
  }
  // The rest from the bytes read, from the end of the last original child on.
  out.append(original, span.tailBegin, span.end - span.tailBegin);
  return true;
}

// Parses the bytes again and compares the number of attachments and whether there is a body. The
// contents are not compared.
bool MimeMessage::State::ReadsBackWhole(const std::string& bytes) const {
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GRef<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
  if (parsed.get() == nullptr) return false;
  GMimeObject* root = g_mime_message_get_mime_part(parsed.get());
  BodyParts body;
  SearchBody(root, body, 0);
  std::vector<GMimeObject*> found;
  CollectAttachments(root, body, ContentIdsShown(body), found, 0);
  return found.size() == attachments.size() && (body.node == nullptr) == (Body().node == nullptr);
}

std::string MimeMessage::State::Serialize() const {
  // The file's own bytes, kept when the parser was given repaired ones, are returned only while
  // nothing has changed.
  if (!fileBytes.empty() && !headersChanged && !partsChanged) return fileBytes;
  if (!original.empty() && (!partsChanged || originalRoot != nullptr)) {
    // The header block is written anew only if it changed. If nothing did, this piece and the rest
    // appended below give back the original bytes.
    std::string bytes =
        headersChanged ? GMimeBytes(GMIME_OBJECT(message), Written::kHeaders) : original.substr(0, headerEnd);
    // Changed headers alone: the new header block before the body's bytes.
    if (!partsChanged) return bytes.append(original, headerEnd, std::string::npos);
    // Parts written into the bytes read must read back as the parts the
    // message holds (a boundary that its own text breaks would lose them);
    // else GMime writes the whole message.
    if (WritePart(Root(), true, bytes, 0) && ReadsBackWhole(bytes)) return bytes;
  }
  std::string bytes = GMimeBytes(GMIME_OBJECT(message));
  // The writer ends the last line of the epilogue with "\n" alone.
  if (crlf && endsWithCrLf && !bytes.empty() && bytes.back() == '\n' &&
      (bytes.size() < 2 || bytes[bytes.size() - 2] != '\r')) {
    bytes.insert(bytes.size() - 1, 1, '\r');
  }
  return bytes;
}

}  // namespace platform
