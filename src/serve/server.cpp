#include <microhttpd.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iomanip>
#include <mutex>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>

#include "console/console.h"
#include "serve/api.h"
#include "serve/guard.h"
#include "serve/listen.h"
#include "serve/page.h"
#include "serve/reserve.h"
#include "serve/searches.h"
#include "serve/serve.h"
#include "text/words.h"

// The HTTP face: libmicrohttpd with its own threads, every limit set here
// rather than left to the library, GET and HEAD only, the page compiled in.

namespace solver {

namespace {

constexpr unsigned kThreads = 2;       // the pool answering requests, epoll each
constexpr unsigned kIdleSeconds = 10;  // a connection silent this long is closed
constexpr int kBacklog = 128;          // connections waiting to be accepted
constexpr std::size_t kMostUri = 4096;
constexpr std::size_t kMostHeaderBytes = 16384;  // a request's headers, names and values
constexpr std::size_t kMostHeaders = 100;
// A connection's memory holds the request's line and headers, and the
// library's record of each header and each parameter of the address (about
// 56 bytes each), a reply's headers after them: room for every parameter an
// address of kMostUri bytes can hold ("&&&..."), so that each gets its
// reply. The headers are judged by the program, above.
constexpr std::size_t kConnectionBytes = 16384 + (kMostUri * 64);
constexpr std::size_t kMostBody = 4096;
// Of the table file's chunks, what the answers may hold at once before all
// are let go and read again as needed: a 13/6 file is 487 MB.
constexpr std::int64_t kHeldTableBytes = std::int64_t{128} << 20;
constexpr std::size_t kDroppedBody = 65536;  // read to its end only to say it is too long
// Held back for an answer that runs out of memory (serve/reserve.h): the
// JSON library's destructors flatten a value onto a vector of 16 bytes an
// element, and the longest reply holds some thousands.
constexpr std::size_t kReserveBytes = std::size_t{2} << 20;
constexpr int kSendSeconds = 5;  // a stop waits this long at most for the replies to go

const char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// What every callback of the library is given.
struct Server {
  Served served;
  int search_seconds;
  SearchQueue* searches;  // for a shape answered by search, else none
  Guard guard;
  // The queued requests whose replies are not yet sent: a stop waits for
  // them, so that each gets its reply.
  std::mutex sending;
  std::condition_variable sent;
  int unsent = 0;  // guarded by sending
};

// What is known of a request before its handler runs: made when its line is
// read, freed when it completes.
struct Request {
  std::size_t uri_length = 0;
  bool nul = false;   // the address holds %00, which would cut what it decodes to
  std::string query;  // as sent, after the '?'
  std::size_t body = 0;
  bool seen = false;
  // A search's: its parameters while it waits or runs, and its reply, to
  // send once the request is resumed.
  Parameters parameters;
  bool replied = false;
  bool queued = false;  // counted in the server's unsent until it completes
  Reply reply;
};

void* StartRequest(void* /*context*/, const char* uri, MHD_Connection* /*connection*/) {
  auto* request = new (std::nothrow) Request;
  if (!request) return nullptr;
  request->uri_length = std::strlen(uri);
  if (request->uri_length > kMostUri) {
    // The library records every parameter of the address in the
    // connection's memory, after this call: an address of thousands of
    // empty ones ("?&&&...") would fill it, and then it has no room left
    // even for its own error reply and drops the request unanswered. The
    // address is the library's own copy of the request line, read whole
    // already; ended right after its '?', it has no parameters to record,
    // and the request gets the 414 that its length earns.
    if (char* query = std::strchr(const_cast<char*>(uri), '?'))  // NOLINT(cppcoreguidelines-pro-type-const-cast)
      query[1] = '\0';
    return request;
  }
  request->nul = std::strstr(uri, "%00") != nullptr;
  if (const char* query = std::strchr(uri, '?')) request->query = query + 1;
  return request;
}

// The library's connection info takes variable arguments.
// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)

Guard::Client* ClientOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Guard::Client*>(info->socket_context) : nullptr;
}

void EndRequest(void* context, MHD_Connection* connection, void** state, MHD_RequestTerminationCode /*why*/) {
  auto* server = static_cast<Server*>(context);
  auto* request = static_cast<Request*>(*state);
  if (request && request->queued) {
    {
      const std::lock_guard<std::mutex> lock(server->sending);
      server->unsent--;
    }
    server->sent.notify_all();
  }
  delete request;
  *state = nullptr;
  server->guard.Sent(ClientOf(connection));
}

MHD_Result Admit(void* context, const sockaddr* address, socklen_t /*size*/) {
  return static_cast<Server*>(context)->guard.Admit(address) ? MHD_YES : MHD_NO;
}

void Notify(void* context, MHD_Connection* connection, void** socket_context, MHD_ConnectionNotificationCode code) {
  Guard& guard = static_cast<Server*>(context)->guard;
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    guard.Closed(static_cast<Guard::Client*>(*socket_context));
    *socket_context = nullptr;
    return;
  }
  const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  const MHD_ConnectionInfo* from = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  // Nothing is thrown through the library. A connection the guard has no
  // room for goes unguarded: the library's own idle limit still ends it.
  try {
    if (fd && from) *socket_context = guard.Opened(fd->connect_fd, from->client_addr);
  } catch (const std::bad_alloc&) {
    *socket_context = nullptr;
  }
}

// NOLINTEND(cppcoreguidelines-pro-type-vararg)

enum class Kind { Api, Page };

MHD_Result Send(MHD_Connection* connection, unsigned status, const void* data, std::size_t size,
                MHD_ResponseMemoryMode memory, const char* type, Kind kind) {
  // The library takes the buffer as void* but only reads it.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
  MHD_Response* response = MHD_create_response_from_buffer(size, const_cast<void*>(data), memory);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", type);
  MHD_add_response_header(response, "Cache-Control", kind == Kind::Api ? "no-store" : "no-cache");
  MHD_add_response_header(response, "Content-Security-Policy", kPolicy);
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, "Allow", "GET, HEAD");
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result SendJson(MHD_Connection* connection, unsigned status, const std::string& body) {
  return Send(connection, status, body.data(), body.size(), MHD_RESPMEM_MUST_COPY, "application/json", Kind::Api);
}

// The parameters of a request, and whether they could all be kept.
struct Collected {
  Parameters parameters;
  bool whole = true;
};

MHD_Result Collect(void* context, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  auto* collected = static_cast<Collected*>(context);
  try {
    collected->parameters.push_back({key, value ? value : "", ""});
    return MHD_YES;
  } catch (const std::bad_alloc&) {  // never thrown through the library
    collected->whole = false;
    return MHD_NO;
  }
}

// The headers of a request: how many, and their names' and values' bytes.
struct HeaderTally {
  std::size_t count = 0;
  std::size_t bytes = 0;
};

MHD_Result Tally(void* context, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  auto* tally = static_cast<HeaderTally*>(context);
  tally->count++;
  tally->bytes += std::strlen(key) + (value ? std::strlen(value) : 0);
  return MHD_YES;
}

// The text of each parameter as the query sent it, before the library
// decoded it, for the words of a fault: the piece of the query whose key
// decodes to the parameter's.
void FindSent(const std::string& query, Parameters& parameters) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    const std::size_t equals = piece.find('=');
    std::string key = piece.substr(0, equals);
    std::replace(key.begin(), key.end(), '+', ' ');
    key.resize(MHD_http_unescape(key.data()));
    for (Parameter& parameter : parameters)
      if (parameter.key == key && parameter.sent.empty() && equals != std::string::npos)
        parameter.sent = piece.substr(equals + 1);
    start = end + 1;
  }
}

// Why a request is refused as soon as its line and headers are read, if it
// is: its status (0 if it is not) and its error.
struct Refusal {
  unsigned status = 0;
  std::string why;
};

Refusal RefusalOf(MHD_Connection* connection, const Request& request, const char* method) {
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
    return {MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD are answered"};
  if (request.uri_length > kMostUri)
    return {MHD_HTTP_URI_TOO_LONG, "the address is longer than " + std::to_string(kMostUri) + " bytes"};
  if (request.nul) return {MHD_HTTP_BAD_REQUEST, "the address holds a NUL byte (%00)"};
  HeaderTally headers;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &Tally, &headers);
  if (headers.count > kMostHeaders)
    return {MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "more than " + std::to_string(kMostHeaders) + " headers"};
  if (headers.bytes > kMostHeaderBytes)
    return {MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
            "headers of more than " + std::to_string(kMostHeaderBytes) + " bytes"};
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (length && std::strtoull(length, nullptr, 10) > kMostBody)
    return {MHD_HTTP_CONTENT_TOO_LARGE, "a body of more than " + std::to_string(kMostBody) + " bytes"};
  return {};
}

// A search's request is suspended and queued; the queue's thread answers it
// and resumes it, and the library then calls Answer again, which sends the
// reply. Where the queue has no room, the reply is that the server is busy,
// sent the same way.
MHD_Result Queue(Server& server, MHD_Connection* connection, Request& request, const std::string& path,
                 Collected& collected) {
  request.parameters = std::move(collected.parameters);
  {
    const std::lock_guard<std::mutex> lock(server.sending);
    server.unsent++;
  }
  request.queued = true;
  MHD_suspend_connection(connection);
  const bool taken = server.searches->Offer([&server, &request, connection, path](const std::atomic<bool>& stop) {
    try {
      request.reply = Api(server.served, path, request.parameters, &stop, server.search_seconds);
    } catch (const std::exception&) {
      request.reply = {MHD_HTTP_SERVICE_UNAVAILABLE, ErrorBody("out of memory for this request; try again")};
    }
    request.replied = true;
    MHD_resume_connection(connection);
  });
  if (!taken) {
    request.reply = {MHD_HTTP_SERVICE_UNAVAILABLE, ErrorBody("the server is busy with other searches; try again")};
    request.replied = true;
    MHD_resume_connection(connection);
  }
  return MHD_YES;
}

MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  std::size_t* upload_size, void** state) {
  auto* server = static_cast<Server*>(context);
  auto* request = static_cast<Request*>(*state);
  if (!request) return MHD_NO;  // no memory for it: the connection is closed
  if (request->replied) return SendJson(connection, static_cast<unsigned>(request->reply.status), request->reply.body);
  auto reply = [&](unsigned status, const std::string& body) {
    server->guard.Answered(ClientOf(connection));
    return SendJson(connection, status, body);
  };
  if (!request->seen) {
    request->seen = true;
    const Refusal refused = RefusalOf(connection, *request, method);
    if (refused.status != 0) return reply(refused.status, ErrorBody(refused.why));
    return MHD_YES;  // the body, if any, comes next, counted as it comes
  }
  if (*upload_size > 0) {
    // A body's bytes are counted and dropped. The library takes a reply only
    // once the body has ended, so one too long is told then; past
    // kDroppedBody the connection is closed instead.
    request->body += *upload_size;
    *upload_size = 0;
    return request->body > kDroppedBody ? MHD_NO : MHD_YES;
  }
  if (request->body > kMostBody)
    return reply(MHD_HTTP_CONTENT_TOO_LARGE, ErrorBody("a body of more than " + std::to_string(kMostBody) + " bytes"));
  server->guard.Answered(ClientOf(connection));
  const std::string path = url;
  if (path.rfind("/api/", 0) == 0) {
    Collected collected;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &Collect, &collected);
    if (!collected.whole) throw std::bad_alloc();
    FindSent(request->query, collected.parameters);
    if (server->searches && Searches(server->served, path, collected.parameters)) {
      // Checked before it is queued, and answered at once where that is
      // quick: a malformed request gets its 400 without waiting, and a
      // pattern a few moves out its answer.
      const Reply near = Api(server->served, path, collected.parameters, nullptr, 0, Asking::kNear);
      if (near.status != 0) return SendJson(connection, static_cast<unsigned>(near.status), near.body);
      return Queue(*server, connection, *request, path, collected);
    }
    const Reply answer = Api(server->served, path, collected.parameters);
    return SendJson(connection, static_cast<unsigned>(answer.status), answer.body);
  }
  for (int i = 0; i < kPageFileCount; i++) {
    const PageFile& file = kPageFiles[i];
    if (path == file.path || (path == "/index.html" && std::strcmp(file.path, "/") == 0))
      return Send(connection, MHD_HTTP_OK, file.data, file.size, MHD_RESPMEM_PERSISTENT, file.type, Kind::Page);
  }
  return SendJson(connection, MHD_HTTP_NOT_FOUND, ErrorBody("no such page"));
}

// Answer, with nothing thrown through the library: memory that cannot be
// had for an answer is a 503, and the server goes on.
MHD_Result Handle(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload*/, std::size_t* upload_size, void** state) {
  MemoryReserve::Refill();
  try {
    return Answer(context, connection, url, method, upload_size, state);
  } catch (const std::exception&) {
    static const char kBusy[] = R"({"error":"out of memory for this request; try again"})";
    return Send(connection, MHD_HTTP_SERVICE_UNAVAILABLE, kBusy, sizeof kBusy - 1, MHD_RESPMEM_PERSISTENT,
                "application/json", Kind::Api);
  }
}

}  // namespace

int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  std::signal(SIGPIPE, SIG_IGN);

  // Bound first, so that a port in use fails before the build.
  const Result<int> listening = OpenListener(options.address, kBacklog);
  if (!listening) {
    Complain(err, "cannot listen on " + options.where + ": " + listening.why());
    return 1;
  }
  const int listener = *listening;
  const auto start = std::chrono::steady_clock::now();
  // Opened as `solver solve` opens it, by the one rule: the table, kept or
  // built in seconds, or a search.
  Answerer answerer;
  TableReport report;
  answerer.table().OnNote([&err](const std::string& note) { Complain(err, note); });
  answerer.table().HoldAtMost(kHeldTableBytes);
  const Outcome started = answerer.Open(options.shape, options.tables, {}, report, options.on_step);
  if (options.on_ready) options.on_ready();
  if (!started) {
    Complain(err, started.why());
    close(listener);
    return 1;
  }
  const bool by_search = answerer.searches();
  for (const std::string& note : report.notes) Complain(err, note);
  // A level's block counts are read by the first request that draws from
  // it; the answers read the table file's chunks as they need them.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream took;
  took << (by_search ? "the search's databases ready in " : "the tables ready in ") << std::fixed
       << std::setprecision(3) << seconds << " s";
  Complain(err, took.str());

  // SIGINT, SIGTERM and SIGHUP end the server cleanly, taken by sigwait
  // below. They are blocked only now, so that until the tables are ready
  // they end the process at once; and before any thread starts, so that
  // every thread inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  const MemoryReserve reserve(kReserveBytes);
  SearchQueue searches(std::chrono::seconds(options.search_seconds));
  Server server{Served{&answerer}, options.search_seconds, by_search ? &searches : nullptr, {}, {}, {}, 0};
  try {
    server.guard.Start();
    if (by_search) searches.Start();
  } catch (const std::system_error&) {
    close(listener);
    Complain(err, "cannot start the server's threads");
    return 1;
  }
  // The library's options are variable arguments, each limit set here.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, &Admit, &server, &Handle, &server,
      MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT,
      Guard::kMostConnections, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      kConnectionBytes, MHD_OPTION_URI_LOG_CALLBACK, &StartRequest, &server, MHD_OPTION_NOTIFY_COMPLETED, &EndRequest,
      &server, MHD_OPTION_NOTIFY_CONNECTION, &Notify, &server, MHD_OPTION_END);
  if (!daemon) {
    close(listener);
    Complain(err, "cannot start the server's threads");
    return 1;
  }
  out << "listening on http://" << BoundAddress(listener) << "/" << std::endl;
  // Whoever started the server learns its address from that line: without
  // it, the server ends (its write error is told as the program ends).
  int signal = 0;
  if (out) sigwait(&stop, &signal);
  server.guard.Stop();
  // Every suspended request is resumed with its reply before the library
  // stops, as it must be, and each reply is sent (or its client gone)
  // before the library closes the connections.
  searches.Stop();
  {
    std::unique_lock<std::mutex> lock(server.sending);
    server.sent.wait_for(lock, std::chrono::seconds(kSendSeconds), [&] { return server.unsent == 0; });
  }
  MHD_stop_daemon(daemon);
  return out ? 0 : 1;
}

}  // namespace solver
