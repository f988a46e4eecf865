// Local stand-ins for the analytics and social-network SDKs: what the game sends is appended as JSON
// lines to files in the save folder (analytics.jsonl, social.jsonl) and written to the debug log.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace engine::sdk {

// Appends one JSON object per line; reports a file it cannot write once, without failing the caller.
// A file past `maxBytes` keeps only its newest lines (about half of that), so a save folder that
// lives for good (a browser's storage) does not grow without end.
class JsonLinesFile {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    JsonLinesFile(World& world, std::string fileName, size_t maxBytes = kMaxBytes);
    // Full path, or empty when the world has no save folder.
    std::string path() const;
    bool Append(const std::string& jsonLine);

private:
    void KeepNewest(const std::string& path);

    World& world_;
    std::string fileName_;
    size_t maxBytes_;
    bool reported_ = false;
};

class Analytics {
public:
    explicit Analytics(World& world);
    // The current world's analytics service.
    static Analytics& Instance();

    void Initialize();
    bool IsInitialized() const { return initialized_; }
    // A named custom event with a value; dropped with a warning before Initialize or with a bad name/value.
    void SendDesignEvent(const std::string& eventName, float value);
    int sentEvents() const { return sent_; }
    std::string filePath() const { return file_.path(); }

private:
    World& world_;
    JsonLinesFile file_;
    bool initialized_ = false;
    int sent_ = 0;
};

class SocialNetwork {
public:
    explicit SocialNetwork(World& world);
    static SocialNetwork& Instance();

    bool IsInitialized() const { return initialized_; }
    // Initialisation finishes in the frame loop (like the real SDK's callback); `onInit` runs then.
    // A second call while it is under way only adds its callback.
    void Initialize(std::function<void()> onInit = {});
    // The app-activation event; dropped with a warning before initialisation has finished.
    void SendAppActivation();
    int activations() const { return activations_; }
    std::string filePath() const { return file_.path(); }

private:
    void FinishInit();
    World& world_;
    JsonLinesFile file_;
    bool initialized_ = false;
    bool initializing_ = false;
    int activations_ = 0;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine::sdk
