// Holds the log back from the console while it lives: the lines go to its sink instead, and the
// caller decides what the user sees.
#pragma once

#include <memory>

#include "platform/core/Debug.h"

namespace tools {

class HeldLog {
public:
    explicit HeldLog(std::shared_ptr<engine::LogSink> sink = std::make_shared<engine::CaptureSink>())
        : sink_(std::move(sink)) {
        engine::Debug::SetConsoleEnabled(false);
        if (sink_) engine::Debug::AddSink(sink_);
    }
    ~HeldLog() {
        if (sink_) engine::Debug::RemoveSink(sink_);
        engine::Debug::SetConsoleEnabled(true);
    }
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

private:
    std::shared_ptr<engine::LogSink> sink_;
};

}  // namespace tools
