// CSV tables among the text resources: "##" comments before the header, key columns marked "*".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace TamskGameKit::CSVTable {

class CSVTable {
public:
    std::string name;
    std::string path;
    std::vector<std::string> header;
    std::string lastLineKey;
    std::map<std::string, std::vector<std::string>> contentDict;

    // The row as column name -> value; none (with an error) when the key is not there.
    // Fields missing at the end of a short row read as empty texts.
    std::optional<std::map<std::string, std::string>> GetLine(const std::string& key) const;
    std::optional<std::map<std::string, std::string>> GetLine(int key) const;
    std::optional<std::map<std::string, std::string>> GetLastLine() const { return GetLine(lastLineKey); }

private:
    std::map<std::string, std::string> RowMap(const std::vector<std::string>& row) const;
};

class CSVLoader {
public:
    static CSVLoader& Instance();

    // The loaded tables by file name; one registry per world.
    std::map<std::string, std::unique_ptr<CSVTable>> tables;

    // Loads the text resource "<path>/<fileName>" and registers it under `fileName`; a second load of
    // the same name replaces the first. A resource that cannot be read registers nothing.
    void LoadTable(const std::string& path, const std::string& fileName);
    // Parses `text` as the table file and registers it (LoadTable once the text is in hand).
    CSVTable* LoadTableFromText(const std::string& path, const std::string& fileName, std::string_view text);
    // The loaded table, or null (with a log line).
    CSVTable* Table(const std::string& name);

    // Parses a table without registering it; every problem is logged and reading goes on where it can.
    static std::unique_ptr<CSVTable> Parse(const std::string& path, const std::string& fileName, std::string_view text);
};

}  // namespace TamskGameKit::CSVTable
