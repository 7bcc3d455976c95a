#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A promotion descriptor as the backend serves it: a JSON object with "gameName", "storeLink"
// and "imageUrls". Read leniently: other keys are ignored, a missing or mistyped text reads as
// empty, entries of "imageUrls" that are not non-empty texts are skipped.
struct PromoDescriptor {
    std::string gameName;
    std::string storeLink;
    std::vector<std::string> imageUrls;

    // False with a reason when the text is not a JSON object or names no image at all.
    static bool Read(std::string_view text, PromoDescriptor& out, std::string& error);
};

}  // namespace engine
