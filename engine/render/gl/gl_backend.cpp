// The GL ES 3.0 back end: one lit shader for meshes (lambert, ambient, emission, greyscale,
// a shadow map from the sun), one unlit shader for the quads of sprites, particles and text,
// and one for the interface's rectangles and glyphs in screen pixels.
// Every frame is drawn into a multisampled offscreen target, resolved, and then shown on the
// window (or kept for a screenshot), so a window and the offscreen driver draw the same
// pixels.
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/font.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/mipmaps.h"
#include "engine/render/particles.h"
#include "engine/render/render_backend.h"
#include "engine/render/text_mesh.h"
#include "engine/render/window.h"
#include "engine/resources/resources.h"

namespace engine::render {

namespace {

using namespace gl;

// Shaders start with #version right after the opening parenthesis because GLSL ES accepts it on
// the first line only. The attribute locations 0, 1 and 2 must agree with the pointers Upload
// sets. Positions become world space first, so the shadow lookup can be moved along the world
// normal by uNormalOffset, a distance in world units.
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 n = normalize(uNormalMatrix * aNormal);
  vNormal = n;
  vUv = aUv * uUvScale + uUvOffset;
  // Sampling the shadow map a little off the surface keeps it from shadowing itself.
  vShadow = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Lit averages nine shadow-map comparisons around the fragment and fades the result by the light's
// strength: six of nine lit at strength 0.5 gives mix(1, 0.667, 0.5), about 0.83. Points outside
// the map or beyond its far end count as lit, since nothing was recorded there. Surfaces turned
// away from the light skip the lookup, as their diffuse term is zero already. Emission is added
// after lighting and before the grey conversion, so it goes grey with the rest.
const char* const kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform int uUnlit;
uniform int uGreyscale;
out vec4 fragColor;

float Lit() {
  if (uShadowStrength <= 0.0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z - 0.0008));
  return mix(1.0, sum / 9.0, uShadowStrength);
}

void main() {
  vec4 base = uBaseColor * texture(uTexture, vUv);
  vec3 color = base.rgb;
  if (uUnlit == 0) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, uToLight), 0.0);
    color = base.rgb * (uAmbient + uLightColor * ndl * (ndl > 0.0 ? Lit() : 1.0));
  }
  color += uEmission;
  if (uGreyscale != 0) color = vec3(dot(color, vec3(0.299, 0.587, 0.114)));
  fragColor = vec4(color, base.a);
}
)";

// Reads location 0 alone, so the shadow pass can draw the same vertex arrays as the lit pass.
const char* const kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPosition, 1.0); }
)";

// Writes no colour: the shadow framebuffer has no colour attachment, and depth is stored without
// help from the shader.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

const char* const kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
)";

const char* const kQuadFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;
uniform int uGreyscale;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  // A font atlas holds coverage in its one channel: white glyphs, tinted by the vertex colour.
  if (uCoverage != 0) t = vec4(1.0, 1.0, 1.0, t.r);
  vec4 c = t * vColor;
  if (uGreyscale != 0) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
  fragColor = c;
}
)";

// The interface: rectangles in screen pixels, rounded and pie-cut in the fragment shader so
// that a whole screen of panels, pictures and text goes out in a few batches.
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aLocal;  // offset from the rectangle's centre; its half size
layout(location = 4) in vec4 aShape;  // corner radius, fill amount (-1 none), origin, clockwise
layout(location = 5) in vec4 aClip;   // min x, min y, max x, max y
layout(location = 6) in float aGrey;
uniform mat4 uPixelToClip;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
out vec4 vLocal;
out vec4 vShape;
out vec4 vClip;
out vec2 vPixel;
out float vGrey;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vClip = aClip;
  vPixel = aPixel;
  vGrey = aGrey;
  vec4 p = uPixelToClip * vec4(aPixel, 0.0, 1.0);
  gl_Position = vec4(p.xy, uDepth, 1.0);
}
)";

// Three cuts are made per pixel. The clip box keeps its minimum edges and drops its maximum ones,
// so boxes that touch do not share pixels. With a radius, d is the signed distance to the rounded
// edge, and a pixel exactly on it gets half its alpha. With a fill amount, the angle is measured
// from the origin side, 0 bottom, 1 right, 2 top, 3 left, and the rest is discarded: origin 2,
// clockwise, 0.25 leaves the upper right quarter.
const char* const kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vLocal;
in vec4 vShape;
in vec4 vClip;
in vec2 vPixel;
in float vGrey;
uniform sampler2D uTexture;
uniform int uCoverage;
out vec4 fragColor;
const float TAU = 6.28318530718;
void main() {
  if (vPixel.x < vClip.x || vPixel.y < vClip.y || vPixel.x >= vClip.z || vPixel.y >= vClip.w)
    discard;
  vec4 t = texture(uTexture, vUv);
  if (uCoverage != 0) t = vec4(1.0, 1.0, 1.0, t.r);
  vec4 c = t * vColor;
  float r = vShape.x;
  if (r > 0.0) {
    // Distance to the rounded rectangle's edge, one pixel of soft edge.
    vec2 q = abs(vLocal.xy) - (vLocal.zw - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  if (vShape.y >= 0.0) {
    vec2 o = vShape.z < 0.5 ? vec2(0.0, -1.0)
           : vShape.z < 1.5 ? vec2(1.0, 0.0)
           : vShape.z < 2.5 ? vec2(0.0, 1.0) : vec2(-1.0, 0.0);
    vec2 p = vLocal.xy;
    float cross = o.x * p.y - o.y * p.x;
    float a = atan(vShape.w > 0.5 ? -cross : cross, dot(o, p));
    if (a < 0.0) a += TAU;
    if (a > vShape.y * TAU) discard;
  }
  if (vGrey > 0.5) c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
  fragColor = c;
}
)";

// The values that differ between rectangles travel in the vertices instead of in uniforms, so
// within a layer a batch has to end only when the texture or the glyph mode changes. The order of
// the fields is mirrored by the attribute table in Init.
struct UiVertex {
  Vec2 pixel;
  Vec2 uv;
  Vec4 color;
  Vec4 local;
  Vec4 shape;
  Vec4 clip;
  float grey;
};

struct QuadVertex {
  Vec3 position;
  Vec2 uv;
  Vec4 color;
};

// The weak owner tells whether the mesh the buffers were made from is still alive, without keeping
// it alive.
struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
  // Looks a uniform's location up once per program and remembers it. A name the linked program
  // does not use gives -1, which is remembered too and which the glUniform calls ignore without an
  // error.
  GLint U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

// Compiles both stages, links them and writes the driver's log to error on failure. The vertex
// stage is tried first and the fragment stage is skipped if it fails, so f can still be 0 at the
// end. After a failed link out.id stays set, and Release deletes the program.
bool CompileProgram(const char* vs, const char* fs, Program& out, std::string* error) {
  auto compile = [&](GLenum kind, const char* src, GLuint& shader) {
    shader = glCreateShader(kind);
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    if (error) *error = Format("a shader did not compile: {0}", log);
    return false;
  };
  GLuint v = 0, f = 0;
  bool ok = compile(GL_VERTEX_SHADER, vs, v) && compile(GL_FRAGMENT_SHADER, fs, f);
  if (ok) {
    out.id = glCreateProgram();
    glAttachShader(out.id, v);
    glAttachShader(out.id, f);
    glLinkProgram(out.id);
    GLint linked = 0;
    glGetProgramiv(out.id, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[2048] = {};
      glGetProgramInfoLog(out.id, sizeof(log), nullptr, log);
      if (error) *error = Format("a shader program did not link: {0}", log);
      ok = false;
    }
  }
  if (v) glDeleteShader(v);
  if (f) glDeleteShader(f);
  return ok;
}

void SetMatrix(GLint loc, const Mat4& m) {
  glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(m));
}

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// A mesh without submeshes is drawn whole. Otherwise submesh must be a valid index into the list.
Submesh RangeOf(const Mesh& mesh, uint32_t submesh) {
  if (mesh.submeshes.empty()) return {0, static_cast<uint32_t>(mesh.indices.size())};
  return mesh.submeshes[submesh];
}

// Owns the window and the GPU objects made for drawing. MakeGlBackend calls Init once; after that
// each Draw sizes the targets, fills the shadow map, draws opaque then transparent items, lays the
// interface on top and ends in Present, which leaves the finished picture in _resolveFbo for
// ReadPixels. Meshes, images and font atlases are uploaded on first use and cached. GL state is
// global, so the passes set what they depend on, and several helpers expect their caller to have
// bound a program or vertex array.
class GlBackend final : public RenderBackend {
 public:
  explicit GlBackend(const RendererConfig& config) : _config(config) {}
  ~GlBackend() override { Release(); }

  // The order matters: the window brings the context, the context the functions, and only then can
  // shaders, textures and targets be made. A false return may leave some of these behind; the
  // destructor clears them up through Release.
  bool Init(std::string* error) {
    WindowConfig wc;
    wc.title = _config.title;
    wc.width = _config.width;
    wc.height = _config.height;
    wc.offscreen = _config.backend == Backend::Offscreen;
    wc.fullscreen = _config.fullscreen;
    wc.vsync = _config.vsync;
    if (!_window.Open(wc, error)) return false;
    std::string missing;
    auto loader = [](const char* name, void* user) {
      return static_cast<Window*>(user)->GetProcAddress(name);
    };
    if (!LoadFunctions(loader, &_window, &missing)) {
      if (error) *error = Format("the GL driver lacks {0}", missing);
      return false;
    }
    _loaded = true;
    if (!CompileProgram(kLitVertex, kLitFragment, _lit, error) ||
        !CompileProgram(kDepthVertex, kDepthFragment, _depth, error) ||
        !CompileProgram(kQuadVertex, kQuadFragment, _quad, error) ||
        !CompileProgram(kUiVertex, kUiFragment, _ui, error)) {
      return false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The request is capped by what the driver offers, so 8 on a driver with 4 becomes 4. One
    // sample is the same as none and is stored as 0, which the rest of the class reads as drawing
    // straight into the resolve target.
    _samples = std::clamp(_config.msaaSamples, 0, std::max(maxSamples, 0));
    if (_samples <= 1) _samples = 0;

    _white = MakeTexture(Image::Filled(1, 1, Color(1, 1, 1, 1)), false);
    _dot = MakeTexture(SoftDot(64), true);
    // A vertex array remembers the attribute layout and the buffer each attribute reads from.
    // FlushQuads therefore refills this buffer without setting the pointers again.
    glGenVertexArrays(1, &_quadVao);
    glGenBuffers(1, &_quadVbo);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glBindVertexArray(0);

    glGenVertexArrays(1, &_uiVao);
    glGenBuffers(1, &_uiVbo);
    glBindVertexArray(_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVbo);
    struct Attribute {
      GLint size;
      size_t offset;
    };
    const Attribute attributes[] = {
        {2, offsetof(UiVertex, pixel)}, {2, offsetof(UiVertex, uv)},
        {4, offsetof(UiVertex, color)}, {4, offsetof(UiVertex, local)},
        {4, offsetof(UiVertex, shape)}, {4, offsetof(UiVertex, clip)},
        {1, offsetof(UiVertex, grey)},
    };
    // The position in the table is the attribute location, so its order has to follow both the
    // layout numbers in kUiVertex and their sizes.
    for (GLuint i = 0; i < std::size(attributes); ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                            reinterpret_cast<void*>(attributes[i].offset));
    }
    glBindVertexArray(0);

    if (!MakeShadowTarget(error)) return false;
    if (!EnsureTargets(TargetSize(), error)) return false;
    Log::Info(Format("[Renderer] {0} renderer on {1}, {2}x{3}, {4}x multisampling",
                     ToString(_config.backend), _window.GlVersion(), _width, _height,
                     std::max(_samples, 1)));
    return true;
  }

  Backend Kind() const override { return _config.backend; }
  render::Window* GetWindow() override { return &_window; }

  Vec2 ScreenSize() const override {
    PixelSize s = TargetSize();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
  }

  // Renders one frame from the list. If the targets cannot be made the frame is skipped with
  // zeroed stats, the error is logged once, and the next call tries again.
  void Draw(const DrawList& list, RenderStats& stats) override {
    stats = RenderStats();
    _window.MakeCurrent();
    std::string error;
    if (!EnsureTargets(TargetSize(), &error)) {
      if (!_warnedTarget) Log::Error(Format("[Renderer] {0}", error));
      _warnedTarget = true;
      return;
    }
    SweepMeshes();

    bool shadows =
        list.hasCamera && list.light.present && list.light.shadows && !list.shadowCasters.empty();
    Mat4 lightViewProj(1.0f);
    float normalOffset = 0;
    if (shadows) DrawShadows(list, lightViewProj, normalOffset, stats);

    glBindFramebuffer(GL_FRAMEBUFFER, _samples ? _msaaFbo : _resolveFbo);
    glViewport(0, 0, _width, _height);
    // Clearing obeys the scissor test and the write masks, so both are reset first; left-over
    // state would leave parts of the old frame standing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list.hasCamera) {
      // The viewport is given in fractions of the target: (0.5, 0, 0.5, 1) on 1280x720 becomes x
      // 640, width 640, height 720. Clearing ignores the GL viewport, so the scissor box keeps the
      // camera's background inside it, and what lies outside stays black.
      const Vec4& r = list.view.viewport;
      GLint x = static_cast<GLint>(std::lround(r.x * static_cast<float>(_width)));
      GLint y = static_cast<GLint>(std::lround(r.y * static_cast<float>(_height)));
      GLsizei w = static_cast<GLsizei>(std::lround(r.z * static_cast<float>(_width)));
      GLsizei h = static_cast<GLsizei>(std::lround(r.w * static_cast<float>(_height)));
      glViewport(x, y, w, h);
      glEnable(GL_SCISSOR_TEST);
      glScissor(x, y, w, h);
      const Color& c = list.view.clearColor;
      glClearColor(c.r, c.g, c.b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);

      DrawOpaque(list, shadows, lightViewProj, normalOffset, stats);
      DrawTransparent(list, shadows, lightViewProj, normalOffset, stats);
    }
    glViewport(0, 0, _width, _height);
    DrawInterface(list.screen, stats);
    Present();
    _drawn = true;
    if (GLenum e = glGetError(); e != GL_NO_ERROR && !_warnedGlError) {
      _warnedGlError = true;
      Log::Warning(Format("[Renderer] GL reported error 0x{0} while drawing a frame",
                          ToHex(static_cast<unsigned>(e))));
    }
  }

  // Returns the last finished frame as RGBA, top row first, in the size of the drawing targets. It
  // reads the resolve target because GL ES does not allow reading pixels from a multisampled one.
  bool ReadPixels(Image& out, std::string* error) override {
    // EnsureTargets clears this flag when it replaces the targets, so after a failed resize there
    // is nothing to read either.
    if (!_drawn) {
      if (error) *error = "no frame has been rendered yet";
      return false;
    }
    _window.MakeCurrent();
    out.width = _width;
    out.height = _height;
    out.rgba.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0);
    std::vector<uint8_t> rows(out.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's first row is the bottom one; pictures start at the top. The screen is opaque
    // whatever alpha the blending left behind.
    const size_t stride = static_cast<size_t>(_width) * 4;
    for (int y = 0; y < _height; ++y) {
      const uint8_t* src = &rows[static_cast<size_t>(_height - 1 - y) * stride];
      uint8_t* dst = &out.rgba[static_cast<size_t>(y) * stride];
      std::copy(src, src + stride, dst);
      for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
    }
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
      if (error) *error = Format("reading the pixels failed (GL error 0x{0})", ToHex(e));
      return false;
    }
    return true;
  }

 private:
  // Digits are taken from the low end and put in front. The do-while gives "0" for zero, and 1282
  // gives "502".
  static std::string ToHex(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), digits[v & 15]);
      v >>= 4;
    } while (v);
    return s;
  }

  // A white disc whose alpha falls from the centre to the rim along a smoothstep curve: halfway
  // out a is 0.5 and the alpha 0.25 * 2 = 0.5. The corners lie further than 1 from the centre and
  // clamp to 0. The colour stays white where alpha is 0, so filtering does not darken the rim.
  static Image SoftDot(int size) {
    Image img = Image::Filled(size, size, Color(1, 1, 1, 0));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
        float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = Clamp01(1 - d);
        img.SetPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
      }
    }
    return img;
  }

  PixelSize TargetSize() const {
    const PixelRect area = ScreenArea();
    return {area.width, area.height};
  }

  // The part of the output the game draws into. Offscreen it is the configured size, raised to at
  // least 1x1 because a target of zero size cannot be complete; in a window it follows the
  // drawable size on each call, which is how a resize reaches EnsureTargets.
  PixelRect ScreenArea() const override {
    if (_config.backend == Backend::Offscreen)
      return {0, 0, std::max(_config.width, 1), std::max(_config.height, 1)};
    return GameArea(_window.DrawableSize(), _config.widestAspect);
  }

  // The levels below level 0 of the bound texture, made on the CPU (see mipmaps.h).
  static void UploadMipChain(const uint8_t* pixels, int width, int height, int channels,
                             GLenum internalFormat, GLenum format) {
    // The chain leaves out level 0, hence i + 1 below. The caller must have bound the texture and
    // set the unpack alignment to 1.
    const std::vector<MipLevel> chain = MipChain(pixels, width, height, channels);
    for (size_t i = 0; i < chain.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), static_cast<GLint>(internalFormat),
                   chain[i].width, chain[i].height, 0, format, GL_UNSIGNED_BYTE,
                   chain[i].pixels.data());
  }

  GLuint MakeTexture(const Image& img, bool mipmaps) {
    // Images start at their top row; texture coordinates start at the bottom.
    std::vector<uint8_t> flipped(img.rgba.size());
    const size_t stride = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < img.height; ++y) {
      std::copy_n(&img.rgba[static_cast<size_t>(y) * stride], stride,
                  &flipped[static_cast<size_t>(img.height - 1 - y) * stride]);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
      UploadMipChain(flipped.data(), img.width, img.height, 4, GL_RGBA8, GL_RGBA);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      // Without a chain the minifying filter must not ask for mipmaps, or the texture would count
      // as incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return tex;
  }

  // A texture by resource path; the white one for none or one that cannot be read (said
  // once per path).
  GLuint Texture(std::string_view path) {
    if (path.empty()) return _white;
    auto it = _textures.find(path);
    // A stored 0 marks a path that failed before, so the file is not looked for again and the
    // warning is not repeated.
    if (it != _textures.end()) return it->second ? it->second : _white;
    GLuint tex = 0;
    std::string file = ResolveImagePath(std::string(path));
    Image img;
    std::string error;
    if (file.empty()) {
      Log::Warning(Format("[Renderer] No image \"{0}\" under {1}; drawn untextured.", path,
                          Resources::Root()));
    } else if (!LoadImageFile(file, img, &error)) {
      Log::Warning(Format("[Renderer] {0}; drawn untextured.", error));
    } else {
      tex = MakeTexture(img, true);
    }
    _textures.emplace(std::string(path), tex);
    return tex ? tex : _white;
  }

  // The atlas is uploaded without the flip MakeTexture does: row 0 lands at v = 0, which is what
  // the glyph quads' coordinates count from.
  GLuint FontTexture(const Font& font) {
    auto it = _fontTextures.find(&font);
    if (it != _fontTextures.end()) return it->second;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // One byte per texel makes rows of the smallest levels 1 or 2 bytes long, which the default
    // alignment of 4 would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.Atlas().data());
    UploadMipChain(font.Atlas().data(), Font::kAtlasSize, Font::kAtlasSize, 1, GL_R8, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Fonts live for the whole run (they are cached by file), so the key stays valid.
    _fontTextures.emplace(&font, tex);
    return tex;
  }

  // Returns the buffers for a mesh, making them on first use. Vertex data is sent once, so changes
  // made to a mesh in place afterwards are not picked up. The reference stays valid while other
  // meshes are added, but not after SweepMeshes removes this one.
  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
    auto it = _meshes.find(mesh.get());
    if (it != _meshes.end() && !it->second.owner.expired()) return it->second;
    // The entry's mesh is gone and a new one was allocated at the same address, so the old buffers
    // must not be reused.
    if (it != _meshes.end()) {
      FreeMesh(it->second);
      _meshes.erase(it);
    }
    GpuMesh g;
    g.owner = mesh;
    std::vector<float> data;
    data.reserve(mesh->positions.size() * 8);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
      const Vec3& p = mesh->positions[i];
      // Short normal or uv lists are filled up with the up direction and zero, which keeps the
      // eight floats per vertex in step.
      Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : kUp;
      Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
      data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state, so it is made while the array
    // is bound and must not be cleared before the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return _meshes[mesh.get()] = g;
  }

  static void FreeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = GpuMesh();
  }

  // Meshes nobody holds any more (sliced halves that were thrown away) leave the GPU.
  void SweepMeshes() {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
      if (it->second.owner.expired()) {
        FreeMesh(it->second);
        it = _meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool MakeShadowTarget(std::string* error) {
    _shadowSize = std::clamp(_config.shadowMapSize, 256, 4096);
    glGenTextures(1, &_shadowTex);
    glBindTexture(GL_TEXTURE_2D, _shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadowSize, _shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the compare mode on, a sampler2DShadow returns the outcome of the test, 1 where the
    // fragment's depth is at most the stored one, instead of the depth. Linear filtering then
    // blends such outcomes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = Format("the shadow map target is incomplete (0x{0})", ToHex(status));
      return false;
    }
    return true;
  }

  void FreeTargets() {
    if (_msaaFbo) glDeleteFramebuffers(1, &_msaaFbo);
    if (_resolveFbo) glDeleteFramebuffers(1, &_resolveFbo);
    GLuint rbs[] = {_msaaColor, _msaaDepth, _resolveColor, _resolveDepth};
    for (GLuint rb : rbs)
      if (rb) glDeleteRenderbuffers(1, &rb);
    _msaaFbo = _resolveFbo = _msaaColor = _msaaDepth = _resolveColor = _resolveDepth = 0;
    _width = _height = 0;
  }

  // Makes the offscreen framebuffers match size, and costs one comparison when they already do.
  // With multisampling, drawing goes to _msaaFbo with its own colour and depth, and _resolveFbo
  // holds the plain picture; without it, drawing goes to _resolveFbo directly. On failure the
  // targets are freed and the size is 0, so the next frame tries again.
  bool EnsureTargets(PixelSize size, std::string* error) {
    if (size.width == _width && size.height == _height && _resolveFbo) return true;
    FreeTargets();
    _drawn = false;
    auto makeRb = [](GLuint& rb, GLenum format, GLsizei samples, int w, int h) {
      glGenRenderbuffers(1, &rb);
      glBindRenderbuffer(GL_RENDERBUFFER, rb);
      if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
      } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
      }
    };
    glGenFramebuffers(1, &_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
    makeRb(_resolveColor, GL_RGBA8, 0, size.width, size.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _resolveColor);
    // With multisampling the resolve target only receives a colour copy, so it needs depth only
    // when it is drawn into itself.
    if (!_samples) {
      makeRb(_resolveDepth, GL_DEPTH_COMPONENT24, 0, size.width, size.height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                _resolveDepth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE && _samples) {
      glGenFramebuffers(1, &_msaaFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
      makeRb(_msaaColor, GL_RGBA8, _samples, size.width, size.height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
      makeRb(_msaaDepth, GL_DEPTH_COMPONENT24, _samples, size.width, size.height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);
      status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      FreeTargets();
      if (error)
        *error = Format("a {0}x{1} drawing target is incomplete (0x{2})", size.width, size.height,
                        ToHex(status));
      return false;
    }
    _width = size.width;
    _height = size.height;
    return true;
  }

  // Fits an orthographic view from the light around the scene, draws the casters' depth into the
  // shadow map, and hands back the matrix and the normal offset the lit passes need to look it up.
  void DrawShadows(const DrawList& list, Mat4& lightViewProj, float& normalOffset,
                   RenderStats& stats) {
    // The map covers the casters and what the camera sees of the opaque world, so a box off
    // screen still darkens the floor on screen.
    Bounds b = list.casterBounds;
    for (const DrawItem& item : list.opaque) b.Encapsulate(item.bounds);
    Vec3 dir = glm::normalize(list.light.direction);
    Vec3 center = b.Center();
    float radius = std::max(glm::length(b.Extents()), 0.01f);
    // lookAt breaks down when the up vector is parallel to the view direction, so a light shining
    // almost straight down or up takes z instead.
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 view = glm::lookAt(center - dir * radius * 2.0f, center, up);
    Vec3 lo(1e30f), hi(-1e30f);
    // Bits 0, 1 and 2 of i choose the x, y and z side of the box: 5 is max x, min y, max z. The
    // eight corners in light space give the extent the projection has to cover.
    for (int i = 0; i < 8; ++i) {
      Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                  (i & 4) ? b.max.z : b.min.z);
      Vec3 p = Vec3(view * Vec4(corner, 1));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    float margin = radius * 0.05f + 0.01f;
    // The view looks along -z, so the nearest corner has the largest z, and near and far swap sign
    // and order: corners from z = -30 to -10 with a margin of 0.51 give near 9.49 and far 30.51.
    Mat4 proj = glm::ortho(lo.x - margin, hi.x + margin, lo.y - margin, hi.y + margin,
                           -hi.z - margin, -lo.z + margin);
    lightViewProj = proj * view;
    // One and a half shadow texels in world units: a map 40.96 wide with 2048 texels has texels of
    // 0.02, and the offset is 0.03.
    normalOffset = (hi.x - lo.x + 2 * margin) / static_cast<float>(_shadowSize) * 1.5f;

    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowSize, _shadowSize);
    glDepthMask(GL_TRUE);
    glClearDepthf(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Both sides of a caster are drawn, and the polygon offset pushes their stored depth slightly
    // away from the light, so a lit face does not shadow itself.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(_depth.id);
    SetMatrix(_depth.U("uViewProj"), lightViewProj);
    for (const ShadowCaster& item : list.shadowCasters) {
      GpuMesh& g = Upload(item.mesh);
      Submesh range = RangeOf(*item.mesh, item.submesh);
      SetMatrix(_depth.U("uModel"), item.model);
      glBindVertexArray(g.vao);
      // Indices are 32 bits wide and GL wants a byte offset, so a submesh starting at index 36
      // begins at byte 144.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<size_t>(range.indexStart) * 4));
      ++stats.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
  }

  // Sets what stays the same for a whole pass; DrawMesh adds the values of the single item. Has to
  // be called again after another program was in use, as DrawMesh does not select the program.
  void UseLit(const DrawList& list, bool shadows, const Mat4& lightViewProj, float normalOffset) {
    glUseProgram(_lit.id);
    SetMatrix(_lit.U("uViewProj"), list.viewProjection);
    SetMatrix(_lit.U("uLightViewProj"), lightViewProj);
    glUniform1f(_lit.U("uNormalOffset"), normalOffset);
    // The shader wants the direction towards the light, the opposite of where it shines. Without a
    // light, straight up stands in.
    Vec3 toLight = list.light.present ? -glm::normalize(list.light.direction) : Vec3(0, 1, 0);
    glUniform3f(_lit.U("uToLight"), toLight.x, toLight.y, toLight.z);
    const Color& lc = list.light.color;
    glUniform3f(_lit.U("uLightColor"), lc.r, lc.g, lc.b);
    glUniform3f(_lit.U("uAmbient"), list.ambient.r, list.ambient.g, list.ambient.b);
    glUniform1f(_lit.U("uShadowStrength"), shadows ? list.light.shadowStrength : 0.0f);
    glUniform2f(_lit.U("uShadowTexel"), 1.0f / static_cast<float>(_shadowSize),
                1.0f / static_cast<float>(_shadowSize));
    // The two samplers have different types and must sit on different units, or GL refuses to
    // draw. Unit 0 is made active again at the end because the later glBindTexture calls mean that
    // unit.
    glUniform1i(_lit.U("uTexture"), 0);
    glUniform1i(_lit.U("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowTex);
    glActiveTexture(GL_TEXTURE0);
  }

  void DrawMesh(const DrawItem& item, bool cull, RenderStats& stats) {
    const Material& m = item.material;
    GpuMesh& g = Upload(item.mesh);
    Submesh range = RangeOf(*item.mesh, item.submesh);
    SetMatrix(_lit.U("uModel"), item.model);
    // The inverse transpose keeps normals at right angles to a surface under uneven scale: a scale
    // of (2, 1, 1) gives (0.5, 1, 1) for them.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(_lit.U("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(_lit.U("uBaseColor"), m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
    glUniform3f(_lit.U("uEmission"), m.emission.r, m.emission.g, m.emission.b);
    glUniform1i(_lit.U("uUnlit"), m.unlit ? 1 : 0);
    glUniform1i(_lit.U("uGreyscale"), m.greyscale ? 1 : 0);
    glUniform2f(_lit.U("uUvScale"), m.textureScale.x, m.textureScale.y);
    glUniform2f(_lit.U("uUvOffset"), m.textureOffset.x, m.textureOffset.y);
    glBindTexture(GL_TEXTURE_2D, Texture(m.texture));
    // A scrolled or repeated picture wraps round; a plain one keeps its edges clean.
    const GLint wrap = m.textureScale == Vec2(1, 1) && m.textureOffset == Vec2(0, 0)
                           ? GL_CLAMP_TO_EDGE
                           : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Meshes wind clockwise seen from the front. A scale of (-1, 1, 1) has determinant -1 and
    // selects counter-clockwise instead.
    if (cull) {
      glEnable(GL_CULL_FACE);
      // A mirrored object (negative scale) turns its triangles the other way round.
      glFrontFace(glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(range.indexStart) * 4));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(range.indexCount / 3);
  }

  void DrawOpaque(const DrawList& list, bool shadows, const Mat4& lightViewProj, float normalOffset,
                  RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    UseLit(list, shadows, lightViewProj, normalOffset);
    for (const DrawItem& item : list.opaque) DrawMesh(item, true, stats);
    glBindVertexArray(0);
  }

  // Corners are named by x then y, so p10 is the right end of the bottom edge. The two triangles
  // share the diagonal from p00 to p11, and uv1 goes with p11.
  void AddQuad(const Vec3& p00, const Vec3& p10, const Vec3& p11, const Vec3& p01, Vec2 uv0,
               Vec2 uv1, const Vec4& color) {
    const QuadVertex v00{p00, uv0, color}, v10{p10, {uv1.x, uv0.y}, color}, v11{p11, uv1, color},
        v01{p01, {uv0.x, uv1.y}, color};
    _quadVerts.insert(_quadVerts.end(), {v00, v01, v11, v00, v11, v10});
  }

  // Draws the collected quads with one texture and empties the list. uViewProj is not set here: it
  // stays with the program from the start of DrawTransparent. No quads, as for a text of spaces,
  // means no draw call.
  void FlushQuads(const Mat4& model, GLuint texture, bool coverage, bool greyscale,
                  RenderStats& stats) {
    if (_quadVerts.empty()) return;
    glUseProgram(_quad.id);
    SetMatrix(_quad.U("uModel"), model);
    glUniform1i(_quad.U("uTexture"), 0);
    glUniform1i(_quad.U("uCoverage"), coverage ? 1 : 0);
    glUniform1i(_quad.U("uGreyscale"), greyscale ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadVerts.size() * sizeof(QuadVertex)),
                 _quadVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_quadVerts.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(_quadVerts.size() / 3);
    _quadVerts.clear();
  }

  // Draws in the order of the list, which has to be back to front for blending to come out right.
  // Depth is tested but not written, so items behind opaque ones are hidden while transparent ones
  // do not cut holes in each other.
  void DrawTransparent(const DrawList& list, bool shadows, const Mat4& lightViewProj,
                       float normalOffset, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const Vec3 right = list.view.rotation * kRight;
    const Vec3 up = list.view.rotation * kUp;
    glUseProgram(_quad.id);
    SetMatrix(_quad.U("uViewProj"), list.viewProjection);
    bool litBound = false;
    for (const DrawItem& item : list.transparent) {
      bool additive = item.additive;
      glBlendFuncSeparate(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                          GL_ONE_MINUS_SRC_ALPHA);
      switch (item.kind) {
        case DrawKind::Mesh: {
          // Meshes in a row share one setup; the flag is dropped below after another kind, which
          // switched to the quad program.
          if (!litBound) UseLit(list, shadows, lightViewProj, normalOffset);
          litBound = true;
          DrawMesh(item, false, stats);
          break;
        }
        case DrawKind::Sprite: {
          const auto* s = static_cast<const SpriteRenderer*>(item.source);
          Vec2 uv0(s->flipX ? 1.0f : 0.0f, 0), uv1(s->flipX ? 0.0f : 1.0f, 1);
          AddQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, uv0, uv1,
                  ToVec4(item.material.baseColor));
          FlushQuads(item.model, Texture(item.material.texture), false, item.material.greyscale,
                     stats);
          break;
        }
        case DrawKind::Particles: {
          const auto* p = static_cast<const ParticleSystem*>(item.source);
          // Corners are built in world space, h to each side of the centre, so the model matrix is
          // the identity and the whole system goes out in one draw.
          for (const Particle& particle : p->Particles()) {
            float h = p->SizeAt(particle) * 0.5f;
            Vec3 c = particle.position;
            Vec3 r = right * h, u = up * h;
            AddQuad(c - r - u, c + r - u, c + r + u, c - r + u, {0, 0}, {1, 1},
                    ToVec4(p->ColorAt(particle)));
          }
          FlushQuads(Mat4(1.0f), p->texture.empty() ? _dot : Texture(p->texture), false, false,
                     stats);
          break;
        }
        case DrawKind::Text: {
          const auto* t = static_cast<const TextMesh*>(item.source);
          const Font* font = t->GetFont();
          if (!font) break;
          Vec4 color = ToVec4(item.material.baseColor);
          for (const GlyphQuad& g : t->Layout().quads) {
            AddQuad({g.min.x, g.min.y, 0}, {g.max.x, g.min.y, 0}, {g.max.x, g.max.y, 0},
                    {g.min.x, g.max.y, 0}, g.uvMin, g.uvMax, color);
          }
          FlushQuads(item.model, FontTexture(*font), true, false, stats);
          break;
        }
      }
      if (item.kind != DrawKind::Mesh) litBound = false;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // local is false for glyphs, whose zeroed offsets go with a shape that turns off rounding and
  // filling. For rectangles each vertex carries its offset from the centre, which is interpolated
  // into a pixel's position inside the rectangle: 100x40 gives corners from (-50, -20) to (50,
  // 20).
  void AddUiQuad(const Vec2& p0, const Vec2& p1, Vec2 uv0, Vec2 uv1, const Vec4& color,
                 const Vec4& shape, const Vec4& clip, float grey, bool local) {
    const Vec2 centre = (p0 + p1) * 0.5f;
    const Vec2 half = glm::abs(p1 - p0) * 0.5f;
    auto v = [&](float x, float y, float u, float w) {
      const Vec2 p(x, y);
      return UiVertex{p, {u, w}, color, local ? Vec4(p - centre, half) : Vec4(0), shape, clip,
                      grey};
    };
    const UiVertex a = v(p0.x, p0.y, uv0.x, uv0.y), b = v(p1.x, p0.y, uv1.x, uv0.y),
                   c = v(p1.x, p1.y, uv1.x, uv1.y), d = v(p0.x, p1.y, uv0.x, uv1.y);
    _uiVerts.insert(_uiVerts.end(), {a, b, c, a, c, d});
  }

  // Relies on DrawInterface having selected the program, vertex array and _uiVbo. The texture is
  // bound here because looking up the next one may have bound another.
  void FlushUi(GLuint texture, bool coverage, RenderStats& stats) {
    if (_uiVerts.empty()) return;
    glUniform1i(_ui.U("uCoverage"), coverage ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_uiVerts.size() * sizeof(UiVertex)),
                 _uiVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_uiVerts.size()));
    ++stats.drawCalls;
    ++stats.interfaceDrawCalls;
    stats.triangles += static_cast<int>(_uiVerts.size() / 3);
    _uiVerts.clear();
  }

  // Overlay layers over everything; camera layers at their plane's depth, so the world in
  // front of the plane covers them as it would a sheet of glass hung there.
  void DrawInterface(const ScreenDrawList& screen, RenderStats& stats) {
    if (screen.items.empty()) return;
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(_ui.id);
    glUniform1i(_ui.U("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Pixels count from the lower left: on a target 1280 wide, x = 640 lands at 0 in clip space.
    const Mat4 pixelToClip = glm::ortho(0.0f, static_cast<float>(_width), 0.0f,
                                        static_cast<float>(_height), -1.0f, 1.0f);
    SetMatrix(_ui.U("uPixelToClip"), pixelToClip);
    glBindVertexArray(_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVbo);
    const Vec4 noClip(-1e9f, -1e9f, 1e9f, 1e9f);
    const Vec2 size(static_cast<float>(_width), static_cast<float>(_height));
    for (const ScreenLayer& layer : screen.layers) {
      if (layer.itemCount == 0) continue;
      float depth = 0;
      if (layer.onCameraPlane) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // The depth of a point straight ahead at the plane's distance is used for the whole layer,
        // since the plane faces the camera. It stays below 1, the cleared value, so the layer
        // shows where nothing was drawn.
        const float aspect = layer.view.Aspect(size);
        const Vec4 clip =
            layer.view.ProjectionMatrix(aspect) * Vec4(0, 0, -layer.planeDistance, 1);
        // A plane past the far clip still shows, just behind everything.
        depth = clip.w > 0 ? std::clamp(clip.z / clip.w, -1.0f, 0.99999f) : 0.99999f;
      } else {
        glDisable(GL_DEPTH_TEST);
      }
      glUniform1f(_ui.U("uDepth"), depth);
      // Items are drawn in list order, so a batch grows only while neighbours share a texture and
      // mode. The first drawable item finds texture 0 and flushes an empty list, which does
      // nothing.
      GLuint batchTexture = 0;
      bool batchCoverage = false;
      for (size_t i = layer.firstItem; i < layer.firstItem + layer.itemCount; ++i) {
        const ScreenItem& item = screen.items[i];
        const bool glyphs = item.kind == ScreenItemKind::Glyphs;
        // Glyphs without a font give 0 and are skipped. An image item with an empty path gets the
        // white texture, so it is drawn in its plain colour.
        const GLuint texture =
            glyphs ? (item.font ? FontTexture(*item.font) : 0) : Texture(screen.TexturePath(item));
        if (!texture) continue;
        if (texture != batchTexture || glyphs != batchCoverage) {
          FlushUi(batchTexture, batchCoverage, stats);
          batchTexture = texture;
          batchCoverage = glyphs;
        }
        const Vec4 color = ToVec4(item.color);
        const Vec4 clip =
            item.clipped ? Vec4(item.clipMin.x, item.clipMin.y, item.clipMax.x, item.clipMax.y)
                         : noClip;
        const float grey = item.greyscale ? 1.0f : 0.0f;
        if (glyphs) {
          const Vec4 plain(0, -1, 0, 0);
          const size_t end = std::min<size_t>(item.firstGlyph + item.glyphCount,
                                              screen.glyphs.size());
          for (size_t g = item.firstGlyph; g < end; ++g) {
            const GlyphQuad& q = screen.glyphs[g];
            AddUiQuad(item.glyphOrigin + q.min * item.glyphScale,
                      item.glyphOrigin + q.max * item.glyphScale, q.uvMin, q.uvMax, color, plain,
                      clip, grey, false);
          }
          continue;
        }
        Vec2 uv0 = item.uvMin, uv1 = item.uvMax;
        if (item.flipX) std::swap(uv0.x, uv1.x);
        if (item.flipY) std::swap(uv0.y, uv1.y);
        // A radius past half the shorter side would make the corners overlap: 100x40 with radius
        // 50 is cut to 20.
        const float radius =
            std::min(item.cornerRadius, 0.5f * std::min(std::fabs(item.max.x - item.min.x),
                                                         std::fabs(item.max.y - item.min.y)));
        const Vec4 shape(std::max(radius, 0.0f), item.radial ? Clamp01(item.fillAmount) : -1.0f,
                         static_cast<float>(item.fillOrigin), item.fillClockwise ? 1.0f : 0.0f);
        AddUiQuad(item.min, item.max, uv0, uv1, color, shape, clip, grey, true);
      }
      // The depth uniform belongs to this layer, so its last batch must go out before the next
      // layer changes it.
      FlushUi(batchTexture, batchCoverage, stats);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
  }

  void Present() {
    // The blit resolves the samples into one colour per pixel; GL ES demands equal source and
    // destination rectangles for it.
    if (_samples) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
      glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    if (_config.backend == Backend::Window) {
      // The game's area, with black bars beside it when the window is wider.
      const PixelRect area = ScreenArea();
      const PixelSize window = _window.DrawableSize();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // Blitting leaves pixels outside the area alone, and a swapped back buffer may have
      // undefined contents, so the bars are cleared each frame.
      if (area.width < window.width || area.height < window.height) {
        glViewport(0, 0, window.width, window.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, _width, _height, area.x, area.y, area.x + _width,
                        area.y + _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      _window.SwapBuffers();
    } else {
      // Offscreen frames are finished before the game goes on: a software rasteriser left
      // working on its own threads would otherwise run into the next frame's update, and
      // every frame is there to be read back anyway.
      glFinish();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Deletes GL objects while the context still exists, then closes the window. Without a completed
  // LoadFunctions the pointers may be null, and without an open window there is no context, so
  // both are checked first.
  void Release() {
    if (_loaded && _window.IsOpen()) {
      _window.MakeCurrent();
      for (auto& [mesh, g] : _meshes) FreeMesh(g);
      _meshes.clear();
      for (auto& [path, tex] : _textures)
        if (tex) glDeleteTextures(1, &tex);
      for (auto& [font, tex] : _fontTextures) glDeleteTextures(1, &tex);
      GLuint own[] = {_white, _dot, _shadowTex};
      for (GLuint t : own)
        if (t) glDeleteTextures(1, &t);
      if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
      if (_quadVao) glDeleteVertexArrays(1, &_quadVao);
      if (_quadVbo) glDeleteBuffers(1, &_quadVbo);
      if (_uiVao) glDeleteVertexArrays(1, &_uiVao);
      if (_uiVbo) glDeleteBuffers(1, &_uiVbo);
      FreeTargets();
      for (Program* p : {&_lit, &_depth, &_quad, &_ui})
        if (p->id) glDeleteProgram(p->id);
    }
    _window.Close();
  }

  RendererConfig _config;
  render::Window _window;
  bool _loaded = false;
  Program _lit, _depth, _quad, _ui;
  int _samples = 0;
  int _width = 0, _height = 0;
  GLuint _msaaFbo = 0, _msaaColor = 0, _msaaDepth = 0;
  GLuint _resolveFbo = 0, _resolveColor = 0, _resolveDepth = 0;
  GLuint _shadowFbo = 0, _shadowTex = 0;
  int _shadowSize = 2048;
  GLuint _white = 0, _dot = 0;
  GLuint _quadVao = 0, _quadVbo = 0;
  std::vector<QuadVertex> _quadVerts;
  GLuint _uiVao = 0, _uiVbo = 0;
  std::vector<UiVertex> _uiVerts;
  std::unordered_map<const Mesh*, GpuMesh> _meshes;
  // std::less<> allows lookups with a string_view without building a string. A value of 0 is a
  // path that could not be loaded.
  std::map<std::string, GLuint, std::less<>> _textures;
  std::map<const Font*, GLuint> _fontTextures;
  bool _drawn = false;
  bool _warnedTarget = false;
  bool _warnedGlError = false;
};

}  // namespace

// Returns null when Init fails; destroying the half-made backend then releases what it had
// created.
std::unique_ptr<RenderBackend> MakeGlBackend(const RendererConfig& config, std::string* error) {
  auto backend = std::make_unique<GlBackend>(config);
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace engine::render
