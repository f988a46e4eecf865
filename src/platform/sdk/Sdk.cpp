/*
 * Records analytics and social events as JSON lines, one file per service, and echoes them to the
 * debug log. Each record starts from Stamp and goes through JsonLinesFile, which reopens its file
 * for every line and shortens it once it passes the limit. Events are dropped until the service is
 * initialized: at once for Analytics, later in the frame loop for SocialNetwork. A failed write
 * does not stop the sender, and the event still counts as sent.
 */
#include "platform/sdk/Sdk.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace engine::sdk {

using Json = nlohmann::json;

namespace {
// Callers add their own keys. The JSON library sorts keys by default, so "eventId" is written
// before "type".
Json Stamp(World& w, const char* type) {
    return Json{{"type", type}, {"time", w.unscaledTime()}, {"frame", w.frameCount()}};
}
}  // namespace

JsonLinesFile::JsonLinesFile(World& world, std::string fileName, size_t maxBytes)
    : world_(world), fileName_(std::move(fileName)), maxBytes_(maxBytes) {}

std::string JsonLinesFile::path() const {
    const std::string& folder = world_.options().saveFolder;
    if (folder.empty()) return {};
    return (std::filesystem::path(folder) / fileName_).string();
}

bool JsonLinesFile::Append(const std::string& line) {
    std::string p = path();
    // Having no save folder is not reported as an error.
    if (p.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
    std::ofstream out(p, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    // Flushing before the test brings out write errors that buffering would hide until close.
    out.flush();
    if (!out) {
        if (!reported_) Debug::LogError("SDK log file " + p + " cannot be written; events go to the debug log only");
        reported_ = true;
        return false;
    }
    out.close();
    // On failure file_size returns the largest possible value, which passes the comparison, so ec
    // has to be checked as well.
    if (std::filesystem::file_size(p, ec) > maxBytes_ && !ec) KeepNewest(p);
    return true;
}

void JsonLinesFile::KeepNewest(const std::string& p) {
    std::string text;
    {
        // The inner block closes the reader before the rename, since some platforms refuse to
        // replace an open file.
        std::ifstream in(p, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Whole lines from the newest back, up to half the limit.
    size_t from = text.size() > maxBytes_ / 2 ? text.size() - maxBytes_ / 2 : 0;
    if (from > 0) {
        // Searching from one byte earlier keeps a line that starts exactly at the cut. With a
        // limit of 4 and "aaa\nb\n", from is 4, the newline at 3 is found and "b\n" survives.
        size_t nl = text.find('\n', from - 1);
        from = nl == std::string::npos ? text.size() : nl + 1;
    }
    // The original is replaced only after the shorter copy is fully written, so a failed write
    // leaves it intact.
    const std::string tmp = p + ".tmp";
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data() + from, (std::streamsize)(text.size() - from));
    out.close();
    std::error_code ec;
    if (out) std::filesystem::rename(tmp, p, ec);
    if (!out || ec) {
        std::filesystem::remove(tmp, ec);
        // Shares its flag with Append, so one object logs only the first of either failure.
        if (!reported_) Debug::LogError("SDK log file " + p + " could not be shortened; it keeps growing");
        reported_ = true;
    }
}

// ---- analytics --------------------------------------------------------------------------------

Analytics::Analytics(World& world) : world_(world), file_(world, "analytics.jsonl") {}

Analytics& Analytics::Instance() { return World::Current()->Service<Analytics>(); }

void Analytics::Initialize() {
    if (initialized_) {
        Debug::LogWarning("Analytics: Initialize called again; ignored");
        return;
    }
    initialized_ = true;
    Debug::Log("Analytics: initialized");
}

void Analytics::SendDesignEvent(const std::string& eventName, float value) {
    if (!initialized_) {
        Debug::LogWarning("Analytics: design event \"" + eventName + "\" sent before Initialize; dropped");
        return;
    }
    // JSON has no NaN or infinity; the library would write null instead.
    if (eventName.empty() || !std::isfinite(value)) {
        Debug::LogWarning("Analytics: design event \"" + eventName + "\" needs a name and a finite value; dropped");
        return;
    }
    Json j = Stamp(world_, "design");
    j["eventId"] = eventName;
    j["value"] = value;
    file_.Append(j.dump());
    ++sent_;
    Debug::Log("Analytics: design event " + j.dump());
}

// ---- social network ---------------------------------------------------------------------------

SocialNetwork::SocialNetwork(World& world) : world_(world), file_(world, "social.jsonl") {}

SocialNetwork& SocialNetwork::Instance() { return World::Current()->Service<SocialNetwork>(); }

namespace {
// finish is taken by value, so the coroutine keeps it alive while suspended.
Task FinishLater(std::function<void()> finish) {
    co_await Delay(0.0);
    finish();
}
}  // namespace

void SocialNetwork::Initialize(std::function<void()> onInit) {
    if (initialized_) {
        Debug::LogWarning("SocialNetwork: Init called after initialisation; running its callback");
        if (onInit) onInit();
        return;
    }
    if (onInit) pending_.push_back(std::move(onInit));
    // The callback is queued before this check, so a second caller is still notified while only
    // one init record is written.
    if (initializing_) return;
    initializing_ = true;
    Json j = Stamp(world_, "init");
    file_.Append(j.dump());
    Debug::Log("SocialNetwork: initializing");
    // The service lives as long as the world, which also owns the timer that resumes this.
    FinishLater([this] { FinishInit(); });
}

void SocialNetwork::FinishInit() {
    initialized_ = true;
    initializing_ = false;
    Debug::Log("SocialNetwork: initialized");
    // The list is moved out and the flags are set first, so a callback may call Initialize or
    // SendAppActivation without disturbing this loop.
    auto callbacks = std::move(pending_);
    pending_.clear();
    for (auto& cb : callbacks) cb();
}

void SocialNetwork::SendAppActivation() {
    if (!initialized_) {
        Debug::LogWarning("SocialNetwork: SendAppActivation before initialisation; dropped");
        return;
    }
    Json j = Stamp(world_, "activateApp");
    file_.Append(j.dump());
    ++activations_;
    Debug::Log("SocialNetwork: " + j.dump());
}

}  // namespace engine::sdk
