// A notice and a title made of any bytes a member could send, read as Shift-JIS and as UTF-8:
// every form, bare and wrapped, is one the terminal allow-list takes, and the cleaned text
// is well formed and cleaning it again changes nothing.
#include <string>
#include <string_view>

#include "attention/attention.h"
#include "fuzz_check.h"
#include "support/allow_list.h"

using namespace chat3;

namespace {

bool allowed(const std::string& bytes) {
  test::AllowList list;
  return test::allow_list_feed(list, bytes).empty() && test::allow_list_finish(list).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string from_sjis = notice_text(bytes);
  const std::string from_utf8 = clean_utf8(bytes);
  for (const std::string* text : {&from_sjis, &from_utf8}) {
    fuzz::hold(fuzz::valid_utf8(*text), "the cleaned text is well-formed UTF-8");
    fuzz::hold(clean_utf8(*text) == *text, "cleaning is done once");
  }
  for (const NoticeForm form : {NoticeForm::osc777, NoticeForm::osc99, NoticeForm::osc9})
    for (const Passthrough wrap : {Passthrough::none, Passthrough::tmux, Passthrough::screen}) {
      fuzz::hold(allowed(notice_sequence(form, wrap, "chat3", from_sjis)), "a notice of Shift-JIS is allowed");
      fuzz::hold(allowed(notice_sequence(form, wrap, bytes, bytes)), "a notice of raw bytes is allowed");
    }
  fuzz::hold(allowed(title_sequence(bytes)), "a title of raw bytes is allowed");
  return 0;
}
