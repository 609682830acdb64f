/*
 * Renders small squares through the lighting shaders and compares pixels read back, and uniforms
 * queried from GL, with values computed on the CPU. A test sets the shadow technique if it needs
 * one, creates a context, sets matrices, lights and shadows, and then draws a Square with a
 * Material; drawing is what picks the shader key and program that the checks look at afterwards.
 * The expected colours come from formulas written out beside each test, evaluated at the surface
 * point under the pixel. The shadow technique is static state in ShaderComposer, so the fixture
 * puts it back after each test.
 */
#include "tavril/render/render_context.h"

#include "common/constants.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/framebuffer.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/shader_composer.h"
#include "tavril/render/vertex_attribute.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::Framebuffer;
using tavril::GLShaderProgram;
using tavril::makeCounted;
using tavril::Material;
using tavril::RenderContext;
using tavril::RenderLight;
using tavril::ScatteringParameters;
using tavril::ShaderComposer;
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

namespace Bits = tavril::ShaderKeyBits;

namespace {

using ContextPtr = std::unique_ptr<RenderContext>;
// Used for both viewport width and height, so pixel-to-surface mapping is the same on both axes.
// The tests name pixels up to 250, so it has to stay above that, and their expected positions
// assume the centre lies near pixel 128.
constexpr int Size = testsupport::GLTestContext::Width;

// The quad's plane sits at z = 0 and the camera 5 units in front of it
// along +z, looking down −z, with an orthographic view of −1..1.
constexpr float EyeDistance = 5.0f;

// Shared fixture: builds contexts with one fixed camera, so that surfacePoint and the
// expected-colour formulas hold for whichever test uses it.
class RenderContextLightingTest : public testsupport::GLTest {
protected:
    // Returns a shader context ready to draw, or null after recording a failure. ASSERT macros
    // can't be used in a function that returns a value, so callers must check the result with
    // ASSERT_TRUE before using it.
    ContextPtr createContext()
    {
        // Captures the debug output of context creation; its text is shown only if creation fails.
        DebugLogCapture quiet;
        ContextPtr context(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        EXPECT_TRUE(context) << quiet.text();
        if (context) {
            context->setViewportSize(Size, Size);
            context->resetModelView();
            context->setProjection(ViewProjection::createOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f));
            // Moves the world 5 units away, which puts the plane z = 0 midway in the depth range
            // 0.1 to 10. Lights are given in the coordinates of the model-view current at
            // setLight, so this has to come before a test places its lights.
            context->translateModelView(Eigen::Vector3f(0.0f, 0.0f, -EyeDistance));
        }
        return context;
    }

    void TearDown() override
    {
        // The parameterised test switches the technique for the whole process. Without this reset
        // a later test would compose its shaders with whatever technique ran last.
        ShaderComposer::setShadowTechnique(0);
        RenderContext::releaseAll();
    }
};

// Which attributes a square's vertices carry besides the position.
struct Attributes {
    // These flags decide both the layout and the packing in Square. With none set, a vertex is
    // just its three position floats.
    bool normals = false;
    bool textureCoords = false;
    bool tangents = false;
    bool colors = false;
};

// A square of half-side h in the plane z = 0, packed for the attributes
// asked for: normal +z, texture coordinates 0..1, tangent +x, white.
struct Square {
    // Builds the layout first and then the interleaved floats. The two runs of ifs must test the
    // attributes in the same order, because the layout describes the floats purely by position.
    // Normals with texture coordinates, for example, give 3 + 3 + 2 = 8 floats per vertex.
    explicit Square(const Attributes& attributes, float h = 1.0f)
    {
        std::vector<VertexAttribute> fields { { VertexAttribute::Position, VertexAttribute::Float3 } };
        if (attributes.normals) {
            fields.push_back({ VertexAttribute::Normal, VertexAttribute::Float3 });
        }
        if (attributes.textureCoords) {
            fields.push_back({ VertexAttribute::TextureCoord, VertexAttribute::Float2 });
        }
        if (attributes.tangents) {
            fields.push_back({ VertexAttribute::Tangent, VertexAttribute::Float3 });
        }
        if (attributes.colors) {
            fields.push_back({ VertexAttribute::Color, VertexAttribute::Float3 });
        }
        layout = std::make_unique<VertexLayout>(std::uint32_t(fields.size()), fields.data());
        // Counter-clockwise seen from +z, where the camera is, and in fan order: corners 0, 1, 2
        // and 0, 2, 3 make the two triangles that draw asks for.
        const float corners[4][2] = { { -h, -h }, { h, -h }, { h, h }, { -h, h } };
        for (const auto& corner : corners) {
            vertices.insert(vertices.end(), { corner[0], corner[1], 0.0f });
            if (attributes.normals) {
                vertices.insert(vertices.end(), { 0.0f, 0.0f, 1.0f });
            }
            if (attributes.textureCoords) {
                // Dividing by h first keeps the coordinates at 0..1 for a square of any size: with
                // h = 0.25, the corner at −0.25 gives 0 and the one at 0.25 gives 1.
                vertices.insert(vertices.end(), { (corner[0] / h + 1.0f) / 2.0f, (corner[1] / h + 1.0f) / 2.0f });
            }
            if (attributes.tangents) {
                vertices.insert(vertices.end(), { 1.0f, 0.0f, 0.0f });
            }
            if (attributes.colors) {
                vertices.insert(vertices.end(), { 1.0f, 1.0f, 1.0f });
            }
        }
    }

    // Hands over a raw pointer into the vertices vector, so the Square must stay alive and
    // unchanged until the draw is done.
    void bind(RenderContext& rc) const { rc.bindVertexPointers(*layout, vertices.data(), layout->stride()); }

    // Does a whole draw: vertex pointers, material, two triangles, then unbinding. Because the
    // pointers are unbound before it returns, it can be called on a temporary Square, as some
    // cases below do.
    void draw(RenderContext& rc, const Material& material) const
    {
        bind(rc);
        rc.bindMaterial(material);
        rc.drawPrimitives(DrawBatch(DrawBatch::TriangleFan, 2, 0));
        rc.unbindVertexData();
    }

    std::unique_ptr<VertexLayout> layout;
    std::vector<float> vertices;
};

// The attribute set for the plain lit square: position and normal, six floats per vertex.
Attributes withNormals()
{
    Attributes attributes;
    attributes.normals = true;
    return attributes;
}

// A texture of the given GL format and size with the given bytes.
CountedPtr<TextureMap> texture2D(GLenum format, int width, int height, const std::vector<std::uint8_t>& texels,
    int usage = TextureProperties::ColorTexture, GLenum filter = GL_NEAREST)
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps. Setting a
    // filter without them keeps the texture complete; otherwise it could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texels are packed without row padding. At the default alignment of 4, GL would take the
    // rows of a narrow one-byte format such as GL_ALPHA to be padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The same enum serves as internal format and as data format, so the byte vector must hold
    // width × height × channels values: one per texel for GL_ALPHA, four for GL_RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    TextureProperties properties(TextureProperties::Clamp);
    // The usage is what tells the renderer to treat the texture as alpha-only or as a compressed
    // normal map; the GL format alone isn't passed on to TextureMap.
    properties.usage = usage;
    properties.useMipmaps = false;
    return makeCounted<TextureMap>(handle, properties);
}

// Makes a 1×1×1 volume from four bytes. With a single texel and nearest filtering, a lookup
// returns that texel whatever its coordinates, so a test needn't know how the shader addresses the
// table.
CountedPtr<TextureMap> texture3D(const std::vector<std::uint8_t>& rgbaTexel)
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_3D, handle);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaTexel.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return makeCounted<TextureMap>(handle, TextureProperties(TextureProperties::Clamp));
}

// A material with just the diffuse colour set; the other properties keep Material's defaults until
// a test changes them.
Material colored(const Spectrum& diffuse)
{
    Material material;
    material.diffuse = diffuse;
    return material;
}

// Makes a white light, so expected colours need no light colour factor. For a distant light the
// position serves as a direction, and its length drops out; for a point light, attenuation
// multiplies the squared distance.
RenderLight light(int kind, const Eigen::Vector3f& position, float attenuation = 1.0f)
{
    RenderLight result;
    result.kind = kind;
    result.position = position;
    result.color = Spectrum(1.0f, 1.0f, 1.0f);
    result.attenuation = attenuation;
    return result;
}

// The object-space point under the centre of pixel (px, py) on the square at z = 0.
Eigen::Vector3f surfacePoint(int px, int py)
{
    // The half pixel moves from the pixel's corner to its centre. With Size 256, pixel 128 maps to
    // 128.5 / 128 − 1 = 0.0039, so no pixel centre falls exactly on the origin.
    return Eigen::Vector3f((px + 0.5f) / (Size / 2.0f) - 1.0f, (py + 0.5f) / (Size / 2.0f) - 1.0f, 0.0f);
}

Rgba toRgba(const Eigen::Vector4f& color)
{
    Rgba result;
    for (int i = 0; i < 4; ++i) {
        result[i] = std::uint8_t(std::lround(std::clamp(color[i], 0.0f, 1.0f) * 255.0f));
    }
    return result;
}

// Compares the four channels, alpha included, with a tolerance of 2 steps out of 255 for shader
// precision and rounding. It uses EXPECT, so one bad channel doesn't hide the others.
void expectPixelNear(int x, int y, const Eigen::Vector4f& expected, const std::string& what)
{
    const Rgba actual = readPixel(x, y);
    const Rgba wanted = toRgba(expected);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], wanted[i], 2) << what << " at (" << x << ", " << y << "): channel " << i << " is "
                                             << int(actual[i]) << ", expected " << int(wanted[i]);
    }
}

// Appends an alpha to a computed colour; the default of 1 means the pixel is also expected to come
// out opaque.
Eigen::Vector4f rgbA(const Eigen::Vector3f& rgb, float alpha = 1.0f)
{
    return Eigen::Vector4f(rgb.x(), rgb.y(), rgb.z(), alpha);
}

// The values of a float uniform (or array element) of a program, read back from GL.
std::vector<float> uniformValues(const GLShaderProgram& program, const char* name, int count)
{
    const GLint location = glGetUniformLocationARB(program.handle(), name);
    EXPECT_GE(location, 0) << name;
    // GL writes as many floats as the uniform's type has, whatever count the caller wants. Sixteen
    // leaves room for a mat4; the vector is cut down to count afterwards. If the uniform is
    // missing, the failure is recorded and zeros come back.
    std::vector<float> values(16, 0.0f);
    if (location >= 0) {
        glGetUniformfvARB(program.handle(), location, values.data());
    }
    values.resize(count);
    return values;
}

// Reads which texture unit a sampler points at. It returns −1 if the linked program has no such
// active uniform, so a comparison with a real unit then fails at the caller.
GLint samplerUnit(const GLShaderProgram& program, const char* name)
{
    const GLint location = glGetUniformLocationARB(program.handle(), name);
    GLint unit = -1;
    if (location >= 0) {
        glGetUniformivARB(program.handle(), location, &unit);
    }
    return unit;
}

Eigen::Matrix4f uniformMatrix(const GLShaderProgram& program, const char* name)
{
    const std::vector<float> values = uniformValues(program, name, 16);
    // GL returns matrices column by column, which is also Eigen's default storage order, so no
    // transpose is needed. The mapped data is copied into the returned matrix before the vector
    // goes away.
    return Eigen::Map<const Eigen::Matrix4f>(values.data());
}

// A thin atmosphere around a planet of radius 1, without its tables.
ScatteringParameters testAtmosphere()
{
    ScatteringParameters atmosphere;
    atmosphere.planetRadius = 1.0f;
    atmosphere.atmosphereRadius = 1.1f;
    atmosphere.scaleHeight = 0.01f;
    // Coefficients in the ratio 1 : 2 : 4 make the channels differ. The scattering test relies on
    // them for its ratios 1, 1/2 and 1/4, so both have to change together.
    atmosphere.scatteringCoefficients[0] = 1.0f;
    atmosphere.scatteringCoefficients[1] = 2.0f;
    atmosphere.scatteringCoefficients[2] = 4.0f;
    atmosphere.mieAsymmetry = 0.7f;
    return atmosphere;
}

// Every texture the environment can hold, for the draws that have them.
struct EnvironmentTextures {
    // Fills each resource with the smallest content that can be bound. The framebuffer and cube
    // map may fail to be created, so the user of this struct checks those pointers before drawing.
    EnvironmentTextures()
    {
        shadowMap = Framebuffer::createDepthFramebuffer(64, 64, TextureMap::Depth24);
        cubeMap = TextureMap::createCubeMap(4, TextureMap::R8G8B8A8);
        ring = texture2D(GL_RGBA, 1, 1, { 0, 0, 0, 128 });
        scattering = testAtmosphere();
        scattering.transmittanceTexture = texture2D(GL_RGBA, 1, 1, { 200, 200, 200, 255 });
        scattering.scatterTexture = texture3D({ 20, 20, 20, 20 });
    }

    CountedPtr<Framebuffer> shadowMap;
    CountedPtr<TextureMap> cubeMap;
    CountedPtr<TextureMap> ring;
    ScatteringParameters scattering;
};

// Builds a pairwise covering set of cases over fields with the given numbers
// of values: every pair of values of every two fields occurs in some case.
std::vector<std::vector<int>> pairwiseCases(const std::vector<int>& sizes)
{
    // Works greedily: list the value pairs still to be covered, then build cases one by one, each
    // chosen to cover many of them. For sizes 2, 2, 2 this gives 000, 011, 101 and 110, four cases
    // instead of eight. With fewer than two fields there are no pairs, and the result is empty.
    const int fields = int(sizes.size());
    std::set<std::array<int, 4>> uncovered;
    for (int i = 0; i < fields; ++i) {
        for (int j = i + 1; j < fields; ++j) {
            for (int a = 0; a < sizes[i]; ++a) {
                for (int b = 0; b < sizes[j]; ++b) {
                    // A pair is stored as (field, value, field, value) with the lower field first.
                    // The lookups below must build it in the same order, or they would miss it.
                    uncovered.insert({ i, a, j, b });
                }
            }
        }
    }
    std::vector<std::vector<int>> cases;
    while (!uncovered.empty()) {
        // Starting from a pair that is still uncovered guarantees that each round removes at least
        // one, so the loop ends.
        const std::array<int, 4> first = *uncovered.begin();
        // −1 marks a field that has no value yet; such fields are left out of the gain below.
        std::vector<int> values(fields, -1);
        values[first[0]] = first[1];
        values[first[2]] = first[3];
        for (int k = 0; k < fields; ++k) {
            if (values[k] >= 0) {
                continue;
            }
            int best = 0;
            // Starting below zero means value 0 is taken even when it covers nothing new, so a
            // field can't be left at −1. Ties keep the smaller value, which makes the list of
            // cases the same on every run.
            int bestGain = -1;
            for (int v = 0; v < sizes[k]; ++v) {
                int gain = 0;
                for (int other = 0; other < fields; ++other) {
                    if (other == k || values[other] < 0) {
                        continue;
                    }
                    // Counts the uncovered pairs this value would form with fields already chosen.
                    // In the 2, 2, 2 example, the second case has fields 0 and 1 at 0 and 1: value
                    // 0 for the third gains one pair, value 1 gains two and wins.
                    const std::array<int, 4> pair = other < k ? std::array<int, 4> { other, values[other], k, v }
                                                              : std::array<int, 4> { k, v, other, values[other] };
                    gain += int(uncovered.count(pair));
                }
                if (gain > bestGain) {
                    best = v;
                    bestGain = gain;
                }
            }
            values[k] = best;
        }
        for (int i = 0; i < fields; ++i) {
            for (int j = i + 1; j < fields; ++j) {
                // Removes every pair the finished case contains, not just the one it started from;
                // this is what keeps the number of cases small.
                uncovered.erase({ i, values[i], j, values[j] });
            }
        }
        cases.push_back(values);
    }
    return cases;
}

} // namespace

// One test per shadow technique, each composing and drawing every key.
class RenderContextLightingKeysTest : public RenderContextLightingTest, public ::testing::WithParamInterface<int> { };

// Draws the pairwise cases with one reused context, once with the environment's textures and once
// without. For each draw it checks that a program was composed, that the composer returns the same
// program for the key, and that nothing was logged; at the end it checks that the keys together
// reached the features.
TEST_P(RenderContextLightingKeysTest, EveryKeyComposesLinksAndDraws)
{
    const int technique = GetParam();
    const auto colorTexture = texture2D(GL_RGBA, 1, 1, { 200, 150, 100, 200 });
    const auto alphaTexture = texture2D(GL_ALPHA, 1, 1, { 128 }, TextureProperties::AlphaTexture);
    const auto normalMap = texture2D(GL_RGBA, 1, 1, { 128, 128, 255, 255 });
    const auto twoChannelMap = texture2D(GL_RGBA, 1, 1, { 0, 128, 0, 128 }, TextureProperties::CompressedNormalMap);
    const auto environmentMap = TextureMap::createCubeMap(4, TextureMap::R8G8B8A8);
    const EnvironmentTextures textures;
    ASSERT_TRUE(textures.shadowMap && textures.cubeMap && environmentMap);

    // Lights as (distant, point) with at most four in all.
    std::vector<std::array<int, 2>> lightSets;
    // Yields 5 + 4 + 3 + 2 + 1 = 15 sets, beginning with (0, 0), (0, 1) and (0, 2). A case holds
    // an index into this list, not a number of lights.
    for (int distant = 0; distant <= 4; ++distant) {
        for (int point = 0; distant + point <= 4; ++point) {
            lightSets.push_back({ distant, point });
        }
    }
    // Positions of the fields within a case. FieldCount must stay last, since it sizes the
    // vectors; a new field also needs its number of values below if that isn't 2.
    enum Field {
        Model, SpecularColor, Normals, TexCoords, Tangents, Colors, Base, SpecularTex, NormalTex, MaskSource, Fresnel,
        Environment, Lights, ShadowMaps, OmniMaps, Eclipses, Ring, Scattering, NormalizedPositions, FieldCount
    };
    std::vector<int> sizes(FieldCount, 2);
    sizes[Model] = 5;
    sizes[Base] = 3;
    sizes[NormalTex] = 3;
    sizes[Lights] = int(lightSets.size());
    sizes[ShadowMaps] = 5;
    sizes[OmniMaps] = 5;
    sizes[Eclipses] = 8;
    // The full product of these sizes is over 550 million combinations. Pairs need far fewer
    // cases, though at least 15 × 8 = 120, since lights and eclipses alone have that many pairs.
    std::vector<std::vector<int>> cases = pairwiseCases(sizes);
    // The specular texture with the base alpha as specular mask, both multiplying.
    std::vector<int> maskAndTexture(FieldCount, 0);
    maskAndTexture[Model] = 0;
    // Pairwise covering promises only two fields at a time, and this combination needs several at
    // once, so it is added by hand.
    maskAndTexture[SpecularColor] = maskAndTexture[Normals] = maskAndTexture[TexCoords] = 1;
    maskAndTexture[Base] = maskAndTexture[SpecularTex] = maskAndTexture[MaskSource] = 1;
    // Index 1 in lightSets is no distant light and one point light.
    maskAndTexture[Lights] = 1;
    cases.push_back(maskAndTexture);

    // The technique affects how shaders are composed, so it is set before the context exists and
    // before the first draw asks for a program.
    ShaderComposer::setShadowTechnique(technique);
    ContextPtr rc = createContext();
    ASSERT_TRUE(rc);
    std::set<ShaderKey> keys;
    int tangentsBound = 0;
    for (const std::vector<int>& c : cases) {
        Material material = colored(Spectrum(0.5f, 0.5f, 0.5f));
        material.lightingModel = c[Model];
        if (c[SpecularColor]) {
            material.specular = Spectrum(0.3f, 0.3f, 0.3f);
            material.specularPower = 20.0f;
        }
        // The case value picks no texture, a colour texture or an alpha-only one; the normal maps
        // below are chosen in the same way.
        const TextureMap* bases[] = { nullptr, colorTexture.get(), alphaTexture.get() };
        material.setBaseTexture(const_cast<TextureMap*>(bases[c[Base]]));
        material.setSpecularTexture(c[SpecularTex] ? colorTexture.get() : nullptr);
        const TextureMap* normalMaps[] = { nullptr, normalMap.get(), twoChannelMap.get() };
        material.setNormalTexture(const_cast<TextureMap*>(normalMaps[c[NormalTex]]));
        material.specularMaskSource = c[MaskSource];
        material.fresnelReflectance = c[Fresnel] ? 0.04f : 1.0f;

        const auto [distant, point] = lightSets[c[Lights]];
        for (int i = 0; i < distant + point; ++i) {
            // Distant lights take the first slots and point lights follow. For the set (1, 2),
            // slot 0 is distant and slots 1 and 2 are points at x = 0.1 and 0.2.
            rc->setLight(i,
                i < distant ? light(tavril::DistantLight, Eigen::Vector3f(0.3f, 0.2f, 1.0f))
                            : light(tavril::PointLight, Eigen::Vector3f(0.1f * i, 0.5f, 1.0f), 0.5f));
        }
        rc->setActiveLightCount(distant + point);
        rc->setAmbientLight(Spectrum(0.1f, 0.1f, 0.1f));
        // The context is kept from case to case, so each case sets the counts and modes even when
        // they are zero or off. Otherwise they would carry over from the case before.
        rc->setShadowMapCount(c[ShadowMaps]);
        rc->setOmniShadowMapCount(c[OmniMaps]);
        rc->setEclipseShadowCount(c[Eclipses]);
        for (int i = 0; i < c[Eclipses]; ++i) {
            rc->setEclipseShadow(i, Eigen::Matrix4f::Identity(), -0.01f, 0.01f);
        }
        rc->setRingShadowCount(c[Ring]);
        rc->setRingShadow(0, Eigen::Matrix4f::Identity(), 0.5f);
        rc->setScatteringEnabled(c[Scattering]);
        rc->setNormalizedPositionMode(c[NormalizedPositions]);
        Attributes attributes;
        attributes.normals = c[Normals];
        attributes.textureCoords = c[TexCoords];
        attributes.tangents = c[Tangents];
        attributes.colors = c[Colors];
        const Square square(attributes);

        // The second pass passes null for the textures but leaves the counts alone, so the shader
        // still has its samplers and the draw must cope with nothing bound to them.
        for (bool withTextures : { true, false }) {
            rc->setEnvironmentMap(c[Environment] && withTextures ? environmentMap.get() : nullptr);
            rc->setShadowMapTexture(0, withTextures ? textures.shadowMap->glFramebuffer() : nullptr);
            rc->setShadowMapMatrices(0, Eigen::Matrix4f::Identity(), Eigen::Matrix4f::Identity());
            for (int i = 0; i < 3; ++i) {
                rc->setOmniShadowMap(i, withTextures ? textures.cubeMap.get() : nullptr);
            }
            rc->setRingShadowTexture(0, withTextures ? textures.ring.get() : nullptr);
            // A copy, so that dropping the tables for this pass leaves the shared ones in place
            // for the next case.
            ScatteringParameters scattering = textures.scattering;
            if (!withTextures) {
                scattering.transmittanceTexture = nullptr;
                scattering.scatterTexture = nullptr;
            }
            rc->setScatteringParameters(scattering);

            // Made just before the draw, so that the messages checked below belong to this key,
            // including those from composing and linking its program.
            DebugLogCapture log;
            square.draw(*rc, material);
            // The key describes the last draw, so it is read after drawing. Bits may be missing
            // that the case asked for, when the material or vertices can't support them.
            const ShaderKey key = rc->currentShaderKey();
            std::ostringstream what;
            what << "key 0x" << std::hex << key << std::dec << ", technique " << technique
                 << (withTextures ? "" : ", no textures");
            ASSERT_NE(rc->currentProgram(), nullptr) << what.str() << "\n" << log.text();
            // Comparing pointers shows that the key alone identifies the program: asking the
            // composer again must give the very same object.
            EXPECT_EQ(ShaderComposer::getShader(key), rc->currentProgram()) << what.str() << "\n" << log.text();
            EXPECT_TRUE(log.messages().empty()) << what.str() << "\n" << log.text();
            if (key & Bits::NormalTexture) {
                // Unlit and unlit-by-anything programs drop the attribute.
                const GLint location = glGetAttribLocationARB(rc->currentProgram()->handle(), "tavril_Tangent");
                EXPECT_TRUE(location == RenderContext::TangentAttributeIndex || location == -1) << what.str();
                // Counts the programs that really kept the tangent attribute. The check above also
                // accepts −1, so without this count it would pass even if no program used
                // tangents.
                tangentsBound += location == RenderContext::TangentAttributeIndex;
            }
            keys.insert(key);
        }
    }
    // Every model and the fields that go with it came out.
    ShaderKey seen = 0;
    // Models are gathered apart from the combined bits, because OR-ing the model numbers of
    // different keys would mix them: 1 and 2 would look like 3.
    std::set<unsigned> models;
    for (ShaderKey key : keys) {
        seen |= key;
        models.insert(tavril::shaderKeyLightingModel(key));
    }
    EXPECT_EQ(models, (std::set<unsigned> { 0, 1, 2, 3, 4 }));
    EXPECT_GT(tangentsBound, 0);
    // A bit counts as seen if at least one key had it. This catches a feature that silently never
    // reaches the key; bits outside the mask aren't checked.
    EXPECT_EQ(seen & 0x1FFFFF70u, 0x1FFFFF70u) << std::hex << seen;
}

// Runs the test above once per technique; the fixture's TearDown sets the technique back to 0
// after each run.
INSTANTIATE_TEST_SUITE_P(ShadowTechniques, RenderContextLightingKeysTest, ::testing::Values(0, 1));

// Draws each case in its own context and compares three pixels with the same shading formula
// computed here on the CPU. A diffuse surface is then drawn again through the fixed-function
// context.
TEST_F(RenderContextLightingTest, LitPixelsFollowTheShadingFormulas)
{
    // The light leans 60° away from the normal, so the cosine is 0.5. Red then comes out as 0.8 ×
    // (0.1 + 0.5) = 0.48, or 122 as a byte.
    const float theta = float(kPi) / 3.0f;
    const Eigen::Vector3f sunDirection(std::sin(theta), 0.0f, std::cos(theta));
    const Eigen::Vector3f diffuse(0.8f, 0.6f, 0.4f);
    const Eigen::Vector3f specularColor(0.3f, 0.3f, 0.3f);
    const float ambient = 0.1f;
    const float exponent = 10.0f;
    const auto glyphs = texture2D(GL_ALPHA, 1, 1, { 128 }, TextureProperties::AlphaTexture);
    const auto thinRing = texture2D(GL_RGBA, 1, 1, { 255, 255, 255, 64 });
    const Eigen::Vector3f eye(0.0f, 0.0f, EyeDistance);
    const Eigen::Vector3f pointLight(0.3f, -0.2f, 1.5f);
    const float attenuation = 0.8f;

    auto blinnPhong = [&](const Eigen::Vector3f& p) {
        const Eigen::Vector3f n = Eigen::Vector3f::UnitZ();
        // The view vector runs from the surface point to an eye 5 units away, even though the
        // projection is orthographic. The highlight therefore changes from pixel to pixel.
        const Eigen::Vector3f v = (eye - p).normalized();
        const Eigen::Vector3f h = (sunDirection + v).normalized();
        const float d = std::max(0.0f, n.dot(sunDirection));
        // The clamp fades the highlight out as the light nears the horizon: it is full from d =
        // 0.125 up and zero at d = 0. Here d is 0.5, so the factor is 1.
        const float s = std::pow(std::max(0.0f, h.dot(n)), exponent) * std::clamp(d * 8.0f, 0.0f, 1.0f);
        return Eigen::Vector3f(diffuse * (ambient + d) + specularColor * s);
    };
    auto pointLit = [&](const Eigen::Vector3f& p) {
        const Eigen::Vector3f toLight = pointLight - p;
        // The max keeps a close light from exceeding full intensity. At the square's centre the
        // squared distance is 0.09 + 0.04 + 2.25 = 2.38, so the intensity is 1 / (2.38 × 0.8),
        // about 0.525.
        const float intensity = 1.0f / std::max(1.0f, toLight.squaredNorm() * attenuation);
        // The normal is +z, so the z component of the unit vector towards the light is already the
        // cosine.
        return Eigen::Vector3f(diffuse * (ambient + toLight.normalized().z() * intensity));
    };

    // Pairs a draw with the colour it should give at a surface point. The functions capture the
    // test's locals by reference, so they can only run while this test is on the stack.
    struct Case {
        const char* name;
        std::function<void(RenderContext&)> draw;
        std::function<Eigen::Vector4f(const Eigen::Vector3f&)> expected;
    };
    const Square square(withNormals());
    Attributes textured = withNormals();
    textured.textureCoords = true;
    const Square texturedSquare(textured);
    Attributes coordinatesOnly;
    coordinatesOnly.textureCoords = true;
    const std::vector<Case> cases = {
        { "diffuse under a distant light",
            [&](RenderContext& rc) {
                // Only the direction counts for a distant light; the factor 1000 must make no
                // difference to the result.
                rc.setLight(0, light(tavril::DistantLight, sunDirection * 1000.0f));
                rc.setActiveLightCount(1);
                square.draw(rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
            },
            [&](const Eigen::Vector3f&) { return rgbA(diffuse * (ambient + std::cos(theta))); } },
        { "Blinn-Phong",
            [&](RenderContext& rc) {
                rc.setLight(0, light(tavril::DistantLight, sunDirection * 1000.0f));
                rc.setActiveLightCount(1);
                Material material = colored(Spectrum(0.8f, 0.6f, 0.4f));
                material.specular = Spectrum(0.3f, 0.3f, 0.3f);
                material.specularPower = exponent;
                square.draw(rc, material);
            },
            [&](const Eigen::Vector3f& p) { return rgbA(blinnPhong(p)); } },
        { "alpha-only base texture under the specular model",
            [&](RenderContext& rc) {
                rc.setLight(0, light(tavril::DistantLight, sunDirection * 1000.0f));
                rc.setActiveLightCount(1);
                Material material = colored(Spectrum(0.8f, 0.6f, 0.4f));
                material.specular = Spectrum(0.3f, 0.3f, 0.3f);
                material.specularPower = exponent;
                material.setBaseTexture(glyphs.get());
                // Blending on would mix in the background: keep the raw alpha.
                texturedSquare.draw(rc, material);
                // Confirms that the key marks the base texture as alpha-only. Its colour must not
                // enter the shading, so the expected colour is plain Blinn-Phong and the texel
                // shows only in the alpha, 128 / 255.
                EXPECT_EQ(rc.currentShaderKey() & (Bits::BaseTexture | Bits::AlphaTexture),
                    Bits::BaseTexture | Bits::AlphaTexture);
            },
            [&](const Eigen::Vector3f& p) { return rgbA(blinnPhong(p), 128.0f / 255.0f); } },
        { "point light falloff",
            [&](RenderContext& rc) {
                rc.setLight(0, light(tavril::PointLight, pointLight, attenuation));
                rc.setActiveLightCount(1);
                square.draw(rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
            },
            [&](const Eigen::Vector3f& p) { return rgbA(pointLit(p)); } },
        { "point light falloff through a scaled model-view",
            [&](RenderContext& rc) {
                rc.setLight(0, light(tavril::PointLight, pointLight, attenuation));
                rc.setActiveLightCount(1);
                rc.pushModelView();
                // A square of half-side 0.25 scaled by 4 covers the same area as the unscaled one.
                // In object space squared distances are 16 times smaller, so attenuation must grow
                // by 16 for the pixels to match. The light is placed before the scaling and so
                // stays where it was.
                rc.scaleModelView(Eigen::Vector3f(4.0f, 4.0f, 4.0f));
                Square(withNormals(), 0.25f).draw(rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
                rc.popModelView();
            },
            [&](const Eigen::Vector3f& p) { return rgbA(pointLit(p)); } },
        { "particulate without lights",
            [&](RenderContext& rc) {
                Material material = colored(Spectrum(0.8f, 0.6f, 0.4f));
                material.lightingModel = Material::ParticulateLighting;
                // Bare positions without normals and no active light: only ambient is left, so red
                // is 0.8 × 0.1 = 0.08, or 20 as a byte.
                Square(Attributes()).draw(rc, material);
            },
            [&](const Eigen::Vector3f&) { return rgbA(diffuse * ambient); } },
        { "ring particles lit from the far side",
            [&](RenderContext& rc) {
                // The negative z puts the light on the side away from the camera, which selects
                // light passing through the layer.
                const Eigen::Vector3f behind(0.0f, 0.6f, -0.8f);
                rc.setLight(0, light(tavril::DistantLight, behind * 1000.0f));
                rc.setActiveLightCount(1);
                Material material = colored(Spectrum(0.8f, 0.6f, 0.4f));
                material.lightingModel = Material::RingParticleLighting;
                material.setBaseTexture(thinRing.get());
                Square(coordinatesOnly).draw(rc, material);
            },
            [&](const Eigen::Vector3f& p) {
                const Eigen::Vector3f behind(0.0f, 0.6f, -0.8f);
                const float g = 0.3f;
                const float cosLV = behind.dot((eye - p).normalized());
                // The Henyey-Greenstein shape with g = 0.3. At the centre cosLV is about −0.8,
                // which gives 0.455 × 1.57^−1.5, about 0.231.
                const float phase = 0.5f * (1.0f - g * g) * std::pow(1.0f + g * g - 2.0f * g * cosLV, -1.5f);
                // The base texture's alpha, 64 of 255, acts as the layer's opacity: about 0.749 of
                // the light gets through. At the centre red is 0.8 × (0.1 + 0.231 × 0.749), about
                // 0.219. The texture's colour is white, so it adds no tint.
                const float tau = 64.0f / 255.0f;
                // Transmitted through the layer once: the phase function is not squared.
                return rgbA(diffuse * (ambient + phase * (1.0f - tau)), tau);
            } },
    };
    // One pixel near the centre and two well away from it, so that terms depending on position or
    // view direction are tested where they differ.
    const int pixels[][2] = { { 128, 128 }, { 40, 200 }, { 220, 30 } };
    for (const Case& c : cases) {
        // A new context for each case, so lights and other state set by one case can't reach the
        // next.
        ContextPtr rc = createContext();
        ASSERT_TRUE(rc);
        rc->setAmbientLight(Spectrum(ambient, ambient, ambient));
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw(*rc);
        for (const auto& pixel : pixels) {
            expectPixelNear(pixel[0], pixel[1], c.expected(surfacePoint(pixel[0], pixel[1])), c.name);
        }
    }

    // The fixed-function context lights a diffuse surface the same way.
    glUseProgramObjectARB(0);
    DebugLogCapture quiet;
    // The helper asks for a shader context, so this one is created directly, with false, and given
    // the same camera by hand.
    ContextPtr fixed(RenderContext::createContext(false, RenderContext::DepthShadowMaps));
    ASSERT_TRUE(fixed);
    fixed->resetModelView();
    fixed->setProjection(ViewProjection::createOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f));
    fixed->translateModelView(Eigen::Vector3f(0.0f, 0.0f, -EyeDistance));
    fixed->setAmbientLight(Spectrum(ambient, ambient, ambient));
    fixed->setLight(0, light(tavril::DistantLight, sunDirection * 1000.0f));
    fixed->setActiveLightCount(1);
    glClear(GL_COLOR_BUFFER_BIT);
    square.draw(*fixed, colored(Spectrum(0.8f, 0.6f, 0.4f)));
    // One pixel is enough, since a distant light on a flat diffuse surface gives the same colour
    // everywhere.
    expectPixelNear(128, 128, rgbA(diffuse * (ambient + std::cos(theta))), "fixed function");
}

// Checks three kinds of shadow, each in its own block and context: a depth map, an eclipse cone
// and a ring texture. In each of them the shadow must remove the light's share and leave the
// ambient share.
TEST_F(RenderContextLightingTest, ShadowsDarkenWhatTheyFallOn)
{
    const float ambient = 0.2f;
    const Eigen::Vector3f diffuse(0.8f, 0.6f, 0.4f);
    const Square square(withNormals());
    // The light shines straight along the normal, so its cosine is 1. Lit red is 0.8 × 1.2 = 0.96,
    // or 245, and shadowed red is 0.8 × 0.2 = 0.16, or 41, far beyond the tolerance of 2.
    auto setUp = [&](RenderContext& rc) {
        rc.setAmbientLight(Spectrum(ambient, ambient, ambient));
        rc.setLight(0, light(tavril::DistantLight, Eigen::Vector3f(0.0f, 0.0f, 1000.0f)));
        rc.setActiveLightCount(1);
    };

    // A caster over the middle of the receiver, rendered into a depth map
    // from the light (along −z, an orthographic box of ±1).
    {
        const CountedPtr<Framebuffer> shadowMap = Framebuffer::createDepthFramebuffer(Size, Size, TextureMap::Depth24);
        ASSERT_TRUE(shadowMap);
        // In this box depth falls as z rises: the caster at z = 0.5 is stored at 0.25, while the
        // receiver at z = 0 lies at 0.5 and so behind it.
        const ViewProjection lightProjection
            = ViewProjection::createOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        shadowMap->bind();
        glViewport(0, 0, Size, Size);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(lightProjection.matrix().data());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_QUADS);
        // Spans ±0.25, which is a quarter of the view on each axis: with Size 256, pixels 96 to
        // 159. The pixels checked below lie clearly inside or outside that range, away from the
        // filtered edge.
        glVertex3f(-0.25f, -0.25f, 0.5f);
        glVertex3f(0.25f, -0.25f, 0.5f);
        glVertex3f(0.25f, 0.25f, 0.5f);
        glVertex3f(-0.25f, 0.25f, 0.5f);
        glEnd();
        // Undoes the depth pass's state, and the target and viewport after it, before the receiver
        // is drawn; otherwise the draw would go into the depth map or be depth-tested.
        glDisable(GL_DEPTH_TEST);
        Framebuffer::unbind();
        glViewport(0, 0, Size, Size);

        ContextPtr rc = createContext();
        ASSERT_TRUE(rc);
        setUp(*rc);
        // Maps clip coordinates of −1..1 to texture coordinates and depth of 0..1, as 0.5 x + 0.5.
        // Scaling the identity also halves its last element, so the last column is written whole
        // to bring w back to 1.
        Eigen::Matrix4f bias = Eigen::Matrix4f::Identity() * 0.5f;
        bias.col(3) = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
        // The light's view is the world's; the camera's view is 5 units back.
        const Eigen::Matrix4f eyeToWorld = rc->modelview().inverse();
        // The matrices start from eye space, and the context multiplies them by the model-view at
        // draw time. Putting the inverse model-view on the right cancels that, so object points
        // meet the light's matrix unchanged.
        rc->setShadowMapMatrices(0, eyeToWorld, bias * lightProjection.matrix() * eyeToWorld);
        rc->setShadowMapTexture(0, shadowMap->glFramebuffer());
        rc->setShadowMapCount(1);
        glClear(GL_COLOR_BUFFER_BIT);
        square.draw(*rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
        expectPixelNear(128, 128, rgbA(diffuse * ambient), "under the caster");
        expectPixelNear(100, 150, rgbA(diffuse * ambient), "under the caster");
        expectPixelNear(30, 30, rgbA(diffuse * (ambient + 1.0f)), "beside the caster");
        expectPixelNear(200, 128, rgbA(diffuse * (ambient + 1.0f)), "beside the caster");
    }

    // An eclipse shadow whose cone coordinates run across the square: x is
    // 2 |x|, z 1 everywhere, so the umbra ends at 0.5 and the penumbra at 1.5.
    {
        ContextPtr rc = createContext();
        ASSERT_TRUE(rc);
        setUp(*rc);
        // Starting from zero leaves the y row empty, so only x sets the distance from the cone's
        // axis and the shadow doesn't vary along y. The row of pixels tested below is therefore
        // arbitrary.
        Eigen::Matrix4f cone = Eigen::Matrix4f::Zero();
        cone(0, 0) = 2.0f;
        cone(2, 3) = 1.0f;
        cone(3, 3) = 1.0f;
        rc->setEclipseShadow(0, cone * rc->modelview().inverse(), -0.5f, 0.5f);
        rc->setEclipseShadowCount(1);
        glClear(GL_COLOR_BUFFER_BIT);
        square.draw(*rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
        for (int x : { 5, 40, 70, 90, 100, 115, 128, 140, 160, 190, 230, 250 }) {
            const float coneX = 2.0f * std::abs(surfacePoint(x, 0).x());
            // Zero in the umbra, rising evenly to 1 at the penumbra's edge. With Size 256, pixel
            // 190 has coneX 0.977 and shadow 0.477, so red is 0.8 × 0.677, or 138.
            const float shadow = std::clamp((coneX - 0.5f) / (1.5f - 0.5f), 0.0f, 1.0f);
            expectPixelNear(x, 60, rgbA(diffuse * (ambient + shadow)), "eclipse");
        }
    }

    // A ring shadow: plane coordinates are the object's own, so the ring
    // texture is read at (|xy| − r) / (1 − r).
    {
        std::vector<std::uint8_t> ringTexels(256 * 4, 255);
        for (int i = 0; i < 256; ++i) {
            // Alpha climbs from 0 to 255 across the texture, so the darkness of a pixel tells
            // which texel was read.
            ringTexels[i * 4 + 3] = std::uint8_t(i);
        }
        // Linear filtering makes the ramp continuous, as the expected formula assumes; nearest
        // filtering would turn it into steps.
        const auto rings = texture2D(GL_RGBA, 256, 1, ringTexels, TextureProperties::ColorTexture, GL_LINEAR);
        ContextPtr rc = createContext();
        ASSERT_TRUE(rc);
        setUp(*rc);
        Eigen::Matrix4f plane = Eigen::Matrix4f::Identity();
        // Replaces the z row by a constant 1, so every point has the same positive z, while x and
        // y pass through unchanged.
        plane(2, 2) = 0.0f;
        plane(2, 3) = 1.0f;
        rc->setRingShadow(0, plane * rc->modelview().inverse(), 0.5f);
        rc->setRingShadowTexture(0, rings.get());
        rc->setRingShadowCount(1);
        glClear(GL_COLOR_BUFFER_BIT);
        square.draw(*rc, colored(Spectrum(0.8f, 0.6f, 0.4f)));
        for (const auto& pixel : { std::array<int, 2> { 128, 128 }, { 180, 150 }, { 200, 200 }, { 230, 140 },
                 { 60, 90 }, { 250, 250 } }) {
            const Eigen::Vector3f p = surfacePoint(pixel[0], pixel[1]);
            const float u = (p.head<2>().norm() - 0.5f) * 2.0f;
            // Texel i has its centre at (i + 0.5) / 256, hence the half subtracted; the clamp
            // stands for clamping at the edges. So u = 0.5 gives alpha 0.5, points inside the
            // radius 0.5 give 0 and stay lit, and points beyond 1 give 1 and keep only ambient.
            const float alpha = std::clamp(u * 256.0f - 0.5f, 0.0f, 255.0f) / 255.0f;
            expectPixelNear(pixel[0], pixel[1], rgbA(diffuse * (ambient + (1.0f - alpha))), "ring shadow");
        }
    }
}

// Scattering with small tables the test builds: a transmittance table whose
// left texel is the eye path's and right texel the sunlit path's, and one
// inscatter texel; the colour follows the block's formulas at each pixel.
TEST_F(RenderContextLightingTest, ScatteringColoursFollowTheAtmosphereFormulas)
{
    const float ambient = 0.1f;
    const Eigen::Vector3f diffuse(0.5f, 0.6f, 0.7f);
    const Eigen::Vector3f eyePath(0.9f, 0.8f, 0.7f);
    const Eigen::Vector3f sunPath(0.6f, 0.7f, 0.8f);
    const Eigen::Vector4f inscatter(0.2f, 0.1f, 0.05f, 0.1f);
    const auto bytes = [](float value) { return std::uint8_t(std::lround(value * 255.0f)); };
    ScatteringParameters atmosphere = testAtmosphere();
    // Two texels side by side with the default nearest filter, so a lookup gives one value or the
    // other and not a blend. Which half is read depends on the angle the shader looks up.
    atmosphere.transmittanceTexture = texture2D(GL_RGBA, 2, 1,
        { bytes(eyePath.x()), bytes(eyePath.y()), bytes(eyePath.z()), 255, bytes(sunPath.x()), bytes(sunPath.y()),
            bytes(sunPath.z()), 255 });
    atmosphere.scatterTexture = texture3D(
        { bytes(inscatter.x()), bytes(inscatter.y()), bytes(inscatter.z()), bytes(inscatter.w()) });
    // What the tables hold after their 8-bit round trip.
    const auto stored = [](const Eigen::Vector3f& v) { return Eigen::Vector3f((v * 255.0f).array().round() / 255.0f); };
    // The expected colours must use what the textures can hold: 0.05, for example, is stored as 13
    // / 255, about 0.051.
    const Eigen::Vector3f T0 = stored(eyePath);
    const Eigen::Vector3f T1 = stored(sunPath);
    const Eigen::Vector4f I = Eigen::Vector4f((inscatter * 255.0f).array().round() / 255.0f);
    // The first scattering coefficient divided by each of the three: 1/1, 1/2 and 1/4.
    const Eigen::Vector3f ratios(1.0f, 0.5f, 0.25f);
    const Eigen::Vector3f eye(0.0f, 0.0f, EyeDistance);

    // Computes a pixel's colour from the sun direction S and surface point P: the lit surface
    // dimmed along the eye path, plus light scattered towards the eye.
    auto expected = [&](const Eigen::Vector3f& S, const Eigen::Vector3f& P) {
        const Eigen::Vector3f V = (P - eye).normalized();
        // Every ray of these pixels enters the atmosphere at a cosine below
        // −0.15 (left texel); lit points (μs ≥ 0) read the right texel.
        const float muS = S.dot(P) / P.norm();
        // Below the horizon the planet blocks the sun, so no direct light arrives, whatever the
        // table holds.
        const Eigen::Vector3f sunAttenuation = muS >= 0.0f ? T1 : Eigen::Vector3f::Zero();
        const float d = std::max(0.0f, S.z());
        const float s = V.dot(S);
        const float g = atmosphere.mieAsymmetry;
        // The well-known Rayleigh weight 3/16 and, below, the Henyey-Greenstein weight 1/4, both
        // without their usual factor 1/π.
        const float pR = 0.1875f * (1.0f + s * s);
        const float pM = 0.25f * (1.0f - g * g) * std::pow(1.0f + g * g - 2.0f * g * s, -1.5f);
        const Eigen::Vector3f rgb = I.head<3>();
        // The table's alpha holds only the red Mie part, and the other channels are derived from
        // the colour. Ignoring rounding, (0.2, 0.1, 0.05) × 0.1 / 0.2 gives (0.1, 0.05, 0.025),
        // and the ratios turn it into (0.1, 0.025, 0.00625). The max prevents dividing by zero
        // where red is empty.
        const Eigen::Vector3f mie = (rgb * I.w() / std::max(I.x(), 1.0e-4f)).cwiseProduct(ratios);
        const Eigen::Vector3f sc = rgb * pR + mie * pM;
        const Eigen::Vector3f lit = diffuse.cwiseProduct(Eigen::Vector3f::Constant(ambient) + d * sunAttenuation);
        return rgbA(lit.cwiseProduct(T0) + 3.0f * sc);
    };

    struct Case {
        const char* name;
        Eigen::Vector3f sunDirection;
    };
    // The second direction has a negative z, so the diffuse term is zero and what remains is
    // ambient and scattered light.
    const Case cases[] = { { "sun before the surface", Eigen::Vector3f(0.6f, 0.0f, 0.8f) },
        { "sun behind the surface, light scattered forward", Eigen::Vector3f(0.6f, 0.0f, -0.8f) } };
    const Square square(withNormals());
    // Lit and unlit sides (μs 0.42, 0.6, −0.46, −0.42), all well inside the atmosphere's disc.
    const int pixels[][2] = { { 128, 128 }, { 200, 128 }, { 40, 200 }, { 60, 60 } };
    for (const Case& c : cases) {
        ContextPtr rc = createContext();
        ASSERT_TRUE(rc);
        rc->setAmbientLight(Spectrum(ambient, ambient, ambient));
        rc->setLight(0, light(tavril::DistantLight, c.sunDirection * 1000.0f));
        rc->setActiveLightCount(1);
        rc->setScatteringParameters(atmosphere);
        rc->setScatteringEnabled(true);
        glClear(GL_COLOR_BUFFER_BIT);
        square.draw(*rc, colored(Spectrum(diffuse.x(), diffuse.y(), diffuse.z())));
        // Makes sure the scattering path really ran, so a colour mismatch below points to the
        // formulas and not to a missing key bit.
        EXPECT_TRUE(rc->currentShaderKey() & Bits::Scattering) << c.name;
        for (const auto& pixel : pixels) {
            const Eigen::Vector4f wanted = expected(c.sunDirection, surfacePoint(pixel[0], pixel[1]));
            const Rgba actual = readPixel(pixel[0], pixel[1]);
            const Rgba wantedBytes = toRgba(wanted);
            // Compares colour only. The formula says nothing about alpha, which is why
            // expectPixelNear isn't used here.
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(actual[i], wantedBytes[i], 2) << c.name << " at (" << pixel[0] << ", " << pixel[1]
                                                          << "): channel " << i;
            }
        }
    }
}

// Reads uniforms back from the linked programs to check what the context derives from its state:
// the eye position, the shadow matrices, the attenuation, the light direction and the sampler
// units.
TEST_F(RenderContextLightingTest, UniformsArriveInObjectSpace)
{
    ContextPtr rc = createContext();
    ASSERT_TRUE(rc);
    const Square square(withNormals());

    // Normalised positions: an eye 5000 units away arrives 100 units away in
    // the same direction.
    rc->resetModelView();
    // Moving the world by (0, 3000, −4000) puts the eye at (0, −3000, 4000) in object space, 5000
    // units out. Scaled to length 100 that is (0, −60, 80), the values expected below.
    rc->translateModelView(Eigen::Vector3f(0.0f, 3000.0f, -4000.0f));
    rc->setNormalizedPositionMode(true);
    rc->setAmbientLight(Spectrum(0.1f, 0.1f, 0.1f));
    rc->setLight(0, light(tavril::DistantLight, Eigen::Vector3f(0.0f, 0.0f, 100.0f)));
    rc->setActiveLightCount(1);
    Material specular = colored(Spectrum(0.5f, 0.5f, 0.5f));
    // A highlight needs the eye position. In a purely diffuse program that uniform could be
    // dropped at linking, and reading it would fail.
    specular.specular = Spectrum(0.2f, 0.2f, 0.2f);
    square.draw(*rc, specular);
    ASSERT_NE(rc->currentProgram(), nullptr);
    const std::vector<float> eye = uniformValues(*rc->currentProgram(), "eyePosition", 3);
    EXPECT_NEAR(eye[0], 0.0f, 1e-4f);
    EXPECT_NEAR(eye[1], -60.0f, 1e-3f);
    EXPECT_NEAR(eye[2], 80.0f, 1e-3f);
    // Back to ordinary positions, since the rest of the test reuses this context.
    rc->setNormalizedPositionMode(false);

    // The ring shadow has one slot; the radii pair is (r, 1 / (1 − r)).
    const Eigen::Matrix4f ringMatrix = Eigen::Matrix4f::Identity() * 2.0f;
    // Slot 1 doesn't exist, so the call must be ignored and the radii stay zero. The valid call to
    // slot 0 then stores 0.5 and 1 / (1 − 0.5) = 2.
    rc->setRingShadow(1, Eigen::Matrix4f::Identity() * 7.0f, 0.9f);
    EXPECT_EQ(rc->lightingEnvironment().ringShadowRadii, Eigen::Vector2f::Zero());
    rc->setRingShadow(0, ringMatrix, 0.5f);
    EXPECT_EQ(rc->lightingEnvironment().ringShadowRadii, Eigen::Vector2f(0.5f, 2.0f));

    // Per-object matrices are the environment's times the model-view; the
    // point light's attenuation takes the square of the model-view's scale.
    rc->resetModelView();
    rc->translateModelView(Eigen::Vector3f(0.5f, -0.25f, -EyeDistance));
    rc->rotateModelView(Eigen::Quaternionf(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1.0f, 2.0f, 3.0f).normalized())));
    rc->scaleModelView(Eigen::Vector3f(3.0f, 3.0f, 3.0f));
    const Eigen::Matrix4f modelView = rc->modelview();
    Eigen::Matrix4f eclipseMatrix;
    // The entries all differ within the upper rows, so a transposed matrix or a product taken in
    // the wrong order can't pass by accident. The shadow matrix is its transpose, with the last
    // row restored to that of an affine matrix.
    eclipseMatrix << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1;
    Eigen::Matrix4f shadowMatrix = eclipseMatrix.transpose();
    shadowMatrix.row(3) = Eigen::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    // Placed after the model-view is moved, rotated and scaled, because a light is given in the
    // coordinates current at this call.
    rc->setLight(0, light(tavril::DistantLight, Eigen::Vector3f(0.0f, 0.0f, 100.0f)));
    rc->setLight(1, light(tavril::PointLight, Eigen::Vector3f(1.0f, 1.0f, 1.0f), 0.25f));
    rc->setActiveLightCount(2);
    rc->setShadowMapMatrices(0, eclipseMatrix, shadowMatrix);
    rc->setShadowMapCount(1);
    rc->setEclipseShadow(0, eclipseMatrix, -0.1f, 0.2f);
    rc->setEclipseShadowCount(1);
    rc->setRingShadowCount(1);
    rc->setOmniShadowMapCount(1);
    square.draw(*rc, colored(Spectrum(0.5f, 0.5f, 0.5f)));
    const GLShaderProgram* program = rc->currentProgram();
    ASSERT_NE(program, nullptr);
    // Confirms that one shadow map, one eclipse and the ring are in the key, since the uniforms
    // read below exist only in a program composed with them.
    ASSERT_EQ(rc->currentShaderKey() & (Bits::ShadowMapMask | Bits::EclipseShadowMask | Bits::RingShadow),
        (1u << Bits::ShadowMapShift) | (1u << Bits::EclipseShadowShift) | Bits::RingShadow);
    EXPECT_TRUE(uniformMatrix(*program, "eclipseShadowMatrix[0]").isApprox(eclipseMatrix * modelView, 1e-5f));
    EXPECT_TRUE(uniformMatrix(*program, "shadowMatrix[0]").isApprox(shadowMatrix * modelView, 1e-5f));
    EXPECT_TRUE(uniformMatrix(*program, "ringShadowMatrix[0]").isApprox(ringMatrix * modelView, 1e-5f));
    EXPECT_EQ(uniformValues(*program, "ringShadowRadii[0]", 2), (std::vector<float> { 0.5f, 2.0f }));
    EXPECT_EQ(uniformValues(*program, "eclipseShadowSlopes[0]", 2), (std::vector<float> { -0.1f, 0.2f }));
    // The scale of 3 makes object-space squared distances 9 times smaller, so the attenuation
    // grows from 0.25 to 2.25 to give the same falloff.
    EXPECT_NEAR(uniformValues(*program, "lightAttenuation[1]", 1)[0], 0.25f * 9.0f, 1e-5f);
    // The distant light, given in the model-view's coordinates, arrives as a
    // unit direction in object axes.
    const Eigen::Vector3f towardsLight = Eigen::Vector3f::UnitZ();
    const std::vector<float> direction = uniformValues(*program, "lightPosition[0]", 3);
    EXPECT_TRUE(Eigen::Vector3f(direction[0], direction[1], direction[2]).isApprox(towardsLight, 1e-4f));
    // Samplers whose textures are absent still sit on their own units.
    EXPECT_EQ(samplerUnit(*program, "shadowTex0"), 4);
    EXPECT_EQ(samplerUnit(*program, "shadowCubeMap0"), 5);
    EXPECT_EQ(samplerUnit(*program, "ringShadowTex"), 11);
}

// Follows one eclipse matrix across a change of program: composed, then a caller's own, then
// composed again. The caller's program must be left alone, and the composed one must catch up with
// what changed meanwhile.
TEST_F(RenderContextLightingTest, ShadowUniformsWaitForAComposedProgram)
{
    ContextPtr rc = createContext();
    ASSERT_TRUE(rc);
    const Square square(withNormals());
    rc->setLight(0, light(tavril::DistantLight, Eigen::Vector3f(0.0f, 0.0f, 100.0f)));
    rc->setActiveLightCount(1);
    rc->setEclipseShadowCount(1);
    const Eigen::Matrix4f first = Eigen::Matrix4f::Identity() * 2.0f;
    rc->setEclipseShadow(0, first, -0.1f, 0.1f);
    square.draw(*rc, colored(Spectrum(0.5f, 0.5f, 0.5f)));
    GLShaderProgram* composed = rc->currentProgram();
    ASSERT_NE(composed, nullptr);

    // A caller's program with a uniform of the same name receives nothing.
    const CountedPtr<GLShaderProgram> custom = GLShaderProgram::createShaderProgram(
        "uniform mat4 eclipseShadowMatrix[1];\n"
        "void main() { gl_Position = eclipseShadowMatrix[0] * ftransform(); }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(custom);
    rc->setCustomShader(custom.get());
    // Moving the model-view makes the matrix in the composed program out of date while the custom
    // one is active. The two calls after it then give the context a chance to write shadow
    // uniforms to the wrong program.
    rc->translateModelView(Eigen::Vector3f(0.0f, 0.0f, 1.0f));
    rc->validateState();
    rc->setShadowUniforms();
    // GL sets uniforms to zero at linking, so a zero matrix means nothing was written to it.
    EXPECT_TRUE(uniformMatrix(*custom, "eclipseShadowMatrix[0]").isZero());

    // Back on the composed program, the moved model-view reaches it.
    rc->disableCustomShader();
    // Binds and draws without binding the material again, so the same key and the same program
    // should come back.
    square.bind(*rc);
    rc->drawPrimitives(DrawBatch(DrawBatch::TriangleFan, 2, 0));
    rc->unbindVertexData();
    EXPECT_EQ(rc->currentProgram(), composed);
    // The expected matrix uses the model-view as it is now. The one uploaded by the first draw
    // differs by the move of 1 along z and would fail.
    EXPECT_TRUE(uniformMatrix(*composed, "eclipseShadowMatrix[0]").isApprox(first * rc->modelview(), 1e-6f));
}
