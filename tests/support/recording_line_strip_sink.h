/*
 * Records the strips a curve emits so that a test can inspect them afterwards. A begin call adds
 * an empty strip, each vertex joins the newest strip with the colour in force, and an end call
 * closes it. Calls out of that order fail the running test without stopping it. Neither the colour
 * nor the strips are reset between strips, so both carry over for the object's life.
 */
#pragma once

#include "tavril/render/line_strip_sink.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

struct StripVertex {
    Eigen::Vector3d point;
    Eigen::Vector4f color;
};

// Keeps the strips a curve sends instead of drawing them; a vertex takes the
// last colour sent.
class RecordingLineStripSink : public tavril::LineStripSink {
public:
    void beginStrip() override
    {
        EXPECT_FALSE(m_open) << "strip begun inside a strip";
        m_open = true;
        strips.emplace_back();
    }
    void color(const Eigen::Vector4f& rgba) override { m_color = rgba; }
    void vertex(const Eigen::Vector3d& point) override
    {
        EXPECT_TRUE(m_open) << "vertex outside a strip";
        // The expectation above only reports, so this check is what keeps back() off an empty
        // list. A vertex sent after endStrip is still kept, in the strip that has just ended.
        if (!strips.empty()) {
            strips.back().push_back({ point, m_color });
        }
    }
    void endStrip() override
    {
        EXPECT_TRUE(m_open) << "strip ended twice";
        m_open = false;
    }

    bool isOpen() const { return m_open; }
    // Copies the vertices in the order sent; the boundaries between strips are lost.
    std::vector<StripVertex> allVertices() const
    {
        std::vector<StripVertex> all;
        for (const auto& strip : strips) {
            all.insert(all.end(), strip.begin(), strip.end());
        }
        return all;
    }

    std::vector<std::vector<StripVertex>> strips;

private:
    bool m_open = false;
    Eigen::Vector4f m_color = Eigen::Vector4f::Zero();
};

} // namespace testsupport
