/*
 * Places the camera once a frame, after the Update calls. FollowedGroup picks the group to frame,
 * FollowPoint turns it into a point, and DesiredPosition adds the offset and the zoom; LateUpdate
 * then eases towards that place and lays the shake on top. The same choice of group, by way of
 * fightGroup, answers the impact feel's question about a fight.
 */
#include "path/ArmyFollowCamera.h"

#include <algorithm>
#include <cmath>

#include "effects/ImpactFeel.h"
#include "platform/render/CameraShake.h"
#include "platform/core/World.h"

using namespace engine;

FramingGroup* ArmyFollowCamera::FollowedGroup() const {
    if (FramingGroup* f = fightGroup.get(); f && !f->IsEmpty()) return f;
    return targetGroup.get();
}

Vector3 ArmyFollowCamera::FollowPoint() const {
    FramingGroup* g = FollowedGroup();
    // With neither members nor a lane the offset is taken off here and added back in
    // DesiredPosition, so the camera wants to stay where it is.
    Vector3 p = g && !g->IsEmpty() ? g->Center() : (lane ? lane->position() : transform()->position() - offset);
    if (lane && g != fightGroup.get()) p.x = lane->position().x;
    return p;
}

Vector3 ArmyFollowCamera::DesiredPosition() const {
    float extra = 0;
    if (FramingGroup* g = FollowedGroup(); g && !g->IsEmpty()) {
        Vector3 c;
        float r = 0;
        g->BoundingSphere(c, r);
        // A group of radius 5 moves the camera (5 - 2) * 1.2 = 3.6 units further back along its
        // view direction; up to radius 2 nothing is added.
        extra = std::max(0.0f, r - 2.0f) * zoomPerRadius;
    }
    Vector3 back = Quaternion::Euler(pitch, 0, 0) * Vector3::back();
    return FollowPoint() + offset + back * extra;
}

void ArmyFollowCamera::Start() {
    transform()->SetPositionAndRotation(DesiredPosition(), Quaternion::Euler(pitch, 0, 0));
    if (auto* feel = GetComponent<Scripts::TamskGameKit::Utils::ImpactFeel>())
        feel->OnAskInFight.Add<&ArmyFollowCamera::AnswerInFight>(this);
}

void ArmyFollowCamera::AnswerInFight(bool& inFight) {
    FramingGroup* fight = fightGroup.get();
    // Only ever sets true, so an answer already given by another listener is not undone.
    if (fight && !fight->IsEmpty()) inFight = true;
}

void ArmyFollowCamera::LateUpdate() {
    // Follow from where the camera would stand without last frame's shake.
    const Vector3 from = transform()->position() - shaken_;
    Vector3 want = DesiredPosition();
    Vector3 pos = want;
    if (damping > 0) {
        // The exponential makes the easing independent of the frame rate: after `damping` seconds
        // about 95% of the gap is closed. At 0.2 and a frame of 0.02 s, k is about 0.26.
        float k = 1.0f - std::exp(-world().deltaTime() * 3.0f / damping);
        pos = Vector3::LerpUnclamped(from, want, k);
    }
    const engine::CameraShake* shake = GetComponent<engine::CameraShake>();
    shaken_ = shake ? shake->Offset() : Vector3(0, 0, 0);
    transform()->SetPositionAndRotation(pos + shaken_, Quaternion::Euler(pitch, 0, 0));
}

void ArmyFollowCamera::Reflect(Type<ArmyFollowCamera>& t) {
    t.base<Component>()
        .field("targetGroup", &ArmyFollowCamera::targetGroup)
        .field("fightGroup", &ArmyFollowCamera::fightGroup)
        .field("lane", &ArmyFollowCamera::lane)
        .field("offset", &ArmyFollowCamera::offset)
        .field("pitch", &ArmyFollowCamera::pitch)
        .field("zoomPerRadius", &ArmyFollowCamera::zoomPerRadius)
        .field("damping", &ArmyFollowCamera::damping);
}
