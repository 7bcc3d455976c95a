#pragma once

#include <string>

#include "Cors.h"
#include "HttpServer.h"
#include "WebFiles.h"

namespace backend {

class BackendApi;

// The backend's paths: the game's three endpoints with their probes, the promotion files, CORS
// and, when given, the web build's files. Holds nothing of a player, so any number of threads
// and processes may answer at once.
class BackendRouter {
public:
    struct Settings {
        std::string promoDir;  // empty: no promotions
        std::vector<std::string> allowOrigins;
        std::string webRoot;  // empty: none
    };

    BackendRouter(BackendApi& api, const Settings& settings);

    HttpResponse Handle(const HttpRequest& request) const;
    // The base URL the client used for this request, for the descriptors' image URLs.
    static std::string BaseUrlFor(const HttpRequest& request);
    // The fields of an application/x-www-form-urlencoded body.
    static std::string FormField(const std::string& body, const std::string& name);

private:
    HttpResponse Route(const HttpRequest& request) const;
    HttpResponse Promotion(const HttpRequest& request, const std::string& rest) const;
    int PromoCount() const;

    BackendApi& _api;
    std::string _promoDir;
    Cors _cors;
    WebFiles _webFiles;
};

}  // namespace backend
