/*
 * Exercises vertex storage in its two forms, a GL buffer object and plain client memory, and
 * checks that both hold and draw the same vertices. The helpers at the top read a buffer back
 * through GL, draw a triangle from either storage, and produce capabilities with buffer objects
 * switched off, which steers VertexBuffer::create to client memory. Tests that expect failures
 * compare the captured log and the GL errors with exact messages, so the order of calls and the
 * clearing of the log matter. GL binding state is shared by everything here, and the helpers leave
 * GL_ARRAY_BUFFER unbound when they return.
 */
#include "tavril/render/vertex_buffer.h"

#include "tavril/render/gl_vertex_buffer.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scoped_gl_capabilities.h"

#include <cstring>
#include <vector>

using tavril::CountedPtr;
using tavril::GLBufferObject;
using tavril::GLCapabilities;
using tavril::GLVertexBuffer;
using tavril::makeCounted;
using tavril::VertexBuffer;
using testsupport::DebugLogCapture;
using testsupport::ExpectedGLErrors;
using testsupport::ScopedGLCapabilities;

namespace {

// Changes a copy, so the current capabilities stay as they are until a ScopedGLCapabilities is
// given the result.
GLCapabilities withoutBufferObjects()
{
    GLCapabilities capabilities = GLCapabilities::current();
    capabilities.bufferObjects = false;
    return capabilities;
}

// Reads the first count floats back from GL itself, not through map. The buffer must be unmapped
// and hold at least that many floats, or GL refuses the read. The target ends up bound to 0, so a
// test that cares about the current binding has to query it before calling this.
std::vector<float> bufferContents(const GLBufferObject& buffer, std::size_t count)
{
    std::vector<float> values(count);
    glBindBuffer(buffer.target(), buffer.handle());
    glGetBufferSubData(buffer.target(), 0, static_cast<GLsizeiptr>(count * sizeof(float)), values.data());
    glBindBuffer(buffer.target(), 0);
    return values;
}

// Draws one triangle from the buffer's vertices (x, y, z floats), bound the
// way its storage needs.
std::vector<std::uint8_t> drawTriangle(VertexBuffer& buffer)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The last argument of glVertexPointer changes meaning with the binding: with a buffer bound
    // it is a byte offset, so nullptr means the start of the buffer; with none bound it is an
    // address in client memory.
    if (buffer.glBuffer()) {
        buffer.glBuffer()->bind();
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    } else {
        glVertexPointer(3, GL_FLOAT, 0, buffer.clientMemory());
    }
    glColor4ub(200, 100, 50, 255);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A buffer left bound would make the next client memory draw treat its address as an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return testsupport::readPixels(0, 0, testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
}

// Nine tightly packed floats, which is what the stride of 0 in drawTriangle stands for.
const float kTriangle[] = { -0.8f, -0.7f, 0.0f, 0.9f, -0.2f, 0.0f, -0.1f, 0.85f, 0.0f };

} // namespace

using VertexBufferTest = testsupport::GLTest;

TEST_F(VertexBufferTest, BufferObjectAndClientMemoryDrawTheSamePixels)
{
    // Created before the capabilities are overridden below, since the storage is chosen at
    // creation.
    CountedPtr<VertexBuffer> inGL = VertexBuffer::create(sizeof(kTriangle), VertexBuffer::StaticDraw, kTriangle);
    ASSERT_NE(inGL, nullptr);
    ASSERT_NE(inGL->glBuffer(), nullptr);
    EXPECT_EQ(inGL->clientMemory(), nullptr);
    const std::vector<std::uint8_t> fromGL = drawTriangle(*inGL);

    ScopedGLCapabilities noBuffers(withoutBufferObjects());
    // Without initial data the storage still exists at full size and is filled through map.
    CountedPtr<VertexBuffer> inClient = VertexBuffer::create(sizeof(kTriangle), VertexBuffer::StaticDraw, nullptr);
    ASSERT_NE(inClient, nullptr);
    EXPECT_EQ(inClient->glBuffer(), nullptr);
    void* storage = inClient->map(true);
    // Mapping client memory hands out the storage itself, so the memcpy writes straight into what
    // is drawn.
    ASSERT_EQ(storage, inClient->clientMemory());
    std::memcpy(storage, kTriangle, sizeof(kTriangle));
    EXPECT_TRUE(inClient->unmap());
    const std::vector<std::uint8_t> fromClient = drawTriangle(*inClient);

    EXPECT_TRUE(fromGL == fromClient);
    // The triangle covers the centre and leaves the corners clear.
    const std::size_t centre = (128 * 256 + 128) * 4;
    // Pixel (128, 128) in rows of 256 pixels of four bytes starts at byte 131584; the next byte is
    // its green. Byte 0 is the red of the corner pixel.
    EXPECT_EQ(fromGL[centre], 200);
    EXPECT_EQ(fromGL[centre + 1], 100);
    EXPECT_EQ(fromGL[0], 0);
}

// Asks GL which usage it recorded for each VertexBuffer value. The values 42 and -1 must fall back
// to GL_STATIC_DRAW and still give a valid buffer.
TEST_F(VertexBufferTest, UsageValuesMapToGLUsages)
{
    struct Case {
        int usage;
        GLenum glUsage;
    };
    const Case cases[] = {
        { VertexBuffer::StaticDraw, GL_STATIC_DRAW },
        { VertexBuffer::StaticRead, GL_STATIC_READ },
        { VertexBuffer::StaticCopy, GL_STATIC_COPY },
        { VertexBuffer::StreamDraw, GL_STREAM_DRAW },
        { VertexBuffer::StreamRead, GL_STREAM_READ },
        { VertexBuffer::StreamCopy, GL_STREAM_COPY },
        { VertexBuffer::DynamicDraw, GL_DYNAMIC_DRAW },
        { VertexBuffer::DynamicRead, GL_DYNAMIC_READ },
        { VertexBuffer::DynamicCopy, GL_DYNAMIC_COPY },
        { 42, GL_STATIC_DRAW },
        { -1, GL_STATIC_DRAW },
    };
    for (const Case& c : cases) {
        CountedPtr<VertexBuffer> buffer = VertexBuffer::create(64, c.usage, nullptr);
        ASSERT_NE(buffer, nullptr);
        ASSERT_TRUE(buffer->glBuffer()->isValid()) << c.usage;
        GLint usage = 0;
        glBindBuffer(GL_ARRAY_BUFFER, buffer->glBuffer()->handle());
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(GLenum(usage), c.glUsage) << "usage " << c.usage;
        EXPECT_EQ(buffer->size(), 64u);
    }
}

TEST_F(VertexBufferTest, MapWritesTheBufferAndRefusesASecondMap)
{
    const float initial[] = { 1, 2, 3, 4 };
    // Built directly rather than through VertexBuffer::create, so the usage is a GL enum here.
    auto buffer = makeCounted<GLVertexBuffer>(sizeof(initial), GL_DYNAMIC_DRAW, initial);
    ASSERT_TRUE(buffer->isValid());
    EXPECT_EQ(buffer->className(), "GLVertexBuffer");
    EXPECT_EQ(bufferContents(*buffer, 4), (std::vector<float> { 1, 2, 3, 4 }));

    DebugLogCapture log;
    // Mapping without discard keeps the contents: only the third float is written, and 1, 2 and 4
    // must survive.
    auto* values = static_cast<float*>(buffer->map(false));
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(buffer->isMapped());
    values[2] = 30.0f;
    EXPECT_EQ(buffer->map(true), nullptr); // already mapped, also with discard
    // The refused second map must leave the first mapping in place, so this unmap still succeeds.
    EXPECT_TRUE(buffer->unmap());
    EXPECT_EQ(log.messages(), (std::vector<std::string> { "Attempted to map an already mapped buffer object." }));
    EXPECT_EQ(bufferContents(*buffer, 4), (std::vector<float> { 1, 2, 30, 4 }));

    log.clear();
    // Unmapping a buffer that isn't mapped is logged but still reports success.
    EXPECT_TRUE(buffer->unmap());
    EXPECT_EQ(log.messages(), (std::vector<std::string> { "Attempted to unmap a buffer that isn't mapped." }));

    // Discarding gives fresh storage of the same size.
    auto* fresh = static_cast<float*>(buffer->map(true));
    // The old contents are gone after a discard, so all four floats are written before any is
    // read.
    ASSERT_NE(fresh, nullptr);
    std::fill(fresh, fresh + 4, 7.0f);
    EXPECT_TRUE(buffer->unmap());
    EXPECT_EQ(bufferContents(*buffer, 4), (std::vector<float> { 7, 7, 7, 7 }));
}

// A buffer that GL rejects must end with handle 0 and one logged message, and later calls on it
// must not touch the buffer bound at the time.
TEST_F(VertexBufferTest, BufferObjectErrorsLeaveAnInvalidBuffer)
{
    struct Case {
        const char* what;
        GLsizeiptr size;
        GLenum usage;
        const char* message;
    };
    const Case cases[] = {
        { "bad usage", 16, 0x1234, "Bad usage for GL buffer object." },
        { "negative size", -16, GL_STATIC_DRAW, "Unknown error initializing GL buffer object." },
    };
    for (const Case& c : cases) {
        DebugLogCapture log;
        ExpectedGLErrors expected;
        // A pending error from earlier calls must not count against the buffer.
        glEnable(0xFFFF);
        auto buffer = makeCounted<GLVertexBuffer>(c.size, c.usage, nullptr);
        EXPECT_FALSE(buffer->isValid()) << c.what;
        EXPECT_EQ(buffer->handle(), 0u) << c.what;
        EXPECT_EQ(log.messages(), (std::vector<std::string> { c.message })) << c.what;
        // One error comes from the glEnable call and one from the rejected buffer.
        EXPECT_EQ(expected.messages().size(), 2u) << c.what;
    }

    // An invalid buffer is never bound, so mapping it cannot reach the
    // buffer that happens to be bound.
    const float bound[] = { 5, 6 };
    auto other = makeCounted<GLVertexBuffer>(sizeof(bound), GL_STATIC_DRAW, bound);
    DebugLogCapture log;
    CountedPtr<GLVertexBuffer> invalid;
    {
        // The inner scope limits the expected errors to the failed creation, while the buffer
        // outlives it.
        ExpectedGLErrors expected;
        invalid = makeCounted<GLVertexBuffer>(16, 0x1234, nullptr);
    }
    // Drops the message logged by the creation, so the comparison below sees just the one from
    // map.
    log.clear();
    other->bind();
    invalid->bind();
    EXPECT_EQ(invalid->map(true), nullptr);
    EXPECT_EQ(log.messages(), (std::vector<std::string> { "Attempted to map an invalid buffer object." }));
    // Queried before bufferContents, which resets the binding to 0.
    GLint stillBound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &stillBound);
    EXPECT_EQ(GLuint(stillBound), other->handle());
    EXPECT_EQ(bufferContents(*other, 2), (std::vector<float> { 5, 6 }));
}

TEST_F(VertexBufferTest, WithoutBufferObjectsVerticesStayInClientMemory)
{
    ScopedGLCapabilities noBuffers(withoutBufferObjects());
    DebugLogCapture log;
    // Constructing the GL class directly fails when the capability is off, whereas
    // VertexBuffer::create below falls back to client memory.
    auto unsupported = makeCounted<GLVertexBuffer>(16, GL_STATIC_DRAW, nullptr);
    EXPECT_FALSE(unsupported->isValid());
    EXPECT_EQ(unsupported->handle(), 0u);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> {
            "Attempted to create GLBufferObject , but vertex_buffer_object extension isn't supported." }));

    const float initial[] = { 1, 2, 3 };
    CountedPtr<VertexBuffer> buffer = VertexBuffer::create(sizeof(initial), VertexBuffer::StreamDraw, initial);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->glBuffer(), nullptr);
    EXPECT_EQ(std::memcmp(buffer->map(false), initial, sizeof(initial)), 0);
    EXPECT_TRUE(buffer->unmap());
}
