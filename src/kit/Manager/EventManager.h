// A bus of named events without arguments; a trigger consumes the listeners it calls.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Scripts::TamskGameKit::Manager {

class EventManager {
public:
    using Listener = std::function<void()>;

    static EventManager& Instance();

    std::map<std::string, std::vector<Listener>> listenerDict;

    void RegisterListener(const std::string& key, Listener listener);
    // The name's registrations are taken off the bus before they run, so a listener that registers
    // for the same name waits for the next trigger, and one that triggers it again finds nothing.
    void TriggerEvent(const std::string& eventName);
};

}  // namespace Scripts::TamskGameKit::Manager
