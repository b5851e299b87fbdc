#include "platform/telnet.h"

#include <libtelnet.h>

#include <cstring>

namespace chat3 {

struct TelnetSession {
  telnet_t* telnet = nullptr;
  TelnetLine* line = nullptr;
  std::string* data = nullptr;  // where the call under way puts received data
  std::string* wire = nullptr;  // where it puts the bytes for the service
  // libtelnet inflates everything after a COMPRESS2 sub-negotiation, asked for or not: we
  // never agree to it, so such a start is caught and undone before the next byte.
  bool compress_started = false;
  size_t watch_left = 0;  // bytes still fed one by one: a COMPRESS2 sub-negotiation may be open
};

namespace {

// What we agree to: `us` for what we do, `him` for what the service may do. libtelnet refuses
// anything not listed, and answers every request once (no loops of negotiation).
const telnet_telopt_t OPTIONS[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

void on_event(telnet_t*, telnet_event_t* ev, void* user) {
  auto* s = static_cast<TelnetSession*>(user);
  TelnetLine& line = *s->line;
  switch (ev->type) {
    case TELNET_EV_DATA:
      if (s->data) s->data->append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      if (s->wire) s->wire->append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT: {
      const bool on = ev->type == TELNET_EV_WILL;
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) line.binary_in = on;
      if (ev->neg.telopt == TELNET_TELOPT_ECHO) line.service_echo = on;
      break;
    }
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) line.binary_out = ev->type == TELNET_EV_DO;
      break;
    case TELNET_EV_COMPRESS:
      s->compress_started = true;
      break;
    default:
      // Sub-negotiations of refused options, stray commands and malformed sequences carry
      // nothing for the chat: libtelnet has already dropped them from the data.
      break;
  }
}

// Points the session at the caller's buffers for the length of one call.
struct Bound {
  TelnetSession* s;
  Bound(TelnetLine& t, std::string* data, std::string* wire) : s(t.session) {
    s->line = &t;
    s->data = data;
    s->wire = wire;
  }
  ~Bound() { s->data = s->wire = nullptr; }
};

// A COMPRESS2 sub-negotiation ends at the latest when libtelnet's 16 KB buffer for it is full,
// each byte of it sent as two at the most.
constexpr size_t COMPRESS2_WINDOW = 2 * 16384 + 2;

// A fresh libtelnet in place of one that began to inflate; the options agreed stay in the
// TelnetLine. Without memory for it the old one goes on.
void undo_compression(TelnetSession& s) {
  s.compress_started = false;
  telnet_t* fresh = telnet_init(OPTIONS, on_event, 0, &s);
  if (!fresh) return;
  telnet_free(s.telnet);
  s.telnet = fresh;
}

}  // namespace

void telnet_begin(TelnetLine& t, std::string& wire_out) {
  telnet_end(t);
  t.binary_in = t.binary_out = t.service_echo = false;
  auto* s = new TelnetSession;
  s->telnet = telnet_init(OPTIONS, on_event, 0, s);
  if (!s->telnet) {
    delete s;
    return;
  }
  t.session = s;
  Bound b(t, nullptr, &wire_out);
  telnet_negotiate(s->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(s->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(s->telnet, TELNET_DO, TELNET_TELOPT_SGA);
}

void telnet_end(TelnetLine& t) {
  if (!t.session) return;
  telnet_free(t.session->telnet);
  delete t.session;
  t.session = nullptr;
}

void telnet_receive(TelnetLine& t, std::string_view raw, std::string& data_out, std::string& wire_out) {
  if (!t.session) {
    data_out.append(raw);
    return;
  }
  Bound b(t, &data_out, &wire_out);
  TelnetSession& s = *t.session;
  size_t i = 0;
  while (i < raw.size()) {
    size_t n = 1;
    if (s.watch_left == 0) {
      // No sub-negotiation for COMPRESS2 is open: all up to its next option byte at once.
      const void* option = std::memchr(raw.data() + i, TELNET_TELOPT_COMPRESS2, raw.size() - i);
      n = option ? static_cast<const char*>(option) - raw.data() - i + 1 : raw.size() - i;
    } else {
      --s.watch_left;
    }
    telnet_recv(s.telnet, raw.data() + i, n);
    i += n;
    if (static_cast<uint8_t>(raw[i - 1]) == TELNET_TELOPT_COMPRESS2) s.watch_left = COMPRESS2_WINDOW;
    if (s.compress_started) undo_compression(s);
  }
}

void telnet_transmit(TelnetLine& t, std::string_view data, std::string& wire_out) {
  if (!t.session) {
    wire_out.append(data);
    return;
  }
  Bound b(t, nullptr, &wire_out);
  while (!data.empty()) {
    const size_t cr = t.binary_out ? std::string_view::npos : data.find('\r');
    const size_t n = cr == std::string_view::npos ? data.size() : cr + 1;
    telnet_send(t.session->telnet, data.data(), n);
    if (cr != std::string_view::npos) telnet_send(t.session->telnet, "", 1);  // the NUL after CR
    data.remove_prefix(n);
  }
}

}  // namespace chat3
