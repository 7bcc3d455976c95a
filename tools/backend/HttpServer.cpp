/*
 * Serves HTTP or, given a certificate, HTTPS from a few threads that run one io_context. Accept
 * takes each socket, counts it with Admit and hands it to a Connection, which goes round through
 * NextRequest, Read, Parse and Serve until Refuse or Close ends it. The completion handlers of one
 * connection share a strand, so its members need no lock; the counts are shared by the connections
 * and have a mutex. Stop joins the threads before it takes anything apart.
 */
#include "HttpServer.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace backend {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kReadChunk = 16 * 1024;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of an origin-form target, percent-decoded; nothing for any other form or a bad escape.
std::optional<std::string> DecodePath(std::string_view target) {
    if (target.empty() || target[0] != '/') return std::nullopt;
    // The query is cut off before decoding, so an encoded question mark (%3F) stays part of the
    // path. Without a '?' find gives npos and the whole target is kept.
    target = target.substr(0, target.find('?'));
    std::string out;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            out += target[i];
            continue;
        }
        // Both digits must be there: in "/a%4" the % is at 2 and the size is 4, so 2 + 2 reaches
        // the end and the target is refused.
        if (i + 2 >= target.size()) return std::nullopt;
        const int high = HexDigit(target[i + 1]), low = HexDigit(target[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // %2F gives 2 * 16 + 15 = 47, a slash the caller can no longer tell from a literal one.
        // Decoding happens once: "%2541" becomes "%41", not "A".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// What Beast's parser lets through but a strict reading must not: a bare LF as a line end and
// obs-fold (a header line continued on the next). head: the bytes up to the empty line.
bool StrictLines(std::string_view head) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] != '\n') continue;
        if (i == 0 || head[i - 1] != '\r') return false;
        // A fold shows only when the byte after the LF has arrived. Parse therefore repeats the
        // check over the whole head after each read until the head is complete.
        if (i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) return false;
    }
    return true;
}

// An unlisted status gets an empty phrase, which HTTP/1.1 permits in the status line.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "";
    }
}

// A reply that ends the connection, for requests that cannot be read or served.
std::string ClosingReply(int status) {
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

// An absent header and one with an empty value look the same to the caller.
std::string HttpRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name)) return value;
    return "";
}

struct HttpServer::Impl {
    Options options;
    Handler handler;
    int port = 0;

    // Guards perAddress and connections, which any of the threads may change.
    std::mutex countsMutex;
    // Holds only addresses with a connection open, so it does not grow with every client ever
    // seen.
    std::unordered_map<std::string, int> perAddress;
    int connections = 0;

    // Set means https: it picks the stream type in Accept and the scheme in BaseUrl.
    std::optional<asio::ssl::context> tls;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::vector<std::thread> threads;

    // A wildcard address can be bound but is no use in a URL, so loopback takes its place. Other
    // IPv6 literals get brackets, or their colons would run into the port's.
    std::string HostForUrl() const {
        const std::string& host = options.host;
        if (host == "0.0.0.0") return "127.0.0.1";
        if (host == "::") return "[::1]";
        if (host.find(':') != std::string::npos) return "[" + host + "]";
        return host;
    }
    std::string BaseUrl() const {
        return std::string(tls ? "https" : "http") + "://" + HostForUrl() + ":" + std::to_string(port);
    }

    // False when the address (or the server) has its fill of connections.
    bool Admit(const std::string& address) {
        std::lock_guard lock(countsMutex);
        // This inserts a zero count for a new address; the refusal below erases it again, so
        // refused clients leave no entry behind.
        int& count = perAddress[address];
        // Zero lifts the limit per address only; a maxConnections of 0 would refuse everyone.
        if ((options.maxPerAddress > 0 && count >= options.maxPerAddress) ||
            connections >= options.maxConnections) {
            if (count == 0) perAddress.erase(address);
            return false;
        }
        ++count;
        ++connections;
        return true;
    }
    // Undoes one successful Admit, so it must get the same address string. It is called from the
    // destructor of Connection, not from Close, which can run more than once.
    void Release(const std::string& address) {
        std::lock_guard lock(countsMutex);
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        --connections;
    }

    void Accept();
};

namespace {

// One client, over a plain socket or a TLS stream. It must be owned by a shared_ptr, since each
// asynchronous call captures shared_from_this(); once no handler holds it any more it is destroyed
// and its place is given back. At most one read or write is under way at a time, with the timer's
// wait beside it.
template <typename Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
public:
    // The arguments build the stream in place: a socket, or a socket and the TLS context. The
    // timer takes the stream's executor, the strand, so that its handler cannot run at the same
    // moment as a read or write handler.
    template <typename... StreamArgs>
    Connection(HttpServer::Impl& server, std::string address, StreamArgs&&... args)
        : _server(server),
          _address(std::move(address)),
          _stream(std::forward<StreamArgs>(args)...),
          _timer(_stream.get_executor()) {}
    ~Connection() { _server.Release(_address); }

    void Start() {
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            NextRequest();
        } else {
            // The handshake counts as part of the first request.
            Deadline(_server.options.requestTimeoutMs);
            _stream.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](boost::system::error_code error) {
                                        if (error) return self->Close();
                                        self->NextRequest();
                                    });
        }
    }

private:
    // The TCP socket itself, under the TLS layer if there is one, so that Close works alike for
    // both.
    tcp::socket& Socket() {
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            return _stream;
        } else {
            return _stream.next_layer();
        }
    }

    // Arms the one timer of the connection; an earlier arming no longer counts.
    void Deadline(int milliseconds) {
        // Re-arming cancels a pending wait but cannot recall a handler already queued with
        // success. The number tells it apart: if 7 was queued and the timer is armed again as 8,
        // handler 7 no longer matches and closes nothing.
        const unsigned generation = ++_generation;
        _timer.expires_after(std::chrono::milliseconds(milliseconds));
        _timer.async_wait([self = this->shared_from_this(), generation](boost::system::error_code error) {
            if (!error && generation == self->_generation) self->Close();
        });
    }

    void NextRequest() {
        // A Beast parser reads one message only, so each request gets a new one. _buffer is kept,
        // as it may already hold the start of the next request.
        _parser.emplace();
        _parser->header_limit(static_cast<std::uint32_t>(_server.options.maxHeaderBytes));
        _parser->body_limit(_server.options.maxBodyBytes);
        // Eager lets put go on from the header into the body in one call.
        _parser->eager(true);
        _headChecked = false;
        if (_buffer.size() > 0) {  // pipelined: the next request is here already
            _started = true;
            Deadline(_server.options.requestTimeoutMs);
            return Parse();
        }
        _started = false;
        // With the default options a client may be silent for 15 seconds, then has 5 seconds from
        // its first byte to send the whole request.
        Deadline(_server.options.idleTimeoutMs);
        Read();
    }

    void Read() {
        // prepare only reserves room; the bytes become visible to Parse with the commit of the n
        // that were read.
        _stream.async_read_some(_buffer.prepare(kReadChunk),
                                [self = this->shared_from_this()](boost::system::error_code error, size_t n) {
                                    if (error) return self->Close();
                                    self->_buffer.commit(n);
                                    // The request deadline is armed at the first bytes only. Later
                                    // reads do not extend it, so a client sending byte by byte is
                                    // still cut off in time.
                                    if (!self->_started) {
                                        self->_started = true;
                                        self->Deadline(self->_server.options.requestTimeoutMs);
                                    }
                                    self->Parse();
                                });
    }

    // Called after each read and for bytes left over from the request before. Nothing is consumed
    // until the head is complete and has passed StrictLines, so each call sees it from its first
    // byte. Then the parser is fed until the message is done, and what follows stays in _buffer
    // for the next one.
    void Parse() {
        if (!_headChecked) {
            const auto bytes = _buffer.data();
            const std::string_view seen(static_cast<const char*>(bytes.data()), bytes.size());
            const size_t end = seen.find("\r\n\r\n");
            // Only the head is judged, not body bytes behind it. In "GET / HTTP/1.1\r\n\r\n" end
            // is 14, so head has 16 bytes and keeps the first CRLF. While the end is missing all
            // bytes are checked, so a bare LF is refused without waiting for more.
            const std::string_view head =
                seen.substr(0, end == std::string_view::npos ? seen.size() : end + 2);
            if (!StrictLines(head)) return Refuse(400);
            if (end == std::string_view::npos) {
                // Without this a head that never ends would let the buffer grow, since the parser
                // and its own limit have not come into play yet.
                if (seen.size() > _server.options.maxHeaderBytes) return Refuse(431);
                return Read();
            }
            _headChecked = true;
        }
        while (!_parser->is_done()) {
            if (_buffer.size() == 0) return Read();
            boost::system::error_code error;
            // put may take less than it is offered, so only the bytes it used are dropped.
            const size_t used = _parser->put(_buffer.data(), error);
            _buffer.consume(used);
            // Not a failure: the unused rest stays in _buffer and is offered again together with
            // the next bytes.
            if (error == http::error::need_more) return Read();
            if (error == http::error::body_limit) return Refuse(413);
            if (error == http::error::header_limit) return Refuse(431);
            if (error) return Refuse(400);
        }
        Serve();
    }

    // The rules of the message as a whole once it is read.
    int Check(const http::request<http::string_body>& request) const {
        // Beast gives the version as major * 10 + minor, so 11 is HTTP/1.1. The result is the
        // status to refuse with, or 0 to go on.
        const unsigned version = request.version();
        if (version != 10 && version != 11) return 505;
        int hosts = 0;
        for (const auto& field : request) {
            if (field.name() == http::field::host) ++hosts;
        }
        // HTTP/1.1 requires a Host and 1.0 does not; two of them would leave open which one is
        // meant.
        if (hosts > 1 || (version == 11 && hosts == 0)) return 400;
        // Beast reads chunked only as the last coding; any other coding it would pass on raw.
        const auto coding = request[http::field::transfer_encoding];
        if (!coding.empty() && !EqualsNoCase(std::string_view(coding.data(), coding.size()), "chunked"))
            return 501;
        return 0;
    }

    // The handler runs right here on an I/O thread, so a slow one holds that thread up. The next
    // request is not parsed until this reply is written, which keeps pipelined answers in order.
    void Serve() {
        http::request<http::string_body> message = _parser->release();
        if (const int refusal = Check(message)) return Refuse(refusal);
        auto path = DecodePath(std::string_view(message.target().data(), message.target().size()));
        if (!path) return Refuse(400);

        HttpRequest request;
        request.method = std::string(message.method_string());
        request.path = std::move(*path);
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(message.body());
        request.ownBase = _server.BaseUrl();
        request.tls = !std::is_same_v<Stream, tcp::socket>;

        HttpResponse answer;
        try {
            answer = _server.handler(request);
        } catch (const std::exception&) {
            // The exception's text is not passed on; the client sees a bare 500.
            answer = HttpResponse{500, "", "", {}};
        }
        const bool head = message.method() == http::verb::head;
        _keepAlive = message.keep_alive();
        _response = {};
        _response.version(11);
        _response.result(static_cast<unsigned>(answer.status));
        if (!answer.contentType.empty()) _response.set(http::field::content_type, answer.contentType);
        // insert adds a field even when the name is already there, where set would replace it, so
        // a handler can send one name several times.
        for (const auto& [name, value] : answer.headers) _response.insert(name, value);
        // The length must be taken before the next line moves the body away. For HEAD it is
        // announced though no body follows; 204 and 1xx replies must not carry it.
        if (answer.status != 204 && answer.status >= 200) _response.content_length(answer.body.size());
        if (!head) _response.body() = std::move(answer.body);
        _response.keep_alive(_keepAlive);
        // If the request's deadline ran out while the handler worked, its timer handler is waiting
        // for the strand with an old generation and can no longer cut off this reply.
        Deadline(_server.options.requestTimeoutMs);  // for the reply to be read
        http::async_write(_stream, _response,
                          [self = this->shared_from_this()](boost::system::error_code error, size_t) {
                              if (error || !self->_keepAlive) return self->Close();
                              self->NextRequest();
                          });
    }

    // The request cannot be read as one message: answer, then close, since where a next one
    // would begin is unknown.
    void Refuse(int status) {
        // Kept in a member because asio::buffer does not copy: the text must live until the write
        // has finished.
        _reply = ClosingReply(status);
        Deadline(_server.options.requestTimeoutMs);
        asio::async_write(
            _stream, asio::buffer(_reply),
            [self = this->shared_from_this()](boost::system::error_code, size_t) { self->Close(); });
    }

    // May run several times, as errors from the socket are ignored. The new generation disarms a
    // timer handler already queued; closing the socket makes a pending read or write end with an
    // error, and its handler then lets go of the object.
    void Close() {
        ++_generation;
        _timer.cancel();
        boost::system::error_code ignored;
        Socket().shutdown(tcp::socket::shutdown_both, ignored);
        Socket().close(ignored);
    }

    HttpServer::Impl& _server;
    const std::string _address;
    Stream _stream;
    // Must be declared after _stream, whose executor initialises it.
    asio::steady_timer _timer;
    unsigned _generation = 0;
    boost::beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    // A member, since async_write keeps only a reference to it until the reply is out.
    http::response<http::string_body> _response;
    std::string _reply;
    bool _headChecked = false;
    // False while waiting for a request's first byte, when the idle limit applies.
    bool _started = false;
    bool _keepAlive = false;
};

}  // namespace

// Keeps one accept pending and starts the next from its handler. The strand made for each socket
// becomes its executor, so several threads can run the context without two handlers of one
// connection overlapping.
void HttpServer::Impl::Accept() {
    acceptor->async_accept(
        asio::make_strand(*io), [this](boost::system::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted) return;
            if (error) {
                // Out of descriptors, say: try again shortly instead of spinning.
                acceptRetry->expires_after(std::chrono::milliseconds(50));
                acceptRetry->async_wait([this](boost::system::error_code waited) {
                    if (!waited) Accept();
                });
                return;
            }
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            const auto peer = socket.remote_endpoint(ignored);
            const std::string address = peer.address().to_string();
            if (!Admit(address)) {
                // Best effort and without waiting: the socket's buffer takes a reply this small.
                static const std::string busy = ClosingReply(503);
                socket.non_blocking(true, ignored);
                socket.write_some(asio::buffer(busy), ignored);
                socket.close(ignored);
            } else if (tls) {
                // The shared_ptr made here ends with the statement; the handlers that Start sets
                // up keep the connection alive.
                std::make_shared<Connection<asio::ssl::stream<tcp::socket>>>(*this, address,
                                                                             std::move(socket), *tls)
                    ->Start();
            } else {
                std::make_shared<Connection<tcp::socket>>(*this, address, std::move(socket))->Start();
            }
            Accept();
        });
}

HttpServer::HttpServer(Options options, Handler handler) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Start(std::string& error) {
    Impl& impl = *_impl;
    const Options& options = impl.options;
    if (impl.io) {
        error = "already started";
        return false;
    }
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "https needs both a certificate and a key";
        return false;
    }
    if (!options.certFile.empty()) {
        impl.tls.emplace(asio::ssl::context::tls_server);
        boost::system::error_code failed;
        impl.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                  asio::ssl::context::no_tlsv1_1,
                              failed);
        impl.tls->use_certificate_chain_file(options.certFile, failed);
        // Each call overwrites failed, so the key is loaded only after the chain succeeded;
        // otherwise a good key would hide a bad certificate.
        if (!failed) impl.tls->use_private_key_file(options.keyFile, asio::ssl::context::pem, failed);
        if (failed) {
            impl.tls.reset();
            error = "cannot load the certificate or key";
            return false;
        }
    }
    impl.io = std::make_unique<asio::io_context>(options.threads);
    const std::string where = options.host + ":" + std::to_string(options.port);
    auto fail = [&impl, &error, &where](const std::string& why) {
        impl.acceptor.reset();
        impl.io.reset();
        impl.tls.reset();
        error = "cannot listen on " + where + ": " + why;
        return false;
    };
    boost::system::error_code failed;
    tcp::endpoint endpoint;
    // The host is tried as a literal address first; a name goes to the resolver, and only the
    // first address found is bound.
    const auto address = asio::ip::make_address(options.host, failed);
    if (!failed) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(options.port));
    } else {
        tcp::resolver resolver(*impl.io);
        auto found = resolver.resolve(options.host, std::to_string(options.port), failed);
        if (failed || found.empty()) return fail("no such address");
        endpoint = *found.begin();
    }
    impl.acceptor = std::make_unique<tcp::acceptor>(*impl.io);
    impl.acceptor->open(endpoint.protocol(), failed);
    // SO_REUSEADDR so that a restart binds at once; never SO_REUSEPORT, with which a second
    // server on the port would silently share the requests.
    if (!failed) impl.acceptor->set_option(tcp::acceptor::reuse_address(true), failed);
    // Each step runs only if those before it succeeded, so failed keeps the first error.
    if (!failed) impl.acceptor->bind(endpoint, failed);
    if (!failed) impl.acceptor->listen(asio::socket_base::max_listen_connections, failed);
    if (failed) return fail(failed == asio::error::address_in_use ? "address in use" : failed.message());
    // Read back from the socket, since with port 0 the system chose the number.
    impl.port = impl.acceptor->local_endpoint().port();
    impl.acceptRetry = std::make_unique<asio::steady_timer>(*impl.io);
    // Must come before the threads start: run() returns at once when the context has no work.
    impl.Accept();
    for (int i = 0; i < std::max(1, options.threads); ++i)
        impl.threads.emplace_back([&impl] { impl.io->run(); });
    return true;
}

// Does nothing when the server is not running, so the destructor may follow an explicit call. It
// must not be called from the request handler, whose thread would have to join itself.
void HttpServer::Stop() {
    Impl& impl = *_impl;
    if (!impl.io) return;
    // Pending operations are abandoned, but a handler already running is finished first, and join
    // waits for it.
    impl.io->stop();
    for (auto& thread : impl.threads) thread.join();
    impl.threads.clear();
    // The timer and the acceptor use the context and so must go before it.
    impl.acceptRetry.reset();
    impl.acceptor.reset();
    impl.io.reset();  // drops the connections still open
    impl.tls.reset();
}

int HttpServer::port() const {
    return _impl->port;
}

std::string HttpServer::baseUrl() const {
    return _impl->BaseUrl();
}

}  // namespace backend
