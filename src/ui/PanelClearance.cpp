#include "ui/PanelClearance.h"

#include <algorithm>
#include <optional>

#include "platform/render/Camera.h"
#include "ui/LevelPanels.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Utils {

float PanelClearance::Clearance(const Rect& p, const std::vector<Rect>& shown, float margin) {
    float alpha = 1.0f;
    for (const Rect& t : shown) {
        const float dx = std::max({0.0f, t.xMin() - p.xMax(), p.xMin() - t.xMax()});
        const float dy = std::max({0.0f, t.yMin() - p.yMax(), p.yMin() - t.yMax()});
        const float gap = std::max(dx, dy);  // 0 when the two overlap or touch
        alpha = std::min(alpha, margin > 0.0f ? Mathf::Clamp01(gap / margin) : (gap > 0.0f ? 1.0f : 0.0f));
    }
    return alpha;
}

namespace {

// The panel's graphics seen through their groups, with their screen rects. Every plate asks in the
// same frame, so the walk is kept while nothing it reads can have moved: the tree, the rects and
// the canvases move the UI stamp, the groups' alphas move their own. A graphic's colour has no
// stamp and is read afresh on every call.
struct PanelSurvey {
    const World* world = nullptr;
    uint64_t frame = 0, ui = 0, groups = 0;
    const Panel::GamePanel* panel = nullptr;
    // Weak references: a graphic destroyed between two plates' asks is skipped, never read.
    struct Seen {
        Ref<Graphic> graphic;
        Ref<RectTransform> rect;
        std::optional<Rect> screen;  // measured the first time the graphic shows
    };
    std::vector<Seen> seen;
};

PanelSurvey& SurveyPanel(Panel::GamePanel* panel) {
    static PanelSurvey survey;
    const World* world = World::Current();
    const uint64_t frame = world ? world->frameCount() : 0, ui = CurrentUiStamp(), groups = CanvasGroup::stamp();
    if (survey.world == world && survey.frame == frame && survey.ui == ui && survey.groups == groups &&
        survey.panel == panel)
        return survey;
    survey = PanelSurvey{world, frame, ui, groups, panel, {}};
    for (Graphic* g : panel->GetComponentsInChildren<Graphic>())
        if (CanvasGroup::EffectOn(g->gameObject()).alpha > 0.0f)
            if (auto* rt = g->GetComponent<RectTransform>()) survey.seen.push_back({g, rt, std::nullopt});
    return survey;
}

}  // namespace

std::vector<Rect> PanelClearance::PanelRects() {
    std::vector<Rect> rects;
    Panel::GamePanel* panel = Panel::GamePanel::Instance();
    if (!panel || !panel->gameObject()->activeInHierarchy()) return rects;
    for (PanelSurvey::Seen& s : SurveyPanel(panel).seen) {
        const Graphic* g = s.graphic.get();
        const RectTransform* rt = s.rect.get();
        if (!g || !rt || g->color.a <= 0.0f) continue;
        if (!s.screen) s.screen = rt->GetScreenRect();
        rects.push_back(*s.screen);
    }
    return rects;
}

void PanelClearance::LateUpdate() {
    CanvasGroup* g = face.get();
    if (!g) return;
    RectTransform* r = plate ? plate.get() : GetComponent<RectTransform>();
    Camera* cam = Camera::main();
    const std::vector<Rect> shown = PanelRects();
    float alpha = 1.0f;
    if (r && cam && !shown.empty()) {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool inFront = true;
        for (const Vector3& c : r->GetWorldCorners()) {
            const Vector3 s = cam->WorldToScreenPoint(c);
            inFront = inFront && s.z > 0.0f;
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
        if (inFront) alpha = Clearance(Rect{x0, y0, x1 - x0, y1 - y0}, shown, fadeMargin);
    }
    g->set_alpha(alpha);
}

void PanelClearance::Reflect(Type<PanelClearance>& t) {
    t.base<Component>()
        .field("face", &PanelClearance::face)
        .field("plate", &PanelClearance::plate)
        .field("fadeMargin", &PanelClearance::fadeMargin);
}

}  // namespace Scripts::TamskGameKit::UI::Utils
