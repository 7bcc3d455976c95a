#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Routine.h"

namespace engine {

class Component;
class Log;
struct Time;

// The waiting routines of one runtime. A routine runs at once up to its first wait, is resumed in
// the frame's routine step once its wait is over (game time, or the next frame), and ends with the
// component that owns it. An error a routine raises ends that routine and is logged.
class RoutineScheduler {
public:
    RoutineScheduler(const Time& time, Log& log) : _time(time), _log(log) {}
    ~RoutineScheduler() { Clear(); }
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    void Start(Component& owner, Routine routine, const std::string& name);
    // Ends the owner's routines of that name; an empty name ends all of them.
    void Stop(Component& owner, const std::string& name);
    // The frame's routine step: resumes every routine that is due.
    void RunDue();
    // Ends the routines whose owners' objects were removed.
    void EndRemovedOwners();
    // Ends every routine at once (their frames refer to their components).
    void Clear();
    std::size_t count() const;

private:
    struct Entry {
        Component* owner;
        Routine::Handle handle;
        std::string name;
        double wakeTime;
        std::uint64_t wakeFrame;
        bool dead;
    };

    void Resume(Entry& entry);
    void ScheduleNext(Entry& entry);
    void DropEnded();

    const Time& _time;
    Log& _log;
    std::vector<Entry> _routines;
};

}  // namespace engine
