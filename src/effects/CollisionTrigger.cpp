/*
 * Turns physics callbacks into events and object switching. Collisions and trigger contacts take
 * separate paths with separate latches: each path raises its general event at every contact and
 * its first-contact event once. Only the collision path switches objects and filters by tag.
 */
#include "effects/CollisionTrigger.h"

#include <algorithm>

#include "platform/core/Debug.h"

using namespace engine;

void CollisionTrigger::OnCollisionEnter(const Collision& collision) {
    for (auto& o : activeObj)
        if (GameObject* g = o.get()) g->SetActive(true);
    // This pass runs second, so an object in both lists ends up inactive.
    for (auto& o : disactiveObj)
        if (GameObject* g = o.get()) g->SetActive(false);
    OnCollisionHappen.Invoke(collision);
    GameObject* other = collision.gameObject;
    if (!other || collisionCount != 0) return;
    // An unlisted tag leaves the latch open for a later match; with empty filterTags the
    // first-collision event is never raised.
    if (std::find(filterTags.begin(), filterTags.end(), other->tag()) == filterTags.end()) return;
    // Latched before the call, so a listener that causes another collision cannot raise the event
    // twice.
    collisionCount = 1;
    OnFirstCollisionEnter.Invoke();
}

void CollisionTrigger::OnTriggerEnter(Collider* other) {
    OnColliderHappen.Invoke(other);
    if (other && other->gameObject()) Debug::Log(other->gameObject()->name());
    if (count != 0) return;
    count = 1;
    OnFirstTriggerEnter.Invoke();
}

void CollisionTrigger::Reflect(Type<CollisionTrigger>& t) {
    t.base<Component>()
        .field("activeObj", &CollisionTrigger::activeObj)
        .field("disactiveObj", &CollisionTrigger::disactiveObj)
        .field("filterTags", &CollisionTrigger::filterTags)
        .field("OnFirstTriggerEnter", &CollisionTrigger::OnFirstTriggerEnter)
        .field("OnFirstCollisionEnter", &CollisionTrigger::OnFirstCollisionEnter);
}
