#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ads/AdService.h"

namespace engine {

struct LocalAdSettings {
    float fillDelaySeconds = 1.f;  // real time from initialisation (or the last show) to ready
    float videoSeconds = 5.f;      // game time a shown video runs before it finishes
};

// What shows the local service's video to the player: the front end puts it on screen when the
// video starts, counts it down while it plays (game seconds left) and takes it away when it ends,
// however it ends.
class AdVideoView {
public:
    virtual ~AdVideoView() = default;
    virtual void Started(float seconds) = 0;
    virtual void Playing(float remaining) = 0;
    virtual void Ended() = 0;
};

// An ad service that needs no network: placements fill after a delay, a shown video plays for a
// set length of game time and finishes; the front end may end it early (skip, failure), and
// scripts may force readiness and deliver any result.
class LocalAdService : public AdService {
public:
    explicit LocalAdService(LocalAdSettings settings = {}) : _settings(settings) {}

    void Initialize(const std::string& gameId, bool testMode) override;
    void SetListener(AdListener* listener) override { _listener = listener; }
    AdListener* listener() const override { return _listener; }
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId) override;
    void ShowBanner(const std::string& placementId) override;
    void HideBanner() override { _bannerVisible = false; }
    void Advance(float realDelta, float gameDelta) override;

    // The input path (the ad skip): ends the video being shown early (Skipped or Failed); false when
    // none plays.
    bool EndVideo(ShowResult result);
    // Front end: what shows the video; none shows nothing.
    void SetVideoView(std::unique_ptr<AdVideoView> view) { _view = std::move(view); }
    // Scripts: readiness forced on or off until changed again; nullopt goes back to the fill.
    void ForceReady(const std::string& placementId, std::optional<bool> ready);
    // Scripts: delivers this result now, whether or not the placement was shown; a video of that
    // placement that is playing ends with it.
    void DeliverFinish(const std::string& placementId, ShowResult result);
    void SetFillDelay(float seconds) { _settings.fillDelaySeconds = seconds; }

    bool initialised() const { return _initialised; }
    const std::string& gameId() const { return _gameId; }
    bool testMode() const { return _testMode; }
    int shownCount(const std::string& placementId) const;
    const std::optional<std::string>& playing() const { return _playing; }
    // Game seconds left of the video being shown (0 when none plays), for the front end's countdown.
    float videoRemaining() const {
        return _playing ? std::max(0.f, _settings.videoSeconds - _playedSeconds) : 0.f;
    }
    bool bannerVisible() const { return _bannerVisible; }
    const std::string& bannerPlacement() const { return _bannerPlacement; }

private:
    struct Placement {
        double emptiedAt = 0.0;  // service clock when the placement was last emptied
        int shown = 0;
        std::optional<bool> forced;
        bool announced = false;  // OnAdReady sent for the current fill
    };
    struct Event {
        enum class Kind { Ready, Started, Finished, Error } kind;
        std::string placement;
        ShowResult result = ShowResult::Failed;
        std::string message;
    };
    bool Filled(const Placement& p) const;
    void Queue(Event event) { _events.push_back(std::move(event)); }
    void Deliver();
    void StopPlaying();

    LocalAdSettings _settings;
    AdListener* _listener = nullptr;
    bool _initialised = false;
    std::string _gameId;
    bool _testMode = false;
    std::map<std::string, Placement> _placements;
    std::optional<std::string> _playing;
    float _playedSeconds = 0.f;
    bool _bannerVisible = false;
    std::string _bannerPlacement;
    double _clock = 0.0;  // real seconds since initialisation
    std::deque<Event> _events;
    std::unique_ptr<AdVideoView> _view;
};

}  // namespace engine
