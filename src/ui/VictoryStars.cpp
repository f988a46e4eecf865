/*
 * Rates a won level with one to three stars, keeps the best rating per level in the settings and
 * lights a row of stars one by one. TallyTheWin puts the question to the world's listeners and
 * derives the stars from what they fill in. RecordBestStars and StarRow::Show each take a plain
 * star count, so storing and showing do not depend on each other.
 */
#include "ui/VictoryStars.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Debug.h"
#include "platform/data/Settings.h"
#include "platform/tween/Tween.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI {

int StarsForKeptShare(int totalAtVictory, int peakTotal) {
    if (peakTotal <= 0 || totalAtVictory >= peakTotal) return 3;
    // In whole numbers: 80% and 40% land exactly on their star.
    const long long kept = std::max(0, totalAtVictory), peak = peakTotal;
    // With a peak of 50, keeping 40 compares 200 with 200 and gives three stars, 20 compares 100
    // with 100 and gives two, and 19 gives one. The long long keeps the products from overflowing.
    if (kept * 5 >= peak * 4) return 3;
    if (kept * 5 >= peak * 2) return 2;
    return 1;
}

int StarsForPuzzle(int undos) { return undos > 0 ? 2 : 3; }

WinTally TallyTheWin() {
    WinTally w;
    GameManager* gm = GameManager::Instance();
    Scene::BaseScene* root = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
    if (!root) return w;
    w.level = root->transform();
    // The level must be set before asking, since it tells listeners which level is meant. If
    // nobody answers, the tally keeps its default three stars.
    if (WinTallyQuestion* ask = root->world().FindService<WinTallyQuestion>()) ask->OnTallyTheWin.Invoke(w);
    if (w.puzzle) w.stars = StarsForPuzzle(w.undos);
    else if (w.army) w.stars = StarsForKeptShare(w.kept, w.peak);
    return w;
}

std::string WinTally::Describe() const {
    if (puzzle) return std::to_string(undos) + (undos == 1 ? " undo" : " undos");
    if (army) return "army " + std::to_string(kept) + " of its biggest " + std::to_string(peak);
    return "neither army nor puzzle";
}

std::string BestStarsKey(const std::string& sceneKey) { return "BestStars_" + sceneKey; }

int RecordBestStars(const std::string& sceneKey, int stars) {
    const std::string key = BestStarsKey(sceneKey);
    // A value of the wrong type is reported by the store and reads as none.
    int best = Settings::HasKey(key) ? Settings::GetInt(key, 0) : 0;
    // Zero passes, as it is also what a missing value reads as. Resetting a stray 7 to zero lets
    // this win's stars beat it; otherwise no later win could.
    if (best < 0 || best > 3) {
        Debug::LogWarning("Settings: " + key + ": expected a star count from 1 to 3, got " + std::to_string(best) +
                          "; replaced by this win's " + std::to_string(stars));
        best = 0;
    }
    if (stars <= best) return best;
    Settings::SetInt(key, stars);
    return stars;
}

void StarRow::Show(int count) {
    shown_ = std::clamp(count, 0, (int)stars.size());
    for (size_t i = 0; i < stars.size(); ++i) {
        Image* star = stars[i].get();
        if (!star) continue;
        Transform* t = star->transform();
        // Show may be called again while stars are still popping, so pending tweens on both the
        // transform and the image are stopped before the star is reset to dim and full size.
        KillTweens(t);
        KillTweens(star);
        star->color = unlitColor;
        t->set_localScale(Vector3::one());
        if ((int)i >= shown_) continue;
        const int n = (int)i + 1;
        // The callback runs later, when the image may be gone, so it holds a Ref and checks it
        // rather than keeping the raw pointer.
        Ref<Image> ref(star);
        // With the default delays the stars light at 0.25, 0.55 and 0.85 seconds, in unscaled time
        // so that a stopped time scale does not hold them back.
        Tweens::Sequence()
            .SetTarget(star)
            .SetUnscaledTime()
            .AppendInterval(firstDelay + popInterval * (float)i)
            .AppendCallback([ref, n, lit = litColor] {
                Image* s = ref.get();
                if (!s) return;
                s->color = lit;
                s->transform()->set_localScale(Vector3::one() * 1.45f);
                TweenScale(s->transform(), 1.0f, 0.25f).SetEase(Ease::OutBack).SetUnscaledTime();
                Audio::Raise("star", (float)n);
            });
    }
}

void StarRow::Reflect(Type<StarRow>& t) {
    t.base<Component>()
        .field("stars", &StarRow::stars)
        .field("litColor", &StarRow::litColor)
        .field("unlitColor", &StarRow::unlitColor)
        .field("firstDelay", &StarRow::firstDelay)
        .field("popInterval", &StarRow::popInterval);
}

}  // namespace Scripts::TamskGameKit::UI
