/*
 * Compares the game manager's current level with the highest one stored under kSeenKey and shows
 * the badge while it is above. Start, enabling and a level change seen in Update all end in
 * Refresh; a press stores the level.
 */
#include "ui/LevelNewsBadge.h"

#include "effects/UIModelFactory.h"
#include "flow/GameManager.h"
#include "platform/data/Settings.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Utils {

bool LevelNewsBadge::CurrentLevelIsNew() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return false;
    // With nothing stored the default of -1 makes level 0 count as new.
    return gm->curLevel > Settings::GetInt(kSeenKey, -1);
}

void LevelNewsBadge::Start() {
    if (!button) button = GetComponent<Button>();
    if (Button* b = button.get(); b && !listening_) {
        b->onClick.AddListener<&LevelNewsBadge::OnPressed>(this);
        listening_ = true;
    }
    Refresh();
}

void LevelNewsBadge::OnEnable() { Refresh(); }

void LevelNewsBadge::Update() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->curLevel != shownFor_) Refresh();
}

void LevelNewsBadge::Refresh() {
    if (GameManager* gm = GameManager::Instance()) shownFor_ = gm->curLevel;
    const bool isNew = CurrentLevelIsNew();
    // The badge is created at the first new level and reused afterwards.
    if (isNew && !badge) badge = UISignSystem::Instance().CreateNewInUI(transform());
    if (GameObject* b = badge.get()) b->SetActive(isNew);
}

void LevelNewsBadge::OnPressed() {
    // Writing only for a new level means the stored number never drops, and a true answer implies
    // the manager exists.
    if (CurrentLevelIsNew()) Settings::SetInt(kSeenKey, GameManager::Instance()->curLevel);
    if (GameObject* b = badge.get()) b->SetActive(false);
}

void LevelNewsBadge::Reflect(Type<LevelNewsBadge>& t) {
    t.base<Component>().field("button", &LevelNewsBadge::button).method("OnPressed", &LevelNewsBadge::OnPressed);
}

}  // namespace Scripts::TamskGameKit::UI::Utils
