// The four panels of the level cycle: start, game, victory, failure.
#pragma once

#include "combat/BlockHPBar.h"
#include "flow/GameData.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "ui/BasePanel.h"
#include "ui/GoldPanel.h"
#include "ui/VictoryStars.h"

namespace Scripts::TamskGameKit::UI::Panel {

using Data::PanelName;
using UI::StarRow;

class MainMenuPanel : public BasePanel<MainMenuPanel> {
public:
    static constexpr PanelName panelName = PanelName::MainMenu;
    engine::Ref<engine::GameObject> tapToStartButton;

    engine::CanvasGroup* Canvas();
    engine::Animator* My_Animator();
    void InitData() override {}
    void OnTapToStartPressed();

    static void Reflect(engine::Type<MainMenuPanel>& t);

private:
    engine::Ref<engine::CanvasGroup> canvas;
    engine::Ref<engine::Animator> animator;
};

class GamePanel : public BasePanel<GamePanel> {
public:
    static constexpr PanelName panelName = PanelName::Game;
    // The wall's health bar; a wall binds it at its first hit.
    engine::Ref<Tools::BlockHPBar> hpBar;
    // The boss's health bar, in the wall bar's style; the two never show at once.
    engine::Ref<Tools::BlockHPBar> bossBar;

    void InitData() override {}
    // A level starts without a wall bar: one left over from the last level must not show.
    void OnEnable() override;
    // A new level (the next one, or the same again after a retry) entered while the panel stays
    // open: no wall bar, and the level's own name and hint.
    void ShowLevel();
    // Binds one bar to `health` and hides the other at once.
    void ShowWallBar(Tools::HealthObject* health);
    void ShowBossBar(Tools::HealthObject* health);
    void OnBtnVictoryClicked();
    void OnBtnFailureClicked();

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<GamePanel>& t);

private:
    void HideWallBar();
    static void HideBar(Tools::BlockHPBar* bar);
};

class VictoryPanel : public BasePanel<VictoryPanel> {
public:
    static constexpr PanelName panelName = PanelName::Victory;
    // Settings key of the paid-once mark of the video's extra: 0 from each victory on, 1 once
    // that victory's extra is paid (the base reward and the advance are stored at the victory).
    static inline const std::string kVideoPaidKey = "VideoRewardPaid";

    engine::Ref<Utils::GoldPanel> goldText;
    int accountGold = 100;
    // The stars of the win (optional).
    engine::Ref<StarRow> starRow;
    // The reward line ("+100"); it shows the whole reward once the video has paid.
    engine::Ref<engine::Text> rewardText;
    // The offer of the rewarded video that pays the reward `videoRewardTimes` times in all.
    engine::Ref<engine::GameObject> videoButton;
    // Shown on the card while the video counts down: the seconds left and a filling bar.
    engine::Ref<engine::GameObject> videoCountdown;
    engine::Ref<engine::Text> videoCountdownText;
    engine::Ref<engine::Image> videoCountdownBar;
    std::string videoRewardKey = "Victory_Triple_Gold";
    int videoRewardTimes = 3;
    // "#S" stands for the whole seconds left.
    std::string countdownPattern = "Video ends in #S";

    void InitData() override;
    // Each showing pays the level reward and shows the win's stars and the video's offer.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Leaves the card: a video still counting down is cancelled and pays nothing.
    void OnNextLevelClicked();
    // Starts the rewarded video, once per won level.
    void OnVideoClicked();
    bool videoCountingDown() const { return videoPending_; }
    bool videoPaid() const { return videoPaid_; }
    int stars() const { return stars_; }

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<VictoryPanel>& t);

private:
    void OnVideoSettled(const std::string& key);
    void CancelVideo();
    void ShowVideoState();
    bool videoPending_ = false;
    bool videoPaid_ = false;
    int stars_ = 0;
    int goldBefore_ = 0;
};

class FailurePanel : public BasePanel<FailurePanel> {
public:
    static constexpr PanelName panelName = PanelName::Failure;

    void OnRetryClicked();

    static void Reflect(engine::Type<FailurePanel>& t);
};

// A developer aid: the object shows only when the game was started with --debug.
class DebugBuildOnly : public engine::Component {
public:
    static inline bool shown = false;
    void OnEnable() override;
    static void Reflect(engine::Type<DebugBuildOnly>& t) { t.base<engine::Component>(); }
};

// Level data on a level's root: the short line the game panel shows while the level plays, and
// whether the level teaches steering (the hand over the road until the player's first drag).
class LevelHint : public engine::Component {
public:
    std::string hint;
    bool steerTutorial = false;
    static void Reflect(engine::Type<LevelHint>& t) {
        t.base<engine::Component>().field("hint", &LevelHint::hint).field("steerTutorial", &LevelHint::steerTutorial);
    }
};

// On the game panel: the name of the level under way ("Level 7", "Puzzle 1", from its row's scene
// key) and that level's hint, or `defaultHint` when it gives none; shown as the panel opens and
// each time a level is entered.
class LevelInfo : public engine::Component {
public:
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> hintText;
    std::string defaultHint = "Drag to steer your army";

    void OnEnable() override { Refresh(); }
    void Refresh();
    static void Reflect(engine::Type<LevelInfo>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Panel
