// The terminal input decoder on any bytes: whole, and cut into reads at points the input
// chooses. However the terminal's writes fall, the keys are the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/keyboard.h"

using namespace chat3;

namespace {

bool same(const InputEvent& a, const InputEvent& b) {
  return a.kind == b.kind && a.code == b.code && a.key == b.key && a.mods == b.mods && a.row == b.row &&
         a.col == b.col && a.button == b.button && a.press == b.press && a.release == b.release &&
         a.motion == b.motion;
}

struct Decoded {
  std::vector<InputEvent> events;
  int bells = 0;
};

// Every read at the same moment, so that no lone Escape times out between two of them.
Decoded decode(const std::vector<std::string>& reads, bool sjis) {
  Keyboard kb;
  for (const std::string& r : reads) {
    decode_terminal_input(kb, r, 0, sjis);
    fuzz::hold(decode_deadline(kb) == -1 || !kb.undecoded.empty(), "a deadline only for bytes held back");
  }
  decode_timeout(kb, 60 * 1000);
  fuzz::hold(kb.undecoded.empty(), "the timeout settles every sequence");
  return {{kb.events.begin(), kb.events.end()}, kb.bells};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool sjis = in.ConsumeBool();
  const auto seed = in.ConsumeIntegral<uint32_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  std::vector<std::string> cut;
  uint32_t r = seed | 1;
  for (size_t at = 0; at < bytes.size();) {
    r ^= r << 13, r ^= r >> 17, r ^= r << 5;
    const size_t n = 1 + r % 7;
    cut.push_back(bytes.substr(at, n));
    at += n;
  }
  const Decoded whole = decode({bytes}, sjis);
  const Decoded pieces = decode(cut, sjis);
  fuzz::hold(whole.events.size() == pieces.events.size(), "as many events however the reads fall");
  for (size_t i = 0; i < whole.events.size(); ++i)
    fuzz::hold(same(whole.events[i], pieces.events[i]), "the same events however the reads fall");
  fuzz::hold(whole.bells == pieces.bells, "the same bells however the reads fall");
  return 0;
}
