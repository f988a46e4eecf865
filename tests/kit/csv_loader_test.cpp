/*
 * Checks how CSV text becomes a table of rows looked up by key, and how faulty tables are
 * reported. Columns marked with "*" in the header form the key, their values joined in column
 * order with nothing between them. Most tests feed text straight to the loader, and the last one
 * reads files below a data root. The loader keeps its tables by name, so loading a name again
 * replaces the earlier table.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "kit/CSVTable/CSVLoader.h"

using TamskGameKit::CSVTable::CSVLoader;
using TamskGameKit::CSVTable::CSVTable;
using engine::LogType;
using Row = std::map<std::string, std::string>;

namespace {

class CSVLoaderTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        engine::Debug::isDebugBuild = true;  // the loader reports through the kit logger
    }
    // Each table gets the path "Tables", which the error messages repeat. The cases that use the
    // default name "T" replace one another.
    CSVTable* Load(const std::string& text, const std::string& name = "T") {
        return CSVLoader::Instance().LoadTableFromText("Tables", name, text);
    }
};

// The rows hold the raw fields in file order under their joined key. lastKey is the key of the
// last row accepted, and is empty when there was none.
struct FileCase {
    const char* label;
    const char* text;
    std::vector<std::string> header;
    std::map<std::string, std::vector<std::string>> rows;
    const char* lastKey;
};

TEST_F(CSVLoaderTest, FileFormats) {
    // Joined keys can collide: 1 with 23 and 12 with 3 both give "123", so the second row is
    // dropped and lastKey stays at the first. Lines starting with "##" are skipped only before the
    // header; after it they are ordinary rows.
    const FileCase cases[] = {
        {"plain", "*id,name\n1,a\n2,b\n", {"id", "name"}, {{"1", {"1", "a"}}, {"2", {"2", "b"}}}, "2"},
        {"comments blank lines CR LF", "## c1\r\n\r\n##c2\r\n*id,name\r\n\r\n1,a\r\n2,b\r\n",
         {"id", "name"}, {{"1", {"1", "a"}}, {"2", {"2", "b"}}}, "2"},
        {"CR only", "*id,name\r1,a\r\r2,b", {"id", "name"}, {{"1", {"1", "a"}}, {"2", {"2", "b"}}}, "2"},
        {"two key columns joined", "*id,*lv,name\n1,23,a\n4,5,c\n", {"id", "lv", "name"},
         {{"123", {"1", "23", "a"}}, {"45", {"4", "5", "c"}}}, "45"},
        {"duplicate key: first row stays", "*id,*lv,name\n1,23,a\n12,3,b\n", {"id", "lv", "name"},
         {{"123", {"1", "23", "a"}}}, "123"},
        {"comment after header is a row", "*id,v\n1,x\n##,y\n", {"id", "v"}, {{"1", {"1", "x"}}, {"##", {"##", "y"}}}, "##"},
        {"star inside a cell is kept", "*i*d*,na*me\n1,a\n", {"id", "na*me"}, {{"1", {"1", "a"}}}, "1"},
        {"key column not first", "name,*id\na,7\n", {"name", "id"}, {{"7", {"a", "7"}}}, "7"},
        {"no key column", "id,name\n1,a\n", {"id", "name"}, {}, ""},
        {"empty values and extra fields", "*id,v\n,\n3,x,extra\n", {"id", "v"}, {{"", {"", ""}}, {"3", {"3", "x", "extra"}}}, "3"},
        {"only comments", "##a\n##b\n", {}, {}, ""},
        {"empty file", "", {}, {}, ""},
    };
    for (const auto& c : cases) {
        CSVTable* t = Load(c.text);
        // An ASSERT, because the lines below read through the pointer.
        ASSERT_NE(t, nullptr) << c.label;
        EXPECT_EQ(t->header, c.header) << c.label;
        EXPECT_EQ(t->contentDict, c.rows) << c.label;
        EXPECT_EQ(t->lastLineKey, c.lastKey) << c.label;
        EXPECT_EQ(t->name, "T");
        EXPECT_EQ(t->path, "Tables");
    }
}

TEST_F(CSVLoaderTest, BadTablesAreReported) {
    Load("id,name\n1,a\n", "NoKey");
    EXPECT_TRUE(LoggedAt(LogType::Error, "Table NoKey 的键值不存在！请检查 Resource/Tables/NoKey.csv"));
    Load("*id,*lv,name\n1,23,a\n12,3,b\n", "Dup");
    // The message gives the key in question and the full text of the rejected row, not of the one
    // that was kept.
    EXPECT_TRUE(LoggedAt(LogType::Error, "报错键值==》123,报错数据==>12,3,b"));
    // A row too short for a key column is skipped with its line number; the rest loads.
    CSVTable* t = Load("*id,name,*lv\n1,a\n2,b,9\n", "Short");
    EXPECT_TRUE(LoggedAt(LogType::Error, "Table Short 第 2 行缺少键值列 lv"));
    EXPECT_EQ(t->contentDict.size(), 1u);
    // The remaining row has id 2 and lv 9, joined as "29".
    EXPECT_EQ(t->lastLineKey, "29");
    Load("*id,name,name\n1,a,b\n", "Twice");
    EXPECT_TRUE(LoggedAt(LogType::Error, "Table Twice 的列名 name 重复"));
}

TEST_F(CSVLoaderTest, GetLineMapsColumnNamesToValues) {
    // The third row has an empty lv, so its key is just "5". The second collides with the first on
    // "123" and is rejected.
    CSVTable* t = Load("*id,*lv,name\n1,23,a\n12,3,b\n5,,e\n");
    auto row = t->GetLine("123");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (Row{{"id", "1"}, {"lv", "23"}, {"name", "a"}}));
    // The last line was accepted; a rejected duplicate does not move it.
    EXPECT_EQ(*t->GetLastLine(), (Row{{"id", "5"}, {"lv", ""}, {"name", "e"}}));
    // A number is looked up by its decimal text, so 5 finds "5", while the text "05" is a
    // different key. A failed lookup returns nothing and logs the key.
    EXPECT_TRUE(t->GetLine(5));
    EXPECT_FALSE(t->GetLine("05"));
    EXPECT_TRUE(LoggedAt(LogType::Error, "T 表中不存在 05 数据！"));
    EXPECT_FALSE(t->GetLine(7));
    EXPECT_TRUE(LoggedAt(LogType::Error, "T 表中不存在 7 数据！"));

    CSVTable* dup = Load("*id,*lv,name\n1,23,a\n12,3,b\n", "D");
    // Here the rejected duplicate is the final line of the text, so the last line is still the
    // first row.
    EXPECT_EQ(dup->GetLastLine()->at("name"), "a");
    // Extra fields stay in the row but not in the map; missing ones read empty.
    CSVTable* ragged = Load("*id,v,w\n1,x,y,z\n2\n", "R");
    EXPECT_EQ(ragged->contentDict.at("1").size(), 4u);
    EXPECT_EQ(*ragged->GetLine(1), (Row{{"id", "1"}, {"v", "x"}, {"w", "y"}}));
    EXPECT_EQ(*ragged->GetLine(2), (Row{{"id", "2"}, {"v", ""}, {"w", ""}}));
}

TEST_F(CSVLoaderTest, RegistryByFileName) {
    // An empty registry and an unknown name both return null but log different messages.
    EXPECT_EQ(CSVLoader::Instance().Table("T"), nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Log, "当前未载入任何表格"));
    Load("*id\n1\n", "A");
    EXPECT_NE(CSVLoader::Instance().Table("A"), nullptr);
    EXPECT_EQ(CSVLoader::Instance().Table("B"), nullptr);
    EXPECT_TRUE(LoggedAt(LogType::Log, "当前未载入 B 表格"));
    // Loading the same name again replaces the table.
    Load("*id\n2\n", "A");
    EXPECT_EQ(CSVLoader::Instance().Table("A")->lastLineKey, "2");
    EXPECT_EQ(CSVLoader::Instance().tables.size(), 1u);
}

TEST_F(CSVLoaderTest, LoadsTextResourcesByPath) {
    // LoadTable reads a text resource, so the data root has to point at the fixtures before the
    // first load.
    world->set_dataRoot(FixtureDir("kit/fixtures"));
    CSVLoader::Instance().LoadTable("Tables", "Levels");
    CSVTable* t = CSVLoader::Instance().Table("Levels");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->header, (std::vector<std::string>{"id", "lv", "name"}));
    EXPECT_EQ(t->contentDict.size(), 2u);  // 1,23 and 12,3 share the key 123
    EXPECT_EQ(t->GetLine(45)->at("name"), "c");
    CSVLoader::Instance().LoadTable("Tables", "Missing");
    EXPECT_TRUE(LoggedAt(LogType::Error, "Table Missing 无法载入！请检查 Resource/Tables/Missing.csv"));
    // A failed load adds no entry, so asking for the table later gives null and not an empty
    // table.
    EXPECT_EQ(CSVLoader::Instance().tables.count("Missing"), 0u);
}

}  // namespace
