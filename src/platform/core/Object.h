// Base of everything a Ref can point at, and the O(1) slot-and-generation weak handle.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

// Process-wide slot table: a Ref is an index plus the generation the slot had when it was taken.
// Everything runs on the main thread, so no locking.
class ObjectSlots {
public:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t generation = 1;
    };
    static uint32_t Acquire(Object* o, uint32_t& generation);
    static void Release(uint32_t index);
    // Inline and guard-free: an index test, a generation compare and a load.
    static Object* Get(uint32_t index, uint32_t generation) {
        if (index >= count_) return nullptr;
        const Slot& slot = table_[index];
        return slot.generation == generation ? slot.ptr : nullptr;
    }

private:
    static std::vector<Slot>& slots();
    static std::vector<uint32_t>& freeList();
    // The table's storage, kept in step with slots() (constant-initialised, so reads need no guard).
    static inline Slot* table_ = nullptr;
    static inline uint32_t count_ = 0;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    virtual std::string name() const { return {}; }
    // True between Destroy() and the end of the frame that carries it out.
    virtual bool IsBeingDestroyed() const { return destroyRequested_; }

    uint32_t slotIndex() const { return slot_; }
    uint32_t slotGeneration() const { return generation_; }
    bool alive() const { return slot_ != kNoSlot; }

protected:
    friend class World;
    // Refs read null from here on (the object itself may be freed a little later).
    void ReleaseSlot();
    bool destroyRequested_ = false;
    bool tearingDown_ = false;  // its OnDisable/OnDestroy are running: a second teardown is refused

private:
    static constexpr uint32_t kNoSlot = 0xffffffffu;
    uint32_t slot_ = kNoSlot;
    uint32_t generation_ = 0;
    int instanceId_;
};

// Weak reference: reads null once the object's destruction has taken effect.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Assign(p); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : index_(o.rawIndex()), generation_(o.rawGeneration()) {}

    Ref& operator=(T* p) { Assign(p); return *this; }
    Ref& operator=(std::nullptr_t) { index_ = 0xffffffffu; generation_ = 0; return *this; }

    T* get() const {
        Object* o = ObjectSlots::Get(index_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    // Downcast: null when the object is not a U.
    template <class U>
    Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(get())); }

    uint32_t rawIndex() const { return index_; }
    uint32_t rawGeneration() const { return generation_; }

private:
    void Assign(T* p) {
        if (p && static_cast<const Object*>(p)->alive()) {
            index_ = p->slotIndex();
            generation_ = p->slotGeneration();
        } else {
            index_ = 0xffffffffu;
            generation_ = 0;
        }
    }
    uint32_t index_ = 0xffffffffu;
    uint32_t generation_ = 0;
};

// True when the reference is null or the object is gone (the usual `== null` test of engines).
template <class T>
bool IsGone(const Ref<T>& r) { return r.get() == nullptr; }

}  // namespace engine
