#include "tavril/render/geometry_buffer.h"

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_buffer.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using tavril::GeometryBuffer;
using tavril::RenderContext;
using testsupport::readPixel;

namespace {

class GeometryBufferTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        m_rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(m_rc) << quiet.text();
        m_rc->setViewportSize(256, 256);
        m_rc->resetModelView();
        // Model coordinates are window pixels.
        m_rc->setProjection(tavril::ViewProjection::createOrthographic(0.0f, 256.0f, 0.0f, 256.0f, -1.0f, 1.0f));
        m_rc->setVertexInfo(tavril::VertexLayout::PositionLayout());
        tavril::Material white;
        white.diffuse = tavril::Spectrum::White();
        m_rc->bindMaterial(white);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        m_rc.reset();
        RenderContext::releaseAll();
    }

    static bool lit(int x, int y) { return readPixel(x, y)[0] > 128; }

    std::unique_ptr<RenderContext> m_rc;
};

TEST_F(GeometryBufferTest, AFullStripIsDrawnInTwoPartsThatShareNoVertex)
{
    // 262144 bytes hold 21840 vertices. All but the last two sit at C; the
    // strip's last segments go C→A (in the first draw) and A→B, which spans
    // the two draws and so is not drawn.
    const float c[] = { 20.5f, 200.5f };
    const float a[] = { 200.5f, 200.5f };
    const float b[] = { 200.5f, 20.5f };
    {
        GeometryBuffer buffer(*m_rc);
        buffer.beginLineStrip();
        for (int i = 0; i < 21841; ++i) {
            const float* p = i == 21839 ? a : i == 21840 ? b : c;
            buffer.addVertex(p[0], p[1], 0.0f);
        }
        buffer.end();
    }
    EXPECT_TRUE(lit(110, 200));
    EXPECT_FALSE(lit(200, 110));
}

TEST_F(GeometryBufferTest, MismatchedCallsAndShortRuns)
{
    testsupport::DebugLogCapture log;
    GeometryBuffer buffer(*m_rc);
    buffer.end();
    EXPECT_EQ(log.messages(), std::vector<std::string> { "GeometryBuffer: end without begin" });

    // An empty run leaves the buffer unmapped for the next one.
    buffer.beginLines();
    buffer.end();
    // A lone vertex of a segment list draws nothing.
    buffer.beginLines();
    buffer.addVertex(10.5f, 10.5f, 0.0f);
    buffer.end();
    EXPECT_FALSE(lit(10, 10));

    // The second begin is ignored: the run stays a list of separate segments,
    // so the odd third vertex is dropped.
    buffer.beginLines();
    buffer.beginLineStrip();
    buffer.addVertex(20.5, 50.5, 0.0);
    buffer.addVertex(100.5, 50.5, 0.0);
    buffer.addVertex(100.5, 150.5, 0.0);
    buffer.end();
    EXPECT_TRUE(lit(60, 50));
    EXPECT_FALSE(lit(100, 100));
    const std::vector<std::string> expected = { "GeometryBuffer: end without begin", "GeometryBuffer: begin before end" };
    EXPECT_EQ(log.messages(), expected);
}

TEST_F(GeometryBufferTest, VerticesAreDroppedWhileTheBufferCannotBeMapped)
{
    tavril::VertexBuffer* stream = m_rc->vertexStreamBuffer();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->map(true), nullptr);
    {
        testsupport::DebugLogCapture quiet;
        GeometryBuffer buffer(*m_rc);
        buffer.beginLines();
        buffer.addVertex(20.5f, 50.5f, 0.0f);
        buffer.addVertex(200.5f, 50.5f, 0.0f);
        buffer.end();
        EXPECT_FALSE(quiet.messages().empty());
    }
    EXPECT_FALSE(lit(100, 50));
    ASSERT_TRUE(stream->unmap());

    GeometryBuffer buffer(*m_rc);
    buffer.beginLines();
    buffer.addVertex(20.5f, 50.5f, 0.0f);
    buffer.addVertex(200.5f, 50.5f, 0.0f);
    buffer.end();
    EXPECT_TRUE(lit(100, 50));
}

} // namespace
