/*
 * Checks how a state name is turned into a kind of motion, and how that kind and a time become a
 * matrix that moves the model. No world or fixture is needed, as each test calls the functions
 * directly. The matrices are judged by where they send chosen points: the origin stands for the
 * feet and (0, 2, 0) for the head.
 */
#include <gtest/gtest.h>

#include "platform/render/ProceduralMotion.h"

namespace {

using engine::MotionForState;
using engine::MotionKind;
using engine::MotionMatrix;
using engine::Vector3;

TEST(ProceduralMotion, StateNamesPickTheMotion) {
    // Case matters, so "run" gives no motion. "DeadRun" contains both words and must come out as
    // Dead.
    const std::pair<const char*, MotionKind> cases[] = {
        {"Run", MotionKind::Run},          {"MeleeRun", MotionKind::Run},      {"Attack", MotionKind::Attack},
        {"RangedAttack", MotionKind::Attack}, {"Dead", MotionKind::Dead},     {"Idle", MotionKind::None},
        {"", MotionKind::None},            {"run", MotionKind::None},          {"DeadRun", MotionKind::Dead},
        {"Action0", MotionKind::Cheer},    {"Action1", MotionKind::Spin},      {"Action2", MotionKind::Slump},
        {"Action3", MotionKind::Sway},     {"Action4", MotionKind::None},
    };
    for (auto& [name, kind] : cases) EXPECT_EQ(MotionForState(name), kind) << name;
}

TEST(ProceduralMotion, RunBobsUpAndComesBackDownEachStep) {
    float top = MotionMatrix(MotionKind::Run, 0.25f).MultiplyPoint({0, 0, 0}).y;
    EXPECT_GT(top, 0.05f);
    EXPECT_NEAR(MotionMatrix(MotionKind::Run, 0.0f).MultiplyPoint({0, 0, 0}).y, 0.0f, 1e-4f);
    EXPECT_NEAR(MotionMatrix(MotionKind::Run, 0.5f).MultiplyPoint({0, 0, 0}).y, 0.0f, 1e-4f);
    // Loops repeat.
    EXPECT_NEAR(MotionMatrix(MotionKind::Run, 3.25f).MultiplyPoint({0, 0, 0}).y, top, 1e-4f);
}

TEST(ProceduralMotion, AttackLeansForwardMidSwingAndEndsUpright) {
    Vector3 head = MotionMatrix(MotionKind::Attack, 0.5f).MultiplyPoint({0, 2, 0});
    EXPECT_GT(head.z, 0.5f);
    EXPECT_LT(head.y, 2.0f);
    Vector3 end = MotionMatrix(MotionKind::Attack, 1.0f).MultiplyPoint({0, 2, 0});
    EXPECT_NEAR(end.z, 0.0f, 1e-3f);
    EXPECT_NEAR(end.y, 2.0f, 1e-3f);
}

TEST(ProceduralMotion, DeathFallsOverAndStaysDown) {
    EXPECT_NEAR(MotionMatrix(MotionKind::Dead, 0.0f).MultiplyPoint({0, 2, 0}).y, 2.0f, 1e-4f);
    // The fall is complete by 0.5 and does not loop: 2.7 still gives the lying pose.
    for (float t : {0.5f, 1.0f, 2.7f}) {
        Vector3 head = MotionMatrix(MotionKind::Dead, t).MultiplyPoint({0, 2, 0});
        EXPECT_NEAR(head.y, 0.0f, 1e-3f) << t;
        // The head ends 2 away along z, its full height laid flat; either direction passes.
        EXPECT_NEAR(std::fabs(head.z), 2.0f, 1e-3f) << t;
    }
    // The feet stay where they were.
    Vector3 feet = MotionMatrix(MotionKind::Dead, 1.0f).MultiplyPoint({0, 0, 0});
    EXPECT_NEAR(feet.magnitude(), 0.0f, 1e-5f);
}

TEST(ProceduralMotion, NoMotionAndBadTimesLeaveTheModelAlone) {
    // A NaN time must act like no motion, leaving the point (1, 2, 3) in place.
    for (auto m : {MotionMatrix(MotionKind::None, 0.3f), MotionMatrix(MotionKind::Run, NAN)}) {
        Vector3 p = m.MultiplyPoint({1, 2, 3});
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        EXPECT_NEAR(p.y, 2.0f, 1e-5f);
        EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    }
}

}  // namespace
