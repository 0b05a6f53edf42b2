// Where each part of a message stood in the bytes it was read from: the part
// layout of the parsed MIME tree over the original bytes, so that a message
// written back can keep the parts it did not change byte for byte.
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

// Walks the raw bytes and the parsed GMime tree side by side: Lay recurses through the multiparts,
// finds boundary lines with NextBoundary and Match, and records each object's offsets. The class
// holds just a view, so the bytes must outlive it, and the offsets are meaningful only against
// those same bytes.
class PartLayout {
 public:
  explicit PartLayout(std::string_view bytes) : m_bytes(bytes) {}

  // Lays out the object whose bytes start at `begin`; answers the start of
  // the boundary line that ends it (or the end of the bytes).
  size_t Lay(GMimeObject* object, size_t begin, std::vector<std::string>& stack,
             std::vector<std::pair<GMimeObject*, PartSpan>>& spans, int depth) {
    PartSpan span;
    span.begin = begin;
    size_t line = 0;
    // An object nested this deep gets no span. Answering the end of the bytes also ends the loops
    // of the enclosing multiparts, because Match finds nothing there.
    if (depth > 64) return m_bytes.size();
    const char* boundary =
        GMIME_IS_MULTIPART(object) ? g_mime_multipart_get_boundary(GMIME_MULTIPART(object)) : nullptr;
    // A leaf runs up to the next boundary line of any open multipart, less the line end before
    // that line. A message part is a leaf too, so the message inside it is not laid out.
    if (boundary == nullptr) {
      line = NextBoundary(begin, stack).first;
      span.end = LineEndBefore(line, begin);
      spans.emplace_back(object, span);
      return line;
    }
    stack.push_back(std::string("--") + boundary);
    const size_t own = stack.size() - 1;
    const size_t entry = spans.size();
    // The slot is taken before the children add theirs, so a parent precedes its parts. It is
    // filled in by index at the end, since the recursion can reallocate the vector.
    spans.emplace_back(object, span);
    auto [at, match] = NextBoundary(begin, stack);
    span.headEnd = LineEndBefore(at, begin);
    size_t pendingStart = std::string::npos;  // a dropped empty part's boundary segment
    while (match.entry == own && !match.closing) {
      // A delimiter starts at the line end before its boundary line, or at the first boundary line
      // of a run that held only empty parts.
      const size_t segmentStart = pendingStart != std::string::npos ? pendingStart : LineEndBefore(at, begin);
      const size_t childBegin = AfterLine(at);
      const auto next = NextBoundary(childBegin, stack);
      // In "--b\n--b\nX" from offset 0, the second boundary line starts at 4, right where the
      // first child would. No child is counted, and the delimiter of X becomes 0 to 8, covering
      // both lines.
      if (next.first == childBegin) {
        // No bytes: the parser makes no part of it.
        pendingStart = segmentStart;
        at = next.first;
        match = next.second;
        continue;
      }
      pendingStart = std::string::npos;
      const int index = static_cast<int>(span.children.size());
      GMimeObject* child = index < g_mime_multipart_get_count(GMIME_MULTIPART(object))
                               ? g_mime_multipart_get_part(GMIME_MULTIPART(object), index)
                               : nullptr;
      // The bytes show more parts than the parser made, so offsets and children can no longer be
      // paired and the layout is marked as failed.
      if (child == nullptr) {
        span.laidOut = false;
        break;
      }
      span.delimiters.emplace_back(segmentStart, childBegin);
      span.children.push_back(child);
      at = Lay(child, childBegin, stack, spans, depth + 1);
      // The child may have stopped at this multipart's boundary or at an enclosing one. Matching
      // again tells which, and an enclosing one ends the loop without a closing line.
      match = Match(at, stack);
    }
    span.tailBegin = pendingStart != std::string::npos ? pendingStart : LineEndBefore(at, begin);
    if (span.laidOut && match.entry == own) {
      // The closing boundary; the epilogue runs to an enclosing boundary.
      stack.pop_back();
      // The own boundary must be off the stack before this search, or a repeat of it in the
      // epilogue would end the multipart early.
      at = NextBoundary(AfterLine(at), stack).first;
    } else {
      stack.pop_back();
    }
    span.end = std::max(span.tailBegin, LineEndBefore(at, span.tailBegin));
    if (static_cast<int>(span.children.size()) != g_mime_multipart_get_count(GMIME_MULTIPART(object))) {
      span.laidOut = false;
    }
    spans[entry].second = span;
    return at;
  }

 private:
  struct BoundaryMatch {
    size_t entry = std::string::npos;  // the index in the stack, npos for none
    bool closing = false;
  };

  static bool Blanks(std::string_view text) {
    // '\r' counts as a blank because LineAt cuts at '\n' and leaves the '\r' of a CRLF on the
    // line.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
  }

  std::string_view LineAt(size_t at) const {
    const size_t end = m_bytes.find('\n', at);
    return m_bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  }

  size_t AfterLine(size_t at) const {
    const size_t end = m_bytes.find('\n', at);
    return end == std::string_view::npos ? m_bytes.size() : end + 1;
  }

  // Where the line end before the line at `at` starts (not before `floor`).
  size_t LineEndBefore(size_t at, size_t floor) const {
    // The line end before a boundary belongs to the delimiter, not to the part. In "abc\r\n--b"
    // the boundary line is at 5 and the answer is 3. At the end of the bytes nothing is taken off,
    // so a final line end stays with the part.
    if (at >= m_bytes.size() || at <= floor || m_bytes[at - 1] != '\n') return std::max(at, floor);
    size_t start = at - 1;
    if (start > floor && m_bytes[start - 1] == '\r') --start;
    return start;
  }

  BoundaryMatch Match(size_t at, const std::vector<std::string>& stack) const {
    BoundaryMatch match;
    if (at >= m_bytes.size()) return match;
    const std::string_view line = LineAt(at);
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') return match;
    // The innermost boundary is tried first. A line that merely starts with a boundary does not
    // match: for "--a", the line "--ab" leaves "b", which is neither blank nor a closing "--".
    for (size_t i = stack.size(); i-- > 0;) {
      const std::string& boundary = stack[i];
      if (line.substr(0, boundary.size()) != boundary) continue;
      const std::string_view rest = line.substr(boundary.size());
      if (rest.substr(0, 2) == "--" && Blanks(rest.substr(2))) {
        match.entry = i;
        match.closing = true;
        return match;
      }
      if (Blanks(rest)) {
        match.entry = i;
        return match;
      }
    }
    return match;
  }

  // The first boundary line at or after `from`.
  std::pair<size_t, BoundaryMatch> NextBoundary(size_t from, const std::vector<std::string>& stack) const {
    for (size_t at = from; at < m_bytes.size(); at = AfterLine(at)) {
      const BoundaryMatch match = Match(at, stack);
      if (match.entry != std::string::npos) return {at, match};
    }
    return {m_bytes.size(), BoundaryMatch()};
  }

  std::string_view m_bytes;
};

void LayOutParts(std::string_view bytes, GMimeObject* root, size_t bodyStart,
                 std::vector<std::pair<GMimeObject*, PartSpan>>& found) {
  std::vector<std::string> stack;
  PartLayout(bytes).Lay(root, bodyStart, stack, found, 0);
}

}  // namespace mime_model

// The message state's part of this concern.

void MimeMessage::State::LayOut(std::string_view bytes, size_t bodyStart) {
  // The spans are offsets into this copy, so it has to stay unchanged for as long as they are
  // used.
  original.assign(bytes);
  headerEnd = bodyStart;
  originalRoot = Root();
  if (originalRoot == nullptr) return;
  std::vector<std::pair<GMimeObject*, PartSpan>> found;
  LayOutParts(original, originalRoot, bodyStart, found);
  for (auto& [object, span] : found) {
    if (!spans.emplace(object, std::move(span)).second) continue;
    // The reference keeps the object alive even if it leaves the tree, so its address cannot be
    // reused by a new part and mistaken for the original one in Untouched.
    g_object_ref(object);
    if (GMIME_IS_MULTIPART(object)) {
      std::vector<GMimeObject*>& children = originalChildren[object];
      const int count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
      for (int i = 0; i < count; ++i) children.push_back(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
    }
  }
}

// True when the object was laid out, is not marked as changed, and, for a multipart, still has the
// same child objects in the same order, each untouched itself. Children are compared by address,
// so a replaced, added, removed or moved part makes its whole chain of parents count as touched.
bool MimeMessage::State::Untouched(GMimeObject* object, int depth) const {
  if (depth > 64 || spans.find(object) == spans.end() || changedParts.count(object) != 0) return false;
  if (!GMIME_IS_MULTIPART(object)) return true;
  const auto it = originalChildren.find(object);
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  const int count = g_mime_multipart_get_count(multipart);
  if (it == originalChildren.end() || static_cast<int>(it->second.size()) != count) return false;
  for (int i = 0; i < count; ++i) {
    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
    if (child != it->second[static_cast<size_t>(i)] || !Untouched(child, depth + 1)) return false;
  }
  return true;
}

void MimeMessage::State::MakeBoundaryUsable(GMimeObject* object) {
  if (!GMIME_IS_MULTIPART(object)) return;
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  // A drawn boundary is random; it is drawn again in the rare case that
  // it meets a line all the same.
  for (int attempt = 0; attempt < 8 && !BoundaryUsable(multipart); ++attempt) {
    g_mime_multipart_set_boundary(multipart, nullptr);
    PartChanged(object);
  }
}

bool MimeMessage::State::BoundaryUsable(GMimeMultipart* multipart) const {
  const char* boundary = g_mime_multipart_get_boundary(multipart);
  const std::string_view text = boundary != nullptr ? boundary : "";
  // One to 70 characters from the set MIME allows in a boundary, with no space at the end.
  bool usable =
      !text.empty() && text.size() <= 70 && text.back() != ' ' && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               std::strchr("'()+_,-./:=? ", c) != nullptr;
      });
  // The search is for a line that starts with the boundary, not one equal to it, so a part with
  // the line "--abc" also rules out the boundary "ab". The "\n" put before the part's bytes lets
  // its first line be found as well.
  const std::string line = "\n--" + std::string(text);
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; usable && i < count; ++i) {
    GMimeObject* part = g_mime_multipart_get_part(multipart, i);
    std::string bytes = "\n";
    bytes += GMimeBytes(part);
    usable = bytes.find(line) == std::string::npos && !NestedBoundaryMeets(part, text, 0);
  }
  return usable;
}

// Goes from the part's parent up to the root. The inner multiparts come first because a boundary
// redrawn there is among those the outer ones are then checked against.
void MimeMessage::State::MakeBoundariesUsableAround(GMimeObject* part) {
  GMimeMultipart* parent = nullptr;
  int index = 0;
  for (int depth = 0; depth < 64 && FindParent(Root(), part, parent, index); ++depth) {
    MakeBoundaryUsable(GMIME_OBJECT(parent));
    part = GMIME_OBJECT(parent);
  }
}

bool MimeMessage::State::NestedBoundaryMeets(GMimeObject* object, std::string_view boundary, int depth) {
  if (object == nullptr || depth > 64) return false;
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    return inner != nullptr && NestedBoundaryMeets(g_mime_message_get_mime_part(inner), boundary, depth + 1);
  }
  if (!GMIME_IS_MULTIPART(object)) return false;
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  const char* own = g_mime_multipart_get_boundary(multipart);
  if (own != nullptr) {
    // Two boundaries meet when one begins with the other: "ab" and "abc" do, "ab" and "ax" do not.
    // Both directions count, since a line for the longer one also begins with the shorter one.
    const std::string_view ownText(own);
    const size_t shorter = std::min(ownText.size(), boundary.size());
    if (ownText.substr(0, shorter) == boundary.substr(0, shorter)) return true;
  }
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    if (NestedBoundaryMeets(g_mime_multipart_get_part(multipart, i), boundary, depth + 1)) return true;
  }
  return false;
}

}  // namespace platform
