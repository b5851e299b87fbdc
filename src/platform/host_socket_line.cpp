// The line as a TCP connection to a service: the name looked up and the connection made
// without ever blocking, so that the program's one wait can show it and the user can give
// it up.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_line.h"

namespace chat3 {

// A name looked up in the background. It owns everything the lookup reads, so that a lookup
// that cannot be cancelled can be left to finish on its own.
struct HostLine::Lookup {
  std::string host, port;
  struct addrinfo hints {};
  struct gaicb request {};
};

namespace {

LineConnect failure_for(int error) {
  switch (error) {
    case ECONNREFUSED: return LineConnect::refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ENETDOWN:
    case EHOSTDOWN: return LineConnect::unreachable;
    default: return LineConnect::failed;
  }
}

struct addrinfo stream_hints(int flags) {
  struct addrinfo h {};
  h.ai_family = AF_UNSPEC;
  h.ai_socktype = SOCK_STREAM;
  h.ai_flags = flags | AI_NUMERICSERV;
  return h;
}

}  // namespace

LineConnect HostLine::connect(const std::string& host, const std::string& port) {
  close();
  dead_ = false;
  last_failure_ = LineConnect::failed;
  failure_ = {};
  decide_inherited();
  if (handed_refused_.error != 0) {
    failure_ = handed_refused_;  // the descriptor named is the line asked for, not this address
    return LineConnect::failed;
  }
  // An address in digits needs no lookup, and names its family itself: the families the
  // machine has addresses in must not rule it out (::1 on a machine otherwise IPv4 only).
  struct addrinfo hints = stream_hints(AI_NUMERICHOST);
  const int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses_);
  if (r == 0) {
    next_address_ = addresses_;
    return connect_next_address();
  }
  if (r != EAI_NONAME) return LineConnect::no_such_host;
  lookup_ = new Lookup;
  lookup_->host = host;
  lookup_->port = port;
  // A name gives only addresses of the families the machine can reach.
  lookup_->hints = stream_hints(AI_ADDRCONFIG);
  lookup_->request.ar_name = lookup_->host.c_str();
  lookup_->request.ar_service = lookup_->port.c_str();
  lookup_->request.ar_request = &lookup_->hints;
  struct gaicb* list[1] = {&lookup_->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete lookup_;
    lookup_ = nullptr;
    return LineConnect::no_such_host;
  }
  return LineConnect::connecting;
}

// The next address of the list, until one connects or starts to.
LineConnect HostLine::connect_next_address() {
  for (; next_address_; next_address_ = next_address_->ai_next) {
    const struct addrinfo* a = next_address_;
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last_failure_ = failure_for(errno);
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
      connecting_fd_ = fd;
      next_address_ = next_address_->ai_next;
      return connect_state();
    }
    last_failure_ = failure_for(errno);
    ::close(fd);
  }
  give_up_connecting();
  return last_failure_;
}

LineConnect HostLine::connect_state() {
  if (open_ && socket_) return LineConnect::connected;
  if (lookup_) {
    const int r = gai_error(&lookup_->request);
    if (r == EAI_INPROGRESS) return LineConnect::connecting;
    addresses_ = r == 0 ? lookup_->request.ar_result : nullptr;
    delete lookup_;
    lookup_ = nullptr;
    if (!addresses_) return LineConnect::no_such_host;
    next_address_ = addresses_;
    return connect_next_address();
  }
  if (connecting_fd_ < 0) return last_failure_;
  pollfd pfd{connecting_fd_, POLLOUT, 0};
  if (poll(&pfd, 1, 0) <= 0) return LineConnect::connecting;
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(connecting_fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
  if (error == EINPROGRESS || error == EALREADY) return LineConnect::connecting;
  if (error != 0) {
    last_failure_ = failure_for(error);
    ::close(connecting_fd_);
    connecting_fd_ = -1;
    return connect_next_address();
  }
  // Lines are short and typed by hand: each goes at once, and a dead peer is found out.
  const int on = 1;
  setsockopt(connecting_fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(connecting_fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  fd_ = connecting_fd_;
  connecting_fd_ = -1;
  socket_ = open_ = true;
  dead_ = false;
  if (addresses_) freeaddrinfo(addresses_);
  addresses_ = next_address_ = nullptr;
  return LineConnect::connected;
}

void HostLine::give_up_connecting() {
  if (lookup_) {
    const int r = gai_cancel(&lookup_->request);
    if (r == EAI_CANCELED || r == EAI_ALLDONE) {
      if (lookup_->request.ar_result) freeaddrinfo(lookup_->request.ar_result);
      delete lookup_;
    }
    // Otherwise the lookup still runs and owns its record: it is left to it.
    lookup_ = nullptr;
  }
  if (connecting_fd_ >= 0) ::close(connecting_fd_);
  connecting_fd_ = -1;
  if (addresses_) freeaddrinfo(addresses_);
  addresses_ = next_address_ = nullptr;
}

}  // namespace chat3
