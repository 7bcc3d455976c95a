#pragma once

#include <string>

namespace engine {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

// What the ad service tells its one listener. Every call arrives on the main thread, between frames.
class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void OnAdReady(const std::string& placementId) = 0;
    virtual void OnAdError(const std::string& message) = 0;
    virtual void OnAdStarted(const std::string& placementId) = 0;
    virtual void OnAdFinished(const std::string& placementId, ShowResult result) = 0;
};

// The ad service: placements that fill, are shown as videos, and report how they ended.
class AdService {
public:
    virtual ~AdService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // One listener; a new one replaces the old, nullptr removes it.
    virtual void SetListener(AdListener* listener) = 0;
    virtual AdListener* listener() const = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    virtual void Show(const std::string& placementId) = 0;
    virtual void ShowBanner(const std::string& placementId) = 0;
    // Hides the banner; it stays loaded.
    virtual void HideBanner() = 0;
    // Called once per frame before the frame's work; callbacks due are delivered from here.
    virtual void Advance(float realDelta, float gameDelta) = 0;
};

}  // namespace engine
