#pragma once

#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavril {

class GLShaderProgram;
class GLVertexBuffer;

// CIE XYZ (Y = 1) of a star of the B−V colour index, through its effective
// temperature and the Planckian locus.
Eigen::Vector3f colorIndexToXYZ(float bv);
// CIE 1931 (x, y) of a black body of the temperature in kelvin; below 1667 K
// the locus at 1667 K.
Eigen::Vector2f planckianChromaticity(float temperature);
// Linear sRGB of an XYZ colour; components may be negative or above 1.
Eigen::Vector3f xyzToLinearSrgb(const Eigen::Vector3f& xyz);
// Divides by the largest absolute component when it is above 0.
Eigen::Vector3f normalizeColor(const Eigen::Vector3f& color);
// sRGB encoding of linear components in 0..1.
Eigen::Vector3f linearToSrgb(const Eigen::Vector3f& color);

// The star field: each catalog star as a point sprite whose profile (Gaussian
// core, glare halo, optional diffraction spikes) follows its magnitude under
// an exposure set by the limiting magnitude, or, in the points style and
// without GLSL or buffer objects, as 2-pixel points with the brightness in alpha.
class StarsLayer : public SkyLayer {
public:
    enum Style : std::int32_t {
        PointsStyle = 0,
        GaussianStyle = 1,
    };

    // Without a catalog the layer draws nothing.
    explicit StarsLayer(StarCatalog* catalog);
    ~StarsLayer() override;

    virtual std::string className() const;

    void render(RenderContext& rc, double t) override;

    int style() const { return m_style; }
    // 1 is the Gaussian style, anything else the points style.
    void setStyle(int style);
    float limitingMagnitude() const { return m_limitingMagnitude; }
    void setLimitingMagnitude(float magnitude) { m_limitingMagnitude = magnitude; }
    float spikeBrightness() const { return m_spikeBrightness; }
    void setSpikeBrightness(float brightness) { m_spikeBrightness = brightness; }

    // Scale by which a star of the limiting magnitude reaches the 1/255
    // threshold and one 4.5 magnitudes brighter reaches 1.
    static float exposure(float limitingMagnitude);

    // How many times the vertex data was built, and whether the last build
    // used the compact (Gaussian) format.
    int vertexDataBuildCount() const { return m_vertexDataBuildCount; }
    bool hasCompactVertices() const { return m_compactVertices; }
    // Stars the last frame drew: the leading ones in magnitude order bright
    // enough to change a pixel, wherever they are on the sky.
    std::size_t drawnStarCount() const { return m_drawnStarCount; }
    // Of those, the stars the last frame gave to GL: the ones in the sky
    // cells that the view, widened by the largest point, reaches into.
    std::size_t starsInViewCount() const { return m_starsInViewCount; }

private:
    struct StarVertex {
        float position[3];
        std::uint8_t color[4];
    };
    static_assert(sizeof(StarVertex) == 16, "star vertices are 16 bytes");

    void createShaders();
    void buildVertexData();
    std::size_t magnitudeBand(float magnitude) const;
    std::size_t starsBrighterThan(float magnitude) const;

    CountedPtr<StarCatalog> m_catalog;
    std::unique_ptr<StarVertex[]> m_vertexArray;
    CountedPtr<GLVertexBuffer> m_vertexBuffer;
    CountedPtr<GLShaderProgram> m_framebufferSrgbProgram;
    CountedPtr<GLShaderProgram> m_shaderSrgbProgram;
    bool m_vertexDataValid = false;
    bool m_shadersCreated = false;
    std::int32_t m_style = GaussianStyle;
    float m_limitingMagnitude = 7.0f;
    float m_spikeBrightness = 0.0f;
    int m_vertexDataBuildCount = 0;
    bool m_compactVertices = false;
    // Magnitude bands of the vertex data: the brightest star's magnitude and
    // the vertex count through each band; the last band holds the stars
    // without a finite magnitude.
    double m_brightestMagnitude = 0.0;
    std::vector<std::size_t> m_bandEnds;
    std::size_t m_drawnStarCount = 0;
    // Vertex count through each magnitude band of each sky cell, cells in
    // turn, and the runs of the last frame's draw.
    std::vector<std::size_t> m_cellBandEnds;
    std::vector<std::int32_t> m_rangeFirsts;
    std::vector<std::int32_t> m_rangeCounts;
    std::size_t m_starsInViewCount = 0;
};

} // namespace tavril
