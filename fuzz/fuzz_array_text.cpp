// Array texts ("[1,2,3]") from arbitrary bytes through every reader; what is written reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/Data/GlobalDataSaver.h"
#include "kit/Data/MyPlayerPref.h"
#include "platform/core/Debug.h"

using Scripts::TamskGameKit::Data::MyPlayerPref;

// Takes the ReadIntArray result as the reference for the other helpers: splitting on commas must
// give the same items, and BuildString must give the same text as WriteIntArray.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = (engine::Debug::SetConsoleEnabled(false), true);
    (void)init;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> items = MyPlayerPref::ReadIntArray(text);
    // Even an empty text must give at least one item.
    if (items.empty()) std::abort();
    // Written items come back unchanged.
    if (MyPlayerPref::ReadIntArray(MyPlayerPref::WriteIntArray(items)) != items) std::abort();
    if (GlobalDataSaver::RegexMatchToDivideIntArray(text, ',') != items) std::abort();
    if (GlobalDataSaver::RegexMatchToDivideString(text).empty()) std::abort();
    // The results of these two calls are dropped; they only have to return normally.
    GlobalDataSaver::RegexMatchToDivideIntArray(text);
    GlobalDataSaver::RegexMatchToDivideBooleanArray(text);
    if (GlobalDataSaver::BuildString(items) != MyPlayerPref::WriteIntArray(items)) std::abort();
    return 0;
}
