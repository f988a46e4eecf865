// Drawn UI elements: texts, images and raw images. They hold data only; the app draws them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/Asset.h"
#include "platform/math/Math.h"

namespace engine {

class Canvas;
class RectTransform;

// A TrueType font; `assetPath` names the resource, `ttfFile` the file the renderer reads.
class Font : public Asset {
public:
    std::string ttfFile;
    static void Reflect(Type<Font>& t);
};

class Graphic : public Component {
public:
    Color color = Color::white();
    // Whether the element can take pointer presses.
    bool raycastTarget() const { return raycastTarget_; }
    void set_raycastTarget(bool on) { UiStamp::Set(raycastTarget_, on); }

    RectTransform* rectTransform() const;
    // The root canvas the element belongs to, or null outside any canvas.
    Canvas* canvas() const;
    // The colour as drawn: the alpha of the canvas groups above applied.
    Color drawColor() const;

    // What the raycaster asks of an element, kept until the UI stamp moves.
    struct RaycastInfo {
        bool overlay = false;  // in a screen-space overlay canvas that draws
        bool blocksRaycasts = false;
        int sortingOrder = 0;
        Rect screenRect;
    };
    const RaycastInfo& raycastInfo() const;

    // Enabled graphics on active objects are listed for the raycaster.
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Type<Graphic>& t);

private:
    friend class UiGraphics;
    friend class EventSystem;  // reads the cached info inline
    bool raycastTarget_ = true;
    int32_t listed_ = -1;  // index in the world's graphic list
    mutable RaycastInfo info_;
    mutable uint64_t infoAt_ = 0;  // UI stamp the info was taken at
};

// The graphics of a world that can be seen now (enabled, on active objects), kept as they are
// enabled, disabled, activated, deactivated and destroyed; the raycaster walks this, not the scene.
class UiGraphics {
public:
    const std::vector<Graphic*>& all() const { return list_; }
    void Add(Graphic* g);
    void Remove(Graphic* g);

private:
    std::vector<Graphic*> list_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::shared_ptr<Font> font;  // null: the bundled font

    static void Reflect(Type<Text>& t);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    // The picture (a Texture2D or any texture asset); null draws a plain coloured rectangle.
    std::shared_ptr<Texture> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // How much of a filled image is shown, 0 (none) to 1 (all).
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float v) { fillAmount_ = Mathf::Clamp01(v); }

    static void Reflect(Type<Image>& t);

private:
    float fillAmount_ = 1.0f;
};

class RawImage : public Graphic {
public:
    // Any texture asset: a Texture2D or a camera's RenderTexture (model images).
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    static void Reflect(Type<RawImage>& t);
};

}  // namespace engine
