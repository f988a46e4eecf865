/*
 * Turns a list of simulated runs into text: CSV rows and back, a fixed-width summary table, an SVG
 * chart sheet and an HTML page. Both reports and the summary start from the same step, Summarise,
 * which folds the runs into totals per level and plan; LevelsOf and PlansOf then fix the order in
 * which those totals are shown. ReportSvg draws the charts for both reports: the SVG adds its
 * tables inside the drawing, while the HTML page sets its own tables beside it. Nothing is kept
 * between calls, and the output functions return strings and write no files themselves.
 */
#include "tools/SimulateReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace tools {

// Rounds to the given number of decimals, so 12.345 with one digit gives 12.3. The text is cut at
// 63 characters, which only very large values reach.
std::string FixedText(double v, int digits) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

namespace {

// A negative count means the run has no such figure and becomes an empty cell. FromCell turns an
// empty cell back into -1, so the two must change together or a row no longer survives being
// written and read.
std::string Cell(int v) { return v < 0 ? std::string() : std::to_string(v); }
// Throws on text that is not a number or does not fit an int; ParseSimCsvRow catches that and
// refuses the row.
int FromCell(const std::string& s) { return s.empty() ? -1 : std::stoi(s); }

// Sums over the runs of one level and plan. The means are worked out on reading, each with its own
// divisor: settled runs for time, bossRuns for the army at the boss, and all runs for soldiers
// lost and gold.
struct Stats {
    int runs = 0, wins = 0, losses = 0, timeouts = 0, errors = 0;
    // Time of the runs that settled their level: a timeout's seconds say nothing of how long it plays.
    double seconds = 0, minSeconds = 0, maxSeconds = 0;
    // Sum of the army sizes over the runs that have one at the boss; bossRuns counts those runs,
    // so the others do not pull the mean down.
    double boss = 0;
    int bossRuns = 0;
    double lost = 0, gold = 0;
    // Timeouts and errors count in the divisor, so they lower the rate: 6 wins, 2 losses and 2
    // timeouts give 60, not 75. Zero when there are no runs.
    double winRate() const { return runs ? 100.0 * wins / runs : 0; }
    int settled() const { return wins + losses; }
    double meanSeconds() const { return settled() ? seconds / settled() : 0; }
};

using StatsKey = std::pair<int, std::string>;

// An entry comes into being with its first run, so every entry in the result has runs of at least
// 1. The callers divide by runs without a check because of this.
std::map<StatsKey, Stats> Summarise(const std::vector<SimRun>& runs) {
    std::map<StatsKey, Stats> m;
    for (auto& r : runs) {
        Stats& s = m[{r.level, r.plan}];
        ++s.runs;
        s.wins += r.outcome == "win";
        s.losses += r.outcome == "lose";
        s.timeouts += r.outcome == "timeout";
        s.errors += r.outcome == "error";
        if (r.outcome == "win" || r.outcome == "lose") {
            // The win or loss was already counted above, so settled() is 1 exactly at the first
            // settled run. That run sets the minimum; otherwise the initial 0 would win every
            // comparison. The maximum can start from 0.
            s.minSeconds = s.settled() == 1 ? r.seconds : std::min(s.minSeconds, r.seconds);
            s.maxSeconds = std::max(s.maxSeconds, r.seconds);
            s.seconds += r.seconds;
        }
        // Zero is a real value here, an army wiped out by then, and counts in the mean; only
        // negative values are left out.
        if (r.armyAtBoss >= 0) s.boss += r.armyAtBoss, ++s.bossRuns;
        s.lost += r.soldiersLost;
        s.gold += r.gold;
    }
    return m;
}

// Each level once, in ascending order whatever the order of the runs. Charts and tables all walk
// this list, so their levels line up.
std::vector<int> LevelsOf(const std::vector<SimRun>& runs) {
    std::vector<int> v;
    for (auto& r : runs)
        if (std::find(v.begin(), v.end(), r.level) == v.end()) v.push_back(r.level);
    std::sort(v.begin(), v.end());
    return v;
}

// The plans that occur in the runs, always in the order win, lose, random. A plan of any other
// name gets no bar, legend entry or table row. The results are fixed plain words, which is why
// callers write them into the markup without Esc.
std::vector<std::string> PlansOf(const std::vector<SimRun>& runs) {
    std::vector<std::string> v;
    for (const char* p : {"win", "lose", "random"})
        for (auto& r : runs)
            if (r.plan == p) {
                // One match is enough; the break moves on to the next plan, so no plan is listed
                // twice.
                v.push_back(p);
                break;
            }
    return v;
}

// Shared by bars, legend and tables so a plan keeps its colour throughout. Everything but win and
// lose takes the last colour.
const char* PlanColour(const std::string& p) { return p == "win" ? "#2e7d32" : p == "lose" ? "#c62828" : "#1565c0"; }

// Makes text fit for SVG and HTML content. Each input character is looked at once, so the
// ampersand of an entity just added is not escaped again.
std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

// ---- charts ----
// The label a level goes by on the axes and over its table.
std::string LevelName(const std::vector<SimRun>& runs, int level) {
    // The first run of the level with a name decides. The CSV has no name column and
    // ParseSimCsvRow leaves the field alone, so rows read from a file can fall through to the
    // number.
    for (auto& r : runs)
        if (r.level == level && !r.name.empty()) return r.name;
    return "Level " + std::to_string(level);
}
std::string LevelLabel(const std::vector<SimRun>& runs, int level) {
    std::string kind;
    for (auto& r : runs)
        if (r.level == level && !r.kind.empty()) kind = r.kind;
    // The kind is added in brackets only when it is known and is not "runner". If runs of one
    // level disagree, the last one that has a kind decides.
    return LevelName(runs, level) + (kind.empty() || kind == "runner" ? "" : " (" + kind + ")");
}

// Layout: every level gets a slot wide enough for its bars, whatever the number of levels; axis
// labels stand slanted so long names never run into each other.
struct Layout {
    double left = 64, slot = 0, plotW = 0, plotH = 200;
    double titleH = 46, labelsH = 86, legendH = 28, gap = 22;
    // Height of one chart with its title, labels, legend and the gap below: 46 + 200 + 86 + 28 +
    // 22 = 382. The charts are stacked at this distance.
    double Block() const { return titleH + plotH + labelsH + legendH + gap; }
};

Layout MakeLayout(size_t levels, size_t plans) {
    Layout l;
    // The least slot width, 14 per plan plus 14 of air. Three plans need 56.
    l.slot = std::max(44.0, 14.0 * (double)std::max<size_t>(1, plans) + 14.0);
    l.plotW = std::max(640.0, l.slot * (double)std::max<size_t>(1, levels));
    // The slot is worked out again because the plot may have been widened to 640. Five levels with
    // three plans need only 280, so each slot grows to 128; twenty levels need 1120 and keep 56.
    // Taking at least one level avoids a division by zero on an empty list.
    l.slot = l.plotW / (double)std::max<size_t>(1, levels);
    return l;
}

// The plot rectangle in drawing units. SVG's y grows downwards, so a value v sits at y + h - h * v
// / yMax.
struct Frame {
    double x, y, w, h;  // plot area
    double yMax;
};

// Title, grid lines with labels, and the level names slanted under their slots.
void Axes(std::ostringstream& o, const Frame& f, const std::string& title, const std::string& unit,
          const std::vector<std::string>& levels) {
    o << "<text x='" << f.x << "' y='" << f.y - 26 << "' class='title'>" << Esc(title) << "</text>\n";
    // Five lines, from 0 to the top of the scale in quarters. A whole number is labelled without
    // decimals and the rest with one, so a top of 6 reads 0, 1.5, 3, 4.5, 6.
    for (int i = 0; i <= 4; ++i) {
        double v = f.yMax * i / 4, y = f.y + f.h - f.h * i / 4;
        o << "<line x1='" << f.x << "' y1='" << y << "' x2='" << f.x + f.w << "' y2='" << y << "' class='grid'/>"
          << "<text x='" << f.x - 6 << "' y='" << y + 4 << "' class='tick' text-anchor='end'>"
          << FixedText(v, std::fabs(v - std::round(v)) < 1e-6 ? 0 : 1) << unit << "</text>\n";
    }
    double gw = f.w / std::max<size_t>(1, levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        // The middle of the level's slot. The text is anchored at its end before turning, so it
        // finishes under the slot and runs down to the left, into the room labelsH keeps free.
        const double x = f.x + gw * (i + 0.5) + 4, y = f.y + f.h + 12;
        o << "<text transform='translate(" << FixedText(x, 1) << "," << FixedText(y, 1)
          << ") rotate(-40)' class='tick' text-anchor='end'>" << Esc(levels[i]) << "</text>\n";
    }
    o << "<line x1='" << f.x << "' y1='" << f.y + f.h << "' x2='" << f.x + f.w << "' y2='" << f.y + f.h
      << "' class='axis'/>\n";
}

void Legend(std::ostringstream& o, double x, double y, const std::vector<std::string>& plans) {
    for (size_t i = 0; i < plans.size(); ++i) {
        // Entries stand 110 apart, so the three possible plans fit within the narrowest plot of
        // 640.
        double lx = x + i * 110.0;
        o << "<rect x='" << lx << "' y='" << y - 9 << "' width='10' height='10' fill='" << PlanColour(plans[i]) << "'/>"
          << "<text x='" << lx + 14 << "' y='" << y << "' class='tick'>" << plans[i] << " plan</text>\n";
    }
}

// A top of the scale whose quarters are round numbers.
double NiceMax(double v) {
    // Nothing to show still needs a positive top: the callers divide by it, and the logarithm
    // below needs a value above zero.
    if (v <= 0) return 1;
    // p is the power of ten at or below a quarter, and the steps below round the quarter up. For
    // 130 the quarter is 32.5 and p is 10, so the step 4 fits and the top is 160. The tiny slack
    // keeps a quarter that is already round from being pushed to the next step by floating-point
    // error.
    double quarter = v / 4, p = std::pow(10.0, std::floor(std::log10(quarter)));
    for (double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0})
        if (quarter <= m * p + 1e-9) return 4 * m * p;
    return 40 * p;
}

// Grouped bars per level, one bar per plan; `range` draws a line over each bar when given. Values
// stand upright: inside a tall bar, above a short one, so neighbours never overlap.
template <class Value, class Range>
void Bars(std::ostringstream& o, const Frame& f, const std::vector<int>& levels, const std::vector<std::string>& labels,
          const std::vector<std::string>& plans, Value value, Range range, const std::string& unit, int digits) {
    double gw = f.w / std::max<size_t>(1, levels.size());
    // The bars of a level share at most 80% of its slot and none is wider than 40. A slot of 128
    // with three plans gives about 34 each.
    double bw = std::min(40.0, gw * 0.8 / std::max<size_t>(1, plans.size()));
    for (size_t li = 0; li < levels.size(); ++li) {
        // Centres the group in its slot. Room is kept for every plan, so a missing bar leaves a
        // gap and each plan keeps its place.
        double gx = f.x + gw * li + (gw - bw * plans.size()) / 2;
        for (size_t pi = 0; pi < plans.size(); ++pi) {
            double v;
            // The callback fills v and returns true, or returns false when there is nothing to
            // draw. v has no value in that case and must not be read.
            if (!value(levels[li], plans[pi], v)) continue;
            // A value above the scale is cut at the top of the plot; the tooltip and the printed
            // number still show the real one.
            double bh = f.h * std::min(1.0, v / f.yMax), bx = gx + bw * pi;
            o << "<rect x='" << bx + 1 << "' y='" << f.y + f.h - bh << "' width='" << bw - 2 << "' height='" << bh
              << "' fill='" << PlanColour(plans[pi]) << "'><title>" << Esc(labels[li]) << ", " << plans[pi]
              << " plan: " << FixedText(v, digits) << unit << "</title></rect>\n";
            double lo, hi;
            // lo and hi are set only when range returns true, so the call must stay ahead of the
            // comparison. A single run has equal ends and gets no line.
            if (range(levels[li], plans[pi], lo, hi) && hi > lo) {
                double cx = bx + bw / 2, y1 = f.y + f.h - f.h * std::min(1.0, lo / f.yMax),
                       y2 = f.y + f.h - f.h * std::min(1.0, hi / f.yMax);
                o << "<line x1='" << cx << "' y1='" << y1 << "' x2='" << cx << "' y2='" << y2 << "' class='range'/>"
                  << "<line x1='" << cx - 3 << "' y1='" << y2 << "' x2='" << cx + 3 << "' y2='" << y2 << "' class='range'/>\n";
            }
            const std::string text = FixedText(v, digits);
            // Estimated length of the upright text, about 7 per character plus a margin. "100"
            // needs 27, so it goes inside a bar at least 27 high and above a shorter one.
            const double room = 7.0 * (double)text.size() + 6;
            const bool inside = bh >= room;
            // After the quarter turn the text reads upwards, so inside the bar its end is anchored
            // just below the top, and above the bar its start is. The 3.5 moves the baseline
            // sideways so that the letters look centred.
            const double tx = bx + bw / 2 + 3.5, ty = inside ? f.y + f.h - bh + 4 : f.y + f.h - bh - 4;
            o << "<text transform='translate(" << FixedText(tx, 1) << "," << FixedText(ty, 1) << ") rotate(-90)' class='"
              << (inside ? "inbar" : "value") << "' text-anchor='" << (inside ? "end" : "start") << "'>" << text
              << "</text>\n";
        }
    }
}

// The numbers behind the charts, a small table per level, in a column beside them.
double LevelTables(std::ostringstream& o, double x, double y, const std::vector<SimRun>& runs,
                   const std::map<StatsKey, Stats>& stats) {
    // dx is the right edge of a column, except for the first, whose text starts at the left. The
    // order and number must match the cells array below, which is indexed by the same i.
    struct Col {
        const char* head;
        double dx;
    } cols[] = {{"plan", 0}, {"runs", 84}, {"won", 116}, {"win%", 156}, {"t/o", 188}, {"mean s", 238},
                {"min-max s", 322}, {"army@boss", 404}, {"fallen", 452}, {"gold", 494}};
    o << "<text x='" << x << "' y='" << y - 26 << "' class='title'>Per level</text>\n";
    for (auto& c : cols)
        o << "<text x='" << x + c.dx + (c.dx ? 0 : 8) << "' y='" << y << "' class='head' text-anchor='"
          << (c.dx ? "end" : "start") << "'>" << c.head << "</text>\n";
    y += 8;
    for (int level : LevelsOf(runs)) {
        y += 18;
        o << "<rect x='" << x << "' y='" << y - 13 << "' width='500' height='17' class='band'/>"
          << "<text x='" << x + 4 << "' y='" << y << "' class='level'>" << Esc(LevelLabel(runs, level)) << "</text>\n";
        for (auto& plan : PlansOf(runs)) {
            auto it = stats.find({level, plan});
            // Not every plan need have been played on every level; such a pair has no row.
            if (it == stats.end()) continue;
            const Stats& s = it->second;
            y += 15;
            const std::string cells[] = {plan,
                                         std::to_string(s.runs),
                                         std::to_string(s.wins),
                                         FixedText(s.winRate(), 0),
                                         std::to_string(s.timeouts + s.errors),
                                         s.settled() ? FixedText(s.meanSeconds(), 1) : "-",
                                         s.settled() ? FixedText(s.minSeconds, 1) + "-" + FixedText(s.maxSeconds, 1) : "-",
                                         s.bossRuns ? FixedText(s.boss / s.bossRuns, 1) : "-",
                                         FixedText(s.lost / s.runs, 1),
                                         FixedText(s.gold / s.runs, 0)};
            for (size_t i = 0; i < std::size(cols); ++i)
                o << "<text x='" << x + cols[i].dx + (i ? 0 : 8) << "' y='" << y << "' class='cell' text-anchor='"
                  << (i ? "end" : "start") << "'" << (i ? "" : std::string(" fill='") + PlanColour(plan) + "'") << ">"
                  << Esc(cells[i]) << "</text>\n";
        }
        y += 6;
    }
    // The baseline of the last row, from which the caller works out how tall the drawing must be.
    return y;
}

// The three charts in a column, and with `tables` the per-level tables beside them.
std::string ReportSvg(const std::vector<SimRun>& runs, bool tables) {
    auto stats = Summarise(runs);
    std::vector<int> levels = LevelsOf(runs);
    std::vector<std::string> plans = PlansOf(runs);
    std::vector<std::string> labels;
    for (int l : levels) labels.push_back(LevelLabel(runs, l));
    const Layout L = MakeLayout(levels.size(), plans.size());
    const double chartsW = L.left + L.plotW + 24, chartsH = 20 + 3 * L.Block();
    // The drawing is collected apart from its outer element because the total height is known only
    // after the tables are laid out.
    std::ostringstream body;
    // Returns null for a level and plan with no runs. The pointers lead into stats, which lives
    // until the function returns.
    auto found = [&](int l, const std::string& p) -> const Stats* {
        auto it = stats.find({l, p});
        return it == stats.end() ? nullptr : &it->second;
    };
    auto noRange = [](int, const std::string&, double&, double&) { return false; };
    auto top = [&](int i) { return 20 + L.titleH + i * L.Block(); };
    auto legendY = [&](const Frame& f) { return f.y + f.h + L.labelsH + 10; };

    // 1. Win rate per level and plan.
    Frame f1{L.left, top(0), L.plotW, L.plotH, 100};
    Axes(body, f1, "Win rate per level and plan", "%", labels);
    Bars(body, f1, levels, labels, plans, [&](int l, const std::string& p, double& v) {
        const Stats* s = found(l, p);
        // The comma expression stores the value and then yields true, so a win rate of 0 still
        // counts as a bar to draw.
        return s && (v = s->winRate(), true);
    }, noRange, "%", 0);
    Legend(body, L.left, legendY(f1), plans);

    // 2. Difficulty: the share of runs lost by the random plan (every plan when it was not played),
    // and soldiers lost per run.
    const bool haveRandom = std::find(plans.begin(), plans.end(), "random") != plans.end();
    std::vector<double> lostShare, soldiers;
    double maxSoldiers = 0;
    for (int l : levels) {
        // n and bad cover the plans the share is based on; all and dead cover every plan, so
        // soldiers lost is a mean over all runs even when the share uses random alone.
        int n = 0, bad = 0, all = 0;
        double dead = 0;
        for (auto& p : plans) {
            const Stats* s = found(l, p);
            if (!s) continue;
            dead += s->lost;
            all += s->runs;
            if (!haveRandom || p == "random") {
                n += s->runs;
                // Timeouts and errors count as not won, too. With 10 random runs of which 6 were
                // won, the share is 40.
                bad += s->runs - s->wins;
            }
        }
        lostShare.push_back(n ? 100.0 * bad / n : 0);
        soldiers.push_back(all ? dead / all : 0);
        maxSoldiers = std::max(maxSoldiers, soldiers.back());
    }
    Frame f2{L.left, top(1), L.plotW, L.plotH, 100};
    Axes(body, f2, std::string("Difficulty curve: runs not won (") + (haveRandom ? "random plan" : "every plan") +
                       ") and soldiers lost per run", "%", labels);
    std::string pts, pts2;
    // The soldiers have a scale of their own in the same plot, while the grid labels show only
    // percent. That is why the legend states this top value.
    double soldierMax = NiceMax(maxSoldiers);
    for (size_t i = 0; i < levels.size(); ++i) {
        // The same slot middle that Axes and Bars work out, since plotW is slot times the number
        // of levels.
        double x = f2.x + L.slot * (i + 0.5);
        double y = f2.y + f2.h - f2.h * lostShare[i] / 100.0;
        double y2 = f2.y + f2.h - f2.h * soldiers[i] / soldierMax;
        pts += FixedText(x, 1) + "," + FixedText(y, 1) + " ";
        pts2 += FixedText(x, 1) + "," + FixedText(y2, 1) + " ";
        body << "<circle cx='" << x << "' cy='" << y << "' r='4' fill='#6a1b9a'><title>" << Esc(labels[i]) << ": "
             << FixedText(lostShare[i], 1) << "% not won</title></circle>"
             << "<text x='" << x << "' y='" << y - 8 << "' class='value' text-anchor='middle'>"
             << FixedText(lostShare[i], 0) << "%</text>\n"
             << "<rect x='" << x - 3 << "' y='" << y2 - 3 << "' width='6' height='6' fill='#ef6c00'><title>"
             << Esc(labels[i]) << ": " << FixedText(soldiers[i], 2) << " soldiers lost per run</title></rect>\n";
    }
    body << "<polyline points='" << pts << "' class='curve' stroke='#6a1b9a'/>\n"
         << "<polyline points='" << pts2 << "' class='curve' stroke='#ef6c00' stroke-dasharray='6 4'/>\n";
    double ly = legendY(f2);
    body << "<line x1='" << L.left << "' y1='" << ly - 4 << "' x2='" << L.left + 20 << "' y2='" << ly - 4
         << "' stroke='#6a1b9a' stroke-width='2.5'/><text x='" << L.left + 26 << "' y='" << ly
         << "' class='tick'>runs not won</text>"
         << "<line x1='" << L.left + 140 << "' y1='" << ly - 4 << "' x2='" << L.left + 160 << "' y2='" << ly - 4
         << "' stroke='#ef6c00' stroke-width='2.5' stroke-dasharray='6 4'/><text x='" << L.left + 166 << "' y='" << ly
         << "' class='tick'>soldiers lost per run (top of the scale: " << FixedText(soldierMax, 1) << ")</text>\n";

    // 3. Time per level: mean seconds of play, the bar's line spans the fastest to the slowest run.
    double tmax = 0;
    // The scale follows the slowest settled run, not the largest mean, so the range lines fit in.
    // With no settled run tmax stays 0 and NiceMax gives 1.
    for (auto& [k, s] : stats) tmax = std::max(tmax, s.maxSeconds);
    Frame f3{L.left, top(2), L.plotW, L.plotH, NiceMax(tmax)};
    Axes(body, f3, "Time per level: mean seconds of settled runs (line: fastest-slowest)", " s", labels);
    Bars(body, f3, levels, labels, plans, [&](int l, const std::string& p, double& v) {
        const Stats* s = found(l, p);
        return s && s->settled() && (v = s->meanSeconds(), true);
    }, [&](int l, const std::string& p, double& lo, double& hi) {
        const Stats* s = found(l, p);
        // A level and plan with only timeouts or errors has neither bar nor line, since it has no
        // settled time.
        return s && s->settled() && (lo = s->minSeconds, hi = s->maxSeconds, true);
    }, " s", 1);
    Legend(body, L.left, legendY(f3), plans);

    double W = chartsW, H = chartsH;
    if (tables) {
        const double tx = chartsW + 16;
        // The drawing is as tall as the longer of the two columns, with 20 to spare under the
        // tables.
        H = std::max(H, LevelTables(body, tx, 20 + L.titleH, runs, stats) + 20);
        W = tx + 520;
    }
    std::ostringstream o;
    o << "<svg xmlns='http://www.w3.org/2000/svg' width='" << FixedText(W, 0) << "' height='" << FixedText(H, 0)
      << "' viewBox='0 0 " << FixedText(W, 0) << " " << FixedText(H, 0) << "' font-family='DejaVu Sans, sans-serif'>\n"
      << "<style>.title{font-size:16px;font-weight:bold;fill:#222}.tick{font-size:11px;fill:#444}"
         ".value{font-size:10px;fill:#222}.inbar{font-size:10px;fill:#fff}.grid{stroke:#ddd;stroke-width:1}"
         ".axis{stroke:#444;stroke-width:1}.range{stroke:#111;stroke-width:1.5}.curve{fill:none;stroke-width:2.5}"
         ".head{font-size:11px;font-weight:bold;fill:#333}.level{font-size:12px;font-weight:bold;fill:#222}"
         ".cell{font-size:11px;fill:#333}.band{fill:#eef1f5}</style>\n"
      << "<rect width='100%' height='100%' fill='white'/>\n"
      << body.str() << "</svg>\n";
    return o.str();
}

}  // namespace

// The column order is a contract with SimCsvRow and ParseSimCsvRow; a new column means changing
// all three, and the cell count the parser expects.
const char* SimCsvHeader() {
    return "level,kind,plan,run,seed,outcome,seconds,army_start,army_at_fight,army_at_wall,army_at_boss,soldiers_lost,gold";
}

// Texts are written without quoting and the parser splits at every comma, so kind, plan and
// outcome must not contain one. Seconds keep two decimals, so a time read back may differ slightly
// from the one played.
std::string SimCsvRow(const SimRun& r) {
    return std::to_string(r.level) + "," + r.kind + "," + r.plan + "," + std::to_string(r.run) + "," + std::to_string(r.seed) + "," +
           r.outcome + "," + FixedText(r.seconds, 2) + "," + Cell(r.armyStart) + "," + Cell(r.armyAtFight) + "," +
           Cell(r.armyAtWall) + "," + Cell(r.armyAtBoss) + "," + std::to_string(r.soldiersLost) + "," +
           std::to_string(r.gold);
}

// Returns false for a row with the wrong number of cells or an unreadable number, which includes
// the header line. r may be partly overwritten by then, so use it only after true.
bool ParseSimCsvRow(const std::string& line, SimRun& r) {
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) c.push_back(cell);
    // getline yields no cell after a final comma, so the empty last one is added by hand to keep
    // the count right.
    if (!line.empty() && line.back() == ',') c.push_back("");
    if (c.size() != 13) return false;
    try {
        r.level = std::stoi(c[0]);
        r.kind = c[1];
        r.plan = c[2];
        r.run = std::stoi(c[3]);
        // Seeds use the full unsigned 32-bit range, which stoi would refuse above 2147483647.
        r.seed = (uint32_t)std::stoul(c[4]);
        r.outcome = c[5];
        r.seconds = std::stod(c[6]);
        r.armyStart = FromCell(c[7]);
        r.armyAtFight = FromCell(c[8]);
        r.armyAtWall = FromCell(c[9]);
        r.armyAtBoss = FromCell(c[10]);
        r.soldiersLost = std::stoi(c[11]);
        r.gold = std::stoi(c[12]);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::string SimSummaryTable(const std::vector<SimRun>& runs) {
    auto stats = Summarise(runs);
    std::ostringstream o;
    char line[256];
    // The widths here and in the row format below must stay equal, or the headings drift off their
    // columns. Errors are counted under "timeout".
    std::snprintf(line, sizeof line, "%-9s %-7s %5s %5s %5s %8s %6s %8s %10s %6s %6s\n", "level", "plan", "runs", "won",
                  "lost", "timeout", "win%", "seconds", "army@boss", "fallen", "gold");
    o << line;
    for (int level : LevelsOf(runs))
        for (auto& plan : PlansOf(runs)) {
            auto it = stats.find({level, plan});
            if (it == stats.end()) continue;
            const Stats& s = it->second;
            // A dash tells that no run has a figure for the boss, which a 0 would not. Mean
            // seconds, by contrast, print as 0.00 when nothing was settled.
            std::string boss = s.bossRuns ? FixedText(s.boss / s.bossRuns, 1) : "-";
            std::snprintf(line, sizeof line, "%-9s %-7s %5d %5d %5d %8d %6.1f %8.2f %10s %6.1f %6.0f\n",
                          LevelName(runs, level).c_str(), plan.c_str(), s.runs, s.wins, s.losses, s.timeouts + s.errors, s.winRate(), s.meanSeconds(),
                          boss.c_str(), s.lost / s.runs, s.gold / s.runs);
            o << line;
        }
    return o.str();
}

// Includes the tables, so the image can be read on its own.
std::string SimReportSvg(const std::vector<SimRun>& runs) { return ReportSvg(runs, true); }

// The about text is escaped, so it appears as plain text and cannot carry markup of its own.
std::string SimReportHtml(const std::vector<SimRun>& runs, const std::string& about) {
    auto stats = Summarise(runs);
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>Troopline simulation</title>\n"
      << "<style>body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222}"
         ".page{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}"
         ".charts{position:sticky;top:0;overflow-x:auto;max-width:100%}.tables{flex:1;min-width:520px}"
         "table{border-collapse:collapse;font-size:13px;margin:0 0 14px 0;width:100%}"
         "td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
         "th{background:#f0f0f0}td.l{text-align:left}caption{text-align:left;font-weight:bold;padding:4px 0}"
         "p.about{color:#555;font-size:13px}</style></head><body>\n"
      << "<h1>Troopline simulation</h1>\n<p class='about'>" << Esc(about) << "</p>\n"
      << "<div class='page'><div class='charts'>" << ReportSvg(runs, false) << "</div>\n<div class='tables'>\n"
      << "<h2>Per level</h2>\n";
    for (int level : LevelsOf(runs)) {
        o << "<table><caption>" << Esc(LevelLabel(runs, level)) << "</caption><tr><th>plan</th><th>runs</th><th>won</th>"
          << "<th>lost</th><th>timeout / error</th><th>win %</th><th>seconds (mean of settled runs)</th><th>fastest</th>"
             "<th>slowest</th><th>army at boss</th><th>soldiers lost</th><th>gold</th></tr>\n";
        for (auto& plan : PlansOf(runs)) {
            auto it = stats.find({level, plan});
            if (it == stats.end()) continue;
            const Stats& s = it->second;
            o << "<tr><td class='l'>" << plan << "</td><td>" << s.runs << "</td><td>" << s.wins << "</td><td>"
              << s.losses << "</td><td>" << s.timeouts + s.errors << "</td><td>" << FixedText(s.winRate(), 1)
              << "</td><td>" << FixedText(s.meanSeconds(), 2) << "</td><td>" << FixedText(s.minSeconds, 2) << "</td><td>"
              << FixedText(s.maxSeconds, 2) << "</td><td>" << (s.bossRuns ? FixedText(s.boss / s.bossRuns, 1) : "-")
              << "</td><td>" << FixedText(s.lost / s.runs, 1) << "</td><td>" << FixedText(s.gold / s.runs, 0)
              << "</td></tr>\n";
        }
        o << "</table>\n";
    }
    o << "</div></div>\n</body></html>\n";
    return o.str();
}

}  // namespace tools
