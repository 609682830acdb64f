/*
 * Checks shader compiling, program linking, uniform upload and the ownership of shaders by
 * programs. Most tests build a program from source strings, make it current, set uniforms through
 * the wrapper and then ask GL what the program holds, so that a value kept only on the C++ side
 * would not pass. Making the program current comes first, because GL uniform calls act on the
 * current program. The later tests drive the shader and program objects step by step, to pin down
 * what a refused or repeated call leaves behind.
 */
#include "tavril/render/gl_shader_program.h"

#include "tavril/render/gl_shader.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"

#include <functional>
#include <vector>

using tavril::CountedPtr;
using tavril::GLShader;
using tavril::GLShaderProgram;
using tavril::makeCounted;
using testsupport::DebugLogCapture;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

// Ignores the matrices, so vertex positions are clip coordinates directly.
const char* const kPassThroughVertex = "void main() { gl_Position = gl_Vertex; }\n";
const char* const kSolidFragment = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";

// Reads a float uniform back from GL. GL writes as many floats as the uniform's type has, whatever
// the count says, so a count that is too small would overrun the vector: a vec3 needs 3 and a mat4
// needs 16. A name such as "fa[2]" reads that one element.
std::vector<float> uniformValues(const GLShaderProgram& program, const char* name, int count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    glGetUniformfvARB(program.handle(), glGetUniformLocationARB(program.handle(), name), values.data());
    return values;
}

} // namespace

using GLShaderProgramTest = testsupport::GLTest;

TEST_F(GLShaderProgramTest, SolidQuadReadsBackExactly)
{
    DebugLogCapture log;
    CountedPtr<GLShaderProgram> program = GLShaderProgram::createShaderProgram(kPassThroughVertex, kSolidFragment);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isLinked());
    EXPECT_TRUE(log.messages().empty()) << log.text();

    // Must come before the setter below, which acts on the current program.
    glUseProgramObjectARB(program->handle());
    // Multiples of 1/255 land exactly on 8-bit values.
    program->setUniformVec4("color", Eigen::Vector4f(51, 102, 204, 255) / 255.0f);
    // Covers pixels 64..191 of the 256 × 256 target.
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glUseProgramObjectARB(0);

    // 65 and 190 lie one pixel inside the quad's edges. The second read mirrors y (65 pairs with
    // 190), so the two diagonals together reach near all four corners.
    for (int xy : { 65, 128, 190 }) {
        EXPECT_EQ(readPixel(xy, xy), (Rgba { 51, 102, 204, 255 })) << xy;
        EXPECT_EQ(readPixel(xy, 255 - xy), (Rgba { 51, 102, 204, 255 })) << xy;
    }
    // Left of the quad and above it; both expect the target's cleared value of zero.
    EXPECT_EQ(readPixel(10, 128), (Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(readPixel(128, 250), (Rgba { 0, 0, 0, 0 }));
    // GL keeps an error until it is asked for, so this one check covers the calls made before it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLShaderProgramTest, UniformSettersReachTheProgram)
{
    // Every uniform feeds the output colour. A linker may drop one that has no effect, and then it
    // would have no location to set or read.
    const char* const fragment = R"(
        uniform float f; uniform int i; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;
        uniform mat3 m3; uniform mat4 m4;
        uniform float fa[3]; uniform vec2 v2a[2]; uniform vec3 v3a[2]; uniform mat4 m4a[2];
        void main() {
            gl_FragColor = vec4(f + float(i)) + vec4(v2, v2) + vec4(v3, 1.0) + v4 + vec4(m3 * v3, 0.0) + m4 * v4
                + vec4(fa[0] + fa[1] + fa[2]) + vec4(v2a[0], v2a[1]) + vec4(v3a[0] + v3a[1], 0.0)
                + m4a[0] * v4 + m4a[1] * v4;
        })";
    CountedPtr<GLShaderProgram> program = GLShaderProgram::createShaderProgram(kPassThroughVertex, fragment);
    ASSERT_NE(program, nullptr);
    glUseProgramObjectARB(program->handle());

    // Entry (r, c) of each matrix is distinct, so a transposed upload shows.
    Eigen::Matrix3f m3;
    // The comma initializer fills row by row, but Eigen stores columns first, so m3.data() starts
    // 1, 4, 7. The expected values below are taken from data() for that reason.
    m3 << 1, 2, 3, 4, 5, 6, 7, 8, 9;
    Eigen::Matrix4f m4;
    for (int k = 0; k < 16; ++k) {
        // Row k / 4, column k % 4: k = 6 puts 7 at (1, 2).
        m4(k / 4, k % 4) = static_cast<float>(k + 1);
    }
    // Differs from m4, so reading back the second array element cannot pass by finding the first.
    const Eigen::Matrix4f m4Next = m4 * 2.0f;
    // The array setter takes one flat run of floats: 16 for m4, followed by 16 for m4Next.
    std::vector<float> m4Array(m4.data(), m4.data() + 16);
    m4Array.insert(m4Array.end(), m4Next.data(), m4Next.data() + 16);

    program->setUniformFloat("f", 1.5f);
    program->setUniformInt("i", 7);
    program->setUniformVec2("v2", Eigen::Vector2f(1, 2));
    program->setUniformVec3("v3", Eigen::Vector3f(3, 4, 5));
    program->setUniformVec4("v4", Eigen::Vector4f(6, 7, 8, 9));
    program->setUniformMat3("m3", m3);
    program->setUniformMat4("m4", m4);
    const float fa[] = { 0.25f, 0.5f, 0.75f };
    // The count is in array elements, not floats: 3 here, but 2 for the four floats of v2a and the
    // six of v3a.
    program->setUniformFloatArray("fa", 3, fa);
    const float v2a[] = { 1, 2, 3, 4 };
    program->setUniformVec2Array("v2a", 2, v2a);
    const float v3a[] = { 5, 6, 7, 8, 9, 10 };
    program->setUniformVec3Array("v3a", 2, v3a);
    program->setUniformMat4Array("m4a", 2, m4Array.data());
    program->setUniformFloat("absent", 3.0f); // ignored

    struct Case {
        const char* name;
        std::vector<float> expected;
    };
    // Arrays are checked at a late element, which shows that more than the first one was sent.
    const Case cases[] = {
        { "f", { 1.5f } },
        { "v2", { 1, 2 } },
        { "v3", { 3, 4, 5 } },
        { "v4", { 6, 7, 8, 9 } },
        { "m3", std::vector<float>(m3.data(), m3.data() + 9) },
        { "m4", std::vector<float>(m4.data(), m4.data() + 16) },
        { "fa[0]", { 0.25f } },
        { "fa[2]", { 0.75f } },
        { "v2a[1]", { 3, 4 } },
        { "v3a[1]", { 8, 9, 10 } },
        { "m4a[1]", std::vector<float>(m4Next.data(), m4Next.data() + 16) },
    };
    for (const Case& c : cases) {
        // The length of the expected list doubles as the component count, so each row must list
        // every component of its uniform.
        EXPECT_EQ(uniformValues(*program, c.name, static_cast<int>(c.expected.size())), c.expected) << c.name;
    }
    // Read apart from the table because the helper fetches floats.
    GLint i = 0;
    glGetUniformivARB(program->handle(), glGetUniformLocationARB(program->handle(), "i"), &i);
    EXPECT_EQ(i, 7);
    glUseProgramObjectARB(0);
}

// Sampler units are set at every material bind: an int that already holds
// the value is not sent again.
TEST_F(GLShaderProgramTest, RepeatedIntValuesAreNotSentAgain)
{
    CountedPtr<GLShaderProgram> program = GLShaderProgram::createShaderProgram(
        kPassThroughVertex, "uniform int i; void main() { gl_FragColor = vec4(float(i)); }");
    ASSERT_NE(program, nullptr);
    glUseProgramObjectARB(program->handle());
    const GLint location = glGetUniformLocationARB(program->handle(), "i");
    // Asks GL each time, so it sees what the program really holds and not what the wrapper
    // remembers.
    const auto current = [&] {
        GLint value = 0;
        glGetUniformivARB(program->handle(), location, &value);
        return value;
    };

    program->setUniformInt("i", 7);
    EXPECT_EQ(current(), 7);
    // Behind the object's back: the same value again is taken as still there.
    glUniform1iARB(location, 3);
    program->setUniformInt("i", 7);
    // Still 3: the setter compared 7 with the last value it had sent, found them equal and made no
    // GL call.
    EXPECT_EQ(current(), 3);
    // 8 differs from the remembered 7, so this one is sent and replaces the 3.
    program->setUniformInt("i", 8);
    EXPECT_EQ(current(), 8);
    program->setUniformInt("absent", 1); // ignored
    EXPECT_EQ(current(), 8);
    glUseProgramObjectARB(0);
}

TEST_F(GLShaderProgramTest, SamplerUnitsAreAssignedOncePerProgram)
{
    // Both samplers are sampled in main, so the linker keeps both.
    CountedPtr<GLShaderProgram> program = GLShaderProgram::createShaderProgram(kPassThroughVertex,
        "uniform sampler2D a; uniform sampler2D b;"
        "void main() { gl_FragColor = texture2D(a, vec2(0.5)) + texture2D(b, vec2(0.5)); }");
    ASSERT_NE(program, nullptr);
    glUseProgramObjectARB(program->handle());
    // Starts at −1, which is no texture unit, so a query that writes nothing cannot be taken for
    // unit 0.
    const auto unitOf = [&](const char* name) {
        GLint unit = -1;
        glGetUniformivARB(program->handle(), glGetUniformLocationARB(program->handle(), name), &unit);
        return unit;
    };

    // The unknown name sits between the two real ones: it must be skipped without stopping the
    // entries after it.
    const tavril::SamplerUnit units[] = { { "a", 3 }, { "absent", 4 }, { "b", 5 } };
    program->assignSamplerUnits(units, 3);
    EXPECT_EQ(unitOf("a"), 3);
    EXPECT_EQ(unitOf("b"), 5);
    const tavril::SamplerUnit others[] = { { "a", 7 } };
    // A second call changes nothing, even with a different unit for a known sampler.
    program->assignSamplerUnits(others, 1);
    EXPECT_EQ(unitOf("a"), 3) << "assigned already";
    glUseProgramObjectARB(0);
}

TEST_F(GLShaderProgramTest, CreateShaderProgramReportsWhatFailed)
{
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        bool created;
        // Only the start of each message is compared, since the rest is the driver's own wording.
        std::vector<std::string> messagePrefixes;
    };
    const Case cases[] = {
        { "vertex syntax error", "void main() { gl_Position = ; }", kSolidFragment, false,
            { "Error creating vertex shader:", "Error message(s):\n" } },
        { "fragment syntax error", kPassThroughVertex, "void main() { gl_FragColor = vec4(1.0) }", false,
            { "Error creating fragment shader:", "Error message(s):\n" } },
        // Each shader compiles; the program has no vertex main.
        { "link error", "void helper() { gl_Position = gl_Vertex; }", kSolidFragment, false,
            { "Error linking shader program:", "Error message(s):\n" } },
        // The compiler warns about the unknown extension and still succeeds.
        { "vertex warning", "#extension GL_ORRELIS_unknown : warn\nvoid main() { gl_Position = gl_Vertex; }",
            kSolidFragment, true, { "Vertex shader compile messages:\n" } },
    };
    for (const Case& c : cases) {
        DebugLogCapture log;
        CountedPtr<GLShaderProgram> program = GLShaderProgram::createShaderProgram(c.vertex, c.fragment);
        EXPECT_EQ(program != nullptr, c.created) << c.what;
        const std::vector<std::string> messages = log.messages();
        // Fatal on a mismatch, because the loop below indexes both lists with the same k.
        ASSERT_EQ(messages.size(), c.messagePrefixes.size()) << c.what << ":\n" << log.text();
        for (std::size_t k = 0; k < messages.size(); ++k) {
            // rfind with position 0 can match only at the start of the string, so a result of 0
            // means that the message begins with the prefix.
            EXPECT_EQ(messages[k].rfind(c.messagePrefixes[k], 0), 0u) << c.what << ": " << messages[k];
        }
        // Every diagnostic carries the driver's log text after its heading.
        EXPECT_GT(messages.back().size(), c.messagePrefixes.back().size()) << c.what;
    }
}

TEST_F(GLShaderProgramTest, ShaderCompilesOnce)
{
    auto shader = makeCounted<GLShader>(GLShader::VertexShader);
    EXPECT_EQ(shader->className(), "GLShader");
    ASSERT_TRUE(shader->compile(kPassThroughVertex));
    EXPECT_TRUE(shader->compileLog().empty());
    const GLhandleARB handle = shader->handle();
    // The second compile is refused rather than tried: it returns false, yet the shader stays
    // compiled, with the same handle and an empty log from the first call.
    EXPECT_FALSE(shader->compile("this is not GLSL"));
    EXPECT_TRUE(shader->isCompiled());
    EXPECT_EQ(shader->handle(), handle);
    EXPECT_TRUE(shader->compileLog().empty());

    auto broken = makeCounted<GLShader>(GLShader::FragmentShader);
    EXPECT_FALSE(broken->compile("this is not GLSL"));
    EXPECT_FALSE(broken->isCompiled());
    EXPECT_FALSE(broken->compileLog().empty());

    // 2 is neither shader type, so even valid source is refused and no GL object is made.
    auto unknown = makeCounted<GLShader>(2);
    EXPECT_FALSE(unknown->compile(kPassThroughVertex));
    EXPECT_EQ(unknown->handle(), 0u);
}

// Adds what a link needs one piece at a time and expects a refusal at each stage. The link log and
// the debug log both stay empty, so these refusals are plain false returns with no report.
TEST_F(GLShaderProgramTest, LinkNeedsTwoCompiledShaders)
{
    auto vertex = makeCounted<GLShader>(GLShader::VertexShader);
    ASSERT_TRUE(vertex->compile(kPassThroughVertex));
    auto uncompiled = makeCounted<GLShader>(GLShader::FragmentShader);

    DebugLogCapture log;
    auto program = makeCounted<GLShaderProgram>();
    EXPECT_EQ(program->className(), "GLShaderProgram");
    EXPECT_FALSE(program->link()); // no shaders
    ASSERT_TRUE(program->addShader(vertex));
    EXPECT_FALSE(program->link()); // no fragment shader
    ASSERT_TRUE(program->addShader(uncompiled));
    EXPECT_FALSE(program->link()); // fragment shader not compiled
    EXPECT_FALSE(program->isLinked());
    EXPECT_TRUE(program->linkLog().empty());
    EXPECT_TRUE(log.messages().empty());

    // A shader of unknown type is turned away without disturbing the vertex shader already held.
    EXPECT_FALSE(program->addShader(makeCounted<GLShader>(5)));
    EXPECT_EQ(program->vertexShader(), vertex.get());
}

TEST_F(GLShaderProgramTest, ProgramHoldsItsShadersAndBindsAttributes)
{
    auto vertex = makeCounted<GLShader>(GLShader::VertexShader);
    ASSERT_TRUE(vertex->compile("attribute vec4 corner;\nvoid main() { gl_Position = corner; }\n"));
    auto fragment = makeCounted<GLShader>(GLShader::FragmentShader);
    ASSERT_TRUE(fragment->compile(kSolidFragment));
    // Left uncompiled on purpose: adding a shader does not require it to be compiled, only linking
    // does.
    auto replaced = makeCounted<GLShader>(GLShader::FragmentShader);

    auto program = makeCounted<GLShaderProgram>();
    ASSERT_TRUE(program->addShader(vertex));
    EXPECT_TRUE(program->addShader(vertex)); // the same shader again changes nothing
    // One reference is the local pointer's and one is the program's. Adding the shader a second
    // time must not take a third.
    EXPECT_EQ(vertex->refCount(), 2);
    ASSERT_TRUE(program->addShader(replaced));
    ASSERT_TRUE(program->addShader(fragment));
    EXPECT_EQ(replaced->refCount(), 1); // released by the slot
    EXPECT_EQ(program->fragmentShader(), fragment.get());

    // GL applies a bound attribute location at link time, so this has to come before link().
    program->bindAttribute("corner", 5);
    ASSERT_TRUE(program->link()) << program->linkLog();
    EXPECT_EQ(glGetAttribLocationARB(program->handle(), "corner"), 5);

    // Drops the last reference to the program, which must give up its hold on both shaders; the
    // counts return to the local pointers alone.
    program.reset();
    EXPECT_EQ(vertex->refCount(), 1);
    EXPECT_EQ(fragment->refCount(), 1);
}
