/*
 * Registers the render classes and enums with a TypeRegistry under string names, then adds asset
 * factories for materials, meshes and render textures. Core and data types are registered first,
 * and one lookup at the top makes repeated calls harmless.
 */
#include "platform/render/RenderTypes.h"

#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

namespace engine {

// width and height are inherited, so their member pointers belong to a base class; int is
// therefore named explicitly, which depth does not need.
void RenderTexture::Reflect(Type<RenderTexture>& t) {
    t.field<int>("width", &RenderTexture::width).field<int>("height", &RenderTexture::height).field("depth", &RenderTexture::depth);
}

void RegisterRenderTypes(TypeRegistry& r) {
    // MeshRenderer stands for the whole set: finding it means an earlier call got through the type
    // list. If its registration were removed or renamed, this check would no longer stop a second
    // pass.
    if (r.Find("MeshRenderer")) return;
    RegisterCoreTypes(r);
    RegisterDataTypes(r);
    // The strings are written apart from the enumerators, so renaming one in C++ leaves its
    // registered name unchanged.
    r.Enum<PrimitiveType>("PrimitiveType", {{"Sphere", PrimitiveType::Sphere},
                                            {"Capsule", PrimitiveType::Capsule},
                                            {"Cylinder", PrimitiveType::Cylinder},
                                            {"Cube", PrimitiveType::Cube},
                                            {"Plane", PrimitiveType::Plane},
                                            {"Quad", PrimitiveType::Quad}});
    r.Enum<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox},
                                                  {"SolidColor", CameraClearFlags::SolidColor},
                                                  {"Depth", CameraClearFlags::Depth},
                                                  {"Nothing", CameraClearFlags::Nothing}});
    r.Enum<LightType>("LightType", {{"Spot", LightType::Spot}, {"Directional", LightType::Directional}, {"Point", LightType::Point}});
    r.Register<RenderTexture>("RenderTexture");
    r.Register<Mesh>("Mesh");
    r.Register<MaterialFloat>("MaterialFloat");
    r.Register<MaterialColor>("MaterialColor");
    r.Register<Material>("Material");
    r.Register<MeshFilter>("MeshFilter");
    // Renderer goes in ahead of LineRenderer and MeshRenderer, whose Reflect functions declare it
    // as their base.
    r.Register<Renderer>("Renderer");
    r.Register<LineRenderer>("LineRenderer");
    r.Register<Camera>("Camera");
    r.Register<CameraShake>("CameraShake");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<Light>("Light");
    r.Register<MeshRenderer>("MeshRenderer");
    // Data assets these types name by path.
    RegisterAssetFactoryOf<Material>();
    RegisterAssetFactoryOf<Mesh>();
    RegisterAssetFactoryOf<RenderTexture>();
}

}  // namespace engine
