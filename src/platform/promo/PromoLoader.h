#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/Routine.h"
#include "platform/images/ImageCodec.h"

namespace engine {

class Runtime;

// The promotion package's descriptor and image load, as a waiting routine that checks its
// downloads once a frame and never holds the frame up.
class PromoLoader {
public:
    using Done = std::function<void(const std::string& error)>;

    static constexpr std::size_t kMaxDescriptorBytes = 64 * 1024;
    static constexpr int kTimeoutMs = 10000;
    static ImageLimits ImageCaps() { return {}; }

    // 1. downloads the descriptor at link; 2. saves its game name and store link; 3. downloads
    // one of its images picked at random, stores it PNG-encoded and saves its file name;
    // 4. reports to done: an empty text on success, else the reason. A descriptor that cannot be
    // read stops the load without a report (a log line says why).
    static Routine Load(Runtime& runtime, std::string link, Done done);
};

}  // namespace engine
