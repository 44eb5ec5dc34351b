#pragma once

#include <string>

#include "pattern/result.h"

// Where the server listens: HOST:PORT, the host a name or an address (an IPv6
// one in brackets), the port 0 to 65535 (0: the system chooses).

namespace solver {

struct ListenAddress {
  std::string host;
  std::string port;
};

// Splits text into host and port, or says it is not HOST:PORT.
Result<ListenAddress> ParseListen(const std::string& text);

// A listening socket on the address with the given backlog, or why not. The
// socket allows no second listener on its port.
Result<int> OpenListener(const ListenAddress& address, int backlog);

// The address and port a listening socket is bound to, as a URL's host and
// port: "127.0.0.1:8080", "[::1]:8080".
std::string BoundAddress(int socket);

}  // namespace solver
