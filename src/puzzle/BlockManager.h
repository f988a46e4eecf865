// The block-roll puzzle's controller: rolls tapped blocks, keeps the undo history, checks the win.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "puzzle/BlockRoller.h"

namespace Scripts::TamskGameKit::Manager {

class BlockManager : public engine::Component {
public:
    using BlockRoller = TPhysics::BlockRoller;

    // The first manager made; none once it has been destroyed.
    static BlockManager* Instance();

    std::vector<engine::Ref<BlockRoller>> blockRollers;
    std::vector<engine::Ref<BlockRoller>> rotatedBlockRollers;  // the undo history, last on top
    engine::Ref<BlockRoller> currentBlockRoller;
    std::vector<engine::Ref<engine::GameObject>> shadows;
    engine::Ref<engine::GameObject> temporaryParent;
    std::shared_ptr<engine::Material> shadowMat;
    std::vector<std::function<void()>> doneList;
    // Rolls taken back in the puzzle under way: a puzzle solved without one earns every star.
    int undoCount = 0;

    void Awake() override;
    void OnDestroy() override;

    // Starts a puzzle with copies of the given lists.
    void Init(const std::vector<engine::Ref<BlockRoller>>& blockRollers,
              const std::vector<engine::Ref<engine::GameObject>>& shadows);
    void RotateBlock(BlockRoller* block);
    void BackToLastRotate();
    void ReleaseTemporaryRoot();
    void CheckAllBlockIsRotateRight();

    // Whether any block of the puzzle is rolling, winding back or undoing.
    bool AnyBlockRotating() const;

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<BlockManager>& t);
};

}  // namespace Scripts::TamskGameKit::Manager
