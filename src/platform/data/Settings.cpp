#include "platform/data/Settings.h"

namespace engine {

SettingsSystem::~SettingsSystem() = default;  // the store flushes and joins its writer

SettingsStore& SettingsSystem::store() {
    const std::string& want = world_.options().saveFolder.empty() ? std::string(".") : world_.options().saveFolder;
    if (!store_ || folder_ != want) {
        store_.reset();  // the old folder's store writes out what it holds first
        store_ = std::make_unique<SettingsStore>(want);
        folder_ = want;
    }
    return *store_;
}

void SettingsSystem::EndOfFrame() {
    if (store_) store_->EndOfFrame();
}

void SettingsSystem::OnApplicationPause(bool paused) {
    if (paused && store_) store_->Save();
}

void SettingsSystem::OnApplicationQuit() {
    if (store_) store_->Save();
}

}  // namespace engine
