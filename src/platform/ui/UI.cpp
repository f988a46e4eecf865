#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace engine {

// ---- Canvas ------------------------------------------------------------------------------

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root != this) return root->scaleFactor();
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    const Vector2 ref = referenceResolution;
    const float w = (float)Screen::width(), h = (float)Screen::height();
    if (ref.x <= 0.0f || ref.y <= 0.0f || w <= 0.0f || h <= 0.0f) return 1.0f;
    const float logW = std::log2(w / ref.x), logH = std::log2(h / ref.y);
    return std::exp2(Mathf::Lerp(logW, logH, matchWidthOrHeight));
}

Vector2 Canvas::canvasSize() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == RenderMode::WorldSpace) {
        if (auto* rt = root->GetComponent<RectTransform>()) return rt->sizeDelta;
        return {0, 0};
    }
    const float s = root->scaleFactor();
    return {(float)Screen::width() / s, (float)Screen::height() / s};
}

int Canvas::effectiveSortingOrder() const {
    for (const Canvas* c = this;;) {
        if (c->overrideSorting || c->isRootCanvas()) return c->sortingOrder;
        Transform* p = c->transform()->parent();
        const Canvas* up = p ? p->gameObject()->GetComponentInParent<Canvas>() : nullptr;
        if (!up) return c->sortingOrder;
        c = up;
    }
}

void Canvas::Reflect(Type<Canvas>& t) {
    t.base<Component>()
        .field("renderMode", &Canvas::renderMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("overrideSorting", &Canvas::overrideSorting);
}

// ---- CanvasGroup -------------------------------------------------------------------------

GroupEffect CanvasGroup::EffectOn(const GameObject* go) {
    GroupEffect e;
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject()->components()) {
            auto* g = ComponentAs<CanvasGroup>(c.get());
            if (!g || !g->enabled()) continue;
            e.alpha *= g->alpha_;
            e.interactable = e.interactable && g->interactable;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return e;
}

void CanvasGroup::Reflect(Type<CanvasGroup>& t) {
    t.base<Component>()
        .property<float>("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// ---- RectTransform -----------------------------------------------------------------------

namespace {

using Placement = RectTransform::Placement;

Placement CanvasPlacement(const Canvas* c) {
    Placement p;
    if (c->renderMode == RenderMode::WorldSpace) {
        Vector2 size{100, 100}, pivot{0.5f, 0.5f};
        if (auto* rt = c->GetComponent<RectTransform>()) {
            size = rt->sizeDelta;
            pivot = rt->pivot;
        }
        p.localRect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
        return p;
    }
    const float s = c->scaleFactor();
    const Vector2 size = c->canvasSize();
    p.pivotPosition = {(float)Screen::width() * 0.5f, (float)Screen::height() * 0.5f};
    p.scale = {s, s};
    p.localRect = Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y);
    return p;
}

Canvas* RootCanvasOf(const GameObject* go) {
    Canvas* c = go->GetComponentInParent<Canvas>();
    return c ? c->rootCanvas() : nullptr;
}

}  // namespace

Placement RectTransform::ComputePlacement() const {
    if (Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) return CanvasPlacement(c);

    // The nearest ancestor that carries a rect (a RectTransform or a root canvas) is the parent rect.
    Placement parent;
    bool found = false;
    for (Transform* t = transform()->parent(); t && !found; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) {
            parent = CanvasPlacement(c);
            found = true;
        } else if (auto* rt = go->GetComponent<RectTransform>()) {
            parent = rt->ComputePlacement();
            found = true;
        }
    }
    if (!found) parent.localRect = Rect(0, 0, (float)Screen::width(), (float)Screen::height());

    const Rect& pr = parent.localRect;
    const Vector2 aMin{pr.x + pr.width * anchorMin.x, pr.y + pr.height * anchorMin.y};
    const Vector2 aMax{pr.x + pr.width * anchorMax.x, pr.y + pr.height * anchorMax.y};
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 reference = aMin + Vector2::Scale(aMax - aMin, pivot);
    const Vector3& lp = transform()->localPosition();
    const Vector3& ls = transform()->localScale();
    const Vector2 local = reference + anchoredPosition + Vector2(lp.x, lp.y);

    Placement p;
    p.pivotPosition = parent.pivotPosition + Vector2::Scale(parent.scale, local);
    p.scale = Vector2::Scale(parent.scale, Vector2(ls.x, ls.y));
    p.localRect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    return p;
}

Rect RectTransform::rect() const { return ComputePlacement().localRect; }

Rect RectTransform::GetScreenRect() const {
    const Placement p = ComputePlacement();
    const Vector2 a = p.pivotPosition + Vector2::Scale(p.scale, {p.localRect.xMin(), p.localRect.yMin()});
    const Vector2 b = p.pivotPosition + Vector2::Scale(p.scale, {p.localRect.xMax(), p.localRect.yMax()});
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return Rect(x0, y0, std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Canvas* root = RootCanvasOf(gameObject());
    if (root && root->renderMode == RenderMode::WorldSpace) {
        const Rect r = rect();
        return {transform()->TransformPoint({r.xMin(), r.yMin(), 0}), transform()->TransformPoint({r.xMin(), r.yMax(), 0}),
                transform()->TransformPoint({r.xMax(), r.yMax(), 0}), transform()->TransformPoint({r.xMax(), r.yMin(), 0})};
    }
    const Rect r = GetScreenRect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

void RectTransform::Reflect(Type<RectTransform>& t) {
    t.base<Component>()
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchoredPosition", &RectTransform::anchoredPosition);
}

// ---- Graphics ----------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return RootCanvasOf(gameObject()); }

Color Graphic::drawColor() const {
    Color c = color;
    c.a *= CanvasGroup::EffectOn(gameObject()).alpha;
    return c;
}

void Graphic::OnEnable() { world().Service<UiGraphics>().Add(this); }
void Graphic::OnDisable() { world().Service<UiGraphics>().Remove(this); }

void UiGraphics::Add(Graphic* g) {
    if (g->listed_ >= 0) return;
    g->listed_ = (int32_t)list_.size();
    list_.push_back(g);
}

void UiGraphics::Remove(Graphic* g) {
    if (g->listed_ < 0) return;
    Graphic* last = list_.back();
    list_[(size_t)g->listed_] = last;
    last->listed_ = g->listed_;
    list_.pop_back();
    g->listed_ = -1;
}

void Graphic::Reflect(Type<Graphic>& t) {
    t.base<Component>().field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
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
    return interactable && isActiveAndEnabled() && CanvasGroup::EffectOn(gameObject()).interactable;
}

void Button::OnPointerDown(PointerEventData&) {
    pressed_ = IsInteractable();
    hovered_ = true;
}

void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Button::OnPointerExit(PointerEventData&) { hovered_ = false; }

void Button::OnDisable() { pressed_ = hovered_ = false; }

void Button::Reflect(Type<Button>& t) {
    t.base<Component>()
        .field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic);
}

// ---- registration ------------------------------------------------------------------------

void RegisterUiTypes(TypeRegistry& r) {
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
