#include "platform/telnet.h"

#include <libtelnet.h>

namespace chat3 {

struct TelnetSession {
  telnet_t* telnet = nullptr;
  TelnetLine* line = nullptr;
  std::string* data = nullptr;  // where the call under way puts received data
  std::string* wire = nullptr;  // where it puts the bytes for the service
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
  if (!raw.empty()) telnet_recv(t.session->telnet, raw.data(), raw.size());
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
