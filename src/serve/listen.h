#pragma once

#include <string>

// Where the server listens: HOST:PORT, the host a name or an address (an IPv6
// one in brackets), the port 0 to 65535 (0: the system chooses).

namespace solver {

struct ListenAddress {
  std::string host;
  std::string port;
};

// Splits text into host and port; false if it is not HOST:PORT.
bool ParseListen(const std::string& text, ListenAddress& address);

// A listening socket on the address with the given backlog, or -1 with why
// not in fault. The socket allows no second listener on its port.
int OpenListener(const ListenAddress& address, int backlog, std::string& fault);

// The address and port a listening socket is bound to, as a URL's host and
// port: "127.0.0.1:8080", "[::1]:8080".
std::string BoundAddress(int socket);

}  // namespace solver
