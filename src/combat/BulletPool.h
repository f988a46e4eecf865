// Ready-made bullets, one first-in-first-out queue per bullet type, so shooting creates no objects.
// Lives in the start scene and outlives every level.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Template.h"

namespace Scripts::TamskGameKit::Tools {

class BulletPool : public engine::Component {
public:
    static constexpr int arrow = 0;
    static constexpr int pistol_bullet = 1;
    static constexpr int machine_gun_ammunition = 2;

    std::vector<engine::Prefab> bulletPrefab;
    engine::Ref<engine::Transform> bulletRoot;
    int poolLen = 12;
    int playerLayer = 0;  // layer mask
    int enemyLayer = 0;   // layer mask
    std::map<int, std::deque<engine::Ref<engine::GameObject>>> poolDict;

    // The single pool, or none once a pool component has been destroyed.
    static BulletPool* Instance();

    // An inactive bullet of `type` on the side's bullet layer; none when the type has no template.
    engine::GameObject* GetBullet(int type, bool isPlayer = false);
    void ReleaseBullet(engine::GameObject* bullet);
    engine::GameObject* CreateBulletInstance(int type);
    void InitBulletPool();

    // The layer a mask stands for: the index of its lowest set bit, or -1 for an empty mask.
    static int LayerFromMask(int mask);
    // Bullets made since the pool started (its warm-up included).
    int createdCount() const { return createdCount_; }

    void Start() override;
    void OnDestroy() override;

    // The most bullets of one kind the pool makes when it starts.
    static constexpr int kMaxPoolLen = 256;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<BulletPool>& t);

private:
    bool IsWaiting(const engine::GameObject* bullet) const;
    int createdCount_ = 0;
};

}  // namespace Scripts::TamskGameKit::Tools
