/*
 * Sends a form through the engine's HTTP client and turns a failed transport into an exception, so
 * callers only handle a reply body.
 */
#include "online/Http.h"

#include "platform/base/Errors.h"

namespace game {

std::string Http::Post(engine::HttpClient& client, const std::string& uri,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    engine::HttpReply reply = client.PostForm(uri, pairs);
    if (!reply.ok) throw engine::ActionError("Post to " + uri + " failed: " + reply.error);
    return std::move(reply.body);
}

}  // namespace game
