// hello-kit: a scene with a cube that spins a full turn on every tap, a panel counting the taps,
// and the count kept in the kit's preference store between runs. It opens a window when there is
// a display; with --headless (or without a display) it steps itself and taps three times.
#include <cstdio>
#include <string>

#include "kit/Data/MyPlayerPref.h"
#include "platform/core/Runner.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UI.h"
#include "runtime/Play.h"

using namespace engine;
using Scripts::TamskGameKit::Data::MyPlayerPref;

// Turns each tap into a spin of the cube and a new count on the panel.
class Spinner : public Component {
public:
    Text* label = nullptr;
    int spins = 0;
    void Start() override { Show(); }
    void Update() override {
        if (!Input::GetMouseButtonDown(0)) return;
        MyPlayerPref::SetInt("taps", MyPlayerPref::GetInt("taps") + 1);
        TweenRotate(transform(), {0, 360, 0}, 0.8f, RotateMode::LocalAxisAdd).SetEase(Ease::OutBack).OnComplete([this] { ++spins; });
        Show();
    }
    void Show() { label->text = "Taps: " + std::to_string(MyPlayerPref::GetInt("taps")); }
};

int main(int argc, char** argv) {
    std::string saveDir = ".", shot;
    bool headless = false;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") headless = true;
        else if (a == "--save-dir" && i + 1 < argc) saveDir = argv[++i];
        else if (a == "--frames" && i + 1 < argc) frames = std::stol(argv[++i]);
        else if (a == "--screenshot" && i + 1 < argc) shot = argv[++i];
        else return std::fprintf(stderr, "usage: hello_kit [--headless] [--save-dir DIR] [--frames N] [--screenshot FILE]\n"), 1;
    }
    World world({saveDir, ""});

    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->transform()->set_position({0, 2, -5});
    camera->transform()->LookAt(Vector3::zero());
    GameObject::Create("Light")->AddComponent<Light>()->transform()->set_position({2, 4, -3});
    GameObject* cube = GameObject::Create("Cube");
    cube->transform()->set_eulerAngles({0, 35, 0});
    cube->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cube);
    auto material = std::make_shared<Material>();
    material->color = Color(1.0f, 0.55f, 0.15f);
    cube->AddComponent<MeshRenderer>()->set_sharedMaterial(material);

    // The panel: a canvas with one line of text across the top.
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<RectTransform>();
    panel->AddComponent<Canvas>();
    GameObject* line = GameObject::Create("Taps", panel->transform());
    auto* rect = line->AddComponent<RectTransform>();
    rect->SetAnchors({0, 1}, {1, 1});
    rect->set_pivot({0.5f, 1});
    rect->set_sizeDelta({0, 200});
    auto* label = line->AddComponent<Text>();
    label->fontSize = 72;
    label->alignment = TextAnchor::MiddleCenter;
    auto* spinner = cube->AddComponent<Spinner>();
    spinner->label = label;

    std::string error;
    if (!headless && app::PlayInWindow(world, {"hello-kit", 720, 1280, HELLO_KIT_FONT_ROOT, frames, shot}, error)) return 0;
    if (!headless) std::fprintf(stderr, "hello-kit: no window (%s); running headless\n", error.c_str());
    // Headless: three taps a second apart, then time for the last spin to end.
    RunOptions run;
    run.frames = 240;
    run.beforeFrame = [](World& w) {
        const uint64_t f = w.frameCount();
        auto& input = w.GetSystem<InputSystem>();
        if (f < 180 && f % 60 == 10) input.QueuePointerDown({360, 640});
        if (f < 180 && f % 60 == 11) input.QueuePointerUp({360, 640});
        return true;
    };
    RunHeadless(world, run);
    std::printf("hello-kit: %d spins this run, %d taps stored\n", spinner->spins, MyPlayerPref::GetInt("taps"));
    return 0;
}
