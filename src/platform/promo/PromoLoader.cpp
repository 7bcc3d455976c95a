/*
 * Runs two background downloads in sequence, descriptor then image, inside one coroutine that
 * yields until the next frame while a job is unfinished. Each step uses the result of the one
 * before, so a failure ends the routine there. What was saved up to that point is not rolled back.
 */
#include "platform/promo/PromoLoader.h"

#include <memory>

#include "platform/core/Runtime.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/promo/PromoDescriptor.h"
#include "platform/promo/PromoKeys.h"
#include "platform/promo/PromoStore.h"

namespace engine {

// link and done are taken by value because the coroutine outlives the call; runtime is only a
// reference and must outlast the routine.
Routine PromoLoader::Load(Runtime& runtime, std::string link, Done done) {
    if (link.empty()) {
        done("no promotion link for this store");
        co_return;
    }
    std::shared_ptr<BackgroundDownloader::Job> job =
        runtime.downloads().Start(link, kMaxDescriptorBytes, kTimeoutMs);
    while (!job->done()) co_await NextFrame{};
    HttpReply reply = job->Collect();
    if (!reply.ok) {
        done("promotion descriptor not loaded: " + reply.error);
        co_return;
    }
    PromoDescriptor descriptor;
    std::string error;
    if (!PromoDescriptor::Read(reply.body, descriptor, error)) {
        runtime.log().Write("Promotion stopped: " + error);
        co_return;
    }
    PromoStore::SaveDescriptor(runtime.prefs(), descriptor);

    // Read has already rejected an empty list, so there is at least one image to pick.
    const int pick = runtime.random().Range(0, static_cast<int>(descriptor.imageUrls.size()));
    const std::string imageUrl = descriptor.imageUrls[static_cast<std::size_t>(pick)];
    const ImageLimits caps = ImageCaps();
    job = runtime.downloads().Start(imageUrl, caps.maxBytes, kTimeoutMs);
    while (!job->done()) co_await NextFrame{};
    reply = job->Collect();
    if (!reply.ok) {
        done("promotion image not loaded: " + reply.error);
        co_return;
    }
    RgbaImage image;
    std::string png;
    // The order matters: each call consumes the previous one's output, and the first failure skips
    // the rest.
    if (!ImageCodec::Decode(reply.body, caps, image, error) || !ImageCodec::EncodePng(image, png, error) ||
        !PromoStore::StoreImage(runtime, png, error)) {
        done("promotion image unusable: " + error);
        co_return;
    }
    // Written last, so a failed download or store leaves the saved file name unchanged.
    runtime.prefs().SetString(PROMO_KEY_PICTURE_ID, PromoStore::LastPathSegment(imageUrl));
    done({});
}

}  // namespace engine
