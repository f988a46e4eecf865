/*
 * Holds listeners under an event name in registration order and, on a trigger, moves them out of
 * the dictionary and calls each once.
 */
#include "kit/Manager/EventManager.h"

#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Manager {

EventManager& EventManager::Instance() { return engine::World::Current()->Service<EventManager>(); }

void EventManager::RegisterListener(const std::string& key, Listener listener) {
    listenerDict[key].push_back(std::move(listener));
}

void EventManager::TriggerEvent(const std::string& eventName) {
    auto it = listenerDict.find(eventName);
    if (it == listenerDict.end()) return;
    std::vector<Listener> listeners = std::move(it->second);
    listenerDict.erase(it);
    // Iterating the local vector lets listeners change listenerDict freely. Empty functions are
    // skipped because calling one throws.
    for (auto& l : listeners)
        if (l) l();
}

}  // namespace Scripts::TamskGameKit::Manager
