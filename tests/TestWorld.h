// Shared fixture: a fresh world per test, a temporary save folder, fixed stepping, captured log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/math/Math.h"

namespace testing_support {

std::string SourceDir();
// A new empty folder under the system temp folder, removed by the fixture.
std::string MakeTempDir(const std::string& prefix);

class TestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new run over the same save folder: the old world and its settings store are closed first.
    void ReopenWorld();
    // Steps `n` frames of `dt` seconds.
    void StepFrames(int n, float dt = 1.0f / 60.0f);
    // Steps 60 Hz frames until `s` more seconds of unscaled time have passed.
    void StepSeconds(double s);
    bool Logged(const std::string& text) const { return log->Contains(text); }
    size_t LoggedCount(const std::string& text) const { return log->Count(text); }
    bool LoggedAt(engine::LogType type, const std::string& text) const;
    // Folder holding this test's JSON fixtures (tests/<dir>/fixtures) when used with data roots.
    std::string FixtureDir(const std::string& rel) const { return SourceDir() + "/tests/" + rel; }

    // Pointer injection (pixels, bottom-left origin): each queues one event and steps one frame.
    void PointerDown(engine::Vector2 px, int pointerId = 0);
    void PointerMove(engine::Vector2 px, int pointerId = 0);
    void PointerUp(engine::Vector2 px, int pointerId = 0);
    // A press in one frame and its release in the next.
    void Click(engine::Vector2 px, int pointerId = 0);

    std::unique_ptr<engine::World> world;
    std::shared_ptr<engine::CaptureSink> log;
    std::string saveDir;

private:
    bool debugFlagBefore_ = false;
};

}  // namespace testing_support
