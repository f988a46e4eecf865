// The stars of a won level: how much of the army came through (or, in a puzzle, whether a roll
// was taken back), the best kept per level, and the row of stars on the victory card.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"

namespace Scripts::TamskGameKit::UI {

// A runner level: three stars when the army's total at the victory is at least 80% of the
// biggest total it reached, two at 40%, else one. The total counts levels, so a merge costs none.
int StarsForKeptShare(int totalAtVictory, int peakTotal);
// A puzzle: three stars solved without an undo, two with.
int StarsForPuzzle(int undos);
// What the level under way is won with: its army's totals or its puzzle's undos, and the stars.
struct WinTally {
    bool puzzle = false;
    bool army = false;
    int kept = 0, peak = 0;  // the army's total at the victory and the biggest it reached
    int undos = 0;
    int stars = 3;  // three for a level with neither army nor puzzle
    // The level under way: only what stands in it answers.
    const engine::Transform* level = nullptr;
    std::string Describe() const;
};
// Asked at a victory (a service of the world): the won level's army or puzzle fills in what it kept
// (ModelParent, PuzzleLevelStart listen). A puzzle's answer stands over an army's.
struct WinTallyQuestion {
    engine::Event<void(WinTally&)> OnTallyTheWin;
};
WinTally TallyTheWin();

// The settings key of a level's best stars, one per level by its scene key ("BestStars_Level7").
std::string BestStarsKey(const std::string& sceneKey);
// Keeps `stars` as the level's best when they beat the stored best; returns the best. A stored
// value that is no star count is reported with its key and replaced.
int RecordBestStars(const std::string& sceneKey, int stars);

// The victory card's stars, left to right: the earned ones light up one after another.
class StarRow : public engine::Component {
public:
    std::vector<engine::Ref<engine::Image>> stars;
    engine::Color litColor = engine::Color::white();
    engine::Color unlitColor{0.32f, 0.29f, 0.27f, 0.55f};
    // Seconds from the card's showing to the first star, and between stars.
    float firstDelay = 0.25f;
    float popInterval = 0.3f;

    // Lights `count` stars (the rest stay dim), each with a pop and the "star" sound.
    void Show(int count);
    int shown() const { return shown_; }

    static void Reflect(engine::Type<StarRow>& t);

private:
    int shown_ = 0;
};

}  // namespace Scripts::TamskGameKit::UI
