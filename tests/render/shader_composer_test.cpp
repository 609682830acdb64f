/*
 * Checks composed GLSL programs against a live GL context, by drawing with them and reading pixels
 * back, or by inspecting the generated source, the debug log and the linked program. The drawing
 * tests bind a float target, load uniforms or matrices, draw one quad and compare single texels
 * with values worked out on the CPU. The composer is reached through static calls, so its cache
 * and generator override are state shared between tests, and the fixture resets both after each
 * one. Tests that install an override must do so before asking for the key it is to serve.
 */
#include "tavril/render/shader_composer.h"

#include "tavril/render/gl_shader_program.h"
#include "tavril/render/render_context.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"

#include <cmath>
#include <array>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using tavril::GLShaderProgram;
using tavril::ShaderComposer;
using tavril::ShaderKey;
using testsupport::DebugLogCapture;
using testsupport::readFloatPixel;

namespace {

// Sizes the target, the blur's source texture and the blur's size uniforms alike, so one source
// texel lands on one target pixel.
constexpr int TargetSize = 16;

// A 16 x 16 RGBA32F colour target, bound for drawing and reading while it exists.
class FloatTarget {
public:
    FloatTarget()
    {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, TargetSize, TargetSize, 0, GL_RGBA, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffersEXT(1, &m_framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_texture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, TargetSize, TargetSize);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Pixels a draw misses read back as 0 in all four channels, alpha included, so the
        // expected alpha of 1 also shows that the quad was drawn.
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~FloatTarget()
    {
        // Returns drawing to the default framebuffer, and the framebuffer goes before the texture
        // attached to it.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &m_framebuffer);
        glDeleteTextures(1, &m_texture);
    }
    // A copy would hold the same GL names and delete them a second time.
    FloatTarget(const FloatTarget&) = delete;
    FloatTarget& operator=(const FloatTarget&) = delete;

    // Queries whichever framebuffer is bound, not m_framebuffer by name, so call it while this
    // target is still the bound one.
    bool complete() const { return glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT; }

private:
    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
};

// Fills the target when the matrices leave x and y unchanged. Texture coordinates run from 0 to 1
// across it, so pixel 8 of 16 samples at 8.5 / 16, the centre of texel 8.
void drawQuad(float z)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, z);
    glEnd();
}

class ShaderComposerTest : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        // An override left in place would supply the source for keys requested by the next test.
        ShaderComposer::setGeneratorOverride(nullptr);
        ShaderComposer::releaseAll();
    }
};

} // namespace

TEST_F(ShaderComposerTest, MomentsProgramWritesDistanceInMetres)
{
    FloatTarget target;
    ASSERT_TRUE(target.complete());
    GLShaderProgram* program = ShaderComposer::cameraDistanceProgram(ShaderComposer::MomentsDistance);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(ShaderComposer::cameraDistanceProgram(ShaderComposer::MomentsDistance), program) << "cached";

    // A square 5 km in front of the light, seen through an orthographic box.
    glMatrixMode(GL_PROJECTION);
    // glOrtho and glTranslatef multiply the current matrix, so the numbers below need both
    // matrices to start as identity.
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -5.0f);
    glUseProgramObjectARB(program->handle());
    drawQuad(0.0f);
    glUseProgramObjectARB(0);

    const int centre = TargetSize / 2;
    // Pixel 8 has its centre at 8.5 / 16 * 2 - 1 = 0.0625 in x and y. The distance is then 1000 *
    // sqrt(2 * 0.0625^2 + 25), about 5000.78 m. The tolerance of about 0.05 m is tight enough to
    // reject plain depth, which would give 5000.
    const double offset = (centre + 0.5) / TargetSize * 2.0 - 1.0;
    const double distance = 1000.0 * std::sqrt(2.0 * offset * offset + 25.0);
    const std::array<float, 4> moments = readFloatPixel(centre, centre);
    EXPECT_NEAR(moments[0], distance, distance * 1e-5);
    EXPECT_NEAR(moments[1], distance * distance, distance * distance * 1e-4);
    EXPECT_EQ(moments[2], 0.0f);
    EXPECT_EQ(moments[3], 1.0f);

    EXPECT_EQ(ShaderComposer::cameraDistanceProgram(7), nullptr) << "no other kinds";
}

TEST_F(ShaderComposerTest, BlurSpreadsAnImpulseByItsWeights)
{
    // One bright texel at (8, 8) of a 16 x 16 float texture.
    std::vector<float> impulse(TargetSize * TargetSize * 4, 0.0f);
    const int centre = TargetSize / 2;
    for (int c = 0; c < 4; ++c) {
        // Row 8, column 8 starts at float (8 * 16 + 8) * 4 = 544, and all four channels are set.
        impulse[std::size_t((centre * TargetSize + centre) * 4 + c)] = 1.0f;
    }
    GLuint source = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, TargetSize, TargetSize, 0, GL_RGBA, GL_FLOAT, impulse.data());

    GLShaderProgram* program = ShaderComposer::blurProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(ShaderComposer::blurProgram(), program);
    // Indexed by distance from the centre texel. Both sides together give 0.5 + 2 * (0.2 + 0.05) =
    // 1, so the blur keeps total brightness.
    const float weights[3] = { 0.5f, 0.2f, 0.05f };
    for (int pass : { 0, 1 }) {
        // A fresh, cleared target for each pass. Both passes read the original impulse, not each
        // other's output, so each direction is tested alone.
        FloatTarget target;
        ASSERT_TRUE(target.complete());
        // Must follow the target's construction, which leaves texture 0 bound.
        glBindTexture(GL_TEXTURE_2D, source);
        glUseProgramObjectARB(program->handle());
        // GL uniform calls act on the program in use, so these stay between the two
        // glUseProgramObjectARB calls. The value 0 is a texture unit, not a texture name.
        program->setUniformInt("textureBase", 0);
        program->setUniformInt("textureWidth", TargetSize);
        program->setUniformInt("textureHeight", TargetSize);
        program->setUniformInt("pass", pass);
        program->setUniformFloatArray("weight", 3, weights);
        drawQuad(0.0f);
        glUseProgramObjectARB(0);

        // Pass 0 spreads along columns (vertically), pass 1 along rows.
        for (int step = -3; step <= 3; ++step) {
            const int x = pass == 0 ? centre : centre + step;
            const int y = pass == 0 ? centre + step : centre;
            // Steps of 3 lie just past the last weight and must stay black. In pass 0, step -2
            // reads (8, 6) and expects 0.05; in pass 1, step 3 reads (11, 8) and expects 0.
            const float expected = std::abs(step) < 3 ? weights[std::abs(step)] : 0.0f;
            EXPECT_FLOAT_EQ(readFloatPixel(x, y)[0], expected) << "pass " << pass << " step " << step;
        }
        EXPECT_EQ(readFloatPixel(pass == 0 ? centre + 1 : centre, pass == 0 ? centre : centre + 1)[0], 0.0f)
            << "pass " << pass << " blurs one direction only";
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &source);
}

TEST_F(ShaderComposerTest, FailingKeyIsReportedOnceAndRemembered)
{
    const ShaderKey key = 0x12345670;
    // The generator reports success and its vertex shader is valid, so the failure has to come
    // from compiling the fragment shader.
    ShaderComposer::setGeneratorOverride([](ShaderKey, std::ostream& vertex, std::ostream& fragment) {
        vertex << "void main() { gl_Position = ftransform(); }\n";
        fragment << "void main() { gl_FragColor = undeclaredColour; }\n";
        return true;
    });
    DebugLogCapture log;
    EXPECT_EQ(ShaderComposer::getShader(key), nullptr);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u) << log.text();
    EXPECT_EQ(messages[0], "Error creating fragment shader:");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(messages[1].rfind("Error message(s):\n", 0), 0u);
    EXPECT_NE(messages[1].find("undeclaredColour"), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2].rfind("Shader source:\n", 0), 0u);
    EXPECT_NE(messages[2].find("gl_FragColor = undeclaredColour"), std::string::npos);
    // The key's varyings come before the generator's text.
    EXPECT_NE(messages[2].find("varying vec2 texCoord;"), std::string::npos) << "bits 4-7 add texCoord";

    log.clear();
    // Composing the key again would log the compile error again, so an empty log shows that the
    // failure was remembered.
    EXPECT_EQ(ShaderComposer::getShader(key), nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ShaderComposerTest, KeysWithoutAGeneratorFailWithOneLine)
{
    for (ShaderKey key : { ShaderKey(tavril::ShaderKeyBits::DiffuseModel), ShaderKey(tavril::ShaderKeyBits::ParticulateModel) }) {
        // Constructed inside the loop so that the count of one message applies to each key
        // separately.
        DebugLogCapture log;
        EXPECT_EQ(ShaderComposer::getShader(key), nullptr);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_NE(log.messages()[0].find(key == 3 ? "particulate" : "lit"), std::string::npos) << log.text();
    }
}

TEST_F(ShaderComposerTest, UnlitProgramsTakeTheirTextureWholeOrAlphaOnly)
{
    namespace Bits = tavril::ShaderKeyBits;
    struct Case {
        ShaderKey key;
        const char* wanted;
        const char* unwanted;
    };
    // The unwanted text is what the opposite texture mode would emit. The ".a" keeps the
    // alpha-only line from matching "fragColor *= texture2D". The colour-only key must not mention
    // the sampler at all.
    const Case cases[] = {
        { Bits::BaseTexture, "fragColor *= texture2D(diffuseTex, texCoord);", "fragColor.a *=" },
        { Bits::BaseTexture | Bits::AlphaTexture, "fragColor.a *= texture2D(diffuseTex, texCoord).a;",
            "fragColor *= texture2D" },
        { Bits::VertexColors, "fragColor *= vertexColor;", "diffuseTex" },
    };
    for (const Case& c : cases) {
        std::ostringstream vertex;
        std::ostringstream fragment;
        ASSERT_TRUE(ShaderComposer::writeUnlitProgram(c.key, vertex, fragment));
        EXPECT_NE(fragment.str().find(c.wanted), std::string::npos) << fragment.str();
        EXPECT_EQ(fragment.str().find(c.unwanted), std::string::npos) << fragment.str();
        // Matching text does not prove valid GLSL, so the same key is also compiled and linked.
        GLShaderProgram* program = ShaderComposer::getShader(c.key);
        ASSERT_NE(program, nullptr) << c.key;
        EXPECT_TRUE(program->isLinked());
    }
}

TEST_F(ShaderComposerTest, NormalMapKeysBindTangentsToTheContextsIndex)
{
    namespace Bits = tavril::ShaderKeyBits;
    // The tangent feeds texCoord, which the fragment shader reads. Otherwise the linker could drop
    // the attribute as inactive and its location would be -1. Neither source declares texCoord, so
    // the declaration must come from the key's varyings.
    ShaderComposer::setGeneratorOverride([](ShaderKey, std::ostream& vertex, std::ostream& fragment) {
        vertex << "attribute vec3 tavril_Tangent;\n"
                  "void main() { texCoord = tavril_Tangent.xy; gl_Position = ftransform(); }\n";
        fragment << "void main() { gl_FragColor = vec4(texCoord, 0.0, 1.0); }\n";
        return true;
    });
    GLShaderProgram* program = ShaderComposer::getShader(Bits::DiffuseModel | Bits::NormalTexture);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(glGetAttribLocationARB(program->handle(), "tavril_Tangent"), tavril::RenderContext::TangentAttributeIndex);
}

TEST_F(ShaderComposerTest, ReleasedCachesComposeAgain)
{
    GLShaderProgram* before = ShaderComposer::getShader(tavril::ShaderKeyBits::BaseTexture);
    ASSERT_NE(before, nullptr);
    // Copied out now because the program object is not to be touched after the release.
    const GLhandleARB handle = before->handle();
    // Releases through the context rather than the composer, so this also checks that the
    // context's release reaches the composer's cache.
    tavril::RenderContext::releaseAll();
    EXPECT_EQ(glIsProgram(handle), GL_FALSE) << "the program went with the caches";
    GLShaderProgram* after = ShaderComposer::getShader(tavril::ShaderKeyBits::BaseTexture);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isLinked());
    // The old and new handles are not compared, since GL may reuse a deleted name.
    EXPECT_EQ(glIsProgram(after->handle()), GL_TRUE);
    EXPECT_NE(ShaderComposer::blurProgram(), nullptr);
}
