/*
 * Enters the path enums with their value names, then the component types, into the registry it is
 * given. The enums come ahead of the components whose reflected fields use them, such as
 * arriveState and nextBehavior in WayPoint.
 */
#include "path/RegisterPathTypes.h"

#include "path/ArmyFollowCamera.h"
#include "path/PlayerMoveControl.h"
#include "path/PlayerWayLineMove.h"
#include "path/RoadStrip.h"
#include "path/WayPoint.h"

void RegisterPathTypes(engine::TypeRegistry& r) {
    // WayPoint stands for the whole set: once it is found, everything below is skipped. A registry
    // that got WayPoint by another route would miss the rest.
    if (r.Find("WayPoint")) return;
    // The names are paired with the values by hand, so a new enumerator needs an entry here, and
    // an ArriveState also needs a case in ArriveStateName.
    r.Enum<ArriveState>("ArriveState", {{"Stop", ArriveState::Stop},
                                        {"Motion", ArriveState::Motion},
                                        {"Attack", ArriveState::Attack},
                                        {"Wall", ArriveState::Wall},
                                        {"AttackBoss", ArriveState::AttackBoss}});
    r.Enum<NextBehavior>("NextBehavior", {{"StraightLineMove", NextBehavior::StraightLineMove},
                                          {"CurveMove", NextBehavior::CurveMove},
                                          {"Jump", NextBehavior::Jump},
                                          {"StarightLineAndTurn", NextBehavior::StarightLineAndTurn},
                                          {"JumpAndTurn", NextBehavior::JumpAndTurn},
                                          {"PathMove", NextBehavior::PathMove}});
    r.Enum<PointType>("PointType", {{"None", PointType::None},
                                    {"Start", PointType::Start},
                                    {"WayPoint", PointType::WayPoint},
                                    {"Reward", PointType::Reward},
                                    {"End", PointType::End}});
    r.Enum<NextMoveType>("NextMoveType", {{"None", NextMoveType::None},
                                          {"Move", NextMoveType::Move},
                                          {"Rise", NextMoveType::Rise},
                                          {"Gliding", NextMoveType::Gliding}});
    // Each name matches its class name, and the first one is what the check at the top looks up.
    r.Register<WayPoint>("WayPoint");
    r.Register<WayLineControl>("WayLineControl");
    r.Register<PlayerMoveControl>("PlayerMoveControl");
    r.Register<TreasureBox>("TreasureBox");
    r.Register<PlayerWayLineMove>("PlayerWayLineMove");
    r.Register<RoadStrip>("RoadStrip");
    r.Register<ArmyFollowCamera>("ArmyFollowCamera");
}
