// Plays named colour animations on a private overlay material of one renderer (hurt flashes...).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/AnimationData.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tween.h"

namespace Scripts::TamskGameKit::Tools {

// What the colour animation reads from the game's configuration: the overlay material and the
// named animations (the configuration owns the list).
struct ColourAnimationSettings {
    std::shared_ptr<engine::Material> alphaMat;
    std::shared_ptr<const std::vector<AnimationData>> dataList;
};

// The colour animation asks for the game manager's configuration and the manager answers, so the
// effects stay below the game flow. Without a manager (tools, tests) `shipped` gives the shipped
// asset; the game flow sets it when its types are registered.
struct ColourAnimationQuestion {
    engine::Event<void(ColourAnimationSettings&)> OnAskSettings;
    static inline std::function<ColourAnimationSettings()> shipped;
};

class MaterialAnimation : public engine::Component {
public:
    std::shared_ptr<engine::Material> matPrefeb;
    engine::Ref<engine::Renderer> targetRdr;
    int matId = -1;
    bool playOnStart = false;
    bool collisionTrigger = false;
    bool triggerTrigger = false;
    bool doneHide = false;

    // The game configuration's records, shared by every component (the configuration owns them).
    std::shared_ptr<const std::vector<AnimationData>> dataList = std::make_shared<std::vector<AnimationData>>();
    std::shared_ptr<engine::Material> targetMat;
    engine::Sequence curSeq;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayDefaultAnimation(bool isKill = false);
    void PlayAnimationByString(const std::string& name);
    engine::Sequence PlayAnimationData(const AnimationData& data);
    void SetColor(const engine::Color& color);
    void CollisionTrigger() { PlayDefaultAnimation(false); }

    static void Reflect(engine::Type<MaterialAnimation>& t);

private:
    // Ends the running sequence: completed, or killed when asked or when it loops without end.
    void EndCurrent(bool kill);
    std::shared_ptr<engine::Material> replaced_;  // the slot's own material when matId replaced it
};

}  // namespace Scripts::TamskGameKit::Tools
