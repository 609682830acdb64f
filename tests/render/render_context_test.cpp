/*
 * Drives RenderContext against a live OpenGL context and compares its own records with GL's
 * answers and with pixels read back from the framebuffer. A test usually asks the fixture for a
 * fixed-function or a GLSL context, changes state through it, then queries GL, the context's
 * accessors or a pixel. Quad packs client-side vertices and draws them with a given material,
 * which lets the same scene run through both kinds of context. Several tests walk a table of
 * cases; the matrix steps and the environment setters act on one context in sequence, so their
 * order matters, while the other tables start each entry from fresh inputs or state.
 */
#include "tavril/render/render_context.h"

#include "common/constants.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/shader_composer.h"
#include "tavril/render/vertex_attribute.h"
#include "tavril/render/vertex_buffer.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/geometry.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/recording_texture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::LightingEnvironment;
using tavril::makeCounted;
using tavril::Material;
using tavril::RenderContext;
using tavril::RenderLight;
using tavril::ShaderKey;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::TextureProperties;
using tavril::VertexAttribute;
using tavril::VertexLayout;
using tavril::ViewProjection;
using testsupport::DebugLogCapture;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

using ContextPtr = std::unique_ptr<RenderContext>;

// Fixture for tests that need a RenderContext on the test's GL context. TearDown runs after the
// test body has returned, so the context pointers held as locals are already gone when the shared
// resources are released.
class RenderContextTest : public testsupport::GLTest {
protected:
    // Returns null when creation fails, after recording the captured log as the failure text.
    // EXPECT does not stop the test, so callers follow up with ASSERT_TRUE before using the
    // pointer.
    ContextPtr createContext(bool glsl)
    {
        // Captures messages only until this function returns. A test that checks creation messages
        // has to create its context directly, as CreationReportsTheKindOfContext does.
        DebugLogCapture quiet;
        ContextPtr context(RenderContext::createContext(glsl, RenderContext::DepthShadowMaps));
        EXPECT_TRUE(context) << quiet.text();
        if (context) {
            context->setViewportSize(testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
            // GL's matrices may hold what an earlier context of the test left.
            context->resetModelView();
            // With the identity modelview, x and y from -1 to 1 span the viewport exactly, which
            // is why Quad can use the corners ±1 and cover every pixel.
            context->setProjection(ViewProjection::createOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
        }
        return context;
    }

    void TearDown() override
    {
        RenderContext::releaseAll();
    }
};

// Eigen stores matrices column by column by default, as GL does, so the sixteen floats can be
// written straight into the matrix without a transpose.
Eigen::Matrix4f glMatrix(GLenum which)
{
    Eigen::Matrix4f matrix;
    glGetFloatv(which, matrix.data());
    return matrix;
}

// The value starts at 0, so a query that GL rejects reads as 0 and not as garbage.
GLint glInteger(GLenum which)
{
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

// Compares both matrices with GL's after one step; the step's name goes into the message because
// the same check runs for a whole sequence. isApprox measures the difference relative to the norms
// of the matrices, so large translations get a proportionally larger allowance.
void expectMirrorMatchesGL(const RenderContext& rc, const std::string& step)
{
    EXPECT_TRUE(rc.modelview().isApprox(glMatrix(GL_MODELVIEW_MATRIX), 1e-6f))
        << step << "\nmirror\n" << rc.modelview() << "\nGL\n" << glMatrix(GL_MODELVIEW_MATRIX);
    EXPECT_TRUE(rc.projection().isApprox(glMatrix(GL_PROJECTION_MATRIX), 1e-6f))
        << step << "\nmirror\n" << rc.projection() << "\nGL\n" << glMatrix(GL_PROJECTION_MATRIX);
}

// Allows each channel to be off by 2 of 255, which absorbs rounding: 0.3 × 255 = 76.5 may arrive
// as 76 or 77. The casts to int make the message print numbers instead of characters.
void expectPixelNear(const Rgba& actual, const Rgba& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 2) << what << ": channel " << i << " is " << int(actual[i])
                                               << ", expected " << int(expected[i]);
    }
}

// A quad over the whole viewport (identity matrices), its vertices packed
// for the attributes given, normals facing the viewer.
struct Quad {
    // Describes the bytes below to the context. The constructor writes the attributes of each
    // vertex in the order given and without padding, and draw() passes the layout's stride, so the
    // two have to agree.
    VertexLayout layout;
    std::vector<unsigned char> bytes;

    // Writes four interleaved vertices, one after the other, taking for each attribute a value
    // that suits its semantic. The colour matters only when the attributes include one.
    explicit Quad(const std::vector<VertexAttribute>& attributes, const Rgba& color = Rgba { 255, 255, 255, 255 })
        : layout(static_cast<std::uint32_t>(attributes.size()), attributes.data())
    {
        // Counter-clockwise from the lower left, so a fan from vertex 0 gives the triangles 0, 1,
        // 2 and 0, 2, 3, which together fill the square.
        const float corners[4][2] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
        for (const auto& corner : corners) {
            for (const VertexAttribute& attribute : attributes) {
                switch (attribute.semantic) {
                case VertexAttribute::Position:
                    append({ corner[0], corner[1], 0.0f }, attribute.format);
                    break;
                case VertexAttribute::Normal:
                    append({ 0.0f, 0.0f, 1.0f }, attribute.format);
                    break;
                case VertexAttribute::TextureCoord:
                    // Maps corners from -1..1 to 0..1, so the texture spans the quad once. Four
                    // values are offered and append() keeps as many as the format holds, two for
                    // Float2.
                    append({ (corner[0] + 1.0f) / 2.0f, (corner[1] + 1.0f) / 2.0f, 0.0f, 0.0f }, attribute.format);
                    break;
                case VertexAttribute::Color:
                    // Copied byte for byte. Going through floats and back in append() truncates,
                    // which could turn a channel such as 200 into 199.
                    if (attribute.format == VertexAttribute::UByte4) {
                        bytes.insert(bytes.end(), color.begin(), color.end());
                    } else {
                        append({ color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f },
                            attribute.format);
                    }
                    break;
                default:
                    // Semantics not handled above, such as the tangent, get the x axis, which is
                    // perpendicular to the normal written here.
                    append({ 1.0f, 0.0f, 0.0f, 0.0f }, attribute.format);
                    break;
                }
            }
        }
    }

    // Adds one attribute of one vertex to the byte array, converted to the format. The values are
    // taken by copy because the float path resizes them.
    void append(std::vector<float> values, VertexAttribute::Format format)
    {
        // Byte formats scale 0..1 to 0..255 and drop the fraction, so 0.5 becomes 127. Values not
        // supplied become 0, and only the first four are used.
        if (format == VertexAttribute::UByte4) {
            for (int i = 0; i < 4; ++i) {
                bytes.push_back(static_cast<unsigned char>(values.size() > std::size_t(i) ? values[i] * 255.0f : 0));
            }
            return;
        }
        // Cuts or zero-fills the list to the format's float count: Float2 is 8 bytes, so 8 / 4 = 2
        // values stay, while a three-value position in a four-float format gains a trailing 0.
        values.resize(VertexAttribute::formatSize(format) / sizeof(float), 0.0f);
        const auto* raw = reinterpret_cast<const unsigned char*>(values.data());
        bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(float));
    }

    // Binds the vertices before the material, so the material is bound against the attributes this
    // quad supplies. The pointers refer to this object's own memory, so the quad must outlive the
    // draw call, and the arrays are unbound before returning.
    void draw(RenderContext& rc, const Material& material) const
    {
        rc.bindVertexPointers(layout, bytes.data(), layout.stride());
        rc.bindMaterial(material);
        rc.drawPrimitives(DrawBatch(DrawBatch::TriangleFan, 2, 0));
        rc.unbindVertexData();
    }
};

const VertexAttribute position3(VertexAttribute::Position, VertexAttribute::Float3);
const VertexAttribute normal3(VertexAttribute::Normal, VertexAttribute::Float3);
const VertexAttribute texCoord2(VertexAttribute::TextureCoord, VertexAttribute::Float2);
const VertexAttribute colorBytes(VertexAttribute::Color, VertexAttribute::UByte4);
const VertexAttribute tangent3(VertexAttribute::Tangent, VertexAttribute::Float3);

// A one-texel texture of the given GL format, owned by the returned map.
CountedPtr<TextureMap> oneTexelTexture(GLenum format, const std::vector<std::uint8_t>& texel, int usage)
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    // GL's default minifying filter expects mipmaps, and a texture with only level 0 would then
    // count as incomplete. Nearest filtering avoids that and returns the texel unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Tells GL that rows are not padded to four bytes, as an alpha texel is a single byte. This is
    // state of the GL context, so it stays set after the function returns.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), 1, 1, 0, format, GL_UNSIGNED_BYTE, texel.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    TextureProperties properties(TextureProperties::Clamp);
    // Usage is given separately from the GL format. The key test labels a plain RGBA texel
    // CompressedNormalMap and expects the two-channel bit for it.
    properties.usage = usage;
    properties.useMipmaps = false;
    return makeCounted<TextureMap>(handle, properties);
}

// Everything but the diffuse colour stays at Material's defaults. Without normals such a material
// selects key 0, and with normals only the diffuse model, as the key table shows.
Material flatMaterial(const Spectrum& diffuse)
{
    Material material;
    material.diffuse = diffuse;
    return material;
}

// Overrides render() but leaves renderShadow() to the base class, so the counter and the recorded
// time reveal whether a shadow call is passed on to render().
class CallCountingGeometry : public tavril::Geometry {
public:
    void render(RenderContext&, double t) override
    {
        ++renderCalls;
        lastTime = t;
    }
    float boundingSphereRadius() const override { return 1.0f; }

    int renderCalls = 0;
    double lastTime = 0.0;
};

} // namespace

// Runs the steps on one context without resetting between them, so each step starts from the
// matrices the previous one left, and a drift between the context's copy and GL's would carry
// forward. The check after each step names the first one that goes wrong.
TEST_F(RenderContextTest, MatrixMirrorEqualsGLOverSequences)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1.0f, 2.0f, -0.5f).normalized()));
    Eigen::Matrix4f loaded;
    // The comma initialiser fills row by row although storage is by column. The matrix is
    // deliberately far from symmetric, with its translation 4, -3, 7 in the last column, so a
    // transposed load would not match.
    loaded << 1, 2, 0, 4, 0, 1, 0, -3, 0, 0.5f, 2, 7, 0, 0, 0, 1;

    struct Step {
        const char* name;
        std::function<void(RenderContext&)> run;
    };
    const std::vector<Step> steps = {
        { "translate", [](RenderContext& c) { c.translateModelView(Eigen::Vector3f(1.0f, -2.0f, 3.5f)); } },
        { "rotate", [&](RenderContext& c) { c.rotateModelView(tilt); } },
        { "scale", [](RenderContext& c) { c.scaleModelView(Eigen::Vector3f(2.0f, 0.5f, -3.0f)); } },
        { "push and translate",
            [](RenderContext& c) {
                // Raises the depth to 1; the following "pop" step has to bring back the matrix
                // from before this push.
                c.pushModelView();
                c.translateModelView(Eigen::Vector3f(0.0f, 0.0f, -10.0f));
            } },
        { "pop", [](RenderContext& c) { c.popModelView(); } },
        { "set", [&](RenderContext& c) { c.setModelView(loaded); } },
        { "push, rotate, scale",
            [&](RenderContext& c) {
                // Leaves a level on the stack for the next two steps: "reset" replaces just the
                // top with the identity, and "pop again" must then restore the loaded matrix
                // beneath it.
                c.pushModelView();
                c.rotateModelView(tilt.conjugate());
                c.scaleModelView(Eigen::Vector3f(4.0f, 4.0f, 4.0f));
            } },
        { "reset", [](RenderContext& c) { c.resetModelView(); } },
        { "pop again", [](RenderContext& c) { c.popModelView(); } },
        { "perspective",
            [](RenderContext& c) { c.setProjection(ViewProjection::createPerspective(0.8f, 1.5f, 0.1f, 1000.0f)); } },
        { "push projection, orthographic",
            [](RenderContext& c) {
                // Saves the perspective set one step earlier, so "pop projection" has something
                // distinct from the orthographic projection to return to.
                c.pushProjection();
                c.setProjection(ViewProjection::createOrthographic2D(0.0f, 256.0f, 0.0f, 256.0f));
            } },
        { "pop projection", [](RenderContext& c) { c.popProjection(); } },
        { "fifteen pushes with a turn each",
            [&](RenderContext& c) {
                // Fifteen is the greatest depth the context records, so this fills its stack
                // exactly. Turning and moving at every level makes each saved matrix different,
                // and a pop that restored the wrong level would show.
                for (int i = 0; i < 15; ++i) {
                    c.pushModelView();
                    c.rotateModelView(tilt);
                    c.translateModelView(Eigen::Vector3f(0.1f, 0.0f, 0.0f));
                }
            } },
        { "fifteen pops",
            [](RenderContext& c) {
                for (int i = 0; i < 15; ++i) {
                    c.popModelView();
                }
            } },
    };
    for (const Step& step : steps) {
        step.run(*rc);
        expectMirrorMatchesGL(*rc, step.name);
    }
    // Each push in the table has its pop, so both stacks must end empty.
    EXPECT_EQ(rc->modelViewDepth(), 0u);
    EXPECT_EQ(rc->projectionDepth(), 0u);
    // The matrices changed and nothing has validated the uniforms derived from them since.
    EXPECT_FALSE(rc->areObjectUniformsValid());
}

// Checks what happens past the limits of the matrix stacks. The modelview and projection stacks
// differ: a surplus modelview push or pop still reaches GL, while a projection pop at depth 0 must
// not touch GL's matrix.
TEST_F(RenderContextTest, StacksStopAtTheirEnds)
{
    ContextPtr rc = createContext(false);
    ASSERT_TRUE(rc);
    // Later counts are taken relative to this depth, since GL's own stack depth starts at 1 and
    // not at 0.
    const GLint glDepthBefore = glInteger(GL_MODELVIEW_STACK_DEPTH);
    // One push more than the context can record: its depth stops at 15, while GL's rises by all
    // 16. GL guarantees at least 32 modelview levels, so its own stack does not overflow here.
    for (int i = 0; i < 16; ++i) {
        rc->pushModelView();
    }
    EXPECT_EQ(rc->modelViewDepth(), 15u);
    EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), glDepthBefore + 16) << "GL still pushes the sixteenth";
    // After fifteen pops the context is at depth 0 and GL still has one extra level. The sixteenth
    // must pass through to GL although the context has nothing left to pop, or GL would end one
    // level too deep.
    for (int i = 0; i < 16; ++i) {
        rc->popModelView();
    }
    EXPECT_EQ(rc->modelViewDepth(), 0u);
    EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), glDepthBefore);

    // Popping the projection at depth 0 leaves GL's projection alone.
    const Eigen::Matrix4f outside = ViewProjection::createOrthographic(-3.0f, 5.0f, -1.0f, 2.0f, 0.5f, 9.0f).matrix();
    // Loads a projection the context knows nothing about, so a pop that reloaded the context's own
    // copy would overwrite it and fail the comparison. The matrix mode goes back to modelview
    // because later GL matrix calls act on whichever stack is selected.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(outside.data());
    glMatrixMode(GL_MODELVIEW);
    rc->popProjection();
    EXPECT_EQ(rc->projectionDepth(), 0u);
    EXPECT_TRUE(glMatrix(GL_PROJECTION_MATRIX).isApprox(outside));

    // The near and far distances 2 and 50 serve as a mark: they must still be reported after the
    // stack is full and one further push has been made.
    rc->setProjection(ViewProjection::createPerspective(1.0f, 1.0f, 2.0f, 50.0f));
    for (int i = 0; i < 15; ++i) {
        rc->pushProjection();
    }
    EXPECT_EQ(rc->projectionDepth(), 15u);
    rc->pushProjection();
    EXPECT_EQ(rc->projectionDepth(), 15u);
    EXPECT_EQ(rc->frustum().near(), 2.0f) << "the frustum travels with its projection";
    EXPECT_EQ(rc->frustum().far(), 50.0f);
}

// Binds three layouts in turn to one context and checks GL's array switches, the context's
// attribute flags and the validity of the shader state after each. The second and third calls rely
// on what the earlier ones left enabled.
TEST_F(RenderContextTest, VertexBindingEnablesWhatTheLayoutSupplies)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    // The contents do not matter, because the test only sets pointers and switches and draws
    // nothing.
    const float vertices[64] = {};
    const VertexLayout& full = VertexLayout::PositionNormalTexTangentLayout();
    rc->bindVertexPointers(full, vertices, full.stride());
    GLint tangentEnabled = 0;
    // Tangents travel in a generic vertex attribute, which has no switch that glIsEnabled could
    // report, so its state is read by index.
    glGetVertexAttribivARB(RenderContext::TangentAttributeIndex, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &tangentEnabled);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY) && glIsEnabled(GL_NORMAL_ARRAY) && glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(tangentEnabled, GL_TRUE);
    EXPECT_TRUE(rc->vertexAttributes().normals && rc->vertexAttributes().textureCoords
        && rc->vertexAttributes().tangents && !rc->vertexAttributes().colors);

    // A two-float position is no vertex array at all: nothing changes.
    const VertexAttribute flat[] = { { VertexAttribute::Position, VertexAttribute::Float2 }, colorBytes };
    // Marks the shader state valid first, so the check below shows whether the rejected layout
    // invalidated it.
    rc->validateState();
    // The stride of 12 is 8 bytes for the two floats plus 4 for the colour. Because the position
    // is unusable the whole call is ignored, including the valid colour, and the previous arrays
    // stay enabled.
    rc->bindVertexPointers(VertexLayout(2, flat), vertices, 12);
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY) && glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(rc->vertexAttributes().normals && !rc->vertexAttributes().colors);
    EXPECT_TRUE(rc->isShaderStateValid());

    // Texture coordinates as bytes cannot be GL texture coordinates.
    const VertexAttribute byteCoords[]
        = { position3, { VertexAttribute::TextureCoord, VertexAttribute::UByte4 }, colorBytes };
    // Here the position is valid, so the layout is accepted and only the byte coordinates are left
    // out. Normals and tangents from the first layout must be switched off, and colours switched
    // on.
    rc->bindVertexPointers(VertexLayout(3, byteCoords), vertices, 16);
    glGetVertexAttribivARB(RenderContext::TangentAttributeIndex, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &tangentEnabled);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY) || glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(tangentEnabled, GL_FALSE);
    EXPECT_FALSE(rc->vertexAttributes().textureCoords || rc->vertexAttributes().normals);
    EXPECT_TRUE(rc->vertexAttributes().colors);
    // The set of supplied attributes has changed, so the program chosen for the old set may no
    // longer fit.
    EXPECT_FALSE(rc->isShaderStateValid());

    rc->unbindVertexData();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_COLOR_ARRAY));
}

// Feeds materials, attribute flags and lighting to the static computeShaderKey() and compares the
// resulting bit field. No RenderContext object is involved; GL is needed for creating the
// textures.
TEST_F(RenderContextTest, ShaderKeysFollowMaterialAttributesAndLights)
{
    namespace Bits = tavril::ShaderKeyBits;
    const auto colorTexture = oneTexelTexture(GL_RGBA, { 255, 255, 255, 255 }, TextureProperties::ColorTexture);
    const auto alphaTexture = oneTexelTexture(GL_ALPHA, { 255 }, TextureProperties::AlphaTexture);
    const auto normalMap = oneTexelTexture(GL_RGBA, { 128, 128, 255, 255 }, TextureProperties::CompressedNormalMap);
    // Has a name but no GL texture and no loader, so it stands for a map that is not resident. The
    // key must leave out its base texture bit.
    const auto unloaded = makeCounted<TextureMap>("never loaded", nullptr, TextureProperties());
    const auto environment = oneTexelTexture(GL_RGBA, { 0, 0, 0, 255 }, TextureProperties::ColorTexture);

    using Flags = RenderContext::VertexAttributeFlags;
    const Flags none;
    Flags normals;
    normals.normals = true;
    Flags texCoords;
    texCoords.textureCoords = true;
    // Flag sets build on one another: surface is normals plus texture coordinates, and
    // tangentSpace adds tangents. The cases use the smallest set that switches a feature on, or
    // the one just short of it.
    Flags surface = normals;
    surface.textureCoords = true;
    Flags tangentSpace = surface;
    tangentSpace.tangents = true;
    Flags colors;
    colors.colors = true;

    // Fills the slots with distant lights first and point lights after them, so lights(2, 1) gives
    // distant, distant, point. The sum must fit the light array; the cases use four at most.
    auto lights = [](int distant, int point) {
        LightingEnvironment lighting;
        for (int i = 0; i < distant + point; ++i) {
            lighting.lights[i].kind = i < distant ? tavril::DistantLight : tavril::PointLight;
        }
        lighting.lightCount = distant + point;
        return lighting;
    };
    Material specular;
    specular.specular = Spectrum(0.5f, 0.5f, 0.5f);

    struct Case {
        const char* name;
        // Changes a default material and a default environment, so each entry states only what
        // differs from the defaults.
        std::function<void(Material&, LightingEnvironment&)> setUp;
        Flags attributes;
        ShaderKey key;
    };
    // The counts sit in fields of the key: distant lights from bit 9, point lights from bit 12,
    // shadow maps from bit 14, omni shadow maps from bit 16 and eclipse shadows from bit 25.
    // Shifts bind tighter than |, so 2u << 9 adds 1024 to the key. The two small specular values
    // bracket the tolerance: 1e-6 still counts as no specular, 2e-5 counts.
    const std::vector<Case> cases = {
        { "default, no normals", [](Material&, LightingEnvironment&) {}, none, 0 },
        { "specular without normals is unlit",
            [&](Material& m, LightingEnvironment& l) {
                // Lights are present, yet the key stays 0: without normals this material gets
                // neither a lighting model nor light counts.
                m = specular;
                l = lights(1, 0);
            },
            none, 0 },
        { "diffuse", [](Material&, LightingEnvironment&) {}, normals, Bits::DiffuseModel },
        { "specular below the tolerance", [](Material& m, LightingEnvironment&) { m.specular = Spectrum(1e-6f, 0, 0); },
            normals, Bits::DiffuseModel },
        { "specular above it", [](Material& m, LightingEnvironment&) { m.specular = Spectrum(2e-5f, 0, 0); }, normals,
            Bits::SpecularModel },
        { "particulate counts lights without normals",
            [&](Material& m, LightingEnvironment& l) {
                // Particulate lighting is the exception to the need for normals. Two distant
                // lights and one point light enter the key, and the three shadow maps are cut to
                // min(3, 2) = 2.
                m.lightingModel = Material::ParticulateLighting;
                l = lights(2, 1);
                l.shadowMapCount = 3;
            },
            none, Bits::ParticulateModel | 2u << 9 | 1u << 12 | 2u << 14 },
        { "shadow count is min(maps, distant lights): two lights",
            [&](Material&, LightingEnvironment& l) {
                l = lights(2, 0);
                l.shadowMapCount = 3;
            },
            normals, Bits::DiffuseModel | 2u << 9 | 2u << 14 },
        { "one light",
            [&](Material&, LightingEnvironment& l) {
                l = lights(1, 0);
                l.shadowMapCount = 3;
            },
            normals, Bits::DiffuseModel | 1u << 9 | 1u << 14 },
        { "four point lights clamp at three",
            [&](Material&, LightingEnvironment& l) {
                // The point light field spans bits 12 and 13, as the shadow field begins at 14, so
                // 3 is the largest count it holds. A fourth would spill into the neighbouring
                // field.
                l = lights(0, 4);
                l.omniShadowMapCount = 4;
            },
            normals, Bits::DiffuseModel | 3u << 12 | 3u << 16 },
        { "four shadow maps with four distant lights clamp at three",
            [&](Material&, LightingEnvironment& l) {
                // The distant light field has three bits and holds 4, but the shadow field has
                // two, so only the shadow count is clamped here.
                l = lights(4, 0);
                l.shadowMapCount = 4;
            },
            normals, Bits::DiffuseModel | 4u << 9 | 3u << 14 },
        { "eclipse and ring shadows",
            [&](Material&, LightingEnvironment& l) {
                // Seven fills the three bits from 25 upward. No shadow maps are set, so bits 14
                // and 15 stay clear although there is a distant light.
                l = lights(1, 0);
                l.eclipseShadowCount = 7;
                l.ringShadowCount = 1;
            },
            normals, Bits::DiffuseModel | 1u << 9 | 7u << 25 | Bits::RingShadow },
        { "reflection needs normals",
            [&](Material& m, LightingEnvironment& l) {
                // The environment map is set, so the missing normals are the only thing that keeps
                // the reflection bit out; the next case adds them.
                m.lightingModel = Material::ReflectiveLighting;
                l.environmentMap = environment;
            },
            none, 0 },
        { "reflection",
            [&](Material& m, LightingEnvironment& l) {
                m.lightingModel = Material::ReflectiveLighting;
                l.environmentMap = environment;
            },
            normals, Bits::DiffuseModel | Bits::Reflection },
        { "reflection with Fresnel",
            [&](Material& m, LightingEnvironment& l) {
                m.lightingModel = Material::ReflectiveLighting;
                m.fresnelReflectance = 0.04f;
                l.environmentMap = environment;
            },
            normals, Bits::DiffuseModel | Bits::Reflection | Bits::Fresnel },
        { "Fresnel needs specular or reflection",
            [&](Material& m, LightingEnvironment&) { m.fresnelReflectance = 0.04f; }, normals, Bits::DiffuseModel },
        { "alpha-only base texture",
            [&](Material& m, LightingEnvironment&) { m.setBaseTexture(alphaTexture.get()); }, texCoords,
            Bits::BaseTexture | Bits::AlphaTexture },
        { "base texture without coordinates",
            [&](Material& m, LightingEnvironment&) { m.setBaseTexture(colorTexture.get()); }, normals,
            Bits::DiffuseModel },
        { "base texture not resident",
            [&](Material& m, LightingEnvironment&) { m.setBaseTexture(unloaded.get()); }, texCoords, 0 },
        { "specular mask and specular texture",
            [&](Material& m, LightingEnvironment&) {
                m = specular;
                m.setBaseTexture(colorTexture.get());
                m.setSpecularTexture(colorTexture.get());
                m.specularMaskSource = 1;
            },
            surface, Bits::SpecularModel | Bits::BaseTexture | Bits::SpecularTexture | Bits::SpecularMask },
        { "two-channel normal map",
            [&](Material& m, LightingEnvironment&) { m.setNormalTexture(normalMap.get()); }, tangentSpace,
            Bits::DiffuseModel | Bits::NormalTexture | Bits::TwoChannelNormalMap },
        { "normal map needs tangents",
            [&](Material& m, LightingEnvironment&) { m.setNormalTexture(normalMap.get()); }, surface,
            Bits::DiffuseModel },
        { "vertex colours, scattering, normalised position",
            [&](Material&, LightingEnvironment& l) {
                // These features do not depend on normals, so they appear in the key even though
                // no lighting model is chosen.
                l.scatteringEnabled = true;
                l.normalizedPositionMode = true;
            },
            colors, Bits::VertexColors | Bits::Scattering | Bits::NormalizedPosition },
    };
    // Material and environment are created anew for every case, so nothing set by one case leaks
    // into the next.
    for (const Case& c : cases) {
        Material material;
        LightingEnvironment lighting;
        c.setUp(material, lighting);
        EXPECT_EQ(RenderContext::computeShaderKey(material, c.attributes, lighting), c.key) << c.name;
    }
}

// Draws the same quad twice in different colours. The program pointer and key must stay the same,
// and the pixel must still show the second colour, which proves that the colour is passed to the
// shared program instead of being left over from the first draw.
TEST_F(RenderContextTest, MaterialsDifferingOnlyInColourShareAProgram)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    const Quad quad({ position3 });
    quad.draw(*rc, flatMaterial(Spectrum(1.0f, 0.0f, 0.0f)));
    const tavril::GLShaderProgram* first = rc->currentProgram();
    const ShaderKey firstKey = rc->currentShaderKey();
    quad.draw(*rc, flatMaterial(Spectrum(0.0f, 0.3f, 1.0f)));
    // Without this, two null programs would compare equal and the test would pass with nothing
    // bound.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rc->currentProgram(), first);
    EXPECT_EQ(rc->currentShaderKey(), firstKey);
    expectPixelNear(readPixel(128, 128), { 0, 77, 255, 255 }, "second colour through the shared program");
}

// A material like another but for a texture still loading binds as it does;
// what either path would set differently keeps them apart.
TEST_F(RenderContextTest, MaterialsBindAlikeOnlyWhenTheyWouldSetTheSameState)
{
    testsupport::RecordingTextureLoader loader;
    // Keeps the loader from completing textures on its own, so the first two stay unfinished for
    // the whole test. The third is requested and then filled by hand to make it resident.
    loader.fillAtOnce = false;
    TextureMap* loading = loader.loadTexture("loading.png", TextureProperties());
    TextureMap* otherLoading = loader.loadTexture("other.png", TextureProperties());
    TextureMap* resident = loader.loadTexture("resident.png", TextureProperties());
    resident->makeResident();
    testsupport::RecordingTextureLoader::fill(resident);
    // The reference material: grey with an unfinished base texture. Every case compares it with a
    // copy of itself that has one thing changed.
    Material a = flatMaterial(Spectrum(0.5f, 0.5f, 0.5f));
    a.setBaseTexture(loading);

    const VertexLayout& plain = VertexLayout::PositionTexLayout();
    const VertexLayout& lit = VertexLayout::PositionNormalTexLayout();
    const VertexLayout& untextured = VertexLayout::PositionNormalLayout();
    struct Case {
        const char* name;
        std::function<void(Material&)> change;
        const VertexLayout& layout;
        // Two expectations per case, because a composed program and the fixed-function pipeline
        // take different inputs from the same material.
        bool alikeGlsl;
        bool alikeFixed;
    };
    const std::vector<Case> cases = {
        { "its own texture, loading too", [&](Material& b) { b.setBaseTexture(otherLoading); }, plain, true, true },
        { "a resident texture", [&](Material& b) { b.setBaseTexture(resident); }, plain, false, false },
        // Composed programs sample only with texture coordinates; fixed function binds regardless.
        { "a resident texture without texture coordinates", [&](Material& b) { b.setBaseTexture(resident); },
            untextured, true, false },
        { "no texture", [](Material& b) { b.setBaseTexture(nullptr); }, plain, true, true },
        { "another colour", [](Material& b) { b.diffuse = Spectrum(0.5f, 0.5f, 0.25f); }, plain, false, false },
        { "the same diffuse plus emissive, unlit",
            [](Material& b) {
                // Red is 0.25 + 0.25 = 0.5, the same as the reference's diffuse alone, and unlit
                // drawing uses only the sum. Green and blue are left at 0.5.
                b.diffuse = Spectrum(0.25f, 0.5f, 0.5f);
                b.emissive = Spectrum(0.25f, 0.0f, 0.0f);
            },
            plain, true, true },
        // Lit programs leave the emissive colour out; fixed function sets it.
        { "emissive, lit", [](Material& b) { b.emissive = Spectrum(0.25f, 0.0f, 0.0f); }, lit, true, false },
        { "opacity", [](Material& b) { b.opacity = 0.5f; }, plain, false, false },
        { "blend mode", [](Material& b) { b.blendMode = Material::Additive; }, plain, false, false },
        { "specular exponent without a specular colour", [](Material& b) { b.specularPower = 20.0f; }, lit, true,
            true },
        { "a specular colour", [](Material& b) { b.specular = Spectrum(0.5f, 0.5f, 0.5f); }, lit, false, false },
    };
    for (const bool glsl : { true, false }) {
        ContextPtr rc = createContext(glsl);
        ASSERT_TRUE(rc);
        for (const Case& c : cases) {
            Material b = a;
            c.change(b);
            // Tells the context which attributes the vertices would have without binding any
            // arrays; the answer below depends on them, as the pairs of cases with and without
            // normals or texture coordinates show.
            rc->setVertexInfo(c.layout);
            EXPECT_EQ(rc->bindsAlike(a, b), glsl ? c.alikeGlsl : c.alikeFixed)
                << (glsl ? "GLSL: " : "fixed function: ") << c.name;
        }
    }
    EXPECT_EQ(loading->status(), TextureMap::Loading) << "asked for, as binding would";
    EXPECT_EQ(otherLoading->status(), TextureMap::Loading);
}

// Strips and fans drawn together stay apart; lists join; every kind of
// batch covers what it covers alone.
TEST_F(RenderContextTest, BatchesDrawnTogetherCoverWhatEachCoversAlone)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    // Sixteen quads on a 4 x 4 grid over the viewport, four vertices each
    // counter-clockwise from the lower left, a margin apart.
    std::vector<float> positions;
    for (int quad = 0; quad < 16; ++quad) {
        // Column quad % 4 and row quad / 4 select a cell 0.5 wide, and the margin of 0.05 on each
        // side leaves quads 0.4 wide. Quad 5 runs from -0.45 to -0.05 in both directions.
        const float x0 = -1.0f + 0.5f * float(quad % 4) + 0.05f;
        const float y0 = -1.0f + 0.5f * float(quad / 4) + 0.05f;
        const float x1 = x0 + 0.4f;
        const float y1 = y0 + 0.4f;
        positions.insert(positions.end(), { x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0 });
    }
    const auto corner = [](int quad, int k) { return std::uint32_t(4 * quad + k); };
    // Fans here have no index list, only a first vertex, while the lists use 16-bit and the strips
    // 32-bit indices. The one draw call thus receives every mixture of the three.
    const auto fan = [](int quad) { return DrawBatch(DrawBatch::TriangleFan, 2, std::uint32_t(4 * quad)); };
    const auto list16 = [&](int quad) {
        const std::uint16_t indices[6] = { std::uint16_t(corner(quad, 0)), std::uint16_t(corner(quad, 1)),
            std::uint16_t(corner(quad, 2)), std::uint16_t(corner(quad, 0)), std::uint16_t(corner(quad, 2)),
            std::uint16_t(corner(quad, 3)) };
        return DrawBatch(DrawBatch::TriangleList, indices, 2);
    };
    const auto strip32 = [&](int quad) {
        // A strip takes its corners in zigzag order: 0, 1, 3 and then 1, 3, 2 fill the square. The
        // order around the edge would give 0, 1, 2 and 1, 2, 3, which overlap and leave a gap.
        const std::uint32_t indices[4] = { corner(quad, 0), corner(quad, 1), corner(quad, 3), corner(quad, 2) };
        return DrawBatch(DrawBatch::TriangleStrip, indices, 2);
    };
    // Joined into one fan or one strip, the pairs 0 and 2, 8 and 10 would
    // cover quads 1 and 9 between them.
    const std::vector<DrawBatch> batches
        = { fan(0), fan(2), list16(4), list16(6), list16(7), strip32(8), strip32(10), fan(13), list16(15) };
    // Holds addresses of elements in the vector above, which is const and so cannot reallocate
    // while they are in use.
    std::vector<const DrawBatch*> pointers;
    for (const DrawBatch& batch : batches) {
        pointers.push_back(&batch);
    }

    // Clears alpha as well, since untouched cells are expected to read 0 in all four channels.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    rc->bindVertexPointers(VertexLayout::PositionLayout(), positions.data(), 12);
    rc->bindMaterial(flatMaterial(Spectrum(1.0f, 1.0f, 1.0f)));
    rc->drawPrimitives(pointers.data(), pointers.size());
    rc->unbindVertexData();
    // Must list the same quads as the batches above; the others are checked to be empty, which
    // catches batches that were wrongly joined.
    const std::vector<int> drawn = { 0, 2, 4, 6, 7, 8, 10, 13, 15 };
    for (int quad = 0; quad < 16; ++quad) {
        const bool expected = std::find(drawn.begin(), drawn.end(), quad) != drawn.end();
        // Samples the centre of each 64-pixel cell: quad 6 is in column 2 and row 1, so the pixel
        // is (160, 96), well inside the margin.
        const Rgba pixel = readPixel(32 + 64 * (quad % 4), 32 + 64 * (quad / 4));
        expectPixelNear(pixel, expected ? Rgba { 255, 255, 255, 255 } : Rgba { 0, 0, 0, 0 },
            "quad " + std::to_string(quad));
    }
}

// Checks the blend switch, the factors and the depth mask for each mode. Translucent drawing must
// turn depth writes off, and opaque drawing must turn them back on after a blended case.
TEST_F(RenderContextTest, BlendStateFollowsTheBlendMode)
{
    ContextPtr rc = createContext(false);
    ASSERT_TRUE(rc);
    struct Case {
        // A plain int, so the table can also hold values that name no mode. The factors in a row
        // with blending off are not compared.
        int blendMode;
        float opacity;
        bool blending;
        GLenum source;
        GLenum destination;
    };
    const Case cases[] = {
        { Material::Opaque, 1.0f, false, GL_ONE, GL_ONE },
        { Material::Opaque, 0.5f, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
        { Material::AlphaBlend, 1.0f, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
        { Material::Additive, 0.5f, true, GL_SRC_ALPHA, GL_ONE },
        { Material::PremultipliedAlpha, 1.0f, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
        // Unknown modes blend but keep the factors GL had.
        { 7, 1.0f, true, GL_ONE, GL_ONE },
        { -1, 1.0f, true, GL_ONE, GL_ONE },
    };
    for (const Case& c : cases) {
        // Gives every case the same known starting factors, which is what the rows with unknown
        // modes expect to find unchanged.
        glBlendFunc(GL_ONE, GL_ONE);
        Material material;
        material.blendMode = c.blendMode;
        material.opacity = c.opacity;
        rc->setBlendState(material);
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blending) << "mode " << c.blendMode;
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites == GL_TRUE, !c.blending) << "mode " << c.blendMode;
        if (c.blending) {
            EXPECT_EQ(GLenum(glInteger(GL_BLEND_SRC_RGB)), c.source) << "mode " << c.blendMode;
            EXPECT_EQ(GLenum(glInteger(GL_BLEND_DST_RGB)), c.destination) << "mode " << c.blendMode;
        }
    }
}

// Draws each case with the fixed-function and the GLSL context and holds both to one expected
// pixel, so the two paths cannot drift apart without one of them failing.
TEST_F(RenderContextTest, BothContextsDrawTheSamePixels)
{
    const auto texture = oneTexelTexture(GL_RGBA, { 128, 255, 64, 255 }, TextureProperties::ColorTexture);
    const auto glyphs = oneTexelTexture(GL_ALPHA, { 128 }, TextureProperties::AlphaTexture);
    struct Case {
        const char* name;
        std::vector<VertexAttribute> attributes;
        Rgba vertexColor;
        // A function, so the material is built afresh for each draw, once per kind of context.
        std::function<Material()> material;
        Rgba background;
        Rgba expected;
    };
    const Rgba black { 0, 0, 0, 0 };
    const std::vector<Case> cases = {
        { "flat colour is diffuse + emissive", { position3 }, { 255, 255, 255, 255 },
            [] {
                // Red is (0.2 + 0.1) × 255 = 76.5, expected as 77; green and blue have no emissive
                // part and give 102 and 153.
                Material m = flatMaterial(Spectrum(0.2f, 0.4f, 0.6f));
                m.emissive = Spectrum(0.1f, 0.0f, 0.0f);
                return m;
            },
            black, { 77, 102, 153, 255 } },
        { "whole texture times colour", { position3, texCoord2 }, { 255, 255, 255, 255 },
            [&] {
                // Only green is halved: 255 × 0.5 is about 128, while red and blue pass the
                // texel's 128 and 64 through.
                Material m = flatMaterial(Spectrum(1.0f, 0.5f, 1.0f));
                m.setBaseTexture(texture.get());
                return m;
            },
            black, { 128, 128, 64, 255 } },
        { "alpha texture scales opacity only", { position3, texCoord2 }, { 255, 255, 255, 255 },
            [&] {
                // The colour stays 255, 128, 64 and only alpha drops to 128. Opacity is still 1 in
                // the material, so blending is off and the alpha is written as it is.
                Material m = flatMaterial(Spectrum(1.0f, 0.5f, 0.25f));
                m.setBaseTexture(glyphs.get());
                return m;
            },
            black, { 255, 128, 64, 128 } },
        { "vertex colours", { position3, colorBytes }, { 10, 200, 30, 255 },
            [] { return flatMaterial(Spectrum(1.0f, 1.0f, 1.0f)); }, black, { 10, 200, 30, 255 } },
        { "red at opacity 0.5 over blue", { position3 }, { 255, 255, 255, 255 },
            [] {
                // Blending gives red 0.5 × 255 and blue (1 - 0.5) × 255, both about 128. Alpha is
                // blended with the same factors: 0.5 × 0.5 + 1 × 0.5 = 0.75, which is 191.
                Material m = flatMaterial(Spectrum(1.0f, 0.0f, 0.0f));
                m.opacity = 0.5f;
                return m;
            },
            { 0, 0, 255, 255 }, { 128, 0, 128, 191 } },
    };
    for (bool glsl : { false, true }) {
        ContextPtr rc = createContext(glsl);
        ASSERT_TRUE(rc);
        for (const Case& c : cases) {
            glClearColor(c.background[0] / 255.0f, c.background[1] / 255.0f, c.background[2] / 255.0f,
                c.background[3] / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The temporary quad lives until the end of this statement, so its vertex memory is
            // still there while the draw call reads it.
            Quad(c.attributes, c.vertexColor).draw(*rc, c.material());
            const std::string what = std::string(glsl ? "GLSL: " : "fixed function: ") + c.name;
            expectPixelNear(readPixel(128, 128), c.expected, what);
        }
    }
}

TEST_F(RenderContextTest, FixedFunctionLightingShadesADiffuseSurface)
{
    ContextPtr rc = createContext(false);
    ASSERT_TRUE(rc);
    const float angle = float(kPi) / 3.0f;
    RenderLight sun;
    sun.kind = tavril::DistantLight;
    // Points towards the light. Its dot product with the quad's normal (0, 0, 1) is cos 60° = 0.5,
    // and the modelview is still the identity, so the direction is not turned.
    sun.position = Eigen::Vector3f(std::sin(angle), 0.0f, std::cos(angle));
    sun.color = Spectrum(1.0f, 1.0f, 1.0f);
    rc->setLight(0, sun);
    rc->setActiveLightCount(1);
    rc->setAmbientLight(Spectrum(0.1f, 0.1f, 0.1f));

    Material material = flatMaterial(Spectrum(0.8f, 0.6f, 0.4f));
    Quad({ position3, normal3 }).draw(*rc, material);
    // ambient × diffuse + cos 60° × diffuse
    expectPixelNear(readPixel(128, 128), { 122, 92, 61, 255 }, "lit by a light 60 degrees off the normal");

    // Beyond GL's range of exponents: clamped, not refused with an error.
    material.specular = Spectrum(0.1f, 0.1f, 0.1f);
    material.specularPower = 500.0f;
    // The quad unbound its vertex data after drawing, so the normals are announced again to have
    // the material bound as a lit one. Nothing is drawn, so no arrays are needed.
    rc->setVertexInfo(VertexLayout::PositionNormalLayout());
    rc->bindMaterial(material);
    GLfloat shininess = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 128.0f);
}

// Runs setters in order on one context. A "same" case repeats the value set by the entry before
// it, so moving entries changes what is being tested. Values beyond a limit must be ignored and
// must not invalidate either.
TEST_F(RenderContextTest, EnvironmentSettersInvalidateOnlyOnChange)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    struct Case {
        const char* name;
        std::function<void(RenderContext&)> set;
        bool invalidates;
    };
    RenderLight light;
    const std::vector<Case> cases = {
        { "first ambient", [](RenderContext& c) { c.setAmbientLight(Spectrum(0.1f, 0.2f, 0.3f)); }, true },
        { "same ambient", [](RenderContext& c) { c.setAmbientLight(Spectrum(0.1f, 0.2f, 0.3f)); }, false },
        { "light count", [](RenderContext& c) { c.setActiveLightCount(2); }, true },
        { "same light count", [](RenderContext& c) { c.setActiveLightCount(2); }, false },
        { "light count beyond the slots", [](RenderContext& c) { c.setActiveLightCount(5); }, false },
        { "light slot beyond the slots", [&](RenderContext& c) { c.setLight(4, light); }, false },
        { "light", [&](RenderContext& c) { c.setLight(3, light); }, true },
        { "shadow maps", [](RenderContext& c) { c.setShadowMapCount(4); }, true },
        { "shadow maps beyond", [](RenderContext& c) { c.setShadowMapCount(5); }, false },
        { "omni maps", [](RenderContext& c) { c.setOmniShadowMapCount(1); }, true },
        { "eclipse shadows", [](RenderContext& c) { c.setEclipseShadowCount(7); }, true },
        { "eclipse shadows beyond", [](RenderContext& c) { c.setEclipseShadowCount(8); }, false },
        { "ring shadow", [](RenderContext& c) { c.setRingShadowCount(1); }, true },
        { "two ring shadows", [](RenderContext& c) { c.setRingShadowCount(2); }, false },
        { "scattering", [](RenderContext& c) { c.setScatteringEnabled(true); }, true },
        { "same scattering", [](RenderContext& c) { c.setScatteringEnabled(true); }, false },
        { "normalised positions", [](RenderContext& c) { c.setNormalizedPositionMode(true); }, true },
    };
    for (const Case& c : cases) {
        // Restores a valid state before each setter, so an invalidation can only come from the
        // setter under test. The assertion keeps a failed validation from passing as one.
        rc->validateState();
        ASSERT_TRUE(rc->isShaderStateValid());
        c.set(*rc);
        EXPECT_EQ(!rc->isShaderStateValid(), c.invalidates) << c.name;
    }
    const LightingEnvironment& lighting = rc->lightingEnvironment();
    // The rejected calls with 5, 5, 8 and 2 must have left the values accepted earlier in place.
    EXPECT_EQ(lighting.lightCount, 2u);
    EXPECT_EQ(lighting.shadowMapCount, 4u);
    EXPECT_EQ(lighting.eclipseShadowCount, 7u);
    EXPECT_EQ(lighting.ringShadowCount, 1u);
}

TEST_F(RenderContextTest, LightPositionsAreStoredInEyeCoordinates)
{
    ContextPtr rc = createContext(false);
    ASSERT_TRUE(rc);
    rc->translateModelView(Eigen::Vector3f(0.0f, 0.0f, -10.0f));
    // Applied after the translation, so it acts on points first: (2, 0, 1) turns by 90 degrees
    // about z to (0, 2, 1), and moving it by -10 along z gives (0, 2, -9).
    rc->rotateModelView(Eigen::Quaternionf(Eigen::AngleAxisf(float(kPi) / 2.0f, Eigen::Vector3f::UnitZ())));
    RenderLight light;
    light.kind = tavril::PointLight;
    light.position = Eigen::Vector3f(2.0f, 0.0f, 1.0f);
    rc->setLight(1, light);
    const Eigen::Vector3f eye = rc->lightingEnvironment().lights[1].position;
    EXPECT_TRUE(eye.isApprox(Eigen::Vector3f(0.0f, 2.0f, -9.0f), 1e-5f)) << eye.transpose();
    EXPECT_EQ(rc->lightingEnvironment().lights[1].kind, tavril::PointLight);
}

// Covers the renderer output and the custom shader on both kinds of context. The fixed-function
// one refuses the output change but keeps a custom shader, with one log message for each; the GLSL
// one acts on both.
TEST_F(RenderContextTest, RendererOutputAndCustomShaderSelectors)
{
    ContextPtr fixed = createContext(false);
    ASSERT_TRUE(fixed);
    DebugLogCapture log;
    fixed->setRendererOutput(RenderContext::CameraDistance);
    EXPECT_EQ(fixed->rendererOutput(), RenderContext::Color);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "setRendererOutput() color called, but RenderContext is fixed function only.");

    ContextPtr glsl = createContext(true);
    ASSERT_TRUE(glsl);
    // Makes the state valid, so the check after the output change can attribute the invalidation
    // to it.
    glsl->validateState();
    glsl->setRendererOutput(RenderContext::CameraDistance);
    EXPECT_EQ(glsl->rendererOutput(), RenderContext::CameraDistance);
    EXPECT_FALSE(glsl->isShaderStateValid());
    EXPECT_NE(glInteger(GL_CURRENT_PROGRAM), 0) << "the camera-distance program is current at once";
    // Remembered to show that binding a material leaves this program current while the output is
    // not Color.
    const GLint distanceProgram = glInteger(GL_CURRENT_PROGRAM);
    glsl->bindMaterial(flatMaterial(Spectrum(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), distanceProgram) << "materials bind nothing then";
    glsl->setRendererOutput(RenderContext::Color);
    glsl->unbindShader();
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0);

    tavril::GLShaderProgram* custom = tavril::ShaderComposer::getShader(0);
    ASSERT_NE(custom, nullptr);
    // Drops everything logged so far, because the comparison below expects exactly one message.
    log.clear();
    fixed->setCustomShader(custom);
    EXPECT_EQ(log.messages(), std::vector<std::string> { "Using a custom shader with a fixed-function only render context." });
    EXPECT_EQ(fixed->customShader(), custom);

    glsl->setCustomShader(custom);
    // The custom program is made current during validation, so GL is queried only after this call.
    glsl->validateState();
    EXPECT_EQ(GLhandleARB(glInteger(GL_CURRENT_PROGRAM)), custom->handle());
    glsl->disableCustomShader();
    EXPECT_FALSE(glsl->isShaderStateValid());
    EXPECT_EQ(glsl->customShader(), nullptr);
}

// With a null font and none set on the new context, drawText() must leave no pixel and no trace in
// the current material: the green diffuse colour stays and no glyph texture remains as its base
// texture.
TEST_F(RenderContextTest, TextWithoutAnyFontDrawsNothing)
{
    ContextPtr rc = createContext(true);
    ASSERT_TRUE(rc);
    rc->bindMaterial(flatMaterial(Spectrum(0.0f, 1.0f, 0.0f)));
    rc->drawText(Eigen::Vector3f::Zero(), "text", nullptr, Spectrum(1.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(rc->currentMaterial().diffuse, Spectrum(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(rc->currentMaterial().baseTexture);
    EXPECT_EQ(readPixel(128, 128), (Rgba { 0, 0, 0, 0 }));
}

TEST_F(RenderContextTest, ShadowRenderingDrawsLikeRenderingUnlessAKindSaysOtherwise)
{
    ContextPtr rc = createContext(false);
    ASSERT_TRUE(rc);
    const auto geometry = makeCounted<CallCountingGeometry>();
    // The time 42 has to arrive in render() unchanged, and render() must be called exactly once.
    // The context is only passed along.
    geometry->renderShadow(*rc, 42.0);
    EXPECT_EQ(geometry->renderCalls, 1);
    EXPECT_EQ(geometry->lastTime, 42.0);
}

TEST_F(RenderContextTest, CreationReportsTheKindOfContext)
{
    for (bool glsl : { false, true }) {
        DebugLogCapture log;
        // Created without the fixture's helper, which would capture the messages itself and
        // request a different shadow technique.
        ContextPtr rc(RenderContext::createContext(glsl, RenderContext::VarianceShadowMaps));
        ASSERT_TRUE(rc);
        // at(0) throws when nothing was logged, so an empty log fails the test instead of reading
        // past the end.
        EXPECT_EQ(log.messages().at(0), glsl ? "Creating GLSL RenderContext" : "Creating fixed function RenderContext");
        EXPECT_EQ(rc->isGlslContext(), glsl);
        EXPECT_EQ(rc->shadowTechnique(), RenderContext::VarianceShadowMaps);
        ASSERT_NE(rc->vertexStreamBuffer(), nullptr);
        EXPECT_EQ(rc->vertexStreamBuffer()->size(), 0x40000u);
    }
    DebugLogCapture log;
    // Here the caller does not say which kind it wants; the result must agree with the GLSL
    // capability reported for the current GL.
    ContextPtr chosen(RenderContext::create(RenderContext::DepthShadowMaps));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->isGlslContext(), tavril::GLCapabilities::current().glsl);
}

TEST_F(RenderContextTest, BillboardsFaceTheCamera)
{
    for (bool glsl : { false, true }) {
        ContextPtr rc = createContext(glsl);
        ASSERT_TRUE(rc);
        // The second pass would otherwise count the square left by the first.
        glClear(GL_COLOR_BUFFER_BIT);
        // One unit equals one pixel with the origin at the lower left, so sizes and positions
        // below can be read directly as pixels.
        rc->setProjection(ViewProjection::createOrthographic(0.0f, 256.0f, 0.0f, 256.0f, -100.0f, 100.0f));
        rc->translateModelView(Eigen::Vector3f(128.0f, 128.0f, 0.0f));
        // Turned away from the viewer; the square still faces it, 20 pixels a side.
        rc->rotateModelView(Eigen::Quaternionf(Eigen::AngleAxisf(1.2f, Eigen::Vector3f(1.0f, 1.0f, 0.0f).normalized())));
        rc->bindMaterial(flatMaterial(Spectrum(1.0f, 1.0f, 1.0f)));
        rc->drawBillboard(Eigen::Vector3f::Zero(), 20.0f);
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 256, 256);
        int lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // Looks at the red channel of every fourth byte and adds 1 for each bright pixel.
            lit += pixels[i] > 127;
        }
        // A square of 20 by 20 gives 400 pixels. Centred on 128 it covers 118 to 137 in both
        // directions, so 137 is lit and 138 is not; a square that followed the rotation would
        // cover fewer.
        EXPECT_EQ(lit, 400) << glsl;
        EXPECT_EQ(readPixel(118, 118)[0], 255) << glsl;
        EXPECT_EQ(readPixel(137, 137)[0], 255) << glsl;
        EXPECT_EQ(readPixel(138, 128)[0], 0) << glsl;
    }
}
