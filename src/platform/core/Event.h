// Multicast events, delegates bound to objects, and events bound in data (button clicks...).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace engine {

template <class Sig>
class Delegate;

// A callable bound either to an object's method (held by Ref, compared by object and method) or a lambda.
template <class... Args>
class Delegate<void(Args...)> {
public:
    Delegate() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>>>
    Delegate(F&& f) : fn_(std::forward<F>(f)) {}

    template <auto Method, class C>
    static Delegate Bind(C* obj) {
        Delegate d;
        d.target_ = static_cast<Object*>(obj);
        d.bound_ = true;
        d.thunk_ = &kMethodTag<Method, C>;
        d.fn_ = [ref = Ref<C>(obj)](Args... a) {
            if (C* c = ref.get()) (c->*Method)(a...);
        };
        return d;
    }

    bool bound() const { return bound_; }
    Object* target() const { return target_.get(); }
    bool targetGone() const { return bound_ && target_.get() == nullptr; }
    void operator()(Args... a) const {
        if (fn_) fn_(a...);
    }
    bool SameBinding(const Delegate& o) const { return bound_ && o.bound_ && thunk_ == o.thunk_ && target_ == o.target_; }

private:
    // One distinct address per bound method (variables are never folded together like functions).
    template <auto Method, class C>
    static inline const char kMethodTag = 0;
    Ref<Object> target_;
    bool bound_ = false;
    const char* thunk_ = nullptr;
    std::function<void(Args...)> fn_;
};

// Listeners run in the order added, over a snapshot taken when raised; a listener whose object is
// gone is skipped and pruned.
template <class Sig>
class Event;

template <class... Args>
class Event<void(Args...)> {
public:
    using DelegateType = Delegate<void(Args...)>;
    using Token = uint64_t;

    Token Add(DelegateType d) {
        auto l = std::make_shared<Entry>();
        l->token = ++nextToken_;
        l->fn = std::move(d);
        entries_.push_back(std::move(l));
        return entries_.back()->token;
    }
    template <auto Method, class C>
    Token Add(C* obj) { return Add(DelegateType::template Bind<Method>(obj)); }

    // Removes the last listener with the same object and method.
    void Remove(const DelegateType& d) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if ((*it)->fn.SameBinding(d)) {
                (*it)->removed = true;
                entries_.erase(std::next(it).base());
                return;
            }
    }
    template <auto Method, class C>
    void Remove(C* obj) { Remove(DelegateType::template Bind<Method>(obj)); }
    void Remove(Token t) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->token == t) {
                (*it)->removed = true;
                entries_.erase(it);
                return;
            }
    }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    void Invoke(Args... a) {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        bool prune = false;
        for (auto& e : snapshot) {
            if (e->fn.targetGone()) {
                prune = true;
                continue;
            }
            e->fn(a...);
        }
        if (prune)
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e->fn.targetGone(); }),
                           entries_.end());
    }
    void operator()(Args... a) { Invoke(a...); }

private:
    struct Entry {
        Token token = 0;
        bool removed = false;
        DelegateType fn;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 0;
};

// A call bound in data: target object, method name and at most one argument.
struct PersistentCall {
    Ref<Object> target;
    std::string method;
    Arg argument;     // monostate: the 0-argument overload
    bool hasArgument = false;
};

// Button clicks and data-bound events: the calls bound in data run first, then run-time listeners.
class BindableEvent {
public:
    std::vector<PersistentCall> persistentCalls;

    Event<void()>::Token AddListener(std::function<void()> f) { return runtime_.Add(std::move(f)); }
    template <auto Method, class C>
    Event<void()>::Token AddListener(C* obj) { return runtime_.template Add<Method>(obj); }
    template <auto Method, class C>
    void RemoveListener(C* obj) { runtime_.template Remove<Method>(obj); }
    void RemoveListener(Event<void()>::Token t) { runtime_.Remove(t); }
    void RemoveAllListeners() { runtime_.Clear(); }
    size_t runtimeListenerCount() const { return runtime_.size(); }

    void Invoke();

private:
    Event<void()> runtime_;
};

template <>
struct ValueTraits<BindableEvent> {
    static const ValueType* Get();
};

}  // namespace engine
