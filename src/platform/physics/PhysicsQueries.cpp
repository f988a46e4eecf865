// Ray and overlap queries, and the Physics statics over the current world.
#include "platform/physics/internal/PhysicsInternal.h"
#include <algorithm>
#include <unordered_set>

namespace engine {

// ---- queries ----

namespace {

// Runs ray and overlap queries against the Bullet world and forwards the static Physics calls to
// the current world's system. Each query syncs transforms first, then hands Bullet a collector.
// The collector rejects whole objects by their owner's layer, then resolves each reported shape
// index to a collider record and tests that collider's own layer. Afterwards the query turns the
// collected data into engine results: the nearest hit, hits sorted by distance, or colliders in
// the order they were found.
struct RayHitCollector : btCollisionWorld::RayResultCallback {
    int mask;
    bool all;
    struct Hit {
        ColRec* rec;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    RayHitCollector(int layerMask, bool collectAll) : mask(layerMask), all(collectAll) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = PhysicsSystem::Impl::OwnerOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!o || !o->hasShape) return false;
        // Layer 3 with mask 8 gives 8 >> 3 = 1 and passes. The & 31 keeps the shift inside the
        // width of an int.
        return (mask >> (o->layer & 31)) & 1;
    }
    // Bullet clips the rest of the ray to the returned fraction. A rejected hit therefore returns
    // the current m_closestHitFraction, so it cannot hide a valid collider behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* o = PhysicsSystem::Impl::OwnerOf(r.m_collisionObject);
        // For a compound shape Bullet passes the child index in m_triangleIndex. Without shape
        // info, -1 says that no part was named.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColRec* rec = PhysicsSystem::Impl::Resolve(o, index);
        // Compound children have their own layers.
        if (!rec || !((mask >> (rec->c->gameObject()->layer() & 31)) & 1)) return m_closestHitFraction;
        // Bullet may report the normal in the object's space; the basis rotates it into world
        // space.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({rec, (float)r.m_hitFraction, n});
        // Collecting all hits leaves m_closestHitFraction untouched, so farther objects are still
        // reported.
        if (all) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    int mask;
    const btCollisionObject* query;
    std::vector<Collider*> found;
    std::unordered_set<Collider*> seen;
    OverlapCollector(int layerMask, const btCollisionObject* q) : mask(layerMask), query(q) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj == query) return false;
        auto* o = PhysicsSystem::Impl::OwnerOf(obj);
        return o && o->hasShape && ((mask >> (o->layer & 31)) & 1);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // A positive distance means the shapes are near but still apart, which is not an overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may hand over the pair in either order, so find the side that is not the probe.
        bool otherIs1 = w0->getCollisionObject() == query;
        const btCollisionObjectWrapper* w = otherIs1 ? w1 : w0;
        int index = otherIs1 ? index1 : index0;
        // When the contact itself names no part, fall back to the index carried by the wrapper.
        if (index < 0) index = w->m_index;
        ColRec* rec = PhysicsSystem::Impl::Resolve(PhysicsSystem::Impl::OwnerOf(w->getCollisionObject()), index);
        if (!rec || !((mask >> (rec->c->gameObject()->layer() & 31)) & 1)) return 0;
        // A pair can yield several contact points; the set lets the collider into the list once,
        // at its first contact.
        if (seen.insert(rec->c).second) found.push_back(rec->c);
        return 0;
    }
};

}  // namespace

bool PhysicsSystem::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    SyncTransforms();
    // The ray needs a finite end point, so an infinite or NaN distance becomes 1e6. A zero or
    // negative one is a miss and leaves hit untouched.
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    if (dist <= 0) return false;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * dist);
    RayHitCollector cb(layerMask, false);
    impl_->world.rayTest(from, to, cb);
    if (cb.hits.empty()) return false;
    // Bullet need not visit objects from near to far. Hits at 0.8 and then 0.3 are both stored,
    // and the smaller fraction wins.
    auto best = std::min_element(cb.hits.begin(), cb.hits.end(),
                                 [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    hit.collider = best->rec->c;
    // The fraction runs from 0 to 1 along the cast: 0.25 of a 40 unit ray gives 10.
    hit.distance = best->fraction * dist;
    hit.point = ray.GetPoint(hit.distance);
    hit.normal = FromBt(best->normal.normalized());
    return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    SyncTransforms();
    std::vector<RaycastHit> out;
    float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    if (dist <= 0) return out;
    RayHitCollector cb(layerMask, true);
    impl_->world.rayTest(ToBt(ray.origin), ToBt(ray.origin + ray.direction * dist), cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    std::unordered_set<Collider*> seen;  // one object can report several hits
    for (auto& h : cb.hits) {
        // The hits are sorted, so the first entry for a collider is its nearest. A at 0.2, B at
        // 0.5 and A at 0.6 come out as A at 0.2 and B at 0.5.
        if (!seen.insert(h.rec->c).second) continue;
        RaycastHit r;
        r.collider = h.rec->c;
        r.distance = h.fraction * dist;
        r.point = ray.GetPoint(r.distance);
        r.normal = FromBt(h.normal.normalized());
        out.push_back(r);
    }
    return out;
}

std::vector<Collider*> PhysicsSystem::Overlap(btCollisionShape& shape, const Vector3& center, const Quaternion& rot,
                                              int layerMask) {
    SyncTransforms();
    // The probe lives on the stack and is never added to the world; it only borrows the caller's
    // shape for the duration of the test.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(ToBt(rot), ToBt(center)));
    OverlapCollector cb(layerMask, &probe);
    impl_->world.contactTest(&probe, cb);
    // found is a member of cb, so it would be copied on return without the explicit move.
    return std::move(cb.found);
}

// ---------------------------------------------------------------------------------------------
// Physics statics

static PhysicsSystem& CurrentPhysics() { return World::Current()->GetSystem<PhysicsSystem>(); }

// These statics need a current world. The system is looked up on each call, so they follow a
// change of current world.
Vector3 Physics::gravity() { return CurrentPhysics().gravity(); }
void Physics::set_gravity(const Vector3& g) { CurrentPhysics().set_gravity(g); }

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    return CurrentPhysics().Raycast(ray, hit, maxDistance, layerMask);
}
bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit hit;
    return CurrentPhysics().Raycast(ray, hit, maxDistance, layerMask);
}
std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    return CurrentPhysics().RaycastAll(ray, maxDistance, layerMask);
}
std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask) {
    // A zero or negative radius becomes a tiny sphere, which makes the query act as a point test.
    btSphereShape s(std::max(radius, 1e-4f));
    return CurrentPhysics().Overlap(s, center, Quaternion::identity(), layerMask);
}
std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                                           int layerMask) {
    // Negative extents count by their size, and each axis is kept at 1e-4 or more so the box never
    // becomes flat.
    btVector3 h = ToBt(Vector3::Max(Abs(halfExtents), Vector3(1e-4f, 1e-4f, 1e-4f)));
    btBoxShape s(h);
    // The margin is a quarter of the thinnest half extent, capped at 0.04, so it cannot swallow a
    // thin box. Half extents of 1, 0.08 and 1 give 0.02; a unit cube of half extent 1 gets 0.04.
    s.setMargin(std::min(0.04f, std::min(h.x(), std::min(h.y(), h.z())) * 0.25f));
    return CurrentPhysics().Overlap(s, center, orientation, layerMask);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { CurrentPhysics().IgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) { return !CurrentPhysics().LayersCollide(a, b); }
void Physics::SyncTransforms() { CurrentPhysics().SyncTransforms(); }

// A hit without a collider yields null here and in rigidbody().
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

}  // namespace engine
