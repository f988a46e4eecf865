// A world with a block manager, its pivot and shadow material, and unit blocks made in code.
#pragma once

#include "support/GameWorld.h"
#include "effects/MaterialAnimation.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "puzzle/BlockManager.h"
#include "puzzle/BlockRoller.h"

namespace testing_support {

class PuzzleTest : public GameWorld {
protected:
    using BlockRoller = Scripts::TamskGameKit::TPhysics::BlockRoller;
    using BlockManager = Scripts::TamskGameKit::Manager::BlockManager;
    using RotateDir = Scripts::TamskGameKit::TPhysics::RotateDir;

    BlockManager* MakeManager() {
        auto* go = engine::GameObject::Create("BlockManager");
        auto* pivot = engine::GameObject::Create("Pivot", go->transform());
        auto* mgr = go->AddComponent<BlockManager>();
        mgr->temporaryParent = pivot;
        mgr->shadowMat = std::make_shared<engine::Material>("Transparent");
        mgr->shadowMat->color = engine::Color(0.2f, 0.2f, 0.2f, 0.34901962f);
        return mgr;
    }

    // A box mesh of the given size centred on its origin (blocks are shaped by their mesh, unscaled).
    static std::shared_ptr<engine::Mesh> BoxMesh(engine::Vector3 size) {
        auto cube = engine::Mesh::Primitive(engine::PrimitiveType::Cube);
        auto m = std::make_shared<engine::Mesh>();
        std::vector<engine::Vector3> v = cube->vertices();
        for (auto& p : v) p = engine::Vector3(p.x * size.x, p.y * size.y, p.z * size.z);
        m->set_vertices(v);
        m->set_normals(cube->normals());
        m->set_triangles(cube->triangles());
        return m;
    }

    // A block standing on the ground with its reference points made, tapable: a unit cube unless
    // another size is given.
    BlockRoller* MakeBlock(const std::string& name, engine::Vector3 pos, RotateDir dir, int target = 1,
                           engine::Vector3 size = {1, 1, 1}) {
        auto* go = engine::GameObject::Create(name);
        go->set_tag("RollerBlock");
        go->set_layer(engine::LayerMask::NameToLayer("Clickable"));
        go->transform()->set_position(pos);
        go->AddComponent<engine::MeshFilter>()->mesh =
            size == engine::Vector3(1, 1, 1) ? engine::Mesh::Primitive(engine::PrimitiveType::Cube) : BoxMesh(size);
        go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("Standard"));
        go->AddComponent<engine::BoxCollider>()->set_size(size);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->set_useGravity(false);
        rb->set_constraints(engine::RigidbodyConstraints::FreezeAll);
        rb->set_isKinematic(true);
        go->AddComponent<Scripts::TamskGameKit::Tools::MaterialAnimation>();
        auto* b = go->AddComponent<BlockRoller>();
        b->dir = dir;
        b->targetRotateCount = target;
        b->DrawVertices();
        return b;
    }

    // Steps until the block stands still (or `limit` seconds pass).
    void SettleBlock(BlockRoller* b, double limit = 3.0) {
        const double end = world->time() + limit;
        while (b->IsRotating() && world->time() < end) StepFrames(1);
    }

    static void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
};

}  // namespace testing_support
