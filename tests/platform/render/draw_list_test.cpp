// The draw list a camera draws from, read without a GPU: what is in it, how it is batched and in
// which order the batches come.
#include <gtest/gtest.h>

#include <memory>

#include "TestWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {

// Every test builds its scene in the world that TestWorld sets up and reads it through one camera.
// The list is a member, so each Build overwrites what the one before it left there.
class DrawListTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterRenderTypes(TypeRegistry::Get());
        GameObject* go = GameObject::Create("Camera");
        // At z = -10 the camera looks at shapes placed from z = 0 up, so a larger z means farther
        // away. The transparent test relies on this.
        go->transform()->set_position({0, 0, -10});
        cam = go->AddComponent<Camera>();
    }
    // Each entry of mats fills one material slot of the renderer. A second entry does not need a
    // second mesh: it draws over the first as an overlay.
    MeshRenderer* Make(PrimitiveType shape, Vector3 at, std::vector<std::shared_ptr<Material>> mats) {
        GameObject* go = GameObject::Create("Shape");
        go->transform()->set_position(at);
        go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(shape);
        auto* r = go->AddComponent<MeshRenderer>();
        r->set_sharedMaterials(mats);
        return r;
    }
    static std::shared_ptr<Material> Mat(Color c, const char* shader = "Standard") {
        auto m = std::make_shared<Material>(shader);
        m->color = c;
        return m;
    }
    // The reference returned is to the member itself, so it shows the newest build, and batches
    // kept from an earlier one no longer fit it.
    const DrawList& Build() {
        BuildDrawList(*world, *cam, list);
        return list;
    }
    // The instances of a batch, in order.
    std::vector<DrawInstance> Of(const DrawBatch& b) const {
        // A batch owns a run of the shared instance array: first = 2 and count = 3 gives instances
        // 2, 3 and 4. Pass only batches from the latest Build, since the run is cut from the
        // current list.
        return {list.instances.begin() + b.first, list.instances.begin() + b.first + b.count};
    }
    // Row 3 of the model matrix holds the position, so m[3][0], m[3][1] and m[3][2] are x, y and
    // z.
    static float Z(const DrawInstance& i) { return i.model.m[3][2]; }

    Camera* cam = nullptr;
    DrawList list;
};

TEST_F(DrawListTest, OneBatchPerMeshAndMaterialWhateverTheCount) {
    auto body = Mat(Color(0.2f, 0.4f, 1)), head = Mat(Color(1, 0.8f, 0.6f));
    int made = 0;
    for (int crowd : {10, 100}) {
        // Starting at made keeps the first crowd and tops it up: the second round adds 10 to 99,
        // making 100 and not 110.
        for (int i = made; i < crowd; ++i, ++made) {
            // Shapes stand ten to a row, so number 37 is at x = 7, z = 3. Bodies have y = 0 and
            // heads y = 1, which lets the check below tell them apart by position.
            Make(PrimitiveType::Capsule, {float(i % 10), 0, float(i / 10)}, {body});
            Make(PrimitiveType::Sphere, {float(i % 10), 1, float(i / 10)}, {head});
        }
        const DrawList& l = Build();
        // This has to stop the test on failure, because the lines after it index both batches.
        ASSERT_EQ(l.opaque.size(), 2u) << crowd;
        EXPECT_EQ(l.batchCount(), 2u);
        EXPECT_EQ(l.opaque[0].count + l.opaque[1].count, 2u * (uint32_t)crowd);
        EXPECT_EQ(l.instances.size(), 2u * (size_t)crowd);
        for (const DrawBatch& b : l.opaque) {
            // Each instance in its own mesh's batch, where its renderer stands.
            const bool heads = b.mesh == Mesh::Primitive(PrimitiveType::Sphere);
            EXPECT_EQ(heads ? &*head : &*body, b.material);
            for (const DrawInstance& in : Of(b)) EXPECT_EQ(in.model.m[3][1], heads ? 1.0f : 0.0f);
        }
    }
}

TEST_F(DrawListTest, ARenderersOwnCopiesJoinTheirOriginalWithTheirColourPerInstance) {
    auto shared = Mat(Color(1, 1, 1));
    MeshRenderer* plain = Make(PrimitiveType::Cube, {0, 0, 0}, {shared});
    MeshRenderer* red = Make(PrimitiveType::Cube, {1, 0, 0}, {shared});
    MeshRenderer* textured = Make(PrimitiveType::Cube, {2, 0, 0}, {shared});
    // Asking for material() gives this renderer a copy of its own, so the red stays off the shared
    // material and the plain cube remains white.
    red->material()->color = Color(1, 0, 0);
    textured->material()->mainTexture = std::make_shared<Texture2D>();
    ASSERT_NE(red->sharedMaterial(), shared);

    const DrawList& l = Build();
    // The red copy draws with the original; the one with its own texture cannot.
    ASSERT_EQ(l.opaque.size(), 2u);
    // The test does not fix the order of the two batches, so it finds the pair by its count.
    const DrawBatch& both = l.opaque[0].count == 2 ? l.opaque[0] : l.opaque[1];
    const DrawBatch& alone = l.opaque[0].count == 2 ? l.opaque[1] : l.opaque[0];
    EXPECT_EQ(alone.count, 1u);
    EXPECT_EQ(alone.material, textured->sharedMaterial().get());
    auto in = Of(both);
    ASSERT_EQ(in.size(), 2u);
    // Order inside the batch is left open too; x = 0 marks the plain cube and x = 1 the red one.
    const DrawInstance& a = in[0].model.m[3][0] == 0 ? in[0] : in[1];
    const DrawInstance& b = in[0].model.m[3][0] == 0 ? in[1] : in[0];
    EXPECT_TRUE(a.color == Color(1, 1, 1));
    EXPECT_TRUE(b.color == Color(1, 0, 0));
    (void)plain;
}

TEST_F(DrawListTest, HitFlashCopiesBatchByTheMaterialTheyWereCopiedFrom) {
    auto base = Mat(Color(0.3f, 0.3f, 0.3f));
    auto flash = Mat(Color(1, 1, 1, 0), "Overlay");
    flash->transparent = true;
    std::vector<MeshRenderer*> soldiers;
    for (int i = 0; i < 6; ++i) {
        // Each soldier flashes through its own copy, as the hit flash makes one per renderer.
        auto copy = std::make_shared<Material>(*flash);
        soldiers.push_back(Make(PrimitiveType::Capsule, {float(i), 0, float(i)}, {base, copy}));
    }
    // Unlit flashes (alpha 0) draw nothing.
    EXPECT_EQ(Build().overlays.size(), 0u);
    // Six instances for twelve filled slots: the base of each soldier is listed and its flash is
    // not.
    EXPECT_EQ(list.instances.size(), 6u);

    // The slot holds a pointer to the soldier's own copy, so raising alpha here lights that
    // soldier alone. Two of six are lit, with different colours, and must still share one batch.
    soldiers[1]->sharedMaterials()[1]->color = Color(1, 0, 0, 0.5f);
    soldiers[4]->sharedMaterials()[1]->color = Color(1, 1, 1, 0.8f);
    const DrawList& l = Build();
    ASSERT_EQ(l.opaque.size(), 1u);
    ASSERT_EQ(l.overlays.size(), 1u);
    EXPECT_TRUE(l.transparent.empty());
    const DrawBatch& o = l.overlays[0];
    EXPECT_TRUE(o.overlay);
    EXPECT_EQ(o.count, 2u);
    std::vector<Color> colours;
    for (const DrawInstance& i : Of(o)) colours.push_back(i.color);
    EXPECT_TRUE((colours[0] == Color(1, 0, 0, 0.5f) && colours[1] == Color(1, 1, 1, 0.8f)) ||
                (colours[1] == Color(1, 0, 0, 0.5f) && colours[0] == Color(1, 1, 1, 0.8f)));
}

TEST_F(DrawListTest, TransparentThingsComeBackToFrontWithEachOverlayRightAfterItsBase) {
    // None of these materials sets the transparent flag; an alpha of 0.5 is enough to keep them
    // out of the opaque list.
    auto glass = Mat(Color(0, 1, 0, 0.5f));
    auto flash = Mat(Color(1, 0, 0, 0.5f));
    auto other = Mat(Color(0, 0, 1, 0.5f));
    Make(PrimitiveType::Cube, {0, 0, 1}, {glass});
    Make(PrimitiveType::Cube, {0, 0, 2}, {glass, flash});
    Make(PrimitiveType::Cube, {0, 0, 3}, {other});
    Make(PrimitiveType::Cube, {0, 0, 4}, {glass});
    Make(PrimitiveType::Cube, {0, 0, 5}, {glass});

    const DrawList& l = Build();
    EXPECT_TRUE(l.opaque.empty());
    // Far first: the two far glass cubes share a batch; the blue one between splits the glass.
    struct Want {
        const Material* m;
        uint32_t count;
        bool overlay;
        // The z of the batch's last instance, which is its nearest one as instances run back to
        // front. For the first batch that is 4, after 5.
        float nearZ;
    };
    // From the far end, z = 5 and 4 join, blue at 3 breaks the run, and glass at 2 is followed by
    // its flash. That flash keeps the glass at 1 from joining the glass at 2, though the material
    // is the same.
    const Want want[] = {{&*glass, 2, false, 4}, {&*other, 1, false, 3}, {&*glass, 1, false, 2},
                         {&*flash, 1, true, 2},  {&*glass, 1, false, 1}};
    ASSERT_EQ(l.transparent.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const DrawBatch& b = l.transparent[i];
        EXPECT_EQ(b.material, want[i].m) << i;
        EXPECT_EQ(b.count, want[i].count) << i;
        EXPECT_EQ(b.overlay, want[i].overlay) << i;
        EXPECT_FLOAT_EQ(Z(Of(b).back()), want[i].nearZ) << i;
    }
}

TEST_F(DrawListTest, OnlyEnabledRenderersOnActiveObjectsTheCameraShowsAreListed) {
    auto m = Mat(Color(1, 1, 1));
    MeshRenderer* a = Make(PrimitiveType::Cube, {0, 0, 0}, {m});
    MeshRenderer* b = Make(PrimitiveType::Cube, {1, 0, 0}, {m});
    MeshRenderer* c = Make(PrimitiveType::Cube, {2, 0, 0}, {m});
    MeshRenderer* d = Make(PrimitiveType::Cube, {3, 0, 0}, {m});
    // Each call builds the list again, so it sees the changes made since the last count.
    auto count = [&] { return Build().instances.size(); };
    EXPECT_EQ(count(), 4u);
    a->set_enabled(false);
    b->gameObject()->SetActive(false);
    c->gameObject()->set_layer(5);
    // Clears bit 5 alone, which hides c's layer and leaves every other layer visible.
    cam->cullingMask = ~(1 << 5);
    EXPECT_EQ(count(), 1u);
    // Destroyed objects still exist until the end of the frame but are drawn no more.
    Destroy(d->gameObject());
    EXPECT_EQ(count(), 0u);
    // Ending the frame removes d for good, so the count of 3 below is a, b and c.
    StepFrames(1);
    a->set_enabled(true);
    b->gameObject()->SetActive(true);
    cam->cullingMask = ~0;
    EXPECT_EQ(count(), 3u);
    // A renderer without a mesh, or with an empty slot, draws nothing for it.
    a->GetComponent<MeshFilter>()->mesh = nullptr;
    // With a lacking a mesh and b's one slot empty, only c is left to draw.
    b->set_sharedMaterials({nullptr});
    EXPECT_EQ(count(), 1u);
}

TEST_F(DrawListTest, LightsComeInHierarchyOrderAsTheSceneWalkFindsThem) {
    GameObject* holder = GameObject::Create("Holder");
    std::vector<GameObject*> made;
    for (const char* n : {"a", "b", "c", "d"}) {
        made.push_back(GameObject::Create(n, holder->transform()));
        made.back()->AddComponent<Light>();
    }
    // Moves d to the front, so the children now run d, a, b, c, unlike the order in which their
    // lights were added.
    made[3]->transform()->SetSiblingIndex(0);
    made[1]->GetComponent<Light>()->set_enabled(false);
    made[1]->GetComponent<Light>()->set_enabled(true);  // listed again, last
    GameObject::Create("root light")->AddComponent<Light>();
    auto* lists = world->FindService<RenderLists>();
    ASSERT_NE(lists, nullptr);
    // Compares element by element, so the order has to match as well as the set of lights.
    EXPECT_EQ(lists->lights(), world->FindObjectsOfType<Light>());
    made[0]->SetActive(false);
    EXPECT_EQ(lists->lights(), world->FindObjectsOfType<Light>());
    // Five lights were made, four under the holder and one at the root; switching off a's object
    // leaves four.
    EXPECT_EQ(lists->lights().size(), 4u);
}

}  // namespace
