/*
 * Switches a drawing area on and off from a button; the area's own active flag is the only record
 * of the pen's state.
 */
#include "effects/DrawPen.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Utils {

void DrawPen::OnEnable() {
    if (GameObject* a = area.get()) a->SetActive(false);
    // Zero points empties the line, so no old sketch remains.
    if (LineRenderer* l = sketch.get()) l->set_positionCount(0);
    if (Text* t = label.get()) t->text = "PEN";
}

bool DrawPen::isOn() const {
    GameObject* a = area.get();
    return a && a->activeSelf();
}

void DrawPen::Toggle() {
    GameObject* a = area.get();
    if (!a) return;
    a->SetActive(!a->activeSelf());
    // Read after the switch: the label names what the next press brings.
    if (Text* t = label.get()) t->text = a->activeSelf() ? "ROLL" : "PEN";
}

void DrawPen::Reflect(Type<DrawPen>& t) {
    t.base<Component>()
        .field("area", &DrawPen::area)
        .field("sketch", &DrawPen::sketch)
        .field("label", &DrawPen::label)
        .method("Toggle", &DrawPen::Toggle);
}

}  // namespace Scripts::TamskGameKit::UI::Utils
