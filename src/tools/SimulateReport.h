// What `troopline simulate` writes: one CSV row per run, the summary table, and the charts (SVG and a
// self-contained HTML page).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One played run; -1 in an army column: the army never got there (or the level has no such stop).
struct SimRun {
    int level = 0;  // 1-based row of the level table
    std::string kind;  // runner (an army runs a path), puzzle (block-roll), other; empty: never loaded
    std::string plan;  // win, lose, random
    int run = 0;
    uint32_t seed = 0;  // the bot's seed for this run
    std::string outcome;  // win, lose, timeout, error
    double seconds = 0;   // game seconds from the tap to the end of the level
    int armyStart = -1;
    int armyAtFight = -1;  // at the `Attack` point
    int armyAtWall = -1;
    int armyAtBoss = -1;
    int soldiersLost = 0;
    int gold = 0;  // gold earned by the run
    // The level's name ("Level 7", "Puzzle 1"), from the level table; not a CSV column. Empty:
    // labelled by its row.
    std::string name = {};
};

const char* SimCsvHeader();
std::string SimCsvRow(const SimRun& r);
bool ParseSimCsvRow(const std::string& line, SimRun& out);

// The summary table (one row per level and plan), as plain text.
std::string SimSummaryTable(const std::vector<SimRun>& runs);
// Three charts in one SVG (win rate per level and plan, the difficulty curve, time per level) and
// beside them a small table per level. Each level has a slot of its own, whatever their number.
std::string SimReportSvg(const std::vector<SimRun>& runs);
// A self-contained page: the charts, the summary table and how the runs were made.
std::string SimReportHtml(const std::vector<SimRun>& runs, const std::string& about);

// A number with `digits` digits after the point, the same on every machine.
std::string FixedText(double v, int digits);

}  // namespace tools
