// Edit controls: one line (or several with ES_MULTILINE) of text with a
// selection, a length limit and a read-only state. Typing replaces the
// selection; text that would pass the limit is refused whole with EN_MAXTEXT,
// and a change sends EN_UPDATE, then EN_CHANGE.
#include "platform/ui/controls/edit.h"

#include <algorithm>
#include <string>

#include "platform/richedit/rtf_text.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/richedit.h"

namespace platform::controls {
namespace {

// Holds text with a selection of two UTF-16 offsets, equal when there is only a caret, and passes
// typing, deletion, EM_REPLACESEL and streamed input through Replace. Replace applies the limit,
// edits the text, moves the caret, records the text with the window and then calls Changed to
// notify the parent. WM_SETTEXT stores its text directly, so the limit does not apply to it.
// RichEdit builds on Edit: it reports changes according to an event mask and moves text in and out
// through stream callbacks, as RTF, UTF-16 or Latin-1.
class Edit : public Control {
 public:
  Edit(HWND hwnd, const CREATESTRUCTW& create)
      : Control(hwnd), text_(TextIn(reinterpret_cast<LPARAM>(create.lpszName))) {}

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      // The constructor already took the text from the creation data; this gives the window's own
      // record the same text.
      case WM_CREATE: RecordText(text_); return 0;
      case WM_SETTEXT: {
        text_ = TextIn(lparam);
        // The old offsets could lie past the end of a shorter text, so the selection goes back to
        // the start.
        start_ = end_ = 0;
        modified_ = false;
        RecordText(text_);
        if (NotifiesOnSetText()) Changed();
        return TRUE;
      }
      case WM_GETTEXT: return CopyTextOut(text_, wparam, lparam);
      case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
      case WM_CHAR: Type(static_cast<char16_t>(wparam)); return 0;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_CLEAR:
      case WM_CUT:
        if (UserMayEdit() && start_ != end_) Replace(u"", true);
        return 0;
      case EM_GETSEL: {
        // Either pointer may be null. The DWORDs get the full offsets, while the packed return
        // value caps each at 0xFFFF: a start of 70000 comes back as 65535.
        if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(start_);
        if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(end_);
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<std::size_t>(start_, 0xFFFF)),
                                             static_cast<WORD>(std::min<std::size_t>(end_, 0xFFFF))));
      }
      case EM_SETSEL: SetSelection(static_cast<LONG_PTR>(wparam), lparam); return 0;
      // UserMayEdit is not asked here, so a program can replace text in a read-only or disabled
      // edit.
      case EM_REPLACESEL: Replace(TextIn(lparam), false); return 0;
      // Zero asks for the largest limit. Text already longer than a new limit is not cut.
      case EM_LIMITTEXT: limit_ = wparam == 0 ? kEditLargestLimit : static_cast<DWORD>(wparam); return 0;
      case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
      // The read-only state lives in the window style alone, where UserMayEdit reads it.
      case EM_SETREADONLY: SetStyleBits(ES_READONLY, wparam != 0); return TRUE;
      case EM_GETMODIFY: return modified_ ? TRUE : FALSE;
      case EM_SETMODIFY: modified_ = wparam != 0; return 0;
      case EM_GETLINECOUNT: {
        if ((Style() & ES_MULTILINE) == 0) return 1;
        LRESULT lines = 1;
        // Counts the breaks plus one, so "a\r\nb\r\n" has 3 lines, the last one empty.
        for (std::size_t at = text_.find(u"\r\n"); at != std::u16string::npos; at = text_.find(u"\r\n", at + 2))
          ++lines;
        return lines;
      }
      case WM_GETDLGCODE: return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      case WM_SETFOCUS: SendCommand(EN_SETFOCUS); return 0;
      case WM_KILLFOCUS: SendCommand(EN_KILLFOCUS); return 0;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 protected:
  virtual bool NotifiesOnSetText() const { return (Style() & ES_MULTILINE) == 0; }
  virtual void Changed() {
    SendCommand(EN_UPDATE);
    SendCommand(EN_CHANGE);
  }

  bool UserMayEdit() const { return Enabled() && (Style() & ES_READONLY) == 0; }

  void SetSelection(LONG_PTR start, LONG_PTR end) {
    const auto size = static_cast<LONG_PTR>(text_.size());
    if (start < 0) {
      // No selection: the caret goes to the end of the old selection.
      start_ = end_;
      return;
    }
    // A negative or too large end means the end of the text, so 0 and -1 select everything.
    // Reversed ends are swapped below: 5 and 2 select 2 to 5.
    if (end < 0 || end > size) end = size;
    start = std::min(start, size);
    if (start > end) std::swap(start, end);
    start_ = static_cast<std::size_t>(start);
    end_ = static_cast<std::size_t>(end);
  }

  // Replaces the selection by text; a typed text over the limit is refused
  // whole, a given one is cut to what fits. Answers whether it changed.
  bool Replace(std::u16string text, bool typed) {
    start_ = std::min(start_, text_.size());
    end_ = std::min(std::max(end_, start_), text_.size());
    const std::size_t kept = text_.size() - (end_ - start_);
    // Text set by WM_SETTEXT may already pass the limit, and the unsigned subtraction would then
    // wrap. With limit 10, 8 characters and 3 of them selected, 5 are kept and 5 fit: six typed
    // characters are refused, six given ones are cut to five.
    const std::size_t room = kept >= limit_ ? 0 : limit_ - kept;
    if (text.size() > room) {
      SendCommand(EN_MAXTEXT);
      if (typed) return false;
      text.resize(room);
    }
    // Nothing to insert and nothing selected is no change: the modified flag stays and the parent
    // hears nothing.
    if (text.empty() && start_ == end_) return false;
    text_.replace(start_, end_ - start_, text);
    start_ = end_ = start_ + text.size();
    modified_ = true;
    RecordText(text_);
    // Comes last because the parent may send messages back to this edit while it handles the
    // notification, and they must find text, caret and flag already updated.
    Changed();
    return true;
  }

  std::u16string text_;
  // Offsets into text_ with start_ not above end_; SetSelection and Replace both restore this
  // order.
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  DWORD limit_ = kEditDefaultLimit;
  bool modified_ = false;

 private:
  void Type(char16_t ch) {
    if (!UserMayEdit()) return;
    if (ch == u'\b') {
      // With only a caret, the selection is stretched back over what is to go and Replace then
      // removes it. An existing selection is deleted as it is.
      if (start_ == end_ && start_ > 0) {
        // A line break goes whole.
        start_ -= (start_ >= 2 && text_.compare(start_ - 2, 2, u"\r\n") == 0) ? 2 : 1;
      }
      if (start_ != end_) Replace(u"", true);
      return;
    }
    if (ch == u'\r') {
      // Return breaks the line only when both styles are set; with just one of them the key does
      // nothing.
      if ((Style() & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) Replace(u"\r\n", true);
      return;
    }
    // Drops the remaining control characters, tab and escape among them.
    if (ch < 0x20) return;
    const DWORD style = Style();
    if ((style & ES_NUMBER) != 0 && (ch < u'0' || ch > u'9')) return;
    // Only the letters a to z and A to Z change case; other characters are inserted as typed.
    if ((style & ES_UPPERCASE) != 0 && ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    if ((style & ES_LOWERCASE) != 0 && ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    Replace(std::u16string(1, ch), true);
  }

  void Key(UINT key) {
    // A read-only edit still moves its caret; only the delete key checks UserMayEdit as well.
    if (!Enabled()) return;
    switch (key) {
      case VK_DELETE:
        if (!UserMayEdit()) return;
        if (start_ == end_ && end_ < text_.size()) {
          // Compare takes at most what is left of the text, so asking for two characters at the
          // last one stays in bounds.
          end_ += text_.compare(end_, 2, u"\r\n") == 0 ? 2 : 1;
        }
        if (start_ != end_) Replace(u"", true);
        return;
      // A selection collapses to its near edge without a further step: from 2 to 5, left puts the
      // caret at 2 and right at 5.
      case VK_LEFT: start_ = end_ = start_ == end_ && start_ > 0 ? start_ - 1 : start_; return;
      case VK_RIGHT: start_ = end_ = start_ == end_ && end_ < text_.size() ? end_ + 1 : end_; return;
      case VK_HOME: start_ = end_ = 0; return;
      case VK_END: start_ = end_ = text_.size(); return;
      default: return;
    }
  }
};

// Latin-1 bytes as text, and text as Latin-1 bytes ("?" for the rest).
std::u16string FromLatin1(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // The step through unsigned char keeps byte 0xE9 as U+00E9; a signed char would be extended to
  // 0xFFE9.
  for (const char byte : bytes) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
  return text;
}

std::string ToLatin1(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t ch : text) bytes.push_back(ch < 0x100 ? static_cast<char>(ch) : '?');
  return bytes;
}

std::string RtfOf(std::u16string_view text) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      rtf += "\\par\n";
      ++i;
    } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
      // These three characters are RTF syntax, so a backslash in front makes them plain text.
      rtf += '\\';
      rtf += static_cast<char>(ch);
    } else if (ch == u'\t') {
      // The space ends the control word; without it letters that follow would become part of its
      // name.
      rtf += "\\tab ";
    } else if (ch >= 0x20 && ch < 0x80) {
      rtf += static_cast<char>(ch);
    } else {
      // RTF takes the number as signed 16-bit: U+20AC is written as 8364, U+FF01 as -255. The
      // question mark is what a reader without Unicode support shows instead.
      rtf += "\\u" + std::to_string(static_cast<SHORT>(ch)) + "?";
    }
  }
  rtf += "}";
  return rtf;
}

class RichEdit : public Edit {
 public:
  RichEdit(HWND hwnd, const CREATESTRUCTW& create) : Edit(hwnd, create) {}

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      // Zero or less gives 65536 here, whereas EM_LIMITTEXT, left to Edit, takes zero as the
      // largest limit.
      case EM_EXLIMITTEXT: limit_ = lparam <= 0 ? 65536 : static_cast<DWORD>(lparam); return 0;
      case EM_EXSETSEL: {
        const auto* range = reinterpret_cast<const CHARRANGE*>(lparam);
        if (range != nullptr) SetSelection(range->cpMin, range->cpMax);
        return static_cast<LRESULT>(end_);
      }
      case EM_SETEVENTMASK: {
        const LPARAM old = event_mask_;
        event_mask_ = lparam;
        return old;
      }
      case EM_STREAMIN: return StreamIn(wparam, reinterpret_cast<EDITSTREAM*>(lparam));
      case EM_STREAMOUT: return StreamOut(wparam, reinterpret_cast<EDITSTREAM*>(lparam));
      default: return Edit::Handle(message, wparam, lparam);
    }
  }

 protected:
  bool NotifiesOnSetText() const override { return true; }
  void Changed() override {
    // The mask starts at 0, so the parent gets no EN_CHANGE until it asks with EM_SETEVENTMASK.
    // EN_MAXTEXT from Replace does not depend on the mask.
    if ((event_mask_ & ENM_CHANGE) != 0) SendCommand(EN_CHANGE);
  }

 private:
  LRESULT StreamIn(WPARAM format, EDITSTREAM* stream) {
    if (stream == nullptr || stream->pfnCallback == nullptr) return 0;
    std::string bytes;
    BYTE chunk[4096];
    stream->dwError = 0;
    // Everything is collected before decoding, because a character or an RTF control word may be
    // split between two chunks. An error ends the reading, but the bytes received before it are
    // still inserted.
    for (;;) {
      LONG got = 0;
      const DWORD error = stream->pfnCallback(stream->dwCookie, chunk, static_cast<LONG>(sizeof chunk), &got);
      if (error != 0) {
        stream->dwError = error;
        break;
      }
      if (got <= 0) break;
      // The count comes from the callback, so it is capped at the chunk's size to keep the copy
      // inside the buffer.
      bytes.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(std::min<LONG>(got, sizeof chunk)));
    }
    std::u16string text;
    if ((format & SF_RTF) != 0) {
      RtfTextResult rtf = RtfToVisibleText(bytes);
      text = rtf.status == RtfTextStatus::kNotRtf ? FromLatin1(bytes) : std::move(rtf.text);
    } else if ((format & SF_UNICODE) != 0) {
      // Pairs are read low byte first, so 0x41 0x00 is "A"; an odd byte at the end is dropped.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
      }
    } else {
      text = FromLatin1(bytes);
    }
    // Without SFF_SELECTION the whole text is selected, so that Replace exchanges all of it.
    if ((format & SFF_SELECTION) == 0) {
      start_ = 0;
      end_ = text_.size();
    }
    const std::size_t before = text_.size() - (std::min(end_, text_.size()) - std::min(start_, end_));
    // Cutting here keeps Replace from finding the text too long and sending EN_MAXTEXT. With limit
    // 10 and 4 characters kept, 9 new ones become 6.
    if (before + text.size() > limit_) text.resize(before >= limit_ ? 0 : limit_ - before);
    // Taken before the text is moved into Replace, after which its size can no longer be relied
    // on.
    const std::size_t read = text.size();
    if (!Replace(std::move(text), false) && (format & SFF_SELECTION) == 0) start_ = end_ = 0;
    // Replace has just set the flag, so it can only be cleared afterwards; freshly loaded text
    // counts as unmodified.
    modified_ = false;
    return static_cast<LRESULT>(read);
  }

  LRESULT StreamOut(WPARAM format, EDITSTREAM* stream) {
    if (stream == nullptr || stream->pfnCallback == nullptr) return 0;
    std::u16string_view text = text_;
    if ((format & SFF_SELECTION) != 0) {
      // Clamping the start matters because substr throws when it lies past the end.
      text = text.substr(std::min(start_, text_.size()), end_ > start_ ? end_ - start_ : 0);
    }
    std::string bytes;
    if ((format & SF_RTF) != 0) {
      bytes = RtfOf(text);
    } else if ((format & SF_UNICODE) != 0) {
      for (const char16_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
      }
    } else {
      bytes = ToLatin1(text);
    }
    stream->dwError = 0;
    std::size_t at = 0;
    // The text is fully encoded into bytes by now, so a callback that changes the control does not
    // disturb the output. Each call offers at most 4096 bytes and the position moves by what was
    // taken: 5000 bytes go as 4096 and 904, and a partly taken piece is offered again from where
    // it stopped.
    while (at < bytes.size()) {
      const auto size = static_cast<LONG>(std::min<std::size_t>(bytes.size() - at, 4096));
      LONG written = 0;
      const DWORD error =
          stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + at), size, &written);
      if (error != 0) {
        stream->dwError = error;
        break;
      }
      // A callback that takes nothing ends the loop, which would otherwise never finish.
      if (written <= 0) break;
      at += static_cast<std::size_t>(std::min(written, size));
    }
    // With SF_UNICODE the result counts characters, so 10 bytes give 5; without it, bytes.
    return static_cast<LRESULT>((format & SF_UNICODE) != 0 ? at / 2 : at);
  }

  LPARAM event_mask_ = 0;
};

}  // namespace

std::unique_ptr<Control> MakeEdit(HWND hwnd, const CREATESTRUCTW& create) {
  return std::make_unique<Edit>(hwnd, create);
}
std::unique_ptr<Control> MakeRichEdit(HWND hwnd, const CREATESTRUCTW& create) {
  return std::make_unique<RichEdit>(hwnd, create);
}

}  // namespace platform::controls
