// Inside of the tweening library: the per-world system that owns and steps every tween.
// Game code uses Tween.h; this header is for the library itself, its tests and benchmarks, and
// is left out of the engine's public include root.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/Tween.h"

namespace engine {

namespace tween_detail {

constexpr uint32_t kNone = 0xffffffffu;
constexpr double kTol = World::kTimeTolerance;

// Grows in fixed chunks so elements never move while they are in use (callbacks may create
// tweens while a tween is being stepped).
template <class T, unsigned Bits = 10>
class ChunkedVector {
public:
    static constexpr size_t kChunk = size_t(1) << Bits;
    T& operator[](size_t i) { return chunks_[i >> Bits][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return chunks_[i >> Bits][i & (kChunk - 1)]; }
    size_t size() const { return size_; }
    T& grow() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
        return (*this)[size_++];
    }
    void shrink(size_t n) { size_ = n; }
    size_t capacity() const { return chunks_.size() * kChunk; }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t size_ = 0;
};

// Pool of values with stable indices and a free list (setters, getters, cold records).
template <class T>
class SlotPool {
public:
    uint32_t Take() {
        if (!free_.empty()) {
            uint32_t i = free_.back();
            free_.pop_back();
            return i;
        }
        items_.grow();
        return (uint32_t)items_.size() - 1;
    }
    void Give(uint32_t i) { free_.push_back(i); }
    T& operator[](uint32_t i) { return items_[i]; }
    size_t live() const { return items_.size() - free_.size(); }

private:
    ChunkedVector<T, 9> items_;
    std::vector<uint32_t> free_;
};

inline void Put(float* f, const Vector3& v) { f[0] = v.x; f[1] = v.y; f[2] = v.z; }
inline void Put(float* f, const Quaternion& q) { f[0] = q.x; f[1] = q.y; f[2] = q.z; f[3] = q.w; }
inline void Put(float* f, const Color& c) { f[0] = c.r; f[1] = c.g; f[2] = c.b; f[3] = c.a; }

enum class Kind : uint8_t { Float, FloatField, Vec2, Vec3, Color, Quat, Move, Scale, RotQuat, RotEuler, RotAdd, Jump, Path, Sequence };

inline bool IsTransformKind(Kind k) { return k >= Kind::Move && k <= Kind::Path; }

// State a tween is in, read by the frame loop for every tween.
namespace flag {
constexpr uint16_t Playing = 1, Started = 2, Complete = 4, Backwards = 8, Nested = 16, Dead = 32, IgnoreTimeScale = 64,
                   HasUpdateCb = 128,
                   Yoyo = 256,       // loops go back and forth
                   Delayed = 512,    // delay left to wait (delayLeft > 0)
                   HasTarget = 1024; // ends quietly once its target is destroyed
}
// How a tween was set up; read when it starts or is applied the slow way.
namespace opt {
constexpr uint8_t AutoKill = 1, Local = 2, FixedFrom = 4, SpeedBased = 8, Relative = 16, WorldAxis = 32;
}

constexpr size_t kLanes = 1024;

// Flags, kind and ease side by side, so a pass over many tweens can test them as one word.
struct State {
    uint16_t flags = 0;
    Kind kind = Kind::Float;
    Ease ease = kDefaultEase;
};
static_assert(sizeof(State) == 4);

// What a tween writes.
union Out {
    float* field;                     // FloatField: the value written, no setter call
    std::function<void(float)>* set;  // Float: its setter in the pool
    Transform* tr;                    // transform kinds: valid while the target reads non-null
};

// The parts of kLanes tweens the frame loop reads, as arrays in creation order, so a run of
// float-field tweens steps in straight passes the compiler vectorizes.
struct alignas(64) HotBlock {
    double pos[2][kLanes];   // time inside the current loop, in pos[cur]; a bulk step writes the other
    float duration[kLanes];  // one loop
    float from[kLanes];      // one-value kinds (Float, FloatField); the others keep theirs in Rec
    float to[kLanes];
    Out out[kLanes];
    State state[kLanes];
    uint32_t cur = 0;
    // Which lanes may take the bulk step (non-zero: not), how many may, and with which ease;
    // worked out again only after a state or duration here may have changed (statesChanged: set
    // by every access to a lane's flags, kind, ease or duration and when a tween is made or moved).
    uint32_t unfit[kLanes];
    uint32_t fitLanes = 0;
    Ease bulkEase = kDefaultEase;
    bool statesChanged = true;
};

// One block's new values, and per lane whether its bulk step is off (an end or a clamp reached).
struct FloatScratch {
    float value[kLanes];
    uint32_t edge[kLanes];
};

// One tween's lane in its block.
struct Hot {
    HotBlock* b;
    uint32_t k;
    double& pos() const { return b->pos[b->cur][k]; }
    float& duration() const { b->statesChanged = true; return b->duration[k]; }
    float& from() const { return b->from[k]; }
    float& to() const { return b->to[k]; }
    uint16_t& flags() const { b->statesChanged = true; return b->state[k].flags; }
    Kind& kind() const { b->statesChanged = true; return b->state[k].kind; }
    Ease& ease() const { b->statesChanged = true; return b->state[k].ease; }
    float*& field() const { return b->out[k].field; }
    std::function<void(float)>*& set() const { return b->out[k].set; }
    Transform*& tr() const { return b->out[k].tr; }
};

// The rest of a tween's state.
struct Rec {
    HotBlock* block = nullptr;  // its hot part: lane `lane` of `block`, at the same index as this Rec
    uint32_t lane = 0;
    float delay = 0;         // as set
    float delayLeft = 0;
    int32_t loops = 1;       // -1: endless
    int32_t loopIdx = 0;     // loops finished
    uint32_t slot = kNone;   // handle slot
    uint32_t cold = kNone;   // Cold record (callbacks, sequence, path)
    uint32_t setter = kNone; // setter pool index for generic kinds
    uint32_t getter = kNone;
    uint8_t opts = 0;
    uint8_t axisMask = 7;    // moves and scales: which axes are written
    Ref<Object> target;
    float from[4] = {0, 0, 0, 0};  // kinds of more than one value
    float to[4] = {0, 0, 0, 0};
    float extra[2] = {0, 0};  // jumps: power and count

    Hot hot() const { return {block, lane}; }
};

struct Child {
    uint32_t slot;
    uint32_t generation;
    double start;
};
struct TimedCallback {
    double time;
    TweenCallback fn;
};

// Rarely touched state, only for tweens that need it.
struct Cold {
    TweenCallback cb[8];
    std::string id;
    // sequences
    std::vector<Child> children;
    std::vector<TimedCallback> callbacks;
    double cursor = 0;
    double lastStart = 0;
    bool fresh = true;  // at the start of a loop: callbacks at the cursor still due
    bool pendingRewind = false;
    // paths
    std::vector<Vector3> wps;
    std::vector<float> lengths;  // cumulative length at each sample
    float pathLength = 0;
    PathType pathType = PathType::Linear;
    PathMode pathMode = PathMode::Full3D;
    int resolution = 10;
    float lookAhead = 0;
    bool lookAt = false;

    void Reset();
};

}  // namespace tween_detail

class TweenSystem : public WorldSystem {
public:
    explicit TweenSystem(World& w);
    ~TweenSystem() override;
    void TweenPhase(float deltaTime) override;

    // Current world's system, made on first use.
    static TweenSystem& Get();
    static TweenSystem* Find();

    size_t aliveCount() const { return alive_; }
    size_t playingCount() const;
    size_t storedCount() const { return recs_.size(); }

    // ---- used by Tween.cpp ----
    using Rec = tween_detail::Rec;
    using Hot = tween_detail::Hot;
    using Id = tween_detail::Id;
    Id Create(tween_detail::Kind kind, Rec*& out);
    Rec* Resolve(Id id);
    tween_detail::Cold& ColdOf(Rec& r);
    uint32_t SlotOf(const Rec& r) const { return r.slot; }
    uint32_t GenerationOf(const Rec& r) const { return slots_[r.slot].generation; }

    void Play(Rec& r);
    void Pause(Rec& r);
    void Rewind(Rec& r, bool fire);
    void CompleteRec(Rec& r);
    void KillRec(Rec& r, bool fireKill);
    void GotoRec(Rec& r, double t, bool andPlay);
    double FullDuration(const Rec& r) const;
    double FullPosition(const Rec& r) const;
    void AddToSequence(Rec& seq, Id child, double at, int where);  // where: 0 append/insert, 1 prepend
    void SetTarget(Rec& r, Object* target);
    void SetDelayLeft(Rec& r, float seconds);
    template <class F> int ForEachRoot(F&& f);

    tween_detail::SlotPool<std::function<void(float)>> setF;
    tween_detail::SlotPool<std::function<float()>> getF;
    tween_detail::SlotPool<std::function<void(Vector2)>> setV2;
    tween_detail::SlotPool<std::function<Vector2()>> getV2;
    tween_detail::SlotPool<std::function<void(Vector3)>> setV3;
    tween_detail::SlotPool<std::function<Vector3()>> getV3;
    tween_detail::SlotPool<std::function<void(Color)>> setC;
    tween_detail::SlotPool<std::function<Color()>> getC;
    tween_detail::SlotPool<std::function<void(Quaternion)>> setQ;
    tween_detail::SlotPool<std::function<Quaternion()>> getQ;

private:
    struct Slot {
        uint32_t dense = tween_detail::kNone;
        uint32_t generation = 0;
    };
    void StepBlock(tween_detail::HotBlock& b, size_t base, size_t count, float dt, float udt);
    void StepLanes(tween_detail::HotBlock& b, size_t base, size_t begin, size_t end, float dt, float udt);
    void Step(Rec& r, double dt);
    void Forward(Rec& r, double dt, bool root);
    void Backward(Rec& r, double dt, bool root);
    void Start(Rec& r, bool nested);
    void Apply(Rec& r);
    void ApplyTweener(Rec& r, float e);
    void SeqGoto(Rec& seq, double t);
    void SeekChild(Rec& c, double local);
    void Fire(Rec& r, tween_detail::Cb which);
    bool Gone(Rec& r) const;
    void Finish(Rec& r, bool root);
    void RewindMembers(Rec& r);
    void Compact();
    void ReleaseRec(Rec& r);

    World& world_;
    std::vector<std::unique_ptr<tween_detail::HotBlock>> blocks_;  // tween i: lane i % kLanes of block i / kLanes
    tween_detail::ChunkedVector<Rec> recs_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    tween_detail::SlotPool<tween_detail::Cold> cold_;
    std::unique_ptr<tween_detail::FloatScratch> scratch_;
    size_t alive_ = 0;
    size_t dead_ = 0;
    int silent_ = 0;     // > 0: jumps (Complete, Rewind, Goto) run no inner callbacks
    bool lost_ = false;  // a tween met a destroyed target during the current step
    // Counts tweens made and looked up (every handle operation and facade call does one): a bulk
    // step that called game code (a callback) starts over when this moved.
    uint64_t touches_ = 0;
};

template <class F>
int TweenSystem::ForEachRoot(F&& f) {
    ++touches_;
    int n = 0;
    const size_t count = recs_.size();
    for (size_t i = 0; i < count; ++i) {
        Rec& r = recs_[i];
        if (r.hot().flags() & (tween_detail::flag::Dead | tween_detail::flag::Nested)) continue;
        if (f(r)) ++n;
    }
    return n;
}

}  // namespace engine
