/*
 * Turns descriptor JSON into plain fields, reporting bad input through a return value and a
 * reason.
 */
#include "platform/promo/PromoDescriptor.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

std::string TextOf(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool PromoDescriptor::Read(std::string_view text, PromoDescriptor& out, std::string& error) {
    // Cleared first so a reused out carries nothing over; when no image is named, it still holds
    // the name and link just read.
    out = {};
    // The final false turns parse exceptions off: malformed text comes back as a discarded value,
    // tested next.
    nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "descriptor is not a JSON object";
        return false;
    }
    out.gameName = TextOf(json, "gameName");
    out.storeLink = TextOf(json, "storeLink");
    auto urls = json.find("imageUrls");
    if (urls != json.end() && urls->is_array())
        for (const auto& url : *urls)
            if (url.is_string() && !url.get_ref<const std::string&>().empty())
                out.imageUrls.push_back(url.get<std::string>());
    if (out.imageUrls.empty()) {
        error = "descriptor names no image";
        return false;
    }
    return true;
}

}  // namespace engine
