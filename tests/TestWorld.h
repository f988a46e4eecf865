// Shared fixture: a fresh world per test, a temporary save folder, fixed stepping, captured log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace testing_support {

std::string SourceDir();
// A new empty folder under the system temp folder, removed by the fixture.
std::string MakeTempDir(const std::string& prefix);

class TestWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps `n` frames of `dt` seconds.
    void StepFrames(int n, float dt = 1.0f / 60.0f);
    // Steps 60 Hz frames until `s` more seconds of unscaled time have passed.
    void StepSeconds(double s);
    bool Logged(const std::string& text) const { return log->Contains(text); }
    size_t LoggedCount(const std::string& text) const { return log->Count(text); }
    bool LoggedAt(engine::LogType type, const std::string& text) const;
    // Folder holding this test's JSON fixtures (tests/<dir>/fixtures) when used with data roots.
    std::string FixtureDir(const std::string& rel) const { return SourceDir() + "/tests/" + rel; }

    std::unique_ptr<engine::World> world;
    std::shared_ptr<engine::CaptureSink> log;
    std::string saveDir;
};

}  // namespace testing_support
