#pragma once

#include <string>

namespace engine {

class Runtime;
class SaveStore;
struct PromoDescriptor;

// The promotion package's saved values and its image file in the data folder.
class PromoStore {
public:
    // A new game name starts its display count and click flag over; then name and link are kept.
    static void SaveDescriptor(SaveStore& prefs, const PromoDescriptor& descriptor);
    // A store link was saved by a descriptor load (an empty one counts as none: it opens nothing).
    static bool HasLink(SaveStore& prefs);
    static int Displays(SaveStore& prefs);
    static void AddDisplay(SaveStore& prefs);
    static bool Clicked(SaveStore& prefs);

    // The image file: "PromoImage.jpg" in the data folder (the runtime's "dataDir" setting).
    static std::string ImagePath(const Runtime& runtime);
    static bool HasImage(const Runtime& runtime);
    // Writes beside the file, then renames over it, so a reader never sees half an image.
    static bool StoreImage(const Runtime& runtime, const std::string& png, std::string& error);
    // The file name that ends a URL's path ("promo1.png" of ".../Images/promo1.png?v=2").
    static std::string LastPathSegment(const std::string& url);
};

}  // namespace engine
