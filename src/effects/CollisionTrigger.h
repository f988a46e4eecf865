// Relays contacts: switches listed objects at every collision and raises two first-contact events.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

using CollisionTriggerEvent = engine::Event<void(const engine::Collision&)>;
using ColliderTriggerEvent = engine::Event<void(engine::Collider*)>;

class CollisionTrigger : public engine::Component {
public:
    // Switched at every collision, whatever the other object's tag; the filter guards only
    // OnFirstCollisionEnter.
    std::vector<engine::Ref<engine::GameObject>> activeObj;
    std::vector<engine::Ref<engine::GameObject>> disactiveObj;
    // One exact match is enough to qualify.
    std::vector<std::string> filterTags;
    engine::BindableEvent OnFirstTriggerEnter;
    engine::BindableEvent OnFirstCollisionEnter;

    // These two are left out of Reflect, unlike the first-contact events, so they are connected
    // from code.
    CollisionTriggerEvent OnCollisionHappen;
    ColliderTriggerEvent OnColliderHappen;
    // A latch rather than a tally: 0 until the first-contact event is raised, then 1. The same
    // holds for count.
    int collisionCount = 0;
    int count = 0;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;

    static void Reflect(engine::Type<CollisionTrigger>& t);
};
