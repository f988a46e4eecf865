/*
 * Shows one unit's health as a number and a row of blocks, driven by that unit's HealthObject.
 * Binding fills the row, subscribes to the unit's damage and death events and fades the bar in;
 * each hit then rewrites the number and empties blocks, and death unsubscribes and fades the bar
 * out. HealthObject raises its damage event before its death event, so the bar has drawn zero
 * before it starts to hide.
 */
#include "combat/BlockHPBar.h"
#include "platform/data/DataCheck.h"

#include <cmath>
#include <string>

#include "combat/HealthObject.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/tween/Tween.h"

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace Scripts::TamskGameKit::Tools {

void BlockHPBar::Awake() { canvasGrp = GetComponent<CanvasGroup>(); }

void BlockHPBar::BindInit(HealthObject* obj) {
    if (!obj) return;
    if (Text* t = text.get()) t->text = std::to_string(obj->maxHp);
    for (auto& b : blockList)
        if (Image* img = b.get()) img->set_fillAmount(1.0f);
    obj->OnTakeDamage.Add<&BlockHPBar::UpdateUI>(this);
    Ref<BlockHPBar> self(this);
    Ref<HealthObject> watched(obj);
    // Both objects are held by Ref and looked up again at death, so a bar that is gone by then is
    // left alone.
    obj->OnDead.Add([self, watched](HealthObject*) {
        BlockHPBar* bar = self.get();
        if (!bar) return;
        if (HealthObject* h = watched.get()) h->OnTakeDamage.Remove<&BlockHPBar::UpdateUI>(bar);
        bar->HideBlockHPBar();
    });
    ShowBlockHPBar();
}

void BlockHPBar::UpdateUI(HealthObject* obj, int) {
    if (!obj) return;
    if (Text* t = text.get()) t->text = std::to_string(obj->hp);
    const float ratio = obj->maxHp != 0 ? (float)obj->hp / (float)obj->maxHp : 0.0f;
    // Each block stands for a tenth of the health, rounded up so a partly used block stays lit: 45
    // of 100 gives 4.5, so 5, and blocks 5 to 9 of ten are emptied.
    const int last = (int)std::ceil(ratio / 0.1f);
    MyLogger::Log("UpdateUI====>Last:" + std::to_string(last));
    if (last >= (int)blockList.size()) return;
    for (size_t i = (size_t)std::max(last, 0); i < blockList.size(); ++i)
        if (Image* img = blockList[i].get()) img->set_fillAmount(0.0f);
}

void BlockHPBar::ShowBlockHPBar() {
    gameObject()->SetActive(true);
    CanvasGroup* cg = canvasGrp.get();
    if (!cg) return;
    // A hide fade still running would otherwise switch the bar off after it was shown again.
    KillTweens(cg);
    cg->set_alpha(0.0f);
    TweenFade(cg, 1.0f, 0.5f);
}

void BlockHPBar::HideBlockHPBar() {
    CanvasGroup* cg = canvasGrp.get();
    if (!cg) {
        gameObject()->SetActive(false);
        return;
    }
    KillTweens(cg);
    Ref<CanvasGroup> group(cg);
    TweenFade(cg, 0.0f, 0.5f).OnComplete([group] {
        if (CanvasGroup* g = group.get()) {
            g->gameObject()->SetActive(false);
            g->set_alpha(0.0f);
        }
    });
}

void BlockHPBar::Reflect(Type<BlockHPBar>& t) {
    t.base<Component>()
        .field("blockList", &BlockHPBar::blockList)
        .field("text", &BlockHPBar::text)
        .field("canvasGrp", &BlockHPBar::canvasGrp)
        .method("ShowBlockHPBar", &BlockHPBar::ShowBlockHPBar)
        .method("HideBlockHPBar", &BlockHPBar::HideBlockHPBar)
        .check(&BlockHPBar::CheckData);
}
void BlockHPBar::CheckData(DataReport& r) const {
    if (blockList.empty()) return r.Field("blockList", "no blocks: the bar shows nothing");
    for (size_t i = 0; i < blockList.size(); ++i)
        if (!blockList[i]) return r.Field("blockList[" + std::to_string(i) + "]", "an empty entry: each entry is a block of the bar");
    if (!text) return r.Field("text", "not set: the hit-point number");
    if (!canvasGrp) return r.Field("canvasGrp", "not set: the bar fades through it");
}


}  // namespace Scripts::TamskGameKit::Tools
