/*
 * Draws one frame of a world with OpenGL. Render clears the window, gives every camera a pass,
 * with cameras that draw into textures going first, and lays the screen UI over the result. Within
 * a pass the meshes go out as instanced batches from one shared buffer, while lines, particles and
 * canvases become plain triangles that pass through DrawUnlit and its streaming buffer. Init has
 * to succeed with a current GL context before Render does anything, and after ContextLost it must
 * run again. The GL objects made here are owned by the class; meshes, textures and render targets
 * come from cache_.
 */
#include "runtime/Renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UI.h"

namespace app {

using namespace gl;
using engine::Color;
using engine::Vector3;

namespace {

// Locations 0 to 2 come from the mesh's own vertex array; 3 to 10 advance once per instance and
// must match the attribute table in DrawMeshes. A matrix input takes one location per column.
// There is no version line here because Compile puts the prefix in front.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
uniform mat4 uVP;
out vec3 vNormal;
out vec2 vUV;
out vec3 vWorld;
out vec4 vColor;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUV = aUV;
    vWorld = world.xyz;
    vColor = iColor;
    gl_Position = uVP * world;
}
)";

// A light with w equal to 0 is directional and its xyz is the way the light travels, hence the
// minus sign. Other lights are points whose strength falls with the square of the remaining range:
// at half the range it is (1 - 0.5) squared, or 0.25. The small lower bounds avoid a division by
// zero when the surface sits on the light or the range is 0. The array size of 4 matches the cap
// in GatherLights.
const char* kLitFs = R"(
in vec3 vNormal;
in vec2 vUV;
in vec3 vWorld;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[4];
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uUseTex == 1) base *= texture(uTex, vUV);
    vec3 c = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        vec3 light = uAmbient;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 L;
            float att = 1.0;
            if (uLightPos[i].w == 0.0) {
                L = -uLightPos[i].xyz;
            } else {
                vec3 d = uLightPos[i].xyz - vWorld;
                float dist = length(d);
                L = d / max(dist, 0.0001);
                att = clamp(1.0 - dist / max(uLightRange[i], 0.0001), 0.0, 1.0);
                att *= att;
            }
            light += uLightColor[i] * max(dot(n, L), 0.0) * att;
        }
        c *= light;
    }
    fragColor = vec4(c, base.a);
}
)";

// Inputs follow the UnlitVertex layout that Init describes. What space aPos is in depends on the
// caller: world space for lines, particles and world canvases, pixels for the screen UI, with uMVP
// to match.
const char* kUnlitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uMVP;
out vec4 vColor;
out vec2 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = uMVP * vec4(aPos, 1.0);
}
)";

// Mode 0 leaves the texture out, 1 multiplies all four channels, and 2 takes the red channel as
// glyph coverage and scales only alpha. DrawUnlit passes TexMode as an integer, so the enum's
// values have to agree with these numbers.
const char* kUnlitFs = R"(
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uTex;
uniform int uTexMode;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uTexMode == 1) c *= texture(uTex, vUV);
    else if (uTexMode == 2) c.a *= texture(uTex, vUV).r;
    fragColor = c;
}
)";

// False with the driver's log in `error` when a shader's compile or a program's link failed.
bool Built(GLuint object, bool program, const char* what, std::string& error) {
    // One helper serves both kinds of object, so `program` has to choose the query function and
    // the status name together; mixing them is a GL error.
    GLint ok = 0;
    (program ? glGetProgramiv : glGetShaderiv)(object, program ? GL_LINK_STATUS : GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    // Zeroed so that it reads as an empty string if the driver writes nothing. A longer log is cut
    // to 1023 characters and the terminator.
    char log[1024] = {};
    (program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, sizeof log, nullptr, log);
    error = std::string(what) + log;
    return false;
}

// Returns 0 with the reason in `error` and no shader left behind; on success the caller owns the
// shader.
GLuint Compile(GLenum kind, const char* prefix, const char* body, std::string& error) {
    GLuint s = glCreateShader(kind);
    // GL joins the two strings as they are. The prefix has to be first because a version directive
    // must precede all other code.
    const char* parts[2] = {prefix, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    if (!Built(s, false, "shader does not compile: ", error)) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two bodies and their prefixes. Returns 0 when any step fails, having
// released whatever was created up to then, so a caller has nothing to tidy.
GLuint Link(const char* prefixVs, const char* prefixFs, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, prefixVs, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, prefixFs, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL keeps it until the program itself goes. Doing
    // it here covers both the success and the failure path below.
    glDeleteShader(v);
    glDeleteShader(f);
    if (!Built(p, true, "shaders do not link: ", error)) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// `rgba` must hold at least w * h * 4 bytes, rows tightly packed. The new texture stays bound to
// the active unit and belongs to the caller.
GLuint MakeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The default minifying filter expects mipmaps. None are uploaded, so without this setting the
    // texture would be incomplete and would sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

glm::vec3 G(const Vector3& v) { return {v.x, v.y, v.z}; }

// A rect fill as a polygon fan around `c`, from angle `a0` sweeping `sweep` degrees (sign = direction),
// clipped to the rect [0,w]x[0,h]. Points are in rect units.
std::vector<glm::vec2> RadialFan(glm::vec2 c, float a0, float sweep, float w, float h) {
    // Follows a ray from the centre to the first side it meets. In a 100 x 50 rect with the centre
    // at (50, 25), 0 degrees gives d = (1, 0) and t = 50, so the point is (100, 25). A component
    // near zero is skipped, as that ray never reaches the sides it would be divided for. The final
    // max keeps a centre lying on an edge from stepping backwards.
    auto boundary = [&](float deg) {
        float r = glm::radians(deg);
        glm::vec2 d{std::cos(r), std::sin(r)};
        float t = 1e9f;
        if (d.x > 1e-6f) t = std::min(t, (w - c.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
        if (d.y > 1e-6f) t = std::min(t, (h - c.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
        return c + d * std::max(t, 0.0f);
    };
    // The swept area's outline bends at the rect's corners, so each corner inside the sweep
    // becomes a point. For a 100 x 100 rect centred at (50, 50), starting at -90 and sweeping
    // -180, the angles become -90, -135, -225 and -270: points (50, 0), (0, 0), (0, 100) and (50,
    // 100), the left half.
    std::vector<float> angles{a0};
    const glm::vec2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const auto& k : corners) {
        glm::vec2 d = k - c;
        // A quarter fill has its centre on a corner; that corner has no direction from the centre.
        if (glm::length(d) < 1e-5f) continue;
        float a = glm::degrees(std::atan2(d.y, d.x));
        // Offset of the corner from the start, in the sweep's direction, within one turn.
        float off = sweep >= 0 ? a - a0 : a0 - a;
        // fmod keeps the sign of its input, so one call can leave a negative offset. Adding a turn
        // and reducing again maps -225 to 135.
        off = std::fmod(std::fmod(off, 360.0f) + 360.0f, 360.0f);
        // Strict comparisons, because the start and end angles are added separately and a corner
        // lying exactly on either would appear twice.
        if (off > 0 && off < std::fabs(sweep)) angles.push_back(a0 + (sweep >= 0 ? off : -off));
    }
    angles.push_back(a0 + sweep);
    // Corners were found in a fixed order; the fan needs them in the order the sweep passes them,
    // which is descending for a negative sweep.
    std::sort(angles.begin(), angles.end(), [&](float x, float y) { return sweep >= 0 ? x < y : x > y; });
    std::vector<glm::vec2> pts;
    for (float a : angles) pts.push_back(boundary(a));
    return pts;
}

}  // namespace

// The newline after the version is needed: the shader body is appended directly and a directive
// must end its own line.
const char* ShaderPrefix(bool gles) {
    return gles ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // After ContextLost the names died with their context, and without loaded GL functions no call
    // can be made, so both cases leave at once. Otherwise the context must still be current here.
    if (!gl::loaded() || !ready_) return;
    if (litProgram_) glDeleteProgram(litProgram_);
    if (unlitProgram_) glDeleteProgram(unlitProgram_);
    if (streamVbo_) glDeleteBuffers(1, &streamVbo_);
    if (streamVao_) glDeleteVertexArrays(1, &streamVao_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (whiteTex_) glDeleteTextures(1, &whiteTex_);
    if (dotTex_) glDeleteTextures(1, &dotTex_);
}

// Links both programs and looks up their uniforms. Locations belong to one linked program, so they
// are fetched anew each time, including when Init runs again after a lost context.
bool Renderer::BuildPrograms(bool gles, std::string& error) {
    // Vertex shaders need no precision line; GLES fragment shaders do.
    const char* vsPrefix = gles ? "#version 300 es\n" : "#version 330 core\n";
    const char* fsPrefix = ShaderPrefix(gles);
    litProgram_ = Link(vsPrefix, fsPrefix, kLitVs, kLitFs, error);
    if (!litProgram_) return false;
    unlitProgram_ = Link(vsPrefix, fsPrefix, kUnlitVs, kUnlitFs, error);
    if (!unlitProgram_) return false;
    auto L = [&](const char* n) { return glGetUniformLocation(litProgram_, n); };
    // The values fill the struct by position, so this order must stay the same as the order of its
    // fields.
    litU_ = {L("uVP"),         L("uTex"),      L("uUseTex"),     L("uLit"),       L("uAmbient"),
             L("uLightCount"), L("uLightPos"), L("uLightColor"), L("uLightRange")};
    unlitU_ = {glGetUniformLocation(unlitProgram_, "uMVP"), glGetUniformLocation(unlitProgram_, "uTex"),
               glGetUniformLocation(unlitProgram_, "uTexMode")};
    return true;
}

bool Renderer::Init(const std::string& dataRoot, bool gles, std::string& error) {
    dataRoot_ = dataRoot;
    if (!BuildPrograms(gles, error)) return false;
    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &instanceVbo_);
    // The vertex array remembers the layout below and the buffer bound when each pointer is set.
    // The buffer therefore has to be bound before the pointers, and DrawUnlit can later replace
    // its contents without describing them again.
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    const GLsizei stride = sizeof(UnlitVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UnlitVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UnlitVertex, r));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UnlitVertex, u));
    glBindVertexArray(0);

    // Stands in wherever a draw has no texture, so the sampler still has a complete texture bound.
    whiteTex_ = MakeTexture(1, 1, {255, 255, 255, 255});
    // A soft round dot for particles.
    const int n = 32;
    // Filled with 255 so that colour is white all over; the loop writes only the alpha byte, and
    // the particle's own colour does the tinting.
    std::vector<uint8_t> dot((size_t)n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Takes the middle of each texel to the range -1 to 1: x = 0 gives -0.96875 and x = 31
            // gives 0.96875, so the dot is symmetric.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Doubling and capping keeps the inner half of the radius solid and fades the outer
            // half. At distance 0.75, a is 0.25 and the alpha is 0.5 * 255, stored as 127.
            dot[((size_t)y * n + (size_t)x) * 4 + 3] = (uint8_t)(std::min(1.0f, a * 2.0f) * 255);
        }
    dotTex_ = MakeTexture(n, n, dot);
    ready_ = true;
    // The bundled font; a missing one only costs the texts.
    if (!FontFor("")) engine::Debug::LogWarning("renderer: the bundled font is missing; texts are not drawn");
    return true;
}

// Sets the names to zero without deleting them, since the context that owned them no longer
// exists. Render returns early until Init has run again. Loaded fonts stay in fonts_, so FontFor
// does not read their files a second time.
void Renderer::ContextLost() {
    cache_.Forget();
    litProgram_ = unlitProgram_ = 0;
    streamVao_ = streamVbo_ = instanceVbo_ = 0;
    whiteTex_ = dotTex_ = 0;
    ready_ = false;
}

// An empty name means the bundled font, and relative paths are taken from dataRoot_. The pointer
// belongs to fonts_ and may be null, in which case the text is not drawn.
FontAtlas* Renderer::FontFor(const std::string& ttfFile) {
    std::string path = ttfFile.empty() ? std::string("Fonts/DejaVuSans-Bold.ttf") : ttfFile;
    if (std::filesystem::path(path).is_relative()) path = dataRoot_ + "/" + path;
    auto it = fonts_.find(path);
    if (it != fonts_.end()) return it->second.get();
    // A font that failed once is not read or warned about again. The fallback goes at most one
    // level deep, because an empty name returns null here instead of calling itself.
    if (badFonts_.count(path)) return ttfFile.empty() ? nullptr : FontFor("");
    auto f = std::make_unique<FontAtlas>();
    std::string err;
    if (!f->Load(path, err, 64.0f)) {
        badFonts_.insert(path);
        engine::Debug::LogWarning("renderer: " + err);
        return ttfFile.empty() ? nullptr : FontFor("");
    }
    return (fonts_[path] = std::move(f)).get();
}

TextureView Renderer::MaterialTexture(const engine::Material& m) {
    return m.mainTexture ? cache_.Texture(m.mainTexture) : TextureView{};
}

void Renderer::GatherLights(engine::World& world, Lights& out) {
    out = Lights{};
    out.ambient = glm::vec3(0.42f, 0.43f, 0.47f);
    const auto* lists = world.FindService<engine::RenderLists>();
    for (engine::Light* l : lists ? lists->lights() : std::vector<engine::Light*>{}) {
        // The shader has room for four lights. The first four usable ones in list order win,
        // whatever their distance or strength.
        if (l->gameObject()->IsBeingDestroyed() || out.count >= 4) continue;
        const Color c = l->color();
        const float k = l->intensity();
        int i = out.count++;
        out.color[i] = glm::vec3(c.r, c.g, c.b) * k;
        if (l->type == engine::LightType::Directional) {
            // The fourth component tells the shader which kind of light this is: 0 for a
            // direction, 1 for a position.
            out.pos[i] = glm::vec4(G(l->transform()->forward()), 0.0f);
        } else {
            out.pos[i] = glm::vec4(G(l->transform()->position()), 1.0f);
        }
        out.range[i] = l->range;
    }
    if (out.count == 0) {
        // An unlit scene still shows its shapes: a soft light from above and in front.
        out.count = 1;
        out.pos[0] = glm::vec4(glm::normalize(glm::vec3(0.3f, -1.0f, 0.5f)), 0.0f);
        out.color[0] = glm::vec3(0.6f);
        // Range is read only for positional lights, so 0 has no effect on this directional one.
        out.range[0] = 0;
    }
}

// Draws `tris` as separate triangles, three vertices each. Blending, depth test and depth writes
// are left as the caller set them.
void Renderer::DrawUnlit(const std::vector<UnlitVertex>& tris, const glm::mat4& mvp, GLuint texture, TexMode mode) {
    if (tris.empty()) return;
    glUseProgram(unlitProgram_);
    glUniformMatrix4fv(unlitU_.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
    // Without a texture the mode is forced to 0, whatever was asked for, so vertices keep their
    // plain colour.
    glUniform1i(unlitU_.texMode, texture ? (int)mode : 0);
    glUniform1i(unlitU_.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTex_);
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Gives the buffer new storage for every draw, so triangles of an earlier draw that the GPU
    // has not finished with are not overwritten.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(tris.size() * sizeof(UnlitVertex)), tris.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)tris.size());
    glBindVertexArray(0);
    ++drawCalls_;
}

// Needs the context current on this thread; width and height are in framebuffer pixels.
void Renderer::Render(engine::World& world, int width, int height) {
    if (!ready_) return;
    drawCalls_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Clearing obeys both the scissor box and the depth mask, so these have to be reset before
    // glClear or parts of the old frame could remain.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // mirrored scales and both windings draw alike

    // Rebuilt each frame because it holds plain pointers that may not outlive the frame's objects.
    // When two buttons share a target graphic, the later one in the search decides its tint.
    buttonTargets_.clear();
    for (engine::Button* b : world.FindObjectsOfType<engine::Button>())
        if (engine::Graphic* g = b->targetGraphic.get()) buttonTargets_[g] = b;

    // Cameras drawing into textures first, so the screen cameras and the UI can show them.
    auto cams = engine::Camera::allCameras();
    // Stable, so cameras keep the order they came in within each of the two groups.
    std::stable_partition(cams.begin(), cams.end(), [](engine::Camera* c) { return c->targetTexture != nullptr; });
    for (engine::Camera* cam : cams) RenderCamera(world, *cam, width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawScreenUi(world, width, height);
    cache_.Sweep();
    // The queue is drained once per frame, so a logged error says that some call since the
    // previous drain failed, not which one.
    checks_.CheckGlErrors([] { return (unsigned)glGetError(); });
}

// One camera's pass, in stages: target and clear, collect the meshes it sees, sort them, draw them
// (opaque, then transparent), then lines, particles and world-space canvases on top.
void Renderer::RenderCamera(engine::World& world, engine::Camera& cam, int width, int height) {
    if (!BeginCamera(cam)) return;
    // Column-vector order: a world point is first taken into camera space by the right-hand matrix
    // and then projected.
    const glm::mat4 vp = cam.projectionMatrix().m * cam.worldToCameraMatrix().m;
    const glm::vec3 camPos = G(cam.transform()->position());
    const glm::vec3 camFwd = G(cam.transform()->forward());
    engine::BuildDrawList(world, cam, drawList_);
    Lights lights;
    GatherLights(world, lights);
    // Meshes go first so that their depth is in the buffer when the rest is drawn. DrawLines and
    // DrawParticles set no blend or depth state themselves and draw with whatever is in force when
    // they are called.
    DrawMeshes(world, vp, lights);
    DrawLines(world, cam, vp, camPos);
    DrawParticles(world, cam, vp, camPos, camFwd);
    DrawWorldCanvases(world, cam, vp);
    // Puts the state back so that the next camera or the screen UI does not inherit this pass's
    // settings.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// Binds the camera's target and viewport and clears as the camera asks; false: nothing to draw into.
bool Renderer::BeginCamera(engine::Camera& cam) {
    GLuint fbo = 0;
    if (cam.targetTexture) {
        // A target the cache cannot supply drops the camera altogether instead of letting it draw
        // over the window.
        const GpuTarget* t = cache_.Target(cam.targetTexture);
        if (!t) return false;
        fbo = t->fbo;
    }
    engine::Rect r = cam.pixelRect();
    if (r.width < 1 || r.height < 1) return false;
    // Framebuffer 0 is the window, and only there is the picture shifted by the origin. Texture
    // targets keep the camera's rect unchanged.
    if (!fbo) {
        r.x += (float)originX_;
        r.y += (float)originY_;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport((GLint)r.x, (GLint)r.y, (GLsizei)r.width, (GLsizei)r.height);
    // glClear ignores the viewport. The scissor box confines it to this camera's rect, so a small
    // inset camera does not wipe what earlier cameras drew around it.
    glScissor((GLint)r.x, (GLint)r.y, (GLsizei)r.width, (GLsizei)r.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color bg = cam.backgroundColor;
    switch (cam.clearFlags) {
        case engine::CameraClearFlags::Skybox:
        case engine::CameraClearFlags::SolidColor:
            // The window is cleared opaque, while a texture keeps the background's alpha so that
            // it can be shown later with see-through areas.
            glClearColor(bg.r, bg.g, bg.b, cam.targetTexture ? bg.a : 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case engine::CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case engine::CameraClearFlags::Nothing: break;
    }
    glDisable(GL_SCISSOR_TEST);

    return true;
}

// The draw list's batches, each one instanced call over its slice of the instance buffer.
void Renderer::DrawMeshes(engine::World& world, const glm::mat4& vp, const Lights& lights) {
    const engine::DrawList& list = drawList_;
    if (list.instances.empty()) return;
    // Every instance takes 16 floats of model matrix, 9 of normal matrix and 4 of colour, 29 in
    // all. kInstanceFloats, the offsets here and the attribute table below have to change
    // together.
    instanceData_.resize(list.instances.size() * kInstanceFloats);
    float* out = instanceData_.data();
    for (const engine::DrawInstance& in : list.instances) {
        const glm::mat4& m = in.model.m;
        // Normals need the inverse transpose to stay perpendicular under uneven scale: with scale
        // (2, 1, 1) a normal's x is halved, not doubled. The fragment shader normalises the length
        // afterwards.
        const glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
        std::copy_n(glm::value_ptr(m), 16, out);
        std::copy_n(glm::value_ptr(nm), 9, out + 16);
        const float c[4] = {in.color.r, in.color.g, in.color.b, in.color.a};
        std::copy_n(c, 4, out + 25);
        out += kInstanceFloats;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // One upload serves all batches of this camera; each batch later reads its own slice.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(instanceData_.size() * sizeof(float)), instanceData_.data(), GL_STREAM_DRAW);

    glUseProgram(litProgram_);
    glUniformMatrix4fv(litU_.vp, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(litU_.ambient, 1, glm::value_ptr(lights.ambient));
    glUniform1i(litU_.lightCount, lights.count);
    // All four slots are sent even when fewer are in use, as the shader stops at the count.
    glUniform4fv(litU_.lightPos, 4, glm::value_ptr(lights.pos[0]));
    glUniform3fv(litU_.lightColor, 4, glm::value_ptr(lights.color[0]));
    for (int i = 0; i < 4; ++i) {
        std::string n = "uLightRange[" + std::to_string(i) + "]";
        glUniform1f(glGetUniformLocation(litProgram_, n.c_str()), lights.range[i]);
    }
    glUniform1i(litU_.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a later surface at exactly the same depth still be drawn, where plain
    // less would reject it.
    glDepthFunc(GL_LEQUAL);

    // Draws one batch with the blend and depth state in force. A batch whose mesh has no GPU copy
    // is skipped and not counted.
    auto draw = [&](const engine::DrawBatch& b) {
        const GpuMesh* gm = cache_.Mesh(b.mesh);
        if (!gm) return;
        checks_.CheckMaterial(*b.material, world);
        const TextureView tex = MaterialTexture(*b.material);
        glUniform1i(litU_.useTex, tex.id ? 1 : 0);
        // Lighting is off for a shader name with "Unlit" anywhere in it, so "Unlit/Color" is
        // unlit; other names, known or not, are lit.
        glUniform1i(litU_.lit, b.material->shader.find("Unlit") == std::string::npos ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, tex.id ? tex.id : whiteTex_);
        glBindVertexArray(gm->vao);
        // The mesh's array points at this batch's slice of the instance buffer (bound again: an upload moves it).
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = kInstanceFloats * sizeof(float);
        // The slice is chosen by shifting the attribute pointers, as the draw call takes no
        // starting instance. With 29 floats the stride is 116 bytes, so a batch whose first
        // instance is 3 starts at byte 348.
        const size_t base = (size_t)b.first * (size_t)stride;
        struct Attr {
            GLuint loc;
            GLint size;
            size_t offset;
        };
        // Location, component count and offset in floats. The offsets follow the order in which
        // the instance data was written above.
        const Attr attrs[] = {{3, 4, 0}, {4, 4, 4}, {5, 4, 8}, {6, 4, 12}, {7, 3, 16}, {8, 3, 19}, {9, 3, 22}, {10, 4, 25}};
        for (const auto& a : attrs) {
            glEnableVertexAttribArray(a.loc);
            glVertexAttribPointer(a.loc, a.size, GL_FLOAT, GL_FALSE, stride, (void*)(base + a.offset * sizeof(float)));
            // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
            // It is stored in the mesh's vertex array along with the pointers.
            glVertexAttribDivisor(a.loc, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr, (GLsizei)b.count);
        ++drawCalls_;
    };
    // Solid batches fill the depth buffer first, so blended ones behind them are rejected.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const engine::DrawBatch& b : list.opaque) draw(b);

    glEnable(GL_BLEND);
    // Alpha has its own factors so that a texture target collects correct coverage: 0.5 drawn over
    // 0 leaves 0.5, where the colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are tested against depth but do not write it, so they cannot hide one
    // another.
    glDepthMask(GL_FALSE);
    for (const auto* stage : {&list.overlays, &list.transparent})
        for (const engine::DrawBatch& b : *stage) {
            if (b.overlay) {
                // An overlay may lie in the same plane as the surface below it. The negative
                // offset pulls its depth slightly towards the camera, which prevents flicker
                // between the two, and it is switched off again before batches that are not
                // overlays.
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(-1.0f, -1.0f);
            }
            draw(b);
            if (b.overlay) glDisable(GL_POLYGON_OFFSET_FILL);
        }
    glBindVertexArray(0);
}

// Line renderers as camera-facing strips.
void Renderer::DrawLines(engine::World& world, engine::Camera& cam, const glm::mat4& vp, const glm::vec3& camPos) {
    std::vector<UnlitVertex> tris;
    auto push = [&](glm::vec3 p, Color c, float u, float v) { tris.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, v}); };
    const auto* lists = world.FindService<engine::RenderLists>();
    if (!lists) return;
    for (engine::LineRenderer* lr : lists->lines()) {
        engine::GameObject* go = lr->gameObject();
        if (go->IsBeingDestroyed() || !cam.Draws(go->layer()) || lr->positionCount() < 2) continue;
        Color tint = lr->sharedMaterial() ? lr->sharedMaterial()->color : Color::white();
        const int n = lr->positionCount();
        // A closed line has one more segment than an open one. With 4 points a loop has 4, the
        // last running from point 3 back to (3 + 1) % 4 = 0; an open line has 3.
        const int segs = lr->loop ? n : n - 1;
        for (int s = 0; s < segs; ++s) {
            glm::vec3 a = G(lr->WorldPosition(s)), b = G(lr->WorldPosition((s + 1) % n));
            // Width and colour progress by segment number, not by length, so a short segment
            // covers as much of the change as a long one.
            float ta = (float)s / (float)segs, tb = (float)(s + 1) / (float)segs;
            float wa = engine::Mathf::LerpUnclamped(lr->startWidth, lr->endWidth, ta) * 0.5f;
            float wb = engine::Mathf::LerpUnclamped(lr->startWidth, lr->endWidth, tb) * 0.5f;
            Color ca = Color::LerpUnclamped(lr->startColor, lr->endColor, ta) * tint;
            Color cb = Color::LerpUnclamped(lr->startColor, lr->endColor, tb) * tint;
            glm::vec3 dir = b - a;
            if (glm::length(dir) < 1e-6f) continue;
            // Perpendicular both to the segment and to the view towards its midpoint, which turns
            // the strip's flat side to the camera.
            glm::vec3 side = glm::cross(dir, camPos - (a + b) * 0.5f);
            // Looking straight along a segment leaves no such direction, so the world's up axis is
            // tried instead. A vertical segment fails that too and is left out.
            if (glm::length(side) < 1e-6f) side = glm::cross(dir, glm::vec3(0, 1, 0));
            if (glm::length(side) < 1e-6f) continue;
            side = glm::normalize(side);
            // Two triangles per segment. Neighbouring segments are separate quads, each with its
            // own side vector, with no joint between them.
            push(a - side * wa, ca, 0, 0);
            push(b - side * wb, cb, 1, 0);
            push(b + side * wb, cb, 1, 1);
            push(a - side * wa, ca, 0, 0);
            push(b + side * wb, cb, 1, 1);
            push(a + side * wa, ca, 0, 1);
        }
    }
    DrawUnlit(tris, vp, 0, kNoTex);
}

// Particles as soft dots facing the camera, far ones first.
void Renderer::DrawParticles(engine::World& world, engine::Camera& cam, const glm::mat4& vp, const glm::vec3& camPos,
                             const glm::vec3& camFwd) {
    std::vector<UnlitVertex> tris;
    auto push = [&](glm::vec3 p, Color c, float u, float v) { tris.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, v}); };
    const glm::vec3 right = G(cam.transform()->right()), up = G(cam.transform()->up());
    // `p` points into the systems' own particle lists, which therefore must not change before the
    // loop below has copied the values out.
    struct P {
        const engine::Particle* p;
        Color tint;
        float depth;
    };
    std::vector<P> parts;
    const auto* lists = world.FindService<engine::RenderLists>();
    if (!lists) return;
    for (engine::ParticleSystem* ps : lists->particles()) {
        if (ps->gameObject()->IsBeingDestroyed() || !cam.Draws(ps->gameObject()->layer())) continue;
        Color tint = Color::white();
        if (auto* rr = ps->gameObject()->GetComponent<engine::Renderer>(); rr && rr->sharedMaterial())
            tint = rr->sharedMaterial()->color;
        // Depth is measured along the camera's forward axis, not as straight distance, which is
        // the order that suits flat dots facing the camera.
        for (const engine::Particle& p : ps->particles())
            parts.push_back({&p, tint, glm::dot(G(p.position) - camPos, camFwd)});
    }
    // Sorted across all systems together, since blended dots of two overlapping systems must also
    // be painted far to near.
    std::sort(parts.begin(), parts.end(), [](const P& a, const P& b) { return a.depth > b.depth; });
    for (const P& pp : parts) {
        const engine::Particle& p = *pp.p;
        glm::vec3 c = G(p.position);
        float h = p.size * 0.5f;
        Color col = p.color * pp.tint;
        glm::vec3 rx = right * h, uy = up * h;
        push(c - rx - uy, col, 0, 0);
        push(c + rx - uy, col, 1, 0);
        push(c + rx + uy, col, 1, 1);
        push(c - rx - uy, col, 0, 0);
        push(c + rx + uy, col, 1, 1);
        push(c - rx + uy, col, 0, 1);
    }
    DrawUnlit(tris, vp, dotTex_, kRgba);
}

// The colour is multiplied into the graphic's own, so white means no change. A button that cannot
// be used is tested first and so looks faded even while pressed.
engine::Color Renderer::ButtonTint(const engine::Graphic& g) const {
    auto it = buttonTargets_.find(&g);
    if (it == buttonTargets_.end()) return Color::white();
    const engine::Button* b = it->second;
    if (!b->IsInteractable()) return Color(0.78f, 0.78f, 0.78f, 0.5f);
    if (b->isPressed()) return Color(0.78f, 0.78f, 0.78f, 1.0f);
    return Color::white();
}

// Draws one text, image or plain graphic. Points are built in rect units, from (0, 0) to (w, h),
// and `b` carries them into the space `mvp` expects; that lets the screen UI and world canvases
// share this code.
void Renderer::DrawGraphic(engine::Graphic& g, const Basis& b, const glm::mat4& mvp) {
    engine::RectTransform* rt = g.rectTransform();
    if (!rt) return;
    const engine::Rect r = rt->rect();
    const float w = r.width, h = r.height;
    if (w <= 0 || h <= 0) return;
    Color col = g.drawColor() * ButtonTint(g);
    if (col.a <= 0.001f) return;
    auto at = [&](float x, float y) { return b.origin + b.ex * x + b.ey * y; };
    std::vector<UnlitVertex> tris;
    auto push = [&](float x, float y, float u, float v) {
        glm::vec3 p = at(x, y);
        tris.push_back({p.x, p.y, p.z, col.r, col.g, col.b, col.a, u, v});
    };

    if (auto* text = dynamic_cast<engine::Text*>(&g)) {
        if (text->text.empty() || text->fontSize <= 0) return;
        FontAtlas* font = FontFor(text->font ? text->font->ttfFile : std::string());
        if (!font) return;
        const GpuTexture* ft = cache_.Font(*font);
        if (!ft) return;
        // The alignment number counts columns within rows: 5 gives 5 % 3 = 2, right, and 5 / 3 =
        // 1, middle. Reordering the enum would break this.
        int a = (int)text->alignment;
        HAlign ha = a % 3 == 0 ? HAlign::Left : a % 3 == 1 ? HAlign::Center : HAlign::Right;
        VAlign va = a / 3 == 0 ? VAlign::Top : a / 3 == 1 ? VAlign::Middle : VAlign::Bottom;
        for (const GlyphQuad& q : font->Layout(text->text, (float)text->fontSize, w, h, ha, va)) {
            push(q.x0, q.y0, q.u0, q.v0);
            push(q.x1, q.y0, q.u1, q.v0);
            push(q.x1, q.y1, q.u1, q.v1);
            push(q.x0, q.y0, q.u0, q.v0);
            push(q.x1, q.y1, q.u1, q.v1);
            push(q.x0, q.y1, q.u0, q.v1);
        }
        DrawUnlit(tris, mvp, ft->texture, kAlpha);
        return;
    }

    TextureView tex;
    engine::Rect uv{0, 0, 1, 1};
    bool filled = false;
    engine::Image* img = dynamic_cast<engine::Image*>(&g);
    // Only an Image can be filled, so `img` is not null in the fill branch below. A graphic that
    // is neither kind of image keeps an empty texture view and becomes a plain coloured rect.
    if (img) {
        tex = cache_.Texture(img->sprite);
        filled = img->type == engine::ImageType::Filled;
    } else if (auto* raw = dynamic_cast<engine::RawImage*>(&g)) {
        tex = cache_.Texture(raw->texture);
        uv = raw->uvRect;
    }
    // Local rect point -> texture coordinate (images arrive top row first).
    auto pt = [&](float x, float y) {
        // Texture coordinates follow the position in the whole rect, so a partial fill uncovers
        // part of the picture and does not squeeze it. At x = 50 in a rect 200 wide with the full
        // uv, u is 0.25.
        float u = uv.x + x / w * uv.width;
        float v = uv.y + y / h * uv.height;
        push(x, y, u, tex.topRowFirst ? 1.0f - v : v);
    };
    auto quad = [&](float x0, float y0, float x1, float y1) {
        pt(x0, y0), pt(x1, y0), pt(x1, y1), pt(x0, y0), pt(x1, y1), pt(x0, y1);
    };
    if (!filled) {
        quad(0, 0, w, h);
    } else {
        const float f = img->fillAmount();
        if (f <= 0) return;
        const int o = img->fillOrigin;
        const bool cw = img->fillClockwise;
        switch (img->fillMethod) {
            case engine::FillMethod::Horizontal:
                // Origin 1 fills from the far side. With w = 100 and f = 0.25 the strip runs from
                // 75 to 100, otherwise from 0 to 25.
                if (o == 1) quad(w * (1 - f), 0, w, h);
                else quad(0, 0, w * f, h);
                break;
            case engine::FillMethod::Vertical:
                if (o == 1) quad(0, h * (1 - f), w, h);
                else quad(0, 0, w, h * f);
                break;
            default: {
                glm::vec2 c;
                float a0, span;
                if (img->fillMethod == engine::FillMethod::Radial360) {
                    c = {w * 0.5f, h * 0.5f};
                    const float starts[4] = {-90, 0, 90, 180};  // bottom, right, top, left
                    // The double remainder keeps any origin, even a negative one, inside the
                    // table: -1 becomes 3.
                    a0 = starts[((o % 4) + 4) % 4];
                    span = 360;
                } else if (img->fillMethod == engine::FillMethod::Radial180) {
                    const glm::vec2 centres[4] = {{w * 0.5f, 0}, {0, h * 0.5f}, {w * 0.5f, h}, {w, h * 0.5f}};
                    const float starts[4] = {180, 90, 0, -90};  // bottom, left, top, right edges
                    c = centres[((o % 4) + 4) % 4];
                    a0 = starts[((o % 4) + 4) % 4];
                    span = 180;
                    // The table holds the clockwise start. Going the other way begins at the
                    // opposite end of the same half: from the bottom edge, clockwise runs 180 to 0
                    // and anticlockwise 0 to 180.
                    if (!cw) a0 -= 180;
                } else {
                    const glm::vec2 corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
                    const float starts[4] = {90, 0, -90, 180};  // bottom-left, top-left, top-right, bottom-right
                    c = corners[((o % 4) + 4) % 4];
                    a0 = starts[((o % 4) + 4) % 4];
                    span = 90;
                    // As with the half fill, the same quarter is covered from its other end: at
                    // the bottom left, clockwise runs 90 to 0 and anticlockwise 0 to 90.
                    if (!cw) a0 -= 90;
                }
                // Angles grow anticlockwise with y upwards, so a clockwise fill has a negative
                // sweep.
                float sweep = span * f * (cw ? -1.0f : 1.0f);
                auto pts = RadialFan(c, a0, sweep, w, h);
                // Each triangle joins the centre to two neighbouring outline points, so n points
                // make n - 1 triangles.
                for (size_t i = 0; i + 1 < pts.size(); ++i) {
                    pt(c.x, c.y);
                    pt(pts[i].x, pts[i].y);
                    pt(pts[i + 1].x, pts[i + 1].y);
                }
            }
        }
    }
    DrawUnlit(tris, mvp, tex.id, tex.id ? kRgba : kNoTex);
}

namespace {

// Graphics of a canvas tree in drawing order, with the sorting order each draws at.
void CollectGraphics(engine::GameObject* go, int order, const engine::Canvas* root,
                     std::vector<std::pair<int, engine::Graphic*>>& out) {
    // Leaving here also leaves out everything below this object.
    if (!go->activeInHierarchy() || go->IsBeingDestroyed()) return;
    if (auto* c = go->GetComponent<engine::Canvas>(); c && c != root) {
        // A disabled nested canvas hides its whole subtree. The root is exempt because the callers
        // have already tested it. The order is passed by value, so an override reaches this
        // canvas's descendants but not its siblings.
        if (!c->enabled()) return;
        if (c->overrideSorting()) order = c->effectiveSortingOrder();
    }
    // An object's own graphics are added before its children's, so children paint over their
    // parent.
    for (auto& comp : go->components())
        if (auto* g = dynamic_cast<engine::Graphic*>(comp.get()); g && g->enabled()) out.push_back({order, g});
    for (engine::Transform* ch : go->transform()->children()) CollectGraphics(ch->gameObject(), order, root, out);
}

}  // namespace

void Renderer::DrawScreenUi(engine::World& world, int width, int height) {
    std::vector<std::pair<int, engine::Graphic*>> items;
    for (engine::Canvas* c : world.FindObjectsOfType<engine::Canvas>()) {
        if (!c->enabled() || !c->isRootCanvas() || c->renderMode() != engine::RenderMode::ScreenSpaceOverlay) continue;
        CollectGraphics(c->gameObject(), c->effectiveSortingOrder(), c, items);
    }
    if (items.empty()) return;
    // Stable, so graphics with the same sorting order stay in tree order and later ones cover
    // earlier ones.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    glViewport(originX_, originY_, width, height);
    // Screen UI relies on painting order alone: it neither tests the depth the cameras left nor
    // writes any.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Written column by column. It takes pixel (0, 0), the bottom left, to (-1, -1) and (width,
    // height) to (1, 1); in a window 720 wide, x = 360 lands on 0.
    const glm::mat4 ortho = glm::mat4(2.0f / (float)width, 0, 0, 0, 0, 2.0f / (float)height, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1);
    for (auto& [order, g] : items) {
        engine::RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        const auto p = rt->ComputePlacement();
        Basis b;
        // Finds the rect's lower-left corner from its pivot. With the pivot at x = 100,
        // localRect.x = -50 and scale 2, the origin is x = 0. The axes carry scale only, so these
        // rects are drawn parallel to the screen.
        b.origin = glm::vec3(p.pivotPosition.x + p.localRect.x * p.scale.x, p.pivotPosition.y + p.localRect.y * p.scale.y, 0);
        b.ex = glm::vec3(p.scale.x, 0, 0);
        b.ey = glm::vec3(0, p.scale.y, 0);
        DrawGraphic(*g, b, ortho);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::DrawWorldCanvases(engine::World& world, engine::Camera& cam, const glm::mat4& vp) {
    const glm::vec3 camPos = G(cam.transform()->position());
    const glm::vec3 camFwd = G(cam.transform()->forward());
    const glm::vec3 right = G(cam.transform()->right()), up = G(cam.transform()->up());
    struct Entry {
        engine::Graphic* g;
        Basis b;
        float depth;
        int order;
    };
    std::vector<Entry> entries;
    for (engine::Canvas* c : world.FindObjectsOfType<engine::Canvas>()) {
        if (!c->enabled() || !c->isRootCanvas() || c->renderMode() != engine::RenderMode::WorldSpace) continue;
        if (!cam.Draws(c->gameObject()->layer())) continue;
        std::vector<std::pair<int, engine::Graphic*>> items;
        CollectGraphics(c->gameObject(), c->effectiveSortingOrder(), c, items);
        engine::Transform* root = c->transform();
        const glm::vec3 rootPos = G(root->position());
        const glm::vec3 s = G(root->lossyScale());
        // The whole canvas turns to face the camera about its own origin.
        auto face = [&](const Vector3& worldPoint) {
            // Going through the root's local space removes its rotation and its scale. The scale
            // is then put back by hand along the camera's axes, so the canvas keeps its size and
            // layout while turning.
            Vector3 l = root->InverseTransformPoint(worldPoint);
            return rootPos + right * (l.x * s.x) + up * (l.y * s.y) - camFwd * (l.z * s.z);
        };
        // One depth for the whole canvas, taken at its root, keeps its graphics together when
        // canvases are sorted.
        const float depth = glm::dot(rootPos - camPos, camFwd);
        for (size_t i = 0; i < items.size(); ++i) {
            engine::Graphic* g = items[i].second;
            engine::RectTransform* rt = g->rectTransform();
            if (!rt) continue;
            const engine::Rect r = rt->rect();
            if (r.width <= 0 || r.height <= 0) continue;
            auto corners = rt->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
            Basis b;
            b.origin = face(corners[0]);
            // Divided by the rect's size because DrawGraphic multiplies the axes by rect units;
            // the empty rects skipped above would divide by zero.
            b.ex = (face(corners[3]) - b.origin) / r.width;
            b.ey = (face(corners[1]) - b.origin) / r.height;
            entries.push_back({g, b, depth, items[i].first});
        }
    }
    if (entries.empty()) return;
    // Farther canvases are painted first, then lower sorting orders. Ties keep the order of
    // collection, which is tree order within a canvas.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    // Meshes in front can hide a canvas, but its graphics write no depth, so those sharing a plane
    // are layered by painting order and do not reject each other.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const Entry& e : entries) DrawGraphic(*e.g, e.b, vp);
}

}  // namespace app
