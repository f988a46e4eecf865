/*
 * Registers the direction enum and the puzzle's components under the names the registry finds them
 * by.
 */
#include "puzzle/RegisterPuzzleTypes.h"

#include "puzzle/BlockManager.h"
#include "puzzle/BlockRoller.h"
#include "puzzle/ClickCheckPanel.h"
#include "puzzle/PuzzleLevelStart.h"

void RegisterPuzzleTypes(engine::TypeRegistry& r) {
    using namespace Scripts::TamskGameKit;
    using TPhysics::RotateDir;
    // The enum has its own check, so it is added even when the components are already registered.
    if (!r.FindEnum(typeid(RotateDir)))
        r.Enum<RotateDir>("RotateDir", {{"Up", RotateDir::Up},
                                        {"Right", RotateDir::Right},
                                        {"Down", RotateDir::Down},
                                        {"Left", RotateDir::Left}});
    // BlockRoller goes in first and stands for the whole group: once it is found, the rest is
    // skipped.
    if (r.Find("BlockRoller")) return;
    r.Register<TPhysics::BlockRoller>("BlockRoller");
    r.Register<Manager::BlockManager>("BlockManager");
    r.Register<UI::Panel::BasePanel<UI::Panel::ClickCheckPanel>>("BasePanel<ClickCheckPanel>");
    r.Register<UI::Panel::ClickCheckPanel>("ClickCheckPanel");
    r.Register<PuzzleLevelStart>("PuzzleLevelStart");
}
