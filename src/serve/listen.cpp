#include "serve/listen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace solver {

// The sockets API passes addresses as sockaddr of one family or another and
// takes its flags through fcntl's variable arguments.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,cppcoreguidelines-pro-type-vararg)

Result<ListenAddress> ParseListen(const std::string& text) {
  const Failure not_address{"not HOST:PORT"};
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return not_address;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return not_address;
  if (std::stoi(port) > 65535) return not_address;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return not_address;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return not_address;  // an IPv6 address goes in brackets
  }
  return ListenAddress{host, port};
}

Result<int> OpenListener(const ListenAddress& address, int backlog) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found))
    return Failure{gai_strerror(error)};
  const int listener = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (listener < 0) {
    const Failure fault{std::strerror(errno)};
    freeaddrinfo(found);
    return fault;
  }
  // A server restarted at once may bind again while old connections wait out
  // their close; SO_REUSEADDR allows no second listener on the port, and
  // SO_REUSEPORT, which would, is never set.
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(listener, found->ai_addr, found->ai_addrlen) != 0 || listen(listener, backlog) != 0 ||
      fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK) != 0) {
    const Failure fault{std::strerror(errno)};
    close(listener);
    freeaddrinfo(found);
    return fault;
  }
  freeaddrinfo(found);
  return listener;
}

std::string BoundAddress(int socket) {
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return "?";
  char host[INET6_ADDRSTRLEN] = {};
  if (bound.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&bound);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    std::string text = "[";
    text.append(host).append("]:").append(std::to_string(ntohs(v6->sin6_port)));
    return text;
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&bound);
  inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,cppcoreguidelines-pro-type-vararg)

}  // namespace solver
