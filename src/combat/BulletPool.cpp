/*
 * Hands out bullets from one waiting queue per type and takes them back after a hit or at the end
 * of their flight. The first pool to start fills the queues; GetBullet takes from the front and
 * makes a new bullet when its queue is empty, and ReleaseBullet switches the bullet off, resets it
 * and puts it at the back. A bullet comes back by itself, through listeners put on its Trap and
 * RegularMovingBody when it is made, and its type is carried in its name.
 */
#include "combat/BulletPool.h"
#include "platform/data/Template.h"
#include "platform/data/DataCheck.h"

#include <algorithm>
#include <bit>

#include "combat/RegularMovingBody.h"
#include "combat/Trap.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "kit/Tools/KitText.h"
#include "platform/core/Debug.h"

namespace Scripts::TamskGameKit::Tools {

using namespace engine;
using LoggerSTD::MyLogger;

BulletPool* BulletPool::Instance() { return InstanceSlot<BulletPool>::Get(); }

void BulletPool::Start() {
    if (!InstanceSlot<BulletPool>::ClaimFirst(this)) return;  // a later pool neither fills nor removes itself
    InitBulletPool();
    DontDestroyOnLoad(gameObject());
}

void BulletPool::OnDestroy() { InstanceSlot<BulletPool>::Quit(); }

void BulletPool::InitBulletPool() {
    // Makes poolLen bullets for each template, so 12 with three templates is 36 objects. Each
    // queue replaces the one stored before, so a second run would forget the bullets already
    // waiting.
    for (int t = 0; t < (int)bulletPrefab.size(); ++t) {
        std::deque<Ref<GameObject>> queue;
        for (int i = 0; i < poolLen; ++i)
            if (GameObject* b = CreateBulletInstance(t)) queue.push_back(b);
        poolDict[t] = std::move(queue);
    }
}

GameObject* BulletPool::CreateBulletInstance(int type) {
    if (type < 0 || type >= (int)bulletPrefab.size()) {
        MyLogger::LogError(std::to_string(type) + " 缺少对应的弹药配置，检查BulletPool的 BulletPrefab");
        return nullptr;
    }
    GameObject* bullet = Instantiate(bulletPrefab[(size_t)type], bulletRoot.get());
    if (!bullet) return nullptr;  // the template failed to load; the loader said why
    auto* trap = bullet->GetComponent<Trap>();
    auto* body = bullet->GetComponent<RegularMovingBody>();
    if (!trap || !body) {
        // Without both it could never come back: refuse it rather than leak one per shot.
        Debug::LogError("Bullet template " + (bulletPrefab[(size_t)type] ? bulletPrefab[(size_t)type]->file : std::string("?")) +
                        " needs a Trap and a RegularMovingBody on its root");
        DestroyImmediate(bullet);
        return nullptr;
    }
    // ReleaseBullet reads the type back from this suffix, so a bullet of type 2 ends in "[2]" and
    // must keep that name while it lives.
    bullet->set_name(bullet->name() + "[" + std::to_string(type) + "]");
    // Held by Ref because the events can fire after the pool or the bullet is gone.
    Ref<BulletPool> pool = this;
    Ref<GameObject> self = bullet;
    auto release = [pool, self] {
        if (pool && self) pool->ReleaseBullet(self.get());
    };
    trap->OnCollisionOrTrigger.Add(release);
    body->OnAttachMaxDistance.Add(release);
    bullet->SetActive(false);
    ++createdCount_;
    return bullet;
}

GameObject* BulletPool::GetBullet(int type, bool isPlayer) {
    // Checked before poolDict is indexed, since indexing would add an empty queue for an unknown
    // type.
    if (type < 0 || type >= (int)bulletPrefab.size()) return CreateBulletInstance(type);  // logs, makes nothing
    auto& queue = poolDict[type];
    // Drop bullets that something destroyed while they waited.
    while (!queue.empty() && !queue.front()) queue.pop_front();
    if (queue.empty()) {
        GameObject* made = CreateBulletInstance(type);
        if (!made) return nullptr;
        queue.push_back(made);
    }
    GameObject* bullet = queue.front().get();
    queue.pop_front();
    const int layer = LayerFromMask(isPlayer ? playerLayer : enemyLayer);
    // With an empty mask the bullet keeps the layer it had.
    if (layer >= 0) bullet->set_layer(layer);
    return bullet;
}

// Searches the queues by pointer, so its cost grows with the number of waiting bullets.
bool BulletPool::IsWaiting(const GameObject* bullet) const {
    for (auto& [t, queue] : poolDict)
        for (auto& b : queue)
            if (b.get() == bullet) return true;
    return false;
}

void BulletPool::ReleaseBullet(GameObject* bullet) {
    if (!bullet) return;
    bullet->SetActive(false);
    if (auto* trap = bullet->GetComponent<Trap>()) trap->ResetTrapParameter();
    if (auto* body = bullet->GetComponent<RegularMovingBody>()) body->ResetMovingParameter();
    int type = 0;
    // The greedy match runs from the first '[' to the last ']': "Shot[1]" gives "1", while
    // "Shot[a][1]" gives "a][1", which is not a number, so template names must hold no brackets.
    const std::string text = RegexFirstMatch(R"((?<=\[)([\s\S]*)(?=\]))", bullet->name());
    if (!TryParseInt(text, type) || type < 0 || type >= (int)bulletPrefab.size()) {
        Debug::LogError("Bullet " + bullet->name() + " has no bullet type in its name; it is not taken back");
        return;
    }
    // Touching two soldiers in one step releases twice; one place in the queue is enough.
    if (IsWaiting(bullet)) return;
    poolDict[type].push_back(bullet);
}

int BulletPool::LayerFromMask(int mask) {
    // Handled apart because countr_zero gives 32 for zero, which is no bit's index. Otherwise a
    // mask of 256 gives layer 8, and 20, with bits 2 and 4 set, gives 2.
    if (mask == 0) return -1;
    return std::countr_zero((unsigned)mask);
}

void BulletPool::Reflect(Type<BulletPool>& t) {
    t.base<Component>()
        .field("bulletPrefab", &BulletPool::bulletPrefab)
        .field("bulletRoot", &BulletPool::bulletRoot)
        .field("poolLen", &BulletPool::poolLen)
        .field("playerLayer", &BulletPool::playerLayer)
        .field("enemyLayer", &BulletPool::enemyLayer)
        .check(&BulletPool::CheckData);
}
void BulletPool::CheckData(DataReport& r) const {
    const char* names[] = {"arrow", "pistol bullet", "machine-gun bullet"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string field = "bulletPrefab[" + std::to_string(i) + "]";
        if (i >= bulletPrefab.size() || !bulletPrefab[i])
            return r.Field(field, std::string("no template for the ") + names[i] + " (type " + std::to_string(i) + ")");
        // Reads the template's data directly, so no bullet has to be made to check it. Only the
        // root object's components count, as in CreateBulletInstance.
        const Json& root = bulletPrefab[i]->root;
        bool trap = false, flight = false;
        if (root.contains("components") && root["components"].is_array())
            for (auto& c : root["components"]) {
                std::string type = c.value("component", "");
                trap = trap || type == "Trap";
                flight = flight || (type == "RegularMovingBody" && c.value("type", "") == "Bullet");
            }
        if (!trap) return r.Field(field, bulletPrefab[i]->assetPath + " has no Trap on its root: the bullet would hurt nobody");
        if (!flight && i == (size_t)machine_gun_ammunition)
            return r.Field(field, bulletPrefab[i]->assetPath + " has no RegularMovingBody of type Bullet on its root: it would not fly");
    }
    // Every bullet of the pool is made up front, for each kind.
    if (!InRange(poolLen, 1, kMaxPoolLen))
        return r.Field("poolLen", InRangeMessage(poolLen, 1, kMaxPoolLen, "BulletPool::kMaxPoolLen",
                                                 "the bullets of each kind made when the pool starts"));
    if (!bulletRoot) return r.Field("bulletRoot", "not set: where waiting bullets are kept");
    if (LayerFromMask(playerLayer) < 0) return r.Field("playerLayer", "an empty layer mask: the layer of the army's bullets");
    if (LayerFromMask(enemyLayer) < 0) return r.Field("enemyLayer", "an empty layer mask: the layer of the enemies' bullets");
}


}  // namespace Scripts::TamskGameKit::Tools
