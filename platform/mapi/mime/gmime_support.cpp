// What the message reader and the header decoding share of GMime: its one start
// (made once for the process, with GLib's classes made before any other thread
// can race to make them) and the texts it hands out, taken over and freed.
#include "platform/mapi/mime/gmime_support.h"

#include <gmime/gmime.h>

#include <mutex>

namespace platform::mime_model {

namespace {

// GLib makes a class the first time an object of it is made, on whichever
// thread that is, and hands it to later threads through its own atomics:
// each thread that then checks an object's type reads a class another
// thread wrote, with nothing between them that this program can see. The
// classes of the objects the mail model parses, builds and writes are made
// here instead, once, before any thread gets past the initialisation: all
// of them happen before every use.
void MakeMailModelClasses() {
  const GType types[] = {
      GMIME_TYPE_OBJECT,
      GMIME_TYPE_PART,
      GMIME_TYPE_TEXT_PART,
      GMIME_TYPE_MULTIPART,
      GMIME_TYPE_MULTIPART_ENCRYPTED,
      GMIME_TYPE_MULTIPART_SIGNED,
      GMIME_TYPE_APPLICATION_PKCS7_MIME,
      GMIME_TYPE_MESSAGE,
      GMIME_TYPE_MESSAGE_PART,
      GMIME_TYPE_MESSAGE_PARTIAL,
      GMIME_TYPE_HEADER,
      GMIME_TYPE_HEADER_LIST,
      GMIME_TYPE_PARAM,
      GMIME_TYPE_PARAM_LIST,
      GMIME_TYPE_CONTENT_TYPE,
      GMIME_TYPE_CONTENT_DISPOSITION,
      GMIME_TYPE_DATA_WRAPPER,
      GMIME_TYPE_PARSER,
      GMIME_TYPE_STREAM,
      GMIME_TYPE_STREAM_MEM,
      GMIME_TYPE_STREAM_FILTER,
      GMIME_TYPE_STREAM_NULL,
      GMIME_TYPE_STREAM_CAT,
      GMIME_TYPE_STREAM_BUFFER,
      GMIME_TYPE_FILTER,
      GMIME_TYPE_FILTER_BASIC,
      GMIME_TYPE_FILTER_BEST,
      GMIME_TYPE_FILTER_CHARSET,
      GMIME_TYPE_FILTER_DOS2UNIX,
      GMIME_TYPE_FILTER_UNIX2DOS,
      INTERNET_ADDRESS_TYPE,
      INTERNET_ADDRESS_TYPE_MAILBOX,
      INTERNET_ADDRESS_TYPE_GROUP,
      INTERNET_ADDRESS_LIST_TYPE,
  };
  // Kept for the life of the program (GLib never frees a static type's class).
  for (const GType type : types) {
    if (G_TYPE_IS_CLASSED(type)) g_type_class_ref(type);
  }
}

}  // namespace

void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_mime_init();
    MakeMailModelClasses();
  });
}

std::string TakeGText(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

}  // namespace platform::mime_model
