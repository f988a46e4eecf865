// Timed routines (C++20 coroutines) and main-thread asynchronous timers.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind : uint8_t { None, Frame, Seconds, Realtime, Until };

// A timed routine owned by a component: `Routine Walk() { ...; co_await Wait::Seconds(1); ... }`.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        uint64_t frame = 0;   // frame in which the wait began
        double until = 0.0;   // for seconds waits
        std::function<bool()> predicate;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return (bool)h_; }

private:
    Handle h_;
};

namespace detail {
uint64_t CurrentFrame();
double CurrentTime();
double CurrentUnscaledTime();
}  // namespace detail

namespace Wait {
// Resumes in the next frame's routine phase.
struct Frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Frame;
        h.promise().frame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};
// Scaled seconds: frozen while the time scale is 0.
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().frame = detail::CurrentFrame();
        h.promise().until = detail::CurrentTime() + seconds;
    }
    void await_resume() const noexcept {}
};
struct SecondsRealtime {
    double seconds;
    explicit SecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Realtime;
        h.promise().frame = detail::CurrentFrame();
        h.promise().until = detail::CurrentUnscaledTime() + seconds;
    }
    void await_resume() const noexcept {}
};
// Checked once per frame in the routine phase.
struct Until {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().frame = detail::CurrentFrame();
        h.promise().predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
};
}  // namespace Wait

// Fire-and-forget asynchronous task, like an `async void` method: starts at once, runs on the main
// thread, and `co_await Delay(s)` resumes in the frame loop once `s` unscaled seconds have passed.
class Task {
public:
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

struct Delay {
    double seconds;
    explicit Delay(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
