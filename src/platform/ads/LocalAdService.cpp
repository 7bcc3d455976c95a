/*
 * Simulates ads with two clocks: placements fill in real time, and a shown video runs in game
 * time. Requests and time steps put events in one queue, and the listener hears them in that order
 * when Advance or DeliverFinish drains it. At most one video plays at a time, and every way of
 * ending it goes through StopPlaying, which also tells the view.
 */
#include "platform/ads/LocalAdService.h"

namespace engine {

void LocalAdService::Initialize(const std::string& gameId, bool testMode) {
    _gameId = gameId;
    _testMode = testMode;
    // A repeated call updates the id and the mode but leaves the clock running, so fills under way
    // keep their progress.
    if (_initialised) return;
    _initialised = true;
    _clock = 0.0;
}

// A forced value wins even before initialisation. Otherwise a placement emptied at 3 s with a 1 s
// delay is filled from clock 4 s; the small tolerance absorbs rounding in the summed frame times.
bool LocalAdService::Filled(const Placement& p) const {
    if (p.forced) return *p.forced;
    return _initialised && _clock - p.emptiedAt + 1e-6 >= static_cast<double>(_settings.fillDelaySeconds);
}

bool LocalAdService::IsReady(const std::string& placementId) const {
    auto it = _placements.find(placementId);
    // An unknown placement is judged as one emptied at clock 0, without adding it to the map that
    // Advance walks.
    return Filled(it == _placements.end() ? Placement{} : it->second);
}

void LocalAdService::Show(const std::string& placementId) {
    Placement& p = _placements[placementId];
    p.shown += 1;
    // A refused show still counts in shown, and the listener gets an error followed by a Failed
    // finish, so code waiting for the end is released.
    if (!Filled(p) || _playing) {
        Queue({Event::Kind::Error, placementId, ShowResult::Failed,
               "placement " + placementId + " is not ready"});
        Queue({Event::Kind::Finished, placementId, ShowResult::Failed, {}});
        return;
    }
    // The fill is used up; the next one takes the delay again.
    p.emptiedAt = _clock;
    p.announced = false;
    _playing = placementId;
    _playedSeconds = 0.f;
    Queue({Event::Kind::Started, placementId, ShowResult::Finished, {}});
    if (_view) _view->Started(_settings.videoSeconds);
}

void LocalAdService::ShowBanner(const std::string& placementId) {
    Placement& p = _placements[placementId];
    p.shown += 1;
    if (!Filled(p)) {
        Queue(
            {Event::Kind::Error, placementId, ShowResult::Failed, "banner " + placementId + " is not ready"});
        return;
    }
    _bannerVisible = true;
    _bannerPlacement = placementId;
    Queue({Event::Kind::Started, placementId, ShowResult::Finished, {}});
}

void LocalAdService::Advance(float realDelta, float gameDelta) {
    if (_initialised) _clock += static_cast<double>(realDelta);
    if (_playing) {
        _playedSeconds += gameDelta;
        if (_playedSeconds + 1e-6f >= _settings.videoSeconds) {
            // The event copies the placement name, so it has to be queued before StopPlaying
            // clears _playing.
            Queue({Event::Kind::Finished, *_playing, ShowResult::Finished, {}});
            StopPlaying();
        } else if (_view) {
            _view->Playing(videoRemaining());
        }
    }
    for (auto& [id, p] : _placements) {
        if (!p.announced && Filled(p)) {
            p.announced = true;
            Queue({Event::Kind::Ready, id, ShowResult::Finished, {}});
        }
    }
    Deliver();
}

bool LocalAdService::EndVideo(ShowResult result) {
    if (!_playing) return false;
    // Only queued here: the listener hears of it at the next delivery, whereas the view is told at
    // once.
    Queue({Event::Kind::Finished, *_playing, result, {}});
    StopPlaying();
    return true;
}

void LocalAdService::ForceReady(const std::string& placementId, std::optional<bool> ready) {
    Placement& p = _placements[placementId];
    p.forced = ready;
    p.announced = false;
}

void LocalAdService::DeliverFinish(const std::string& placementId, ShowResult result) {
    if (_playing == placementId) StopPlaying();
    Queue({Event::Kind::Finished, placementId, result, {}});
    Deliver();
}

void LocalAdService::StopPlaying() {
    _playing.reset();
    if (_view) _view->Ended();
}

int LocalAdService::shownCount(const std::string& placementId) const {
    auto it = _placements.find(placementId);
    return it == _placements.end() ? 0 : it->second.shown;
}

void LocalAdService::Deliver() {
    // A callback may show the next ad, which queues more: take them one at a time.
    while (!_events.empty()) {
        // Moved out and popped before the callback runs, so the event stays intact if the callback
        // adds to the queue or drains it.
        Event e = std::move(_events.front());
        _events.pop_front();
        // Without a listener the events are dropped, not kept for a later one.
        if (!_listener) continue;
        switch (e.kind) {
            case Event::Kind::Ready:
                _listener->OnAdReady(e.placement);
                break;
            case Event::Kind::Started:
                _listener->OnAdStarted(e.placement);
                break;
            case Event::Kind::Finished:
                _listener->OnAdFinished(e.placement, e.result);
                break;
            case Event::Kind::Error:
                _listener->OnAdError(e.message);
                break;
        }
    }
}

}  // namespace engine
