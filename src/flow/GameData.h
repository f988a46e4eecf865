// Tables and configuration authored as data: panels, levels, game configuration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "effects/AnimationData.h"
#include "platform/data/Asset.h"
#include "platform/data/Template.h"
#include "platform/render/Material.h"

namespace Scripts::TamskGameKit::Data {

enum class PanelName { Default = -1, MainMenu = 0, Failure = 1, Victory = 2, ClickedCheck = 3, Game = 4, Settings = 5, Pause = 6 };
// Every panel the game opens: the cycle's, the start panel's gear (settings), a puzzle level's input
// panel and the pause button's. A table without one of them cannot be played through.
inline constexpr PanelName kOpenedPanels[] = {PanelName::MainMenu, PanelName::Game,         PanelName::Victory,
                                              PanelName::Failure,  PanelName::ClickedCheck, PanelName::Settings,
                                              PanelName::Pause};

struct PanelDataRow {
    PanelName name = PanelName::MainMenu;
    bool isPopup = false;
    engine::Prefab prefeb;

    static void Reflect(engine::Type<PanelDataRow>& t) {
        t.field("name", &PanelDataRow::name).field("isPopup", &PanelDataRow::isPopup).field("prefeb", &PanelDataRow::prefeb);
    }
};

class PanelData : public engine::Asset {
public:
    // Starts with four default rows, each named MainMenu, so Find(MainMenu) on a table not yet
    // filled returns the first of them and not null.
    PanelData() : Table(4) {}
    std::vector<PanelDataRow> Table;

    // The first row for `name`, or null.
    const PanelDataRow* Find(PanelName name) const;
    // What keeps the panel `name` from being made from `sheet` ("no row for panel Victory", "the row
    // of panel Victory has no template"; no sheet has no rows), or "" when its row can make it. The
    // game and the start-up check both say it.
    static std::string RowProblem(const PanelData* sheet, PanelName name);
    static std::string NameOf(PanelName name);
    static void Reflect(engine::Type<PanelData>& t) { t.field("Table", &PanelData::Table); }
};

struct LevelSceneDataRow {
    std::string sceneKey;
    bool isSingle = true;
    engine::Prefab prefeb;

    static void Reflect(engine::Type<LevelSceneDataRow>& t) {
        t.field("sceneKey", &LevelSceneDataRow::sceneKey)
            .field("isSingle", &LevelSceneDataRow::isSingle)
            .field("prefeb", &LevelSceneDataRow::prefeb);
    }
};

class LevelSceneData : public engine::Asset {
public:
    LevelSceneData() : Table(1) {}
    std::vector<LevelSceneDataRow> Table;

    // What a player reads for row `row`: its scene key with a space before the closing number
    // ("Level7" is "Level 7", "Puzzle1" is "Puzzle 1"); "Level <row + 1>" for a row without a key.
    std::string LevelName(int row) const;
    // The row a typed name stands for: a scene key or its shown name ("Level7", "level 7"), letter
    // case and spaces aside; -1 when no row has it.
    int FindRow(const std::string& name) const;

    static void Reflect(engine::Type<LevelSceneData>& t) { t.field("Table", &LevelSceneData::Table); }
};

class GameConfig : public engine::Asset {
public:
    std::vector<Tools::AnimationData> dataList;
    std::shared_ptr<engine::Material> alphaMat;

    static void Reflect(engine::Type<GameConfig>& t) {
        t.field("dataList", &GameConfig::dataList).field("alphaMat", &GameConfig::alphaMat);
    }
};

}  // namespace Scripts::TamskGameKit::Data
