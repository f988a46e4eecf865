/*
 * Text parsing and formatting for the kit: regular expression searches through PCRE2, splitting,
 * strict int and bool parsing, and float output. Both search paths, RegexMatches and the
 * FirstMatch helper behind RegexFirstMatch and RegexFound, take their compiled pattern from one
 * cache shared by the whole process, then search with match data of their own. The two parsers
 * report failure through their return value and write the output argument only on success.
 */
#include "kit/Tools/KitText.h"

#include <pcre2.h>

#include <charconv>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

namespace Scripts::TamskGameKit::Tools {

namespace {

// Lets a shared_ptr own the compiled pattern. A caller still matching with it keeps it alive even
// if another thread empties the cache meanwhile.
struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::shared_ptr<pcre2_code>;

// The kit's patterns (its formats' constants and the logger's filters) are few and hand-written;
// compiling each once keeps parsing and filtered traces in hot loops cheap. A pattern that fails to
// compile is remembered as null; the cache is dropped whole when full.
Code Compile(std::string_view pattern) {
    static std::mutex mutex;
    // The transparent comparator lets find take the string_view directly, so a cache hit builds no
    // std::string.
    static std::map<std::string, Code, std::less<>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(pattern); it != cache.end()) return it->second;
    int err = 0;
    PCRE2_SIZE offset = 0;
    const char* p = pattern.data() ? pattern.data() : "";
    pcre2_code* raw = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p), pattern.size(), 0, &err, &offset, nullptr);
    Code code = raw ? Code(raw, CodeDeleter()) : Code();
    // Dropping entries here frees only patterns nobody is using; codes already handed out live on
    // through their shared_ptr.
    if (cache.size() >= 64) cache.clear();
    cache.emplace(std::string(pattern), code);
    return code;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> RegexMatches(std::string_view pattern, std::string_view text) {
    // With the pattern "a*" and the text "ba" the loop finds an empty match at 0, "a" at 1..2 and
    // an empty match at 2, so the result has three elements.
    std::vector<std::string> out;
    Code code = Compile(pattern);
    if (!code) return out;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
    if (!md) return out;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
    PCRE2_SIZE start = 0;
    // The bound is inclusive because a pattern may still match emptily at the very end of the
    // text.
    while (start <= text.size()) {
        int rc = pcre2_match(code.get(), subject, text.size(), start, 0, md.get(), nullptr);
        // No match and a failed search both come back negative; the matches gathered so far are
        // kept.
        if (rc < 0) break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        PCRE2_SIZE b = ov[0], e = ov[1];
        if (b > e) break;  // \K tricks could do this; the kit's patterns never do
        out.emplace_back(text.substr(b, e - b));
        if (b == e) {
            // An empty match does not advance by itself. Without the forced step below, the same
            // position would match again for ever.
            if (e >= text.size()) break;
            start = e + 1;
        } else {
            start = e;
        }
    }
    return out;
}

namespace {
// Where the first match of `pattern` in `text` begins and ends; false when there is none (a pattern
// that does not compile, a search that runs into the match limit).
bool FirstMatch(std::string_view pattern, std::string_view text, size_t& begin, size_t& end) {
    Code code = Compile(pattern);
    if (!code) return false;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
    if (!md) return false;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
    int rc = pcre2_match(code.get(), subject, text.size(), 0, 0, md.get(), nullptr);
    if (rc < 0) return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    begin = ov[0];
    end = ov[1];
    return true;
}
}  // namespace

std::string RegexFirstMatch(std::string_view pattern, std::string_view text) {
    size_t b = 0, e = 0;
    // A start beyond the end would make the length wrap round in substr, so it counts as no text.
    // RegexFound needs no such test, since it never cuts.
    if (!FirstMatch(pattern, text, b, e) || b > e) return {};
    return std::string(text.substr(b, e - b));
}

bool RegexFound(std::string_view pattern, std::string_view text) {
    size_t b = 0, e = 0;
    return FirstMatch(pattern, text, b, e);
}

std::vector<std::string> Split(std::string_view text, char divide) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        // "a,,b" gives "a", "" and "b"; a divider at the end, as in "a,", gives a last empty
        // piece.
        size_t at = text.find(divide, from);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(from));
            return out;
        }
        out.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
}

bool TryParseInt(std::string_view text, int& value) {
    std::string_view s = Trim(text);
    bool negative = false;
    // White space is trimmed before the sign only, so "- 5" fails at the space in the digit loop.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Testing after each digit keeps v small enough that the next multiplication cannot
        // overflow. One past INT_MAX gets through because "-2147483648" is valid; without the
        // minus the range test below refuses it.
        if (v > (long long)INT_MAX + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = (int)v;
    return true;
}

bool TryParseBool(std::string_view text, bool& value) {
    std::string_view s = Trim(text);
    // Only the first argument is folded to lower case, so the second must be given in lower case.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != b[i]) return false;
        }
        return true;
    };
    if (same(s, "true")) {
        value = true;
        return true;
    }
    if (same(s, "false")) {
        value = false;
        return true;
    }
    return false;
}

std::string FloatToText(float value) {
    char buf[64];
    // Without a format argument to_chars writes the shortest form that round-trips, whatever the
    // locale, and 64 characters hold any float.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace Scripts::TamskGameKit::Tools
