#include "platform/core/RoutineScheduler.h"

#include <algorithm>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace engine {

namespace {

// Frames in which a routine wakes are found by comparing accumulated game time; the epsilon
// absorbs the rounding of summed float frame times (60 × 1/60 s is a hair under 1 s).
constexpr double kWakeEpsilon = 1e-6;

}  // namespace

void RoutineScheduler::Start(Component& owner, Routine routine, const std::string& name) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    _routines.push_back({&owner, h, name, 0.0, 0, false});
    // Runs at once up to its first wait, as a call would.
    Resume(_routines.back());
}

void RoutineScheduler::Resume(Entry& entry) {
    // entry may move when the routine starts others (vector growth): keep the handle, find again.
    Routine::Handle h = entry.handle;
    h.resume();
    auto it = std::find_if(_routines.begin(), _routines.end(), [&](const Entry& r) { return r.handle == h; });
    if (it == _routines.end()) return;
    Entry& e = *it;
    if (h.promise().error) {
        _log.Write(ExceptionLine(h.promise().error));
        e.dead = true;
    } else if (h.done()) {
        e.dead = true;
    } else {
        ScheduleNext(e);
    }
}

void RoutineScheduler::ScheduleNext(Entry& e) {
    const auto& p = e.handle.promise();
    e.wakeFrame = _time.frameCount + 1;
    e.wakeTime = p.waitFrame ? 0.0 : _time.time + static_cast<double>(p.waitSeconds);
}

void RoutineScheduler::RunDue() {
    const std::size_t count = _routines.size();
    for (std::size_t i = 0; i < count && i < _routines.size(); ++i) {
        Entry& r = _routines[i];
        if (r.dead || !r.handle || r.owner->gameObject().destroyed()) continue;
        if (_time.frameCount < r.wakeFrame || _time.time + kWakeEpsilon < r.wakeTime) continue;
        Resume(r);
    }
    for (auto& r : _routines)
        if (r.dead && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    DropEnded();
}

void RoutineScheduler::EndRemovedOwners() {
    for (auto& r : _routines)
        if (r.owner->gameObject().destroyed() && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    DropEnded();
}

void RoutineScheduler::DropEnded() {
    std::erase_if(_routines, [](const Entry& r) { return !r.handle; });
}

void RoutineScheduler::Clear() {
    for (auto& r : _routines)
        if (r.handle) r.handle.destroy();
    _routines.clear();
}

void RoutineScheduler::Stop(Component& owner, const std::string& name) {
    for (auto& r : _routines)
        if (r.owner == &owner && (name.empty() || r.name == name)) r.dead = true;
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(std::count_if(_routines.begin(), _routines.end(),
                                                  [](const Entry& r) { return !r.dead && r.handle; }));
}

}  // namespace engine
