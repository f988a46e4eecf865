/*
 * Fades an object's materials and then destroys it, all on one sequence. Begin does the work: it
 * drops the previous run, gathers the materials anew and lays out the fades, the shader switches
 * and the final destroy. Awake starts it with the field values, and Add starts it again with the
 * caller's times.
 */
#include "effects/ObjectAutoFadeout.h"

#include "platform/render/Renderer.h"

using namespace engine;

namespace Scripts::TamskGameKit::Utils {

void ObjectAutoFadeout::Awake() { Begin(); }

void ObjectAutoFadeout::Begin() {
    // Without this kill, an earlier run would still destroy the object at its own time.
    seq_.Kill();
    matList.clear();
    const int useMatCap = Shader::PropertyToID("_UseMatCap");
    const int matCapType = Shader::PropertyToID("_MatCapType");
    const int matCapTex = Shader::PropertyToID("_MatCapTex");
    const int zWrite = Shader::PropertyToID("_ZWrite");
    for (Renderer* r : GetComponentsInChildren<Renderer>())
        if (std::shared_ptr<Material> m = r->material()) matList.push_back(m);

    seq_ = Tweens::Sequence();
    seq_.SetTarget(gameObject());
    // The whole lifetime as the base, so an object without materials also lives delay + fade.
    seq_.AppendInterval(Fade_Out_Delay + Fade_Out_Time);
    for (const std::shared_ptr<Material>& m : matList) {
        // The tweens hold the materials weakly: they go with the renderers that own them.
        std::weak_ptr<Material> weak = m;
        Tween fade = Tweens::To(
            [weak] {
                auto mat = weak.lock();
                return mat ? mat->color.a : 0.0f;
            },
            [weak](float a) {
                if (auto mat = weak.lock()) mat->color.a = a;
            },
            0.0f, Fade_Out_Time);
        fade.SetTarget(gameObject());
        seq_.Insert(Fade_Out_Delay, fade);
        // Done when the fade starts rather than in Begin, so the object keeps its normal look
        // through the delay.
        seq_.InsertCallback(Fade_Out_Delay, [weak, useMatCap, zWrite, matCapType, matCapTex] {
            auto mat = weak.lock();
            if (!mat) return;
            mat->SetInt(useMatCap, 0);
            mat->SetInt(zWrite, 0);
            mat->SetInt(matCapType, 0);
            mat->SetTexture(matCapTex, nullptr);
        });
    }
    Ref<GameObject> self = gameObject();
    // Tied to completion and not to the kill, so restarting through Begin does not destroy the
    // object.
    seq_.OnComplete([self] {
        if (GameObject* g = self.get()) Destroy(g);
    });
}

void ObjectAutoFadeout::OnDestroy() {
    seq_.Kill();
    matList.clear();
}

ObjectAutoFadeout* ObjectAutoFadeout::Add(GameObject* go, float delay, float time) {
    if (!go) return nullptr;
    auto* f = go->GetComponent<ObjectAutoFadeout>();
    if (!f) f = go->AddComponent<ObjectAutoFadeout>();
    f->Fade_Out_Delay = delay;
    f->Fade_Out_Time = time;
    // Needed for a component that was already there, and for a new one whose Awake has started
    // with the default times: this run replaces that one.
    f->Begin();
    return f;
}

void ObjectAutoFadeout::Reflect(Type<ObjectAutoFadeout>& t) {
    t.base<Component>()
        .field("Fade_Out_Delay", &ObjectAutoFadeout::Fade_Out_Delay)
        .field("Fade_Out_Time", &ObjectAutoFadeout::Fade_Out_Time);
}

}  // namespace Scripts::TamskGameKit::Utils
