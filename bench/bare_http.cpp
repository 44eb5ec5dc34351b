#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>

// The yardstick of the server's load figures: libmicrohttpd with the
// server's threads and limits, answering every request with one fixed JSON
// body and computing nothing. Prints its port, serves until SIGTERM.

namespace {

const char kBody[] = "{\"pattern\":[1,12,11,10,9,8,7,6,5,4,3,2],\"distance\":13,\"moves\":\"6564541641454\"}";

MHD_Result Handle(void* /*context*/, MHD_Connection* connection, const char* /*url*/, const char* /*method*/,
                  const char* /*version*/, const char* /*upload*/, std::size_t* /*upload_size*/, void** state) {
  static int seen;
  if (*state == nullptr) {
    *state = &seen;
    return MHD_YES;
  }
  MHD_Response* response =
      MHD_create_response_from_buffer(sizeof kBody - 1, const_cast<char*>(kBody), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(response, "Content-Type", "application/json");
  const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  MHD_Daemon* daemon =
      MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Handle, nullptr,
                       MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE, 2U, MHD_OPTION_CONNECTION_LIMIT,
                       256U, MHD_OPTION_CONNECTION_TIMEOUT, 10U, MHD_OPTION_LISTEN_BACKLOG_SIZE, 128U, MHD_OPTION_END);
  if (!daemon) return 1;
  std::printf("listening on http://127.0.0.1:%u/\n", MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port);
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  MHD_stop_daemon(daemon);
  return 0;
}
