// The simulator's report at many levels: each level keeps a slot of its own on every chart, the
// names on the axes do not run into each other, the charts do not overlap, and every level has its
// table beside them.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "tools/SimulateReport.h"

using tools::SimRun;

namespace {

std::vector<SimRun> Runs(int levels) {
    std::vector<SimRun> out;
    for (int l = 1; l <= levels; ++l)
        for (const char* plan : {"win", "lose", "random"})
            for (int run = 0; run < 2; ++run) {
                SimRun r;
                r.level = l;
                r.kind = l % 4 == 0 ? "puzzle" : "runner";
                r.plan = plan;
                r.run = run;
                r.outcome = std::string(plan) == "lose" ? "lose" : "win";
                r.seconds = 10 + l + run;
                r.armyStart = 4;
                r.armyAtBoss = r.outcome == "win" ? 3 : -1;
                r.soldiersLost = r.outcome == "win" ? 1 : 4;
                r.gold = r.outcome == "win" ? 100 : 0;
                out.push_back(r);
            }
    return out;
}

struct Placed {
    double x, y;
    std::string text;
};

// The slanted level names under the charts, in document order.
std::vector<Placed> AxisLabels(const std::string& svg) {
    std::vector<Placed> out;
    std::regex re("translate\\(([-0-9.]+),([-0-9.]+)\\) rotate\\(-40\\)' class='tick' text-anchor='end'>([^<]*)<");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return out;
}

double Attr(const std::string& svg, const char* name) {
    std::smatch m;
    std::regex re(std::string("<svg[^>]* ") + name + "='([0-9.]+)'");
    return std::regex_search(svg, m, re) ? std::stod(m[1]) : -1;
}

TEST(SimulateReport, EveryLevelKeepsItsSlotAndItsNameAtEighteenLevelsAndMore) {
    for (int levels : {3, 18, 30}) {
        SCOPED_TRACE(levels);
        const std::string svg = tools::SimReportSvg(Runs(levels));
        std::vector<Placed> labels = AxisLabels(svg);
        ASSERT_EQ(labels.size(), 3u * levels) << "each chart names every level";
        EXPECT_EQ(labels[0].text, "Level 1");
        if (levels >= 4) {
            EXPECT_EQ(labels[3].text, "Level 4 (puzzle)");
        }
        const double width = Attr(svg, "width"), height = Attr(svg, "height");
        for (int chart = 0; chart < 3; ++chart)
            for (int i = 1; i < levels; ++i) {
                const Placed& a = labels[(size_t)(chart * levels + i - 1)];
                const Placed& b = labels[(size_t)(chart * levels + i)];
                // Slanted names stay apart when their anchors are a line height apart.
                EXPECT_GE(b.x - a.x, 14.0) << b.text;
                EXPECT_DOUBLE_EQ(a.y, b.y);
            }
        // The charts stand one under the other: a chart's names end above the next chart's title.
        std::vector<double> titles;
        std::regex title("<text x='[-0-9.]+' y='([-0-9.]+)' class='title'>");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator(); ++it)
            titles.push_back(std::stod((*it)[1]));
        ASSERT_EQ(titles.size(), 4u) << "three charts and the tables";
        for (int chart = 0; chart < 2; ++chart)
            EXPECT_LT(labels[(size_t)(chart * levels)].y + 70, titles[(size_t)chart + 1]);
        // Everything drawn lies inside the picture.
        for (auto& l : labels) {
            EXPECT_LT(l.x, width);
            EXPECT_LT(l.y + 70, height);
        }
        // A table per level, beside the charts.
        std::regex level("class='level'>([^<]*)<");
        int tables = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), level); it != std::sregex_iterator(); ++it) ++tables;
        EXPECT_EQ(tables, levels);
    }
}

TEST(SimulateReport, BarsStayInsideTheirLevelsSlot) {
    const int levels = 24;
    const std::string svg = tools::SimReportSvg(Runs(levels));
    std::vector<Placed> labels = AxisLabels(svg);
    ASSERT_EQ(labels.size(), 3u * levels);
    const double slot = labels[1].x - labels[0].x;
    // The first chart's bars, by the level their tooltip names.
    std::regex bar("<rect x='([-0-9.]+)' y='[-0-9.]+' width='([-0-9.]+)' height='[-0-9.]+' fill='#[0-9a-f]+'><title>Level (\\d+)");
    std::map<int, int> perLevel;
    int seen = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator() && seen < levels * 3;
         ++it, ++seen) {
        const double x = std::stod((*it)[1]), w = std::stod((*it)[2]);
        const int l = std::stoi((*it)[3]);
        const double centre = labels[(size_t)l - 1].x - 4;  // the label's anchor sits 4 right of the slot's centre
        EXPECT_GE(x, centre - slot / 2) << "level " << l;
        EXPECT_LE(x + w, centre + slot / 2) << "level " << l;
        ++perLevel[l];
    }
    EXPECT_EQ(perLevel.size(), (size_t)levels);
    for (auto& [l, n] : perLevel) EXPECT_EQ(n, 3) << "level " << l;
}

TEST(SimulateReport, ThePageHasTheChartsAndATablePerLevel) {
    const std::string html = tools::SimReportHtml(Runs(18), "18 levels, 2 runs each");
    size_t tables = 0;
    for (size_t at = html.find("<table><caption>"); at != std::string::npos; at = html.find("<table><caption>", at + 1))
        ++tables;
    EXPECT_EQ(tables, 18u);
    EXPECT_NE(html.find("<caption>Level 18</caption>"), std::string::npos);
    EXPECT_NE(html.find("<caption>Level 12 (puzzle)</caption>"), std::string::npos);
    for (const char* s : {"Win rate per level and plan", "Difficulty curve", "Time per level", "class='charts'",
                          "class='tables'"})
        EXPECT_NE(html.find(s), std::string::npos) << s;
    // The page's charts leave the tables to the page itself.
    EXPECT_EQ(html.find("class='level'"), std::string::npos);
}

}  // namespace
