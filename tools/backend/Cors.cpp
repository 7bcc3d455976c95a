/*
 * Decides by exact string comparison with the configured list whether a request's Origin gets the
 * CORS allow headers; an unlisted one simply goes without them instead of getting an error.
 */
#include "Cors.h"

#include <algorithm>

namespace backend {

bool Cors::Allows(const std::string& origin) const {
    return !origin.empty() && std::find(_origins.begin(), _origins.end(), origin) != _origins.end();
}

Cors::Headers Cors::ReplyHeaders(const std::string& origin) const {
    Headers headers;
    if (!enabled()) return headers;
    // The answer depends on the Origin, so a cache between must keep one per origin.
    headers.emplace_back("Vary", "Origin");
    if (Allows(origin)) headers.emplace_back("Access-Control-Allow-Origin", origin);
    return headers;
}

Cors::Headers Cors::PreflightHeaders(const std::string& origin) const {
    Headers headers = ReplyHeaders(origin);
    // Allow goes out even when no origins are configured; the Access-Control headers below need a
    // listed one.
    headers.emplace_back("Allow", kMethods);
    if (Allows(origin)) {
        headers.emplace_back("Access-Control-Allow-Methods", kMethods);
        headers.emplace_back("Access-Control-Allow-Headers", kHeaders);
        headers.emplace_back("Access-Control-Max-Age", "600");
    }
    return headers;
}

}  // namespace backend
