/*
 * Turns CSV text into tables whose rows are found by a key built from the marked columns.
 * LoadTable reads the resource, Parse builds the table, and LoadTableFromText registers it under
 * its file name, where Table finds it. GetLine then pairs the header with the cells of one row.
 * Faulty rows are logged and skipped, so a registered table may hold fewer rows than its text.
 */
#include "kit/CSVTable/CSVLoader.h"

#include <set>

#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"

namespace TamskGameKit::CSVTable {

using Scripts::TamskGameKit::LoggerSTD::MyLogger;
namespace Tools = Scripts::TamskGameKit::Tools;

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t from = 0;
    // Runs one step past the end, so a last line without a line break is still taken.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            // Empty pieces are dropped: "a\r\n\r\nb" gives just "a" and "b".
            if (i > from) out.push_back(text.substr(from, i - from));
            from = i + 1;
        }
    }
    return out;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::map<std::string, std::string> CSVTable::RowMap(const std::vector<std::string>& row) const {
    std::map<std::string, std::string> m;
    // The header decides what is returned: cells beyond it are left out, and for a repeated name
    // emplace keeps the first column.
    for (size_t i = 0; i < header.size(); ++i) m.emplace(header[i], i < row.size() ? row[i] : std::string());
    return m;
}

std::optional<std::map<std::string, std::string>> CSVTable::GetLine(const std::string& key) const {
    auto it = contentDict.find(key);
    if (it == contentDict.end()) {
        MyLogger::LogError(name + " 表中不存在 " + key + " 数据！");
        return std::nullopt;
    }
    return RowMap(it->second);
}

std::optional<std::map<std::string, std::string>> CSVTable::GetLine(int key) const {
    // Keys are compared as text, so 7 finds "7" but not "07".
    std::string k = std::to_string(key);
    auto it = contentDict.find(k);
    if (it == contentDict.end()) {
        MyLogger::LogError(name + " 表中不存在 " + k + " 数据！");
        return std::nullopt;
    }
    return RowMap(it->second);
}

CSVLoader& CSVLoader::Instance() { return engine::World::Current()->Service<CSVLoader>(); }

std::unique_ptr<CSVTable> CSVLoader::Parse(const std::string& path, const std::string& fileName, std::string_view text) {
    auto t = std::make_unique<CSVTable>();
    t->name = fileName;
    t->path = path;
    const std::string file = "Resource/" + path + "/" + fileName + ".csv";
    std::vector<size_t> keyColumns;
    bool haveHeader = false;
    size_t lineNo = 0;
    for (std::string_view line : Lines(text)) {
        // Counts the lines that Lines returns, comments and header included; blank lines are not
        // counted, so the number in a message can be lower than in an editor.
        ++lineNo;
        if (!haveHeader) {
            // Applies only until the header is read; after that a line starting with "##" is a row
            // like the others.
            if (StartsWith(line, "##")) continue;
            t->header = Tools::Split(line, ',');
            std::set<std::string> seen;
            for (size_t i = 0; i < t->header.size(); ++i) {
                std::string& cell = t->header[i];
                if (StartsWith(cell, "*")) {
                    keyColumns.push_back(i);
                    // The mark is removed before the check for repeats, so "*id" and "id" count as
                    // the same name, and callers ask for "id".
                    std::erase(cell, '*');
                }
                // A repeated column name would hide the later column in every row map.
                if (!seen.insert(cell).second)
                    MyLogger::LogError("Table " + fileName + " 的列名 " + cell + " 重复！只读取第一列，请检查 " + file);
            }
            haveHeader = true;
            if (keyColumns.empty()) {
                MyLogger::LogError("Table " + fileName + " 的键值不存在！请检查 " + file);
                // Without a key column no row can be filed; the caller still gets a table, with a
                // header and no rows.
                break;
            }
            continue;
        }
        std::vector<std::string> row = Tools::Split(line, ',');
        std::string key;
        bool complete = true;
        for (size_t c : keyColumns) {
            if (c >= row.size()) {
                complete = false;
                break;
            }
            // Key cells are joined in column order with nothing between them: with columns 0 and 2
            // marked, "3,x,7" has the key "37", which is what GetLine must be given.
            key += row[c];
        }
        if (!complete) {
            // A short row has no key to file it under; keep the rest of the table.
            MyLogger::LogError("Table " + fileName + " 第 " + std::to_string(lineNo) + " 行缺少键值列 " +
                               t->header[keyColumns.back()] + "，已跳过: " + std::string(line) + " (" + file + ")");
            continue;
        }
        // The first row with a key wins; later ones are logged and dropped.
        if (t->contentDict.count(key)) {
            MyLogger::LogError("报错键值==》" + key + ",报错数据==>" + std::string(line));
            continue;
        }
        t->contentDict.emplace(key, std::move(row));
        // Remembers the last accepted row in file order, which the map, sorted by key, cannot
        // tell.
        t->lastLineKey = key;
    }
    return t;
}

CSVTable* CSVLoader::LoadTableFromText(const std::string& path, const std::string& fileName, std::string_view text) {
    auto& slot = tables[fileName];
    // The registry owns the table. Replacing it destroys the old one, so pointers handed out for
    // this name earlier become invalid.
    slot = Parse(path, fileName, text);
    return slot.get();
}

void CSVLoader::LoadTable(const std::string& path, const std::string& fileName) {
    auto asset = engine::Resources::Load<engine::TextAsset>(path + "/" + fileName);
    if (!asset) {
        MyLogger::LogError("Table " + fileName + " 无法载入！请检查 Resource/" + path + "/" + fileName + ".csv (" +
                           engine::Resources::lastError() + ")");
        // A table loaded earlier under this name stays registered.
        return;
    }
    LoadTableFromText(path, fileName, asset->text);
}

CSVTable* CSVLoader::Table(const std::string& name) {
    if (tables.empty()) {
        MyLogger::Log("当前未载入任何表格");
        return nullptr;
    }
    auto it = tables.find(name);
    if (it != tables.end()) return it->second.get();
    MyLogger::Log("当前未载入 " + name + " 表格");
    return nullptr;
}

}  // namespace TamskGameKit::CSVTable
