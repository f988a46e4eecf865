/*
 * Checks an event bus on which listeners wait under a name and are used up by the next trigger of
 * that name. Each listener made by the fixture adds a word to heard, so the tests read both the
 * order and the number of calls from that list. The last test reaches the bus through a component
 * instead of calling it directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "kit/Manager/EventManager.h"
#include "kit/MyEvent/EventTrigger.h"
#include "kit/RegisterKitTypes.h"

using Scripts::TamskGameKit::Manager::EventManager;
using Scripts::TamskGameKit::MyEvent::EventTrigger;

namespace {

class EventManagerTest : public testing_support::TestWorld {
protected:
    static EventManager& bus() { return EventManager::Instance(); }
    std::vector<std::string> heard;
    // The word is copied into the listener, which runs long after this call has returned.
    EventManager::Listener Hear(std::string what) {
        return [this, what] { heard.push_back(what); };
    }
};

TEST_F(EventManagerTest, ATriggerConsumesItsListeners) {
    bus().TriggerEvent("win");  // nobody listens: nothing happens
    EXPECT_TRUE(heard.empty());
    bus().RegisterListener("win", Hear("a"));
    bus().RegisterListener("win", Hear("b"));
    bus().RegisterListener("lose", Hear("c"));
    bus().TriggerEvent("win");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    // The whole entry is removed, so the second trigger of "win" adds nothing to the two words
    // heard.
    EXPECT_EQ(bus().listenerDict.count("win"), 0u);
    bus().TriggerEvent("win");
    EXPECT_EQ(heard.size(), 2u);
    bus().RegisterListener("win", Hear("a2"));
    bus().TriggerEvent("win");
    EXPECT_EQ(heard.back(), "a2");
    bus().TriggerEvent("Lose");  // exact names
    EXPECT_EQ(heard.size(), 3u);
    bus().TriggerEvent("lose");
    EXPECT_EQ(heard.back(), "c");
}

// Registrations are not merged, even when they hold the same listener.
TEST_F(EventManagerTest, TheSameListenerRunsOncePerRegistration) {
    auto l = Hear("x");
    bus().RegisterListener("e", l);
    bus().RegisterListener("e", l);
    bus().TriggerEvent("e");
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(EventManagerTest, ListenersMayUseTheirOwnNameWhileItRuns) {
    // The running trigger owns its list: a new registration belongs to the next trigger, even a nested one.
    bus().RegisterListener("e", [this] {
        heard.push_back("first");
        bus().RegisterListener("e", Hear("later"));
        bus().TriggerEvent("e");
    });
    bus().RegisterListener("e", Hear("second"));
    bus().TriggerEvent("e");
    // The nested trigger runs "later" at once, before the outer trigger goes on to "second" from
    // the list it took.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "later", "second"}));
    bus().TriggerEvent("e");
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(EventManagerTest, TriggerComponentCallsTheBusByName) {
    // The method is called by its text name, which the registry knows only after this
    // registration.
    RegisterKitTypes(engine::TypeRegistry::Get());
    auto* go = engine::GameObject::Create("Trigger");
    auto* t = go->AddComponent<EventTrigger>();
    bus().RegisterListener("door", Hear("door"));
    ASSERT_TRUE(engine::TypeRegistry::Get().Call(t, "AE_TriggerEvent", std::string("door")));
    EXPECT_EQ(heard, (std::vector<std::string>{"door"}));
}

}  // namespace
