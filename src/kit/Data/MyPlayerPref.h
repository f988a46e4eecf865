// Typed front of the settings store: integers, floats, strings, and arrays stored as "[1,2,3]" texts.
#pragma once

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace Scripts::TamskGameKit::Data {

class MyPlayerPref {
public:
    // Stateless; kept per world like the kit's other services.
    static MyPlayerPref& Instance();

    static const std::string pattern;  // "(?is)(?<=\[)(.*)(?=\])"
    static constexpr char divide = ',';
    static constexpr char start = '[';
    static constexpr char end = ']';

    static bool IsHaveKey(const std::string& key);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, int value);
    // An empty array stores nothing.
    static void SetIntArray(const std::string& key, const std::vector<int>& data);
    static void SetFloatArray(const std::string& key, const std::vector<float>& data);
    static int GetInt(const std::string& key);
    static float GetFloat(const std::string& key);
    static std::string GetString(const std::string& key);
    static bool GetBooleanData(const std::string& key);
    static std::vector<int> GetIntArrayData(const std::string& key);

    // Enumerations are stored by their integer value.
    template <class E>
    static void SetEnum(const std::string& key, E value) {
        SetInt(key, static_cast<int>(value));
    }
    template <class E>
    static void SetEnumArray(const std::string& key, const std::vector<E>& data) {
        std::vector<int> v;
        v.reserve(data.size());
        for (E e : data) v.push_back(static_cast<int>(e));
        SetIntArray(key, v);
    }
    template <class E>
    static E GetEnum(const std::string& key, E defaultValue) {
        return IsHaveKey(key) ? static_cast<E>(GetInt(key)) : defaultValue;
    }
    // Items that do not read as integers come back as `defaultValue`.
    template <class E>
    static std::vector<E> GetEnumArray(const std::string& key, E defaultValue) {
        std::vector<E> out;
        if (!IsHaveKey(key)) return out;
        for (int v : ReadIntArray(GetString(key))) out.push_back(v == kBadItem ? defaultValue : static_cast<E>(v));
        return out;
    }

    // Array text of integers / floats: "[" items joined by "," "]".
    static std::string WriteIntArray(const std::vector<int>& data);
    static std::string WriteFloatArray(const std::vector<float>& data);
    // Reads an array text: the text between the first "[" and the last "]" split at ",", each part an
    // integer or -2. Always at least one item.
    static std::vector<int> ReadIntArray(const std::string& text);
    static constexpr int kBadItem = -2;
};

}  // namespace Scripts::TamskGameKit::Data
