/*
 * Turns one HTTP request into one reply for the game's backend. Handle wraps Route, which tries
 * the cases in a fixed order: preflight, the three endpoints, promotion files, then web files, and
 * otherwise 404. Endpoint posts have their form fields decoded here and passed to the API object,
 * while promotions are read from disk on each request and have their base URL filled in. CORS
 * headers are added in Handle after routing, so the branches of Route need not set them.
 */
#include "BackendRouter.h"

#include <filesystem>

#include "BackendApi.h"
#include "BackendServer.h"
#include "SamplePromo.h"

namespace backend {

namespace {

constexpr const char* kJson = "application/json";
constexpr std::uintmax_t kMaxPromoBytes = 4 * 1024 * 1024;
constexpr std::uintmax_t kMaxWebFileBytes = 256 * 1024 * 1024;
// Bounds the loop in PromoCount, which asks the file system once per number. Numbers up to this
// bound also fit the six digits that Promotion accepts.
constexpr int kMaxPromotions = 10000;

// The host ends up inside the promotion text, so only characters of names, IPv4 and bracketed IPv6
// addresses and a port pass. A missing header arrives empty and fails too, which leads BaseUrlFor
// to its fallback.
bool SafeHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

// Searching resumes behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Tests the half-open range from..to, where to may not exceed the text's length. An empty range
// fails, which is how an image named just ".png" is refused.
bool AllOf(const std::string& text, size_t from, size_t to, bool (*ok)(char)) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (!ok(text[i])) return false;
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-';
}

// Gives -1 for anything but a hex digit; FormDecode checks both digits for that before it combines
// them.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' is a blank, %XX a byte; a malformed escape stays as it is.
std::string FormDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign, which stays a plus because only a raw '+'
            // becomes a blank.
            out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

HttpResponse Json(std::string body, int status = 200) {
    return HttpResponse{status, kJson, std::move(body), {}};
}

HttpResponse NotFound() {
    return HttpResponse{404, "", "", {}};
}

}  // namespace

BackendRouter::BackendRouter(BackendApi& api, const Settings& settings)
    : _api(api), _promoDir(settings.promoDir), _cors(settings.allowOrigins), _webFiles(settings.webRoot) {}

// Splits at '&' and '=' before decoding, so an encoded "%26" inside a value does not end it. The
// first matching field wins; a missing field and an empty one both give "".
std::string BackendRouter::FormField(const std::string& body, const std::string& name) {
    for (size_t start = 0; start <= body.size();) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (FormDecode(pair.substr(0, equals)) == name)
            return equals == std::string::npos ? "" : FormDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return "";
}

std::string BackendRouter::BaseUrlFor(const HttpRequest& request) {
    const std::string ownScheme = request.tls ? "https" : "http";
    std::string host = request.Header("Host");
    if (!SafeHostHeader(host)) host = request.ownBase.substr(ownScheme.size() + 3);
    // Behind a proxy that terminates TLS, under the scheme it names.
    std::string scheme = request.Header("X-Forwarded-Proto");
    // Only the exact words count; a list such as "https, http" falls back to the connection's own
    // scheme.
    if (scheme != "http" && scheme != "https") scheme = ownScheme;
    return scheme + "://" + host;
}

// Counts the Google descriptors upwards from 1 and stops at the first gap: with files 1, 2 and 4
// the result is 2. The error_code overload makes a failed lookup end the count instead of
// throwing.
int BackendRouter::PromoCount() const {
    if (_promoDir.empty()) return 0;
    int count = 0;
    std::error_code error;
    while (count < kMaxPromotions &&
           std::filesystem::is_regular_file(
               std::filesystem::path(_promoDir) / ("CrossPromoGoogle" + std::to_string(count + 1) + ".txt"),
               error)) {
        ++count;
    }
    return count;
}

HttpResponse BackendRouter::Handle(const HttpRequest& request) const {
    HttpResponse response;
    try {
        response = Route(request);
    } catch (const std::exception& e) {
        response = Json(BackendApi::Failure(std::string("server error: ") + e.what()), 500);
    }
    // Runs after the catch so that a 500 reply carries the CORS headers as well; without them a
    // browser would hide the error from the calling page.
    const std::string origin = request.Header("Origin");
    for (auto& header :
         request.method == "OPTIONS" ? _cors.PreflightHeaders(origin) : _cors.ReplyHeaders(origin))
        response.headers.push_back(std::move(header));
    return response;
}

HttpResponse BackendRouter::Route(const HttpRequest& request) const {
    const std::string& method = request.method;
    const bool get = method == "GET" || method == "HEAD";
    if (method == "OPTIONS") return HttpResponse{204, "", "", {}};
    const std::string root = BackendServer::kAppRoot;
    // The added slash keeps out paths that merely begin with the root's text. rest keeps its
    // leading slash, as the comparisons below expect.
    if (request.path.rfind(root + "/", 0) == 0) {
        const std::string rest = request.path.substr(root.size());
        const bool endpoint = rest == "/api.php" || rest == "/IDs/ID.php" || rest == "/Ad/AdCount.php";
        // The client probes every endpoint with a GET before it posts: 200 with an empty body.
        if (endpoint && get) return HttpResponse{200, "", "", {}};
        if (endpoint && method == "POST") {
            const std::string data = FormField(request.body, "api_data");
            if (rest == "/api.php") return Json(_api.Call(FormField(request.body, "api_method"), data));
            if (rest == "/IDs/ID.php") return Json(_api.AppId(data));
            return Json(BackendApi::Success(std::to_string(PromoCount())));
        }
        if (endpoint) return HttpResponse{405, "", "", {{"Allow", "GET, HEAD, POST, OPTIONS"}}};
        // AdCount.php also lies below "/Ad/" but was answered above. Whatever else is fetched
        // there ends in Promotion, even as a 404, and never falls through to the web files.
        if (get && rest.rfind("/Ad/", 0) == 0) return Promotion(request, rest.substr(4));
    }
    if (get && _webFiles.enabled()) {
        auto file = _webFiles.Find(request.path);
        auto bytes = file ? WebFiles::Read(file->path, kMaxWebFileBytes) : std::nullopt;
        if (bytes) return HttpResponse{200, file->mimeType, std::move(*bytes), {}};
    }
    return NotFound();
}

// The names are fixed by their patterns, so a request cannot reach outside the folder.
HttpResponse BackendRouter::Promotion(const HttpRequest& request, const std::string& rest) const {
    if (_promoDir.empty()) return NotFound();
    namespace fs = std::filesystem;
    for (const char* store : {"CrossPromoGoogle", "CrossPromoApple"}) {
        const std::string prefix = store;
        // Requires at least one digit plus ".txt", so the subtractions below cannot wrap. For
        // "CrossPromoGoogle12.txt" the prefix is 16 long and dot is 18, leaving two digits.
        if (rest.rfind(prefix, 0) != 0 || rest.size() < prefix.size() + 5) continue;
        const size_t dot = rest.size() - 4;
        if (rest.compare(dot, 4, ".txt") != 0 || dot - prefix.size() > 6 ||
            !AllOf(rest, prefix.size(), dot, IsDigit))
            return NotFound();
        auto text = WebFiles::Read((fs::path(_promoDir) / rest).string(), kMaxPromoBytes);
        if (!text) return NotFound();
        // Done per request on the copy in memory, so each client gets image URLs under the host it
        // used itself.
        ReplaceAll(*text, SamplePromo::kBasePlaceholder, BaseUrlFor(request));
        return HttpResponse{200, "text/plain; charset=utf-8", std::move(*text), {}};
    }
    const std::string images = "Images/";
    if (rest.rfind(images, 0) != 0) return NotFound();
    const std::string name = rest.substr(images.size());
    const size_t dot = name.rfind('.');
    // The part before the last dot may hold no dot or slash, so "a.b.png" and names with a folder
    // in them are refused.
    if (dot == std::string::npos || dot > 64 || !AllOf(name, 0, dot, IsNameChar)) return NotFound();
    const std::string extension = name.substr(dot + 1);
    if (extension != "png" && extension != "jpg" && extension != "jpeg") return NotFound();
    // The folder on disk is lower-case "images", although the URL says "Images/".
    auto bytes = WebFiles::Read((fs::path(_promoDir) / "images" / name).string(), kMaxPromoBytes);
    if (!bytes) return NotFound();
    return HttpResponse{200, extension == "png" ? "image/png" : "image/jpeg", std::move(*bytes), {}};
}

}  // namespace backend
