// Triggers a named event of the bus from authored data (animation events, button bindings).
#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace Scripts::TamskGameKit::MyEvent {

class EventTrigger : public engine::Component {
public:
    void AE_TriggerEvent(std::string eventName);

    static void Reflect(engine::Type<EventTrigger>& t);
};

}  // namespace Scripts::TamskGameKit::MyEvent
