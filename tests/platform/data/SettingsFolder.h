// Shared by the settings store tests: a scratch folder per test and the log captured meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestWorld.h"
#include "platform/core/Debug.h"

namespace settings_test {

namespace fs = std::filesystem;

// A folder of its own, removed with everything in it at the end of the scope.
struct TempDir {
    fs::path path = testing_support::MakeTempDir("settings-test");
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh store folder, with the log captured and the console quiet.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::AddSink(log);
        engine::Debug::SetConsoleEnabled(false);
    }
    void TearDown() override {
        engine::Debug::RemoveSink(log);
        engine::Debug::SetConsoleEnabled(true);
    }
    std::string folder() const { return dir.path.string(); }
    fs::path current() const { return dir.path / "settings.json"; }
    fs::path previous() const { return dir.path / "settings.prev.json"; }

    TempDir dir;
    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
};

}  // namespace settings_test
