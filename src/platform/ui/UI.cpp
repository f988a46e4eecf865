/*
 * Computes where UI elements stand, how canvas groups fade or block them, which sorting order they
 * draw at, and what the pointer raycaster and buttons learn from that. Results flow down the tree:
 * an element's placement builds on that of the nearest ancestor with a rect, ending at the root
 * canvas, and group effects combine upwards in the same recursive way. Derived values are cached
 * with the UI stamp read before computing them, so a change that affects them must move the stamp
 * or stale results stay in use. Graphics list themselves while enabled, and their raycast info
 * joins placement, group effect and canvas order.
 */
#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/audio/AudioSystem.h"

namespace engine {

// ---- Canvas ------------------------------------------------------------------------------

uint64_t CurrentUiStamp() {
    // The size is polled on each call because placements depend on it. Starting at -1 makes the
    // first call with a current world move the stamp. The pair is shared by all worlds, so
    // switching between worlds of different sizes moves it too.
    static int width = -1, height = -1;
    if (const World* w = World::Current(); w && (w->screenWidth != width || w->screenHeight != height)) {
        width = w->screenWidth;
        height = w->screenHeight;
        UiStamp::Bump();
    }
    // Without a current world the size check is skipped and the stamp is returned as it stands.
    return UiStamp::value;
}

// The walk does not stop at the first canvas: the last one found is the outermost. Enabled state
// is not tested here, and a canvas with none above it returns itself.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

// Nested canvases take the root's factor, so a whole tree shares one scale.
float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root != this) return root->scaleFactor();
    if (renderMode_ == RenderMode::WorldSpace) return 1.0f;
    const Vector2 ref = referenceResolution_;
    const float w = (float)Screen::width(), h = (float)Screen::height();
    // Guards the divisions and logarithms below; returning 1 also keeps canvasSize from dividing
    // by zero.
    if (ref.x <= 0.0f || ref.y <= 0.0f || w <= 0.0f || h <= 0.0f) return 1.0f;
    // Blending in log space treats doubling and halving as equal and opposite. A 2000x500 screen
    // with a 1000x1000 reference gives logs 1 and -1; a match of 0.5 blends them to 0, so the
    // scale is 1, where averaging 2 and 0.5 would give 1.25.
    const float logW = std::log2(w / ref.x), logH = std::log2(h / ref.y);
    return std::exp2(Mathf::Lerp(logW, logH, matchWidthOrHeight_));
}

Vector2 Canvas::canvasSize() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode_ == RenderMode::WorldSpace) {
        if (auto* rt = root->GetComponent<RectTransform>()) return rt->sizeDelta();
        return {0, 0};
    }
    // Screen pixels become canvas units: 1920x1080 at scale 2 is 960x540 units.
    const float s = root->scaleFactor();
    return {(float)Screen::width() / s, (float)Screen::height() / s};
}

// A nested canvas that does not override sorting takes the order of the nearest canvas above that
// does, or else the root's.
int Canvas::effectiveSortingOrder() const {
    for (const Canvas* c = this;;) {
        if (c->overrideSorting_ || c->isRootCanvas()) return c->sortingOrder_;
        // Starting the search at the parent keeps c itself out of it, so each round moves up and
        // the loop ends.
        Transform* p = c->transform()->parent();
        const Canvas* up = p ? p->gameObject()->GetComponentInParent<Canvas>() : nullptr;
        if (!up) return c->sortingOrder_;
        c = up;
    }
}

void Canvas::Reflect(Type<Canvas>& t) {
    t.base<Component>()
        .property<RenderMode>("renderMode", &Canvas::renderMode, &Canvas::set_renderMode)
        .property<Vector2>("referenceResolution", &Canvas::referenceResolution, &Canvas::set_referenceResolution)
        .property<float>("matchWidthOrHeight", &Canvas::matchWidthOrHeight, &Canvas::set_matchWidthOrHeight)
        .property<int>("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder)
        .property<bool>("overrideSorting", &Canvas::overrideSorting, &Canvas::set_overrideSorting);
}

// ---- CanvasGroup -------------------------------------------------------------------------

GroupEffect CanvasGroup::Combine(const GameObject* go) {
    // Groups only narrow the effect: alphas multiply and flags are and-ed. A group at alpha 0.5
    // under another at 0.5 yields 0.25.
    GroupEffect e;
    bool stop = false;
    for (auto& c : go->components()) {
        auto* g = ComponentAs<CanvasGroup>(c.get());
        // A disabled group neither contributes nor stops the walk, even if it ignores its parents.
        if (!g || !g->enabled()) continue;
        e.alpha *= g->alpha_;
        e.interactable = e.interactable && g->interactable_;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts_;
        stop = stop || g->ignoreParentGroups_;
    }
    // Tested after the loop, so every enabled group on this object counts whatever the component
    // order; only the ancestors are cut off.
    if (stop) return e;
    if (Transform* p = go->transform()->parent()) {
        // Goes through the cache of the nearest group above, so siblings under one group share its
        // result. Each step starts at a parent, which ends the recursion at the top of the tree.
        const GroupEffect up = EffectOn(p->gameObject());
        e.alpha *= up.alpha;
        e.interactable = e.interactable && up.interactable;
        e.blocksRaycasts = e.blocksRaycasts && up.blocksRaycasts;
    }
    return e;
}

// Only trusted on active objects: there every group above is active too, so enabling, disabling
// or removing one runs its OnEnable/OnDisable/OnDestroy, which move the UI stamp.
GroupEffect CanvasGroup::Cached() const {
    GameObject* go = gameObject();
    if (!go->activeInHierarchy()) return Combine(go);
    // Both stamps must match. UiStamp::value is read directly, without the screen size check,
    // because group effects do not depend on the screen.
    if (effectAt_ != UiStamp::value || effectGroupsAt_ != stamp_) {
        // Read before combining: if either stamp moves meanwhile, the entry is already out of date
        // and the next call combines again.
        const uint64_t ui = UiStamp::value, groups = stamp_;
        effect_ = Combine(go);
        effectAt_ = ui;
        effectGroupsAt_ = groups;
    }
    return effect_;
}

// With several enabled groups on one object the first one found speaks for them all, since Combine
// reads every group on its object.
GroupEffect CanvasGroup::EffectOn(const GameObject* go) {
    // The nearest object carrying an enabled group answers for everything above it.
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* g = ComponentAs<CanvasGroup>(c.get()); g && g->enabled()) return g->Cached();
    // A null object, or one with no enabled group on it or above, gets the default effect.
    return {};
}

void CanvasGroup::Reflect(Type<CanvasGroup>& t) {
    t.base<Component>()
        .property<float>("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha)
        .property<bool>("interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable)
        .property<bool>("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts)
        .property<bool>("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
}

// ---- RectTransform -----------------------------------------------------------------------

namespace {

using Placement = RectTransform::Placement;

Placement CanvasPlacement(const Canvas* c) {
    Placement p;
    if (c->renderMode() == RenderMode::WorldSpace) {
        // The same defaults as a new RectTransform, used when the canvas carries none.
        Vector2 size{100, 100}, pivot{0.5f, 0.5f};
        if (auto* rt = c->GetComponent<RectTransform>()) {
            size = rt->sizeDelta();
            pivot = rt->pivot();
        }
        // Pivot position and scale keep their defaults, so descendants are placed in the canvas's
        // local units. A 100x100 canvas with a centred pivot spans -50 to 50 on both axes.
        p.localRect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
        return p;
    }
    const float s = c->scaleFactor();
    const Vector2 size = c->canvasSize();
    // A screen-space root ignores its own anchors and Transform: its pivot is the screen centre
    // and its rect fills the screen. At 1920x1080 and scale 2 the pivot is (960, 540) and the
    // local rect runs from (-480, -270) with size 960x540.
    p.pivotPosition = {(float)Screen::width() * 0.5f, (float)Screen::height() * 0.5f};
    p.scale = {s, s};
    p.localRect = Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y);
    return p;
}

// Null means there is no canvas on the object or above it.
Canvas* RootCanvasOf(const GameObject* go) {
    Canvas* c = go->GetComponentInParent<Canvas>();
    return c ? c->rootCanvas() : nullptr;
}

}  // namespace

// Only trusted on active objects: there every rect and canvas above is active too, so adding,
// removing, enabling or disabling one runs a callback that moves the UI stamp.
Placement RectTransform::ComputePlacement() const {
    if (!gameObject()->activeInHierarchy()) return Compute();
    // Read before Compute, so a stamp moved during the computation leaves this entry stale and the
    // next call repeats it.
    const uint64_t stamp = CurrentUiStamp();
    if (placedAt_ != stamp) {
        placement_ = Compute();
        placedAt_ = stamp;
    }
    return placement_;
}

Placement RectTransform::Compute() const {
    transform()->TrackForUi();  // its pose changes now move the UI stamp
    if (Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) return CanvasPlacement(c);

    // The nearest ancestor that carries a rect (a RectTransform or a root canvas) is the parent rect.
    Placement parent;
    // Ancestors with neither a rect nor a root canvas are passed over, so their position and scale
    // do not enter the placement. A nested canvas counts only through its RectTransform.
    bool found = false;
    for (Transform* t = transform()->parent(); t && !found; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) {
            auto* rt = go->GetComponent<RectTransform>();
            parent = rt ? rt->ComputePlacement() : CanvasPlacement(c);  // the canvas's own rect caches it
            found = true;
        } else if (auto* rt = go->GetComponent<RectTransform>()) {
            parent = rt->ComputePlacement();
            found = true;
        }
    }
    // Outside any rect the parent is the whole screen in pixels, with its origin at the
    // bottom-left and scale 1.
    if (!found) parent.localRect = Rect(0, 0, (float)Screen::width(), (float)Screen::height());

    const Rect& pr = parent.localRect;
    // Anchors are fractions of the parent rect. In a 960x540 parent starting at (-480, -270), an
    // anchor of 0.5 on both axes lands on (0, 0), and 0 to 1 spans the whole parent.
    const Vector2 aMin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    const Vector2 aMax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    // sizeDelta adds to the anchor span: with equal anchors it is the size itself, while anchors 0
    // to 1 in a 960-wide parent with -20 give 940.
    const Vector2 size = (aMax - aMin) + sizeDelta_;
    // The pivot also picks the reference point between the anchors: 0 is aMin, 1 is aMax.
    const Vector2 reference = aMin + Vector2::Scale(aMax - aMin, pivot_);
    const Vector3& lp = transform()->localPosition();
    const Vector3& ls = transform()->localScale();
    const Vector2 local = reference + anchoredPosition_ + Vector2(lp.x, lp.y);

    Placement p;
    // Only the parent's scale moves the pivot: under a parent at (960, 540) with scale 2, a local
    // offset of (10, 0) lands on (980, 540). The element's own scale goes into p.scale below, so
    // it grows around its pivot and carries on to its children.
    p.pivotPosition = parent.pivotPosition + Vector2::Scale(parent.scale, local);
    p.scale = Vector2::Scale(parent.scale, Vector2(ls.x, ls.y));
    p.localRect = Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
    return p;
}

Rect RectTransform::rect() const { return ComputePlacement().localRect; }

Rect RectTransform::GetScreenRect() const {
    const Placement p = ComputePlacement();
    const Vector2 a = p.pivotPosition + Vector2::Scale(p.scale, {p.localRect.xMin(), p.localRect.yMin()});
    const Vector2 b = p.pivotPosition + Vector2::Scale(p.scale, {p.localRect.xMax(), p.localRect.yMax()});
    // A negative scale swaps the corners. With pivot 100, scale -1 and a local span of -50 to 50,
    // a is 150 and b is 50, giving x0 50 and width 100, so the size is never negative.
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return Rect(x0, y0, std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Canvas* root = RootCanvasOf(gameObject());
    if (root && root->renderMode() == RenderMode::WorldSpace) {
        // The unscaled rect is used because TransformPoint already applies the Transform's scale.
        const Rect r = rect();
        return {transform()->TransformPoint({r.xMin(), r.yMin(), 0}), transform()->TransformPoint({r.xMin(), r.yMax(), 0}),
                transform()->TransformPoint({r.xMax(), r.yMax(), 0}), transform()->TransformPoint({r.xMax(), r.yMin(), 0})};
    }
    const Rect r = GetScreenRect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

void RectTransform::Reflect(Type<RectTransform>& t) {
    // Properties rather than raw fields, so values written by name pass through the setters and
    // move the UI stamp.
    t.base<Component>()
        .property<Vector2>("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
        .property<Vector2>("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
        .property<Vector2>("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
        .property<Vector2>("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
        .property<Vector2>("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition);
}

// ---- Graphics ----------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return RootCanvasOf(gameObject()); }

Color Graphic::drawColor() const {
    Color c = color;
    // Only the returned copy is faded: a colour alpha of 0.8 under a group at 0.5 draws at 0.4,
    // and the stored colour stays as set.
    c.a *= CanvasGroup::EffectOn(gameObject()).alpha;
    return c;
}

namespace {

// Where a graphic draws: the sorting order of its canvases, or false when it is not in a
// screen-space overlay canvas that draws (a disabled canvas anywhere above hides it).
bool OverlayOrder(const Graphic* g, int& sortingOrder) {
    // Walking upwards, the first overriding canvas met is the nearest and the last canvas met is
    // the root. A nested canvas with order 10 draws at 10 if it overrides; otherwise it takes the
    // order of the next overriding canvas above, or the root's.
    Canvas* root = nullptr;
    Canvas* overriding = nullptr;
    for (Transform* t = g->transform(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) {
            if (!c->enabled()) return false;
            if (!overriding && c->overrideSorting()) overriding = c;
            root = c;
        }
    }
    if (!root || root->renderMode() != RenderMode::ScreenSpaceOverlay) return false;
    sortingOrder = overriding && overriding != root ? overriding->sortingOrder() : root->sortingOrder();
    return true;
}

}  // namespace

// Every input here moves the UI stamp when it changes on an active object (the only ones listed
// for the raycaster); inactive ones are computed afresh.
const Graphic::RaycastInfo& Graphic::raycastInfo() const {
    const uint64_t stamp = CurrentUiStamp();
    // The activity test matters because changes under an inactive object need not move the stamp.
    if (infoAt_ == stamp && gameObject()->activeInHierarchy()) return info_;
    RaycastInfo info;
    RectTransform* rt = rectTransform();
    info.overlay = rt && OverlayOrder(this, info.sortingOrder);
    // Otherwise the rect and flags stay at their defaults; the raycaster tests overlay first and
    // drops the graphic.
    if (info.overlay) {
        info.screenRect = rt->GetScreenRect();
        info.blocksRaycasts = CanvasGroup::EffectOn(gameObject()).blocksRaycasts;
    }
    info_ = info;
    // The event system compares infoAt_ with the stamp without testing activity, so info taken on
    // an inactive object is stored under 0 rather than the current stamp.
    infoAt_ = gameObject()->activeInHierarchy() ? stamp : 0;
    // Refers to the cache itself, so a later call can change what a holder of the reference sees.
    return info_;
}

// The list holds raw pointers, so a graphic has to leave it through OnDisable before it is
// destroyed.
void Graphic::OnEnable() { world().Service<UiGraphics>().Add(this); }
void Graphic::OnDisable() { world().Service<UiGraphics>().Remove(this); }

void UiGraphics::Add(Graphic* g) {
    UiStamp::Bump();
    // A listed graphic keeps its slot, so a repeated add makes no duplicate.
    if (g->listed_ >= 0) return;
    g->listed_ = (int32_t)list_.size();
    list_.push_back(g);
}

void UiGraphics::Remove(Graphic* g) {
    UiStamp::Bump();
    if (g->listed_ < 0) return;
    // The last entry fills the gap, which avoids shifting the rest: removing A from [A, B, C]
    // leaves [C, B]. List order therefore means nothing, and the raycaster sorts its hits by draw
    // path. Do not call this while walking all().
    Graphic* last = list_.back();
    list_[(size_t)g->listed_] = last;
    last->listed_ = g->listed_;
    list_.pop_back();
    // Must come last: when g is itself the last entry, the assignment through last above writes to
    // the same field.
    g->listed_ = -1;
}

void Graphic::Reflect(Type<Graphic>& t) {
    // The colour can be a plain field because drawColor reads it afresh and no cached value
    // depends on it.
    t.base<Component>()
        .field("color", &Graphic::color)
        .property<bool>("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget);
}

void Font::Reflect(Type<Font>& t) { t.field("ttfFile", &Font::ttfFile); }

void Text::Reflect(Type<Text>& t) {
    t.base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("font", &Text::font);
}

void Image::Reflect(Type<Image>& t) {
    // fillAmount is written through its setter, which clamps it: 1.5 becomes 1.
    t.base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .property<float>("fillAmount", &Image::fillAmount, &Image::set_fillAmount);
}

void RawImage::Reflect(Type<RawImage>& t) { t.base<Graphic>().field("texture", &RawImage::texture); }

// ---- Button ------------------------------------------------------------------------------

bool Button::IsInteractable() const {
    // The group lookup may walk the tree, so it comes after the cheaper tests.
    return interactable && isActiveAndEnabled() && CanvasGroup::EffectOn(gameObject()).interactable;
}

void Button::OnPointerDown(PointerEventData&) {
    // A press on a button that cannot be used still arrives here, but does not show as pressed.
    pressed_ = IsInteractable();
    // OnDisable clears the hover while the pointer may stay put, and an object still in the hover
    // chain gets no second enter event; a press restores the flag.
    hovered_ = true;
}

void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) {
    // Asked again because the button or a group above may have changed between press and release.
    if (!IsInteractable()) return;
    Audio::Raise("tap");
    // Comes last, so nothing here touches the button after the listeners have run.
    onClick.Invoke();
}

void Button::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Button::OnPointerExit(PointerEventData&) { hovered_ = false; }

// Disabled components are skipped when events are sent, so the up or exit that would clear these
// flags may never arrive.
void Button::OnDisable() { pressed_ = hovered_ = false; }

void Button::Reflect(Type<Button>& t) {
    t.base<Component>()
        .field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic);
}

// ---- registration ------------------------------------------------------------------------

void RegisterUiTypes(TypeRegistry& r) {
    // Makes repeated calls harmless. Button is registered last, so finding it means the whole list
    // went through; keep it at the end.
    if (r.Find("Button")) return;
    RegisterCoreTypes(r);
    r.Enum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay}, {"WorldSpace", RenderMode::WorldSpace}});
    r.Enum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                      {"UpperCenter", TextAnchor::UpperCenter},
                                      {"UpperRight", TextAnchor::UpperRight},
                                      {"MiddleLeft", TextAnchor::MiddleLeft},
                                      {"MiddleCenter", TextAnchor::MiddleCenter},
                                      {"MiddleRight", TextAnchor::MiddleRight},
                                      {"LowerLeft", TextAnchor::LowerLeft},
                                      {"LowerCenter", TextAnchor::LowerCenter},
                                      {"LowerRight", TextAnchor::LowerRight}});
    r.Enum<ImageType>("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
    r.Enum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                      {"Vertical", FillMethod::Vertical},
                                      {"Radial90", FillMethod::Radial90},
                                      {"Radial180", FillMethod::Radial180},
                                      {"Radial360", FillMethod::Radial360}});
    // Graphic stands before Text, Image and RawImage, which name it as their base.
    r.Register<Font>("Font");
    r.Register<RectTransform>("RectTransform");
    r.Register<Canvas>("Canvas");
    r.Register<CanvasGroup>("CanvasGroup");
    r.Register<Graphic>("Graphic");
    r.Register<Text>("Text");
    r.Register<Image>("Image");
    r.Register<RawImage>("RawImage");
    r.Register<Button>("Button");
}

}  // namespace engine
