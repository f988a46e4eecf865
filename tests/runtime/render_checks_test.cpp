// The renderer's once-only reports: unknown shader names with the material's file, and GL errors.
#include <gtest/gtest.h>

#include <vector>

#include "TestWorld.h"
#include "runtime/RenderChecks.h"
#include "platform/render/Material.h"

namespace {

using engine::LogType;
using engine::Material;

class RenderChecksTest : public testing_support::TestWorld {};

// Three frames of three materials give two lines: reports are kept per material, so odd and copy
// are both named although they share the shader "Toon". A material with an asset path is named by
// its file, one without by its asset name.
TEST_F(RenderChecksTest, UnknownShaderIsReportedOnceWithTheMaterialFile) {
    app::RenderChecks checks;
    Material known("Unlit/Color"), odd("Toon"), copy("Toon");
    odd.assetPath = "Materials/Odd";
    copy.assetName = "Odd (Instance)";
    for (int frame = 0; frame < 3; ++frame)
        for (const Material* m : {&known, &odd, &copy}) checks.CheckMaterial(*m, *world);
    EXPECT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(LoggedCount("Resources/Materials/Odd.json: unknown shader \"Toon\"; drawn as Standard"), 1u);
    EXPECT_EQ(LoggedCount("material Odd (Instance): unknown shader \"Toon\""), 1u);
    // A shader changed at run time is looked at again.
    known.shader = "Glass";
    checks.CheckMaterial(known, *world);
    EXPECT_TRUE(LoggedAt(LogType::Error, "unknown shader \"Glass\""));
    for (const char* name : {"Standard", "Transparent", "Overlay", "Unlit", "Unlit/Texture"})
        EXPECT_TRUE(app::IsKnownShader(name)) << name;
    // Shader names are case-sensitive.
    EXPECT_FALSE(app::IsKnownShader("standard"));
}

TEST_F(RenderChecksTest, GlErrorsAreCheckedInDebugRunsAndEachNewOneLoggedOnce) {
    app::RenderChecks checks;
    std::vector<unsigned> queue;
    // Answers like glGetError: the oldest pending error first, then 0 when none is left.
    auto next = [&] {
        if (queue.empty()) return 0u;
        unsigned e = queue.front();
        queue.erase(queue.begin());
        return e;
    };
    queue = {0x0502};
    checks.CheckGlErrors(next);
    EXPECT_TRUE(log->lines.empty()) << "not checked outside debug runs";
    engine::Debug::isDebugBuild = true;
    queue = {0x0502, 0x0500};
    checks.CheckGlErrors(next);
    // A repeat in a later frame, so the count of 1 below holds across calls.
    queue = {0x0502};
    checks.CheckGlErrors(next);
    EXPECT_EQ(LoggedCount("Renderer: GL error 0x0502 (GL_INVALID_OPERATION) in a frame"), 1u);
    EXPECT_EQ(LoggedCount("Renderer: GL error 0x0500 (GL_INVALID_ENUM)"), 1u);
    // The look stops at 0x9242, which leaves 0x0501 unread in the queue.
    queue = {0x9242, 0x0501};  // WebGL's context loss ends the look, unlogged
    checks.CheckGlErrors(next);
    EXPECT_EQ(LoggedCount("0x9242"), 0u);
    EXPECT_EQ(queue.size(), 1u);
    // 100 - 84 = 16 errors are read per call; without a bound, a source that never answers 0 would
    // hang the frame.
    queue.assign(100, 0x0507);  // a lost context keeps answering
    checks.CheckGlErrors(next);
    EXPECT_EQ(queue.size(), 84u) << "one frame drains a bounded number";
}

}  // namespace
