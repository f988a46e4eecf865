// A test world with the game's component types registered, as the game registers them at start.
#pragma once

#include "RegisterGameTypes.h"
#include "TestWorld.h"

namespace testing_support {

class GameWorld : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterGameTypes();
    }
};

}  // namespace testing_support
