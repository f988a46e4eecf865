/*
 * Forwards an event name to the shared EventManager and exposes that method by name through
 * reflection, so data can bind to it.
 */
#include "kit/MyEvent/EventTrigger.h"

#include "kit/Manager/EventManager.h"

namespace Scripts::TamskGameKit::MyEvent {

void EventTrigger::AE_TriggerEvent(std::string eventName) { Manager::EventManager::Instance().TriggerEvent(eventName); }

void EventTrigger::Reflect(engine::Type<EventTrigger>& t) {
    t.base<engine::Component>().method("AE_TriggerEvent", &EventTrigger::AE_TriggerEvent);
}

}  // namespace Scripts::TamskGameKit::MyEvent
