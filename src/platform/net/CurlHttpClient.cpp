/*
 * Turns status probes, form posts and downloads into one request description and runs them through
 * a single blocking loop on one libcurl easy handle. A URL must pass the policy before the handle
 * is set up for it; the write callback then gathers the body in a per-attempt Transfer. The loop
 * ends with a filled HttpReply or goes round again with a redirect's target. Since the handle is
 * set up afresh for each attempt, two requests on one client must not overlap.
 */
#include "platform/net/CurlHttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace engine {

// What the public methods hand to Perform. A Status request leaves maxBytes at 0, which is
// harmless because OnBody stops such a transfer before it looks at the cap.
struct CurlHttpClient::Request {
    enum class Kind { Status, Post, Download };
    Kind kind = Kind::Status;
    std::string url;
    std::string form;
    size_t maxBytes = 0;
    int timeoutMs = 0;
};

namespace {

// Requests for this machine never go through a proxy named in the environment. (curl answers
// "localhost" with loopback addresses itself, without the resolver, so the name stays local.)
constexpr const char* kNoProxy = "127.0.0.0/8,localhost,::1";

struct CurlFree {
    void operator()(char* p) const { curl_free(p); }
};
struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Copies the part out because curl allocates the text and it has to go back through curl_free. A
// part that is absent or fails to read gives an empty string.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlFree> owned(raw);
    return raw ? std::string(raw) : std::string();
}

// Only a is lowered, so b must already be lower case. The final test rejects prefixes: "local"
// against "localhost" stops at i = 5 with 'h' still left in b.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

bool IsLoopbackHost(const std::string& host) {
    if (EqualsNoCase(host, "localhost")) return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Filled by OnBody during the transfer and read by Perform afterwards; the two flags tell a
// deliberate stop from a real write error, as curl reports the same code for both.
struct Transfer {
    bool statusOnly = false;
    size_t maxBytes = 0;
    std::string body;
    bool overCap = false;
    bool stoppedAtBody = false;
};

// The cap is enforced here because CURLOPT_MAXFILESIZE only sees a declared Content-Length.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    if (length == 0) return 0;
    // Body bytes mean the headers are complete, so a status probe can end here; Perform counts
    // this stop as success.
    if (transfer->statusOnly) {
        transfer->stoppedAtBody = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // The body never grows past maxBytes, so the subtraction cannot wrap. With a cap of 100 and 90
    // bytes held, a chunk of 10 still fits and one of 11 ends the transfer.
    if (length > transfer->maxBytes - transfer->body.size()) {
        transfer->overCap = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body.append(data, length);
    return length;
}

// One attempt's options: the URL's own scheme only, no signals, no proxy for this machine,
// verified TLS, the body into transfer (capped unless only the status is wanted).
void SetTransferOptions(CURL* curl, const std::string& url, const std::string& scheme, long remainingMs,
                        const std::string& caFile, char* errorText, Transfer& transfer) {
    // Without the reset, a GET that follows a redirected post would inherit the post's options.
    curl_easy_reset(curl);  // keeps the connection cache
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, kNoProxy);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (!transfer.statusOnly) {
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    }
}

// A form post; headers keeps the list the handle points at until the transfer is over.
void SetFormPost(CURL* curl, const std::string& form, std::unique_ptr<curl_slist, SlistFree>& headers) {
    headers.reset(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    // A header name with no value makes curl leave that header out, so a larger form is not held
    // back waiting for a "100 Continue".
    if (headers) curl_slist_append(headers.get(), "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so form must outlive the transfer; the explicit
    // size spares curl from measuring the text.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
}

// Why a transfer did not complete.
std::string TransferError(const Transfer& transfer, CURLcode result, const char* errorText) {
    // The cap can be hit in two places: OnBody counting real bytes, or curl refusing a declared
    // length. Both give the same message.
    if (transfer.overCap || result == CURLE_FILESIZE_EXCEEDED)
        return "reply larger than " + std::to_string(transfer.maxBytes) + " bytes";
    return errorText[0] ? errorText : curl_easy_strerror(result);
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpSettings settings)
    : _settings(std::move(settings)), _curl(curl_easy_init()) {}

CurlHttpClient::~CurlHttpClient() {
    if (_curl) curl_easy_cleanup(static_cast<CURL*>(_curl));
}

std::unique_ptr<HttpClient> MakeHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

bool CurlHttpClient::UrlAllowed(const std::string& url, std::string* scheme) {
    // curl reads the URL as a C string and would check only the part before an embedded null byte.
    if (url.find('\0') != std::string::npos) return false;
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    std::string parsedScheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
    if (host.empty()) return false;
    bool allowed = parsedScheme == "https" || (parsedScheme == "http" && IsLoopbackHost(host));
    // scheme is written only for an allowed URL; after a refusal the caller's string is unchanged.
    if (allowed && scheme) *scheme = parsedScheme;
    return allowed;
}

long CurlHttpClient::GetStatus(const std::string& url, int timeoutMs) {
    Request request;
    request.kind = Request::Kind::Status;
    request.url = url;
    request.timeoutMs = timeoutMs;
    HttpReply reply = Perform(request);
    // An HTTP error such as 404 is still a status and is returned as it is.
    return reply.ok ? reply.status : 0;
}

HttpReply CurlHttpClient::PostForm(const std::string& url,
                                   const std::vector<std::pair<std::string, std::string>>& fields) {
    Request request;
    request.kind = Request::Kind::Post;
    request.url = url;
    request.form = FormEncode(fields);
    request.maxBytes = _settings.maxPostReplyBytes;
    request.timeoutMs = _settings.postTimeoutMs;
    return Perform(request);
}

HttpReply CurlHttpClient::Download(const std::string& url, size_t maxBytes, int timeoutMs) {
    Request request;
    request.kind = Request::Kind::Download;
    request.url = url;
    request.maxBytes = maxBytes;
    request.timeoutMs = timeoutMs;
    HttpReply reply = Perform(request);
    // Perform accepts any completed exchange, so the 2xx rule is applied here; status and body
    // stay in the failed reply.
    if (reply.ok && (reply.status < 200 || reply.status > 299)) {
        reply.ok = false;
        reply.error = "HTTP status " + std::to_string(reply.status);
    }
    return reply;
}

// Redirects are followed here rather than by libcurl so that every target passes the same URL
// policy as the first one, and keeps its scheme.
HttpReply CurlHttpClient::Perform(const Request& request) {
    using Clock = std::chrono::steady_clock;
    HttpReply reply;
    std::string scheme;
    if (!UrlAllowed(request.url, &scheme)) {
        reply.error = "URL refused: " + request.url;
        return reply;
    }
    auto* curl = static_cast<CURL*>(_curl);
    if (!curl) {
        reply.error = "libcurl could not be initialised";
        return reply;
    }
    // One deadline covers the whole redirect chain. If a 10000 ms request spends 4000 ms on its
    // first hop, the next gets at most 6000.
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMs);
    std::string url = request.url;
    bool post = request.kind == Request::Kind::Post;

    for (int redirects = 0;; ++redirects) {
        long remainingMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // Zero must not reach curl, which takes a time-out of 0 as no limit.
        if (remainingMs <= 0) {
            reply.error = "timed out";
            return reply;
        }
        Transfer transfer;
        transfer.statusOnly = request.kind == Request::Kind::Status;
        transfer.maxBytes = request.maxBytes;
        char errorText[CURL_ERROR_SIZE] = "";
        std::unique_ptr<curl_slist, SlistFree> headers;

        SetTransferOptions(curl, url, scheme, remainingMs, _settings.caFile, errorText, transfer);
        if (post) SetFormPost(curl, request.form, headers);

        CURLcode result = curl_easy_perform(curl);
        // The handle outlives errorText and headers, which end with this iteration, so its
        // pointers to them are cleared.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

        bool complete = result == CURLE_OK || (transfer.stoppedAtBody && result == CURLE_WRITE_ERROR);
        if (!complete) {
            reply.error = TransferError(transfer, result, errorText);
            return reply;
        }

        // The string belongs to the handle, hence the copy into target before the next attempt
        // resets it. A redirect status without a target falls through and is returned as an
        // ordinary reply.
        char* next = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
        if (IsRedirect(status) && next) {
            std::string target = next;
            std::string targetScheme;
            // With maxRedirects at 3, hops 0, 1 and 2 are followed and a redirect on the fourth
            // request fails.
            if (redirects >= _settings.maxRedirects) {
                reply.error = "too many redirects";
                return reply;
            }
            // A change of scheme is refused in both directions, even from loopback http to https.
            if (!UrlAllowed(target, &targetScheme) || targetScheme != scheme) {
                reply.error = "redirect refused: " + target;
                return reply;
            }
            url = target;
            // As browsers do: only 307 and 308 repeat the post, the others continue with a GET.
            if (status != 307 && status != 308) post = false;
            continue;
        }
        reply.ok = true;
        reply.status = status;
        reply.body = std::move(transfer.body);
        return reply;
    }
}

}  // namespace engine
