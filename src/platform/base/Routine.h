#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

// A waiting routine: a C++20 coroutine driven by the frame loop. Its waits count game time,
// so a time scale of 0 stands it still. The component that starts it owns it.
class Routine {
public:
    struct promise_type {
        // What the routine waits for after its latest suspension.
        float waitSeconds = 0.f;
        bool waitFrame = false;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    Handle Release() { return std::exchange(_handle, {}); }
    explicit operator bool() const { return static_cast<bool>(_handle); }

private:
    Handle _handle;
};

// co_await WaitSeconds{t}: resume once t seconds of game time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitSeconds = seconds;
        h.promise().waitFrame = false;
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resume in the next frame's routine step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitSeconds = 0.f;
        h.promise().waitFrame = true;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
