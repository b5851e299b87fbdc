// The telnet layer on any bytes from a service: whole or cut into reads, the same data and
// the same answers come out. And whatever we send reads back as itself at the far end.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "platform/telnet.h"

using namespace chat3;

namespace {

struct Received {
  std::string data, wire;
  bool binary_in, binary_out, service_echo;
};

Received receive(std::string_view raw, uint32_t seed) {
  TelnetLine t;
  Received out{};
  std::string offers;
  telnet_begin(t, offers);
  uint32_t r = seed;
  while (!raw.empty()) {
    size_t n = raw.size();
    if (seed) {
      r ^= r << 13, r ^= r >> 17, r ^= r << 5;
      n = std::min<size_t>(n, 1 + r % 5);
    }
    telnet_receive(t, raw.substr(0, n), out.data, out.wire);
    raw.remove_prefix(n);
  }
  out.binary_in = t.binary_in;
  out.binary_out = t.binary_out;
  out.service_echo = t.service_echo;
  telnet_end(t);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto seed = in.ConsumeIntegral<uint32_t>() | 1;
  const bool binary = in.ConsumeBool();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  const Received whole = receive(bytes, 0);
  const Received pieces = receive(bytes, seed);
  fuzz::hold(whole.data == pieces.data, "the same data however the reads fall");
  fuzz::hold(whole.wire == pieces.wire, "the same answers however the reads fall");
  fuzz::hold(whole.binary_in == pieces.binary_in && whole.binary_out == pieces.binary_out &&
                 whole.service_echo == pieces.service_echo,
             "the same options however the reads fall");

  // The bytes as data we send, read by a telnet peer.
  TelnetLine us;
  std::string wire;
  telnet_begin(us, wire);
  us.binary_out = binary;
  wire.clear();
  telnet_transmit(us, bytes, wire);
  telnet_end(us);
  std::string expected;
  for (const char c : bytes) {
    expected += c;
    if (c == '\r' && !binary) expected += '\0';
  }
  fuzz::hold(receive(wire, 0).data == expected, "what we send arrives as it was sent");
  return 0;
}
