// Contacts: the pair table, pairing a step's manifolds into enter, stay and exit events, and
// delivering them to the components' callbacks.
#include "platform/physics/internal/PhysicsInternal.h"
#include <algorithm>

namespace engine {

namespace physics_detail {

uint32_t PairTable::Find(uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.key == key) return s.value;
        if (s.key == 0) return kNone;  // keys are never 0: the higher id of a pair is at least 1
    }
}

void PairTable::Insert(uint64_t key, uint32_t value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Home(key);
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{key, value};
    ++count_;
}

void PairTable::Erase(uint64_t key) {
    if (slots_.empty()) return;
    size_t i = Home(key);
    while (slots_[i].key != key) {
        if (slots_[i].key == 0) return;
        i = (i + 1) & mask_;
    }
    // Backward shift: later entries of the probe run move up so no tombstones are needed.
    for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
        if (slots_[j].key == 0) break;
        size_t home = Home(slots_[j].key);
        // Entry j may fill the hole at i only if its home is not in (i, j] (cyclically).
        if (((j - home) & mask_) >= ((j - i) & mask_)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --count_;
}

void PairTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    size_t n = old.empty() ? 64 : old.size() * 2;
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    shift_ = 64 - (unsigned)__builtin_ctzll(n);
    count_ = 0;
    for (const Slot& s : old)
        if (s.key != 0) Insert(s.key, s.value);
}

}  // namespace physics_detail

void Receivers::Refresh(const GameObject* go) {
    if (go->componentsAdded() == version) return;
    version = go->componentsAdded();
    count = 0;
    overflow = false;
    for (auto& c : go->components()) {
        if (!(c->callbackMask() & callbacks::Contacts)) continue;
        if (count == kInline) {
            overflow = true;
            break;
        }
        list[count++] = c.get();
    }
}

bool PhysicsSystem::Impl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = OwnerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    auto* o1 = OwnerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!o0 || !o1 || !o0->hasShape || !o1->hasShape) return false;
    if (!sys->LayersCollide(o0->layer, o1->layer)) return false;
    const BodyRec* r0 = BodyOfOwner(o0);
    const BodyRec* r1 = BodyOfOwner(o1);
    if (!r0 && !r1) return false;
    if (r0 == r1) return false;
    bool trig0 = !o0->isBody && static_cast<ColRec*>(o0)->trigger;
    bool trig1 = !o1->isBody && static_cast<ColRec*>(o1)->trigger;
    if (trig0 || trig1) return true;
    if (SameCrowd(r0, r1)) return false;
    return (r0 && !r0->kinematic) || (r1 && !r1->kinematic);
}

ColRec* PhysicsSystem::Impl::Resolve(Owner* o, int index) {
    if (!o) return nullptr;
    if (o->sole) return o->sole;
    if (!o->isBody) return static_cast<ColRec*>(o);
    auto* b = static_cast<BodyRec*>(o);
    if (b->solids.empty()) return nullptr;
    if (!b->compound) return b->solids[0];
    return index >= 0 && (size_t)index < b->solids.size() ? b->solids[(size_t)index] : nullptr;
}

// ---- bookkeeping ----
uint32_t PhysicsSystem::Impl::AddPair(ColRec* a, ColRec* b, uint64_t key, bool trigger) {
    uint32_t slot;
    if (!freePairs.empty()) {
        slot = freePairs.back();
        freePairs.pop_back();
    } else {
        if (pairs.size() == pairs.capacity()) {
            // The lists that hold at most one entry per pair grow with the pool, not on their own
            // later (the free list, for one, peaks when many pairs have just ended).
            const size_t room = std::max<size_t>(64, pairs.capacity() * 2);
            pairs.reserve(room);
            freePairs.reserve(room);
            order.reserve(room);
            events.reserve(room);
        }
        slot = (uint32_t)pairs.size();
        pairs.emplace_back();
    }
    Pair& p = pairs[slot];
    p = Pair{};
    p.key = key;
    p.a = a;
    p.b = b;
    p.ca = a->c;
    p.cb = b->c;
    p.refA = a->ref;
    p.refB = b->ref;
    p.trigger = trigger;
    CacheBodies(p);
    pairIndex.Insert(key, slot);
    order.push_back(slot);
    ++a->pairCount;
    ++b->pairCount;
    return slot;
}

btRigidBody* PhysicsSystem::Impl::BtBodyOf(const ColRec* r) { return r->body ? r->body->body.get() : nullptr; }

void PhysicsSystem::Impl::CacheBodies(Pair& p) {
    p.rules = rules;
    p.bodyA = BtBodyOf(p.a);
    p.bodyB = BtBodyOf(p.b);
}

void PhysicsSystem::Impl::ForgetPair(uint32_t slot) {
    Pair& p = pairs[slot];
    --p.a->pairCount;
    --p.b->pairCount;
    pairIndex.Erase(p.key);
    p.a = p.b = nullptr;
    freePairs.push_back(slot);
}

void PhysicsSystem::Impl::RemovePairsOf(ColRec* r) {
    if (r->pairCount == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const Pair& p = pairs[order[i]];
        if (p.a == r || p.b == r) {
            ForgetPair(order[i]);
            continue;
        }
        order[out++] = order[i];
    }
    order.resize(out);
}

bool PhysicsSystem::Impl::Qualifies(const ColRec* a, const ColRec* b, bool& trigger) {
    const BodyRec* ra = a->body;
    const BodyRec* rb = b->body;
    if (ra && ra == rb) return false;
    trigger = a->trigger || b->trigger;
    if (trigger) return ra || rb;
    if (SameCrowd(ra, rb)) return false;
    return (ra && !ra->kinematic) || (rb && !rb->kinematic);
}

void PhysicsSystem::Impl::FindContacts() {
    ++step;
    events.clear();
    eventPoints.clear();
    const int n = dispatcher.getNumManifolds();
    if (hints.size() < (size_t)n) hints.resize((size_t)n);
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        Owner* o0 = OwnerOf(m->getBody0());
        Owner* o1 = OwnerOf(m->getBody1());
        ManifoldHint& hint = hints[(size_t)i];
        uint32_t slot = hint.manifold == m ? hint.slot : PairTable::kNone;
        ColRec* last0 = nullptr;  // points of one manifold nearly always name the same pair
        ColRec* last1 = nullptr;
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColRec* c0 = Resolve(o0, pt.m_index0);
            ColRec* c1 = Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0 != last0 || c1 != last1) {
                const Pair* h = slot != PairTable::kNone ? &pairs[slot] : nullptr;
                if (!h || !((h->a == c0 && h->b == c1) || (h->a == c1 && h->b == c0))) {
                    const uint64_t key = PairKey(c0->id, c1->id);
                    slot = pairIndex.Find(key);
                    if (slot == PairTable::kNone) {
                        if (pt.getDistance() > 0) continue;
                        bool trigger = false;
                        if (!Qualifies(c0, c1, trigger)) continue;
                        bool lowFirst = c0->id < c1->id;
                        slot = AddPair(lowFirst ? c0 : c1, lowFirst ? c1 : c0, key, trigger);
                    }
                }
                last0 = c0;
                last1 = c1;
                hint = ManifoldHint{m, slot};
            }
            Pair& p = pairs[slot];
            if (p.seen != step) {
                // A new contact needs touching; one that exists lasts while Bullet keeps the manifold
                // point, so bodies resting on each other do not flicker in and out.
                if (!p.entered && pt.getDistance() > 0) continue;
                if (p.rules != rules) {
                    bool trigger = false;
                    if (!Qualifies(p.a, p.b, trigger)) continue;  // e.g. both just turned kinematic
                    p.trigger = trigger;
                    CacheBodies(p);
                }
                p.seen = step;
                p.firstPoint = (uint32_t)eventPoints.size();
                p.pointCount = 0;
            }
            if (!p.trigger && pt.getDistance() <= 0) {
                if (p.firstPoint + p.pointCount != eventPoints.size()) {
                    // Points from a second manifold of the same pair: move its points to the end.
                    const uint32_t from = p.firstPoint;
                    p.firstPoint = (uint32_t)eventPoints.size();
                    for (uint32_t k = 0; k < p.pointCount; ++k) {
                        ContactPoint copy = eventPoints[from + k];
                        eventPoints.push_back(copy);
                    }
                }
                // Bullet's normal points from body1 towards body0.
                bool aIs0 = p.a == c0;
                ContactPoint& cp = eventPoints.emplace_back();
                cp.thisCollider = p.ca;
                cp.otherCollider = p.cb;
                cp.separation = pt.getDistance();
                cp.point = FromBt(aIs0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                cp.normal = FromBt(aIs0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
                ++p.pointCount;
            }
        }
    }
    // Diff, in the order the pairs began: seen this step -> enter or stay; not seen -> exit.
    size_t out = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t slot = order[i];
        Pair& p = pairs[slot];
        Event& e = events.emplace_back();
        e.trigger = p.trigger;
        e.a = p.refA;
        e.b = p.refB;
        e.recA = p.a;
        e.recB = p.b;
        if (!p.trigger) {  // only collisions report velocities
            if (p.rules != rules) CacheBodies(p);
            e.velA = p.bodyA ? FromBt(p.bodyA->getLinearVelocity()) : Vector3{};
            e.velB = p.bodyB ? FromBt(p.bodyB->getLinearVelocity()) : Vector3{};
        }
        if (p.seen == step) {
            e.kind = p.entered ? Event::Stay : Event::Enter;
            e.firstPoint = p.firstPoint;
            e.pointCount = p.pointCount;
            p.entered = true;
            order[out++] = slot;
        } else {
            e.kind = Event::Exit;
            e.firstPoint = e.pointCount = 0;
            ForgetPair(slot);
        }
    }
    order.resize(out);
}

bool PhysicsSystem::Impl::Live(Collider* c) { return c && c->rec_ != nullptr; }

// The collider an event side names, if it is still registered, and its record. A record not
// removed since the event was made answers without a look at the collider; otherwise the
// collider is looked up again (it may have been registered anew meanwhile).
Collider* PhysicsSystem::Impl::Current(const Ref<Collider>& ref, ColRec* rec) {
    if (!rec->removed) return rec->c;
    Collider* c = ref.get();
    return Live(c) ? c : nullptr;
}

// Snapshots the components of `go` that override a contact callback (the others would do nothing).
void PhysicsSystem::Impl::CollectReceivers(GameObject* go) {
    for (auto& c : go->components())
        if (c->callbackMask() & callbacks::Contacts) scratch.emplace_back(c.get());
}

void PhysicsSystem::Impl::CollectReceivers(ColRec* r) {
    r->receivers.Refresh(r->go);
    if (r->receivers.overflow) return CollectReceivers(r->go);
    scratch.insert(scratch.end(), r->receivers.list, r->receivers.list + r->receivers.count);
}

// Calls the receivers in scratch[begin, end).
void PhysicsSystem::Impl::Call(size_t begin, size_t end, const Event& e, Side self, Side other, const Collision* col) {
    for (size_t i = begin; i < end; ++i) {
        // A callback may switch off or destroy either side: the contact then ends here.
        Collider* otherNow = Current(other.ref, other.rec);
        if (!Current(self.ref, self.rec) || !otherNow) return;
        Component* c = scratch[i].get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (e.trigger) {
            switch (e.kind) {
                case Event::Enter: c->OnTriggerEnter(otherNow); break;
                case Event::Stay: c->OnTriggerStay(otherNow); break;
                case Event::Exit: c->OnTriggerExit(otherNow); break;
            }
        } else {
            switch (e.kind) {
                case Event::Enter: c->OnCollisionEnter(*col); break;
                case Event::Stay: c->OnCollisionStay(*col); break;
                case Event::Exit: c->OnCollisionExit(*col); break;
            }
        }
    }
}

bool PhysicsSystem::Impl::Receives(const GameObject* go) {
    for (auto& c : go->components())
        if (c->callbackMask() & callbacks::Contacts) return true;
    return false;
}

// One side of an event: to the collider's object and, if different, its rigid body's object.
void PhysicsSystem::Impl::DeliverSide(const Event& e, Side selfSide, Side otherSide, bool flip) {
    Collider* self = Current(selfSide.ref, selfSide.rec);
    Collider* other = Current(otherSide.ref, otherSide.rec);
    if (!self || !other) return;
    auto* selfRec = selfSide.rec->removed ? static_cast<ColRec*>(self->rec_) : selfSide.rec;
    auto* otherRec = otherSide.rec->removed ? static_cast<ColRec*>(other->rec_) : otherSide.rec;
    GameObject* bodyGo = selfRec->bodyGo;
    // Stack discipline: what this side pushes is popped when it returns, even past a nested step.
    const size_t begin = scratch.size();
    struct Pop {
        std::vector<Ref<Component>>& v;
        size_t n;
        ~Pop() { v.resize(n); }
    } pop{scratch, begin};
    CollectReceivers(selfRec);
    const size_t end = scratch.size();
    if (end == begin && !(bodyGo && Receives(bodyGo))) return;
    Collision col;
    // The contact list lends its room to the collision and takes it back after the calls.
    col.contacts.swap(sidePoints);
    struct GiveBack {
        std::vector<ContactPoint>& mine;
        Collision& col;
        ~GiveBack() { mine.swap(col.contacts); }
    } giveBack{sidePoints, col};
    if (!e.trigger) {
        col.collider = other;
        col.rigidbody = otherRec->rigidbody;
        col.gameObject = otherRec->go;
        col.transform = otherRec->t;
        // assign() would grow the room to the exact count, one allocation per new largest count.
        if (col.contacts.capacity() < e.pointCount) col.contacts.reserve(std::max<size_t>(8, 2 * e.pointCount));
        col.contacts.assign(eventPoints.begin() + e.firstPoint, eventPoints.begin() + e.firstPoint + e.pointCount);
        if (flip)
            for (auto& cp : col.contacts) {
                cp.normal = -cp.normal;
                std::swap(cp.thisCollider, cp.otherCollider);
            }
        col.relativeVelocity = flip ? e.velB - e.velA : e.velA - e.velB;
    }
    Ref<GameObject> bodyObj = bodyGo;
    Call(begin, end, e, selfSide, otherSide, &col);
    if (GameObject* bo = bodyObj.get()) {
        CollectReceivers(bo);
        Call(end, scratch.size(), e, selfSide, otherSide, &col);
    }
}

PhysicsSystem::Impl::DeliveryScope::DeliveryScope(Impl& impl) : m(impl) { ++m.delivering; }

PhysicsSystem::Impl::DeliveryScope::~DeliveryScope() {
    if (--m.delivering > 0) return;
    for (ColRec* r : m.doomed) delete r;
    m.doomed.clear();
}

void PhysicsSystem::Impl::Deliver() {
    // By index: the list is not touched by callbacks, but stays valid if a step ever nests.
    for (size_t i = 0; i < events.size(); ++i) {
        Event e = events[i];
        DeliverSide(e, Side{e.a, e.recA}, Side{e.b, e.recB}, false);
        DeliverSide(e, Side{e.b, e.recB}, Side{e.a, e.recA}, true);
    }
}

}  // namespace engine
