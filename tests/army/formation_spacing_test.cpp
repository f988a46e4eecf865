// The army's formation kept apart in code: the spreading pass on its own, and an army whose
// soldiers stand on top of each other.
#include <gtest/gtest.h>

#include <cmath>

#include "army/ArmyFixture.h"
#include "army/FormationSpacing.h"

using namespace engine;
using army_spacing::Member;

namespace {

float Gap(const Member& a, const Member& b) {
    return std::hypot(a.position.x - b.position.x, a.position.z - b.position.z) - a.radius - b.radius;
}

struct SpreadCase {
    const char* name;
    std::vector<Member> members;
    bool moves;
};

class SpreadApartTest : public testing::TestWithParam<SpreadCase> {};

// One pass takes `share` of each overlap off either side; members clear of each other stay put.
TEST_P(SpreadApartTest, OverlapsShrinkAndClearMembersStay) {
    std::vector<Member> m = GetParam().members;
    const std::vector<Member> before = m;
    army_spacing::Scratch scratch;
    EXPECT_EQ(army_spacing::SpreadApart(m, scratch, 0.5f), GetParam().moves);
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].position.y, before[i].position.y);  // the ground plane only
        bool overlapped = false;
        for (size_t j = 0; j < m.size(); ++j)
            if (j != i && Gap(before[i], before[j]) < 0) overlapped = true;
        if (!overlapped) {
            EXPECT_EQ(m[i].position, before[i].position) << i;
        }
    }
    // Two members alone: with half of the overlap each, they part exactly.
    if (m.size() == 2 && GetParam().moves) {
        EXPECT_NEAR(Gap(m[0], m[1]), 0.0f, 1e-5f);
    }
    // Settling: more passes leave nobody overlapping.
    for (int k = 0; k < 60; ++k) army_spacing::SpreadApart(m, scratch, 0.4f);
    for (size_t i = 0; i < m.size(); ++i)
        for (size_t j = i + 1; j < m.size(); ++j) EXPECT_GT(Gap(m[i], m[j]), -0.01f) << i << " " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Formation, SpreadApartTest,
    testing::Values(
        SpreadCase{"TwoOverlappingSideBySide", {{{0, 0, 0}, 0.3f}, {{0.4f, 0, 0}, 0.3f}}, true},
        SpreadCase{"TwoOverlappingAcrossACellCorner", {{{0.85f, 0, 0.85f}, 0.3f}, {{1.25f, 0, 1.25f}, 0.3f}}, true},
        SpreadCase{"TwoOnOneSpotPartAlongX", {{{5, 1, 5}, 0.3f}, {{5, 1, 5}, 0.3f}}, true},
        SpreadCase{"DifferentSizesAndNegativeCoordinates", {{{-3, 0, -7}, 0.435f}, {{-2.5f, 0, -7.2f}, 0.3f}}, true},
        SpreadCase{"ClearOfEachOther", {{{0, 0, 0}, 0.3f}, {{0.61f, 0, 0}, 0.3f}, {{0, 0, 0.61f}, 0.3f}}, false},
        SpreadCase{"AHeapBesideOneStandingClear",
                   {{{0, 0, 0}, 0.3f}, {{0.1f, 0, 0}, 0.3f}, {{0, 0, 0.1f}, 0.366f}, {{0.1f, 0, 0.1f}, 0.435f}, {{4, 0, 4}, 0.3f}},
                   true},
        SpreadCase{"OneMember", {{{0, 0, 0}, 0.3f}}, false}),
    [](const testing::TestParamInfo<SpreadCase>& i) { return std::string(i.param.name); });

TEST(SpreadApart, ARowOfTenEachTouchingTheNextSpreadsToTheirWidth) {
    std::vector<Member> m;
    for (int i = 0; i < 10; ++i) m.push_back({{0.5f * float(i), 0, 0}, 0.3f});
    army_spacing::Scratch scratch;
    for (int k = 0; k < 200; ++k) army_spacing::SpreadApart(m, scratch, 0.4f);
    for (size_t i = 0; i + 1 < m.size(); ++i) EXPECT_GT(Gap(m[i], m[i + 1]), -0.01f) << i;
    EXPECT_NEAR(m[0].position.x + m[9].position.x, 4.5f, 1e-3f);  // spread about their middle
}

class FormationTest : public testing_support::ArmyTest {};

// Soldiers of the army stand apart as their bodies' contacts kept them, without those contacts:
// their bodies share the army's crowd. A stray is outside it, and joins it once recruited.
TEST_F(FormationTest, ArmySoldiersOnTopOfEachOtherStandApartAndOnlyTheArmysBodiesShareACrowd) {
    std::vector<ModelChild*> members = {Member("MeleeSoldier1", {0, 0, 0}), Member("RangedSoldier2", {0.1f, 0, 0}),
                                        Member("MeleeSoldier3", {0, 0, 0.1f}), Member("RangedSoldier1", {0.3f, 0, 0.2f})};
    ModelChild* stray = Stray("MeleeSoldier2", {6, 0, 0});
    StepSeconds(1.0);
    auto radius = [](ModelChild* c) {
        return c->GetComponent<CapsuleCollider>()->radius() * c->transform()->lossyScale().x;
    };
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i]->rb->crowd(), army->crowdId());
        for (size_t j = i + 1; j < members.size(); ++j) {
            const Vector3 a = members[i]->transform()->position(), b = members[j]->transform()->position();
            EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), radius(members[i]) + radius(members[j]) - 0.02f) << i << " " << j;
        }
    }
    EXPECT_EQ(stray->rb->crowd(), 0);
    // Walked into the army, the stray is recruited by its contact and then kept apart like the rest.
    stray->transform()->set_position(members[0]->transform()->position() + Vector3(0.4f, 0, 0));
    StepFrames(3);
    EXPECT_TRUE(stray->isOnQuene);
    EXPECT_EQ(stray->rb->crowd(), army->crowdId());
}

}  // namespace
