// CSV table text from arbitrary bytes: parse, read every row back; must never crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/CSVTable/CSVLoader.h"
#include "platform/core/Debug.h"

using TamskGameKit::CSVTable::CSVLoader;

// Parses the input into a table, which must be non-null for any text, then reads each stored row
// back by its key and checks it against the header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = (engine::Debug::SetConsoleEnabled(false), engine::Debug::isDebugBuild = true, true);
    (void)init;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto t = CSVLoader::Parse("Fuzz", "F", text);
    if (!t) std::abort();
    // An empty key is accepted as having no last line.
    if (!t->lastLineKey.empty() && !t->contentDict.count(t->lastLineKey)) std::abort();
    for (const auto& cell : t->header)
        if (cell.find_first_of("\r\n") != std::string::npos) std::abort();
    for (const auto& [key, row] : t->contentDict) {
        auto m = t->GetLine(key);
        if (!m) std::abort();
        // A row may have fewer entries than the header, never more.
        if (m->size() > t->header.size()) std::abort();
    }
    t->GetLastLine();
    t->GetLine(0);
    return 0;
}
