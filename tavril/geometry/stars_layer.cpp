#include "tavril/geometry/stars_layer.h"

#include "common/constants.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/frustum.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/gl_vertex_buffer.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/saturating_cast.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tavril {

namespace {

constexpr float Sigma2 = 0.35f;
constexpr float GlareFalloff = 1.0f / 15.0f;
constexpr float GlareBrightness = 0.003f;
constexpr float ThresholdBrightness = 1.0f / 255.0f;
// Magnitudes below the limit at which a star's exposed brightness reaches 1.
constexpr float SaturationMagnitudes = 4.5f;
// Points style: magnitude at which a point's alpha reaches 0.
constexpr float PointsFaintestMagnitude = 7.0f;
constexpr float PointsSize = 2.0f;
// The widest sprite a star is drawn as (pixels). The glare of the brightest
// stars under a faint limiting magnitude would span thousands of pixels, which
// the driver cuts to its own limit (255 on Mesa): every such star then fills
// 65,000 pixels of an expensive program, frame after frame. Past this width
// the glare fades out toward the sprite's edge instead.
constexpr float MaxSpriteSize = 96.0f;

float magnitudeScale()
{
    return static_cast<float>((std::log(1.0 / 255.0) / std::log(2.512)) / -SaturationMagnitudes);
}

// IEC 61966-2-1, rounded to four decimals.
const Eigen::Matrix3f& xyzToSrgbMatrix()
{
    static const Eigen::Matrix3f* matrix = [] {
        auto* m = new Eigen::Matrix3f;
        *m << 3.2410f, -1.5374f, -0.4986f, -0.9692f, 1.8760f, 0.0416f, 0.0556f, -0.2040f, 1.0570f;
        return m;
    }();
    return *matrix;
}

std::uint8_t colorByte(float component)
{
    return saturatingCast<std::uint8_t>(double(component) * 255.0 + 0.5);
}

const char* const VertexProgram = R"(
uniform vec2 viewportSize;
uniform vec2 viewportCoord;
uniform float magScale;
uniform float sigma2;
uniform float glareFalloff;
uniform float glareBrightness;
uniform float exposure;
uniform float thresholdBrightness;
uniform float maxPointSize;
varying vec2 pointCenter;
varying vec4 color;
varying float brightness;
varying float cutHalfSize;
void main()
{
    // The third coordinate comes back from the other two; its sign rides in
    // the colour's alpha. Rounding can push x² + y² past 1 on the equator.
    float z = sqrt(max(0.0, 1.0 - gl_Vertex.x * gl_Vertex.x - gl_Vertex.y * gl_Vertex.y));
    vec4 position = vec4(gl_Vertex.xy, z * sign(gl_Color.a - 0.5), 1.0);
    vec4 projected = gl_ModelViewProjectionMatrix * position;
    vec2 device = projected.xy / projected.w;
    pointCenter = (device * 0.5 + vec2(0.5, 0.5)) * viewportSize + viewportCoord;
    color = gl_Color;
    float b = pow(2.512, -gl_Vertex.z * magScale);
    float r2 = -log(thresholdBrightness / (exposure * b)) * 2.0 * sigma2;
    float rGlare2 = (exposure * glareBrightness * b / thresholdBrightness - 1.0) / glareFalloff;
    float size = 2.0 * sqrt(max(r2, max(0.25, rGlare2)));
    gl_PointSize = min(size, maxPointSize);
    cutHalfSize = size > maxPointSize ? 0.5 * maxPointSize : 0.0;
    brightness = b;
    gl_Position = projected;
}
)";

const char* const IdentitySrgb = R"(
vec3 linearToSRGB(vec3 c)
{
    return c;
}
)";

const char* const EncodingSrgb = R"(
vec3 linearToSRGB(vec3 c)
{
    return mix(12.92 * c, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";

const char* const FragmentMain = R"(
uniform float sigma2;
uniform float glareFalloff;
uniform float glareBrightness;
uniform float diffSpikeBrightness;
uniform float exposure;
varying vec2 pointCenter;
varying vec4 color;
varying float brightness;
varying float cutHalfSize;
void main()
{
    vec2 offset = gl_FragCoord.xy - pointCenter;
    float r2 = dot(offset, offset);
    float b = exp(-r2 / (2.0 * sigma2));
    float spikes = (max(0.0, 1.0 - abs(offset.x + offset.y)) + max(0.0, 1.0 - abs(offset.x - offset.y)))
        * diffSpikeBrightness;
    // A glare cut by the widest sprite fades out over the outer quarter of it, leaving no square edge.
    float edge = cutHalfSize > 0.0
        ? clamp(4.0 * (cutHalfSize - max(abs(offset.x), abs(offset.y))) / cutHalfSize, 0.0, 1.0)
        : 1.0;
    b += glareBrightness / (glareFalloff * pow(r2, 1.5) + 1.0) * (spikes + 0.5) * edge;
    gl_FragColor = vec4(linearToSRGB(b * exposure * color.rgb * brightness), 1.0);
}
)";

// Whether the framebuffer being drawn encodes sRGB when GL_FRAMEBUFFER_SRGB
// is on; linear targets (windows and RGBA8 textures on most drivers) don't,
// though the extension is there.
bool drawTargetEncodesSrgb()
{
    if (!GLCapabilities::current().framebufferSrgb) {
        return false;
    }
    GLboolean capable = GL_FALSE;
    glGetBooleanv(GL_FRAMEBUFFER_SRGB_CAPABLE_EXT, &capable);
    return capable == GL_TRUE;
}

} // namespace

Eigen::Vector3f colorIndexToXYZ(float bv)
{
    const double b = bv;
    const double temperature = std::pow(10.0, 3.939654 - 0.395361 * b + 0.2082113 * b * b - 0.0604097 * b * b * b);
    const Eigen::Vector2f xy = planckianChromaticity(static_cast<float>(temperature));
    return Eigen::Vector3f(xy.x() / xy.y(), 1.0f, (1.0f - xy.x() - xy.y()) / xy.y());
}

Eigen::Vector2f planckianChromaticity(float temperature)
{
    const double t = std::max(double(temperature), 1667.0);
    const double a = 1000.0 / t;
    const double x = t < 4000.0 ? -0.266162 * a * a * a - 0.234358 * a * a + 0.8776956 * a + 0.17991
                                : -3.025847 * a * a * a + 2.1070378 * a * a + 0.2226347 * a + 0.24039;
    double y;
    if (t < 2222.0) {
        y = -1.1063814 * x * x * x - 1.3481102 * x * x + 2.1855583 * x - 0.20219684;
    } else if (t < 4000.0) {
        y = -0.9549976 * x * x * x - 1.3741859 * x * x + 2.09137 * x - 0.16748866;
    } else {
        y = 3.081758 * x * x * x - 5.833867 * x * x + 3.7511299 * x - 0.37001482;
    }
    return Eigen::Vector2f(static_cast<float>(x), static_cast<float>(y));
}

Eigen::Vector3f xyzToLinearSrgb(const Eigen::Vector3f& xyz)
{
    return xyzToSrgbMatrix() * xyz;
}

Eigen::Vector3f normalizeColor(const Eigen::Vector3f& color)
{
    const float largest = color.cwiseAbs().maxCoeff();
    return largest > 0.0f ? Eigen::Vector3f(color / largest) : color;
}

Eigen::Vector3f linearToSrgb(const Eigen::Vector3f& color)
{
    return color.unaryExpr([](float c) {
        return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    });
}

StarsLayer::StarsLayer(StarCatalog* catalog)
    : m_catalog(catalog)
{
}

StarsLayer::~StarsLayer() = default;

std::string StarsLayer::className() const
{
    return "StarsLayer";
}

void StarsLayer::setStyle(int style)
{
    if (style != m_style) {
        m_style = style;
        m_vertexDataValid = false;
    }
}

float StarsLayer::exposure(float limitingMagnitude)
{
    return std::pow(2.512f, magnitudeScale() * (limitingMagnitude - SaturationMagnitudes));
}

void StarsLayer::createShaders()
{
    m_shadersCreated = true;
    m_framebufferSrgbProgram
        = GLShaderProgram::createShaderProgram(VertexProgram, std::string(IdentitySrgb) + FragmentMain);
    m_shaderSrgbProgram = GLShaderProgram::createShaderProgram(VertexProgram, std::string(EncodingSrgb) + FragmentMain);
}

namespace {

// Vertices are ordered by magnitude in bands this wide, brightest first, so a
// frame draws only the leading stars that can change a pixel.
constexpr double MagnitudeBandWidth = 0.1;
constexpr std::size_t MaxMagnitudeBands = 4096;

// How much fainter than the limiting magnitude a Gaussian star can be and
// still change an 8-bit pixel. At the limit the exposed peak is 1/255; each
// magnitude divides it by 2.512^magnitudeScale (3.98), so 3 magnitudes below
// it the peak (with the halo's 0.15 %) is 9.8e-5, which sRGB encoding's
// 12.92 slope turns into 0.32 of a step: rounded away on every write.
constexpr float GaussianVisibleMagnitudes = 3.0f;

// One star's colour bytes, computed once per distinct colour index: the
// catalog has a few thousand of them for millions of stars.
class StarColorCache {
public:
    explicit StarColorCache(bool srgbEncoded)
        : m_srgbEncoded(srgbEncoded)
    {
    }

    const std::uint8_t* bytes(float colorIndex)
    {
        std::uint32_t key;
        std::memcpy(&key, &colorIndex, sizeof key);
        Slot& slot = m_slots[(key * 2654435761u) >> (32 - SlotBits)];
        if (!slot.filled || slot.key != key) {
            Eigen::Vector3f color = normalizeColor(xyzToLinearSrgb(colorIndexToXYZ(colorIndex)));
            if (m_srgbEncoded) {
                color = linearToSrgb(color);
            }
            slot = { key, true, { colorByte(color.x()), colorByte(color.y()), colorByte(color.z()) } };
        }
        return slot.color;
    }

private:
    static constexpr int SlotBits = 13;
    struct Slot {
        std::uint32_t key = 0;
        bool filled = false;
        std::uint8_t color[3] = { 0, 0, 0 };
    };
    bool m_srgbEncoded;
    std::vector<Slot> m_slots = std::vector<Slot>(std::size_t(1) << SlotBits);
};

// Sky cells, so that a frame draws only the stars of the part of the sky in
// view: each face of a cube around the observer cut into CellsPerFaceSide²
// squares as seen from its centre, and one last cell, always drawn, for
// stars without a finite direction.
constexpr int CellsPerFaceSide = 16;
constexpr std::size_t DirectionCells = 6 * CellsPerFaceSide * CellsPerFaceSide;
constexpr std::size_t SkyCells = DirectionCells + 1;
// Angle added to every cell's reach for the rounding of vertex positions.
constexpr double CellReachSlack = 1e-4;

std::size_t skyCell(const Eigen::Vector3f& direction)
{
    const Eigen::Vector3f magnitude = direction.cwiseAbs();
    if (!direction.allFinite() || magnitude.maxCoeff() <= 0.0f) {
        return DirectionCells;
    }
    int axis = 0;
    magnitude.maxCoeff(&axis);
    const int face = 2 * axis + (direction[axis] < 0.0f ? 1 : 0);
    const auto cellIndex = [](float coordinate) {
        const float scaled = std::floor((coordinate + 1.0f) * 0.5f * float(CellsPerFaceSide));
        return std::clamp(static_cast<int>(std::clamp(scaled, 0.0f, float(CellsPerFaceSide))), 0, CellsPerFaceSide - 1);
    };
    const float major = magnitude[axis];
    const int u = cellIndex(direction[(axis + 1) % 3] / major);
    const int v = cellIndex(direction[(axis + 2) % 3] / major);
    return std::size_t((face * CellsPerFaceSide + v) * CellsPerFaceSide + u);
}

// A cell's directions: all lie within reach (radians) of the axis.
struct SkyCellCone {
    Eigen::Vector3d axis;
    double reach;
};

// The cones of the direction cells, computed once.
const std::vector<SkyCellCone>& skyCellCones()
{
    static const std::vector<SkyCellCone>* cones = [] {
        auto* all = new std::vector<SkyCellCone>(DirectionCells);
        const auto facePoint = [](int face, double u, double v) {
            const int axis = face / 2;
            Eigen::Vector3d point;
            point[axis] = face % 2 == 0 ? 1.0 : -1.0;
            point[(axis + 1) % 3] = u;
            point[(axis + 2) % 3] = v;
            return point.normalized();
        };
        const double step = 2.0 / CellsPerFaceSide;
        for (int face = 0; face < 6; ++face) {
            for (int v = 0; v < CellsPerFaceSide; ++v) {
                for (int u = 0; u < CellsPerFaceSide; ++u) {
                    const double u0 = -1.0 + u * step;
                    const double v0 = -1.0 + v * step;
                    SkyCellCone& cone = (*all)[std::size_t((face * CellsPerFaceSide + v) * CellsPerFaceSide + u)];
                    cone.axis = facePoint(face, u0 + step / 2.0, v0 + step / 2.0);
                    // Great circles bound the cell, so its farthest point from
                    // the axis is a corner.
                    cone.reach = 0.0;
                    for (const double cu : { u0, u0 + step }) {
                        for (const double cv : { v0, v0 + step }) {
                            const double cosine = std::clamp(cone.axis.dot(facePoint(face, cu, cv)), -1.0, 1.0);
                            cone.reach = std::max(cone.reach, std::acos(cosine));
                        }
                    }
                    cone.reach += CellReachSlack;
                }
            }
        }
        return all;
    }();
    return *cones;
}

// Which sky cells the render context's view can show a star of, with a
// margin for the widest point a star can be drawn as: none is left out
// whose sprite could reach into the view. Without a perspective view from
// the sky's centre (or without a pixel size) every cell counts as seen.
class SkyCellCulling {
public:
    SkyCellCulling(const RenderContext& rc, float largestPointSize)
    {
        const Eigen::Matrix4f& modelView = rc.modelview();
        const Eigen::Matrix3d rotation = modelView.topLeftCorner<3, 3>().cast<double>();
        const double pixelSize = rc.pixelSize();
        if (!modelView.allFinite() || !modelView.topRightCorner<3, 1>().isZero()
            || !(pixelSize > 0.0 && std::isfinite(pixelSize)) || !(largestPointSize > 0.0f)) {
            return;
        }
        m_margin = std::atan(0.5 * double(largestPointSize) * pixelSize);
        for (int side = Frustum::Left; side <= Frustum::Top; ++side) {
            const Eigen::Vector3d normal = rc.frustum().planeNormal(Frustum::Side(side));
            if (normal.isZero()) {
                continue;
            }
            // Inward normal of the plane in sky coordinates: camera = rotation · sky.
            const Eigen::Vector3d skyNormal = rotation.transpose() * normal;
            if (skyNormal.norm() > 0.0) {
                m_normals[m_planeCount++] = skyNormal.normalized();
            }
        }
    }

    bool maySee(std::size_t cell) const
    {
        if (cell >= DirectionCells) {
            return true;
        }
        const SkyCellCone& cone = skyCellCones()[cell];
        const double reach = cone.reach + m_margin;
        if (reach >= kPi / 2.0) {
            return true;
        }
        const double limit = -std::sin(reach);
        for (int i = 0; i < m_planeCount; ++i) {
            if (m_normals[i].dot(cone.axis) < limit) {
                return false;
            }
        }
        return true;
    }

private:
    std::array<Eigen::Vector3d, 4> m_normals;
    int m_planeCount = 0;
    double m_margin = 0.0;
};

} // namespace

std::size_t StarsLayer::magnitudeBand(float magnitude) const
{
    const std::size_t last = m_bandEnds.size() - 1;
    if (!std::isfinite(magnitude)) {
        return last;
    }
    const double band = std::floor((double(magnitude) - m_brightestMagnitude) / MagnitudeBandWidth);
    return band <= 0.0 ? 0 : std::min(static_cast<std::size_t>(band), last - 1);
}

std::size_t StarsLayer::starsBrighterThan(float magnitude) const
{
    if (m_bandEnds.empty() || !(double(magnitude) >= m_brightestMagnitude)) {
        return 0;
    }
    // Whole bands whose brightest edge is within the magnitude: a few stars
    // up to a band fainter come along, none within it is left out.
    return m_bandEnds[magnitudeBand(magnitude)];
}

void StarsLayer::buildVertexData()
{
    m_vertexDataValid = true;
    ++m_vertexDataBuildCount;
    m_vertexBuffer = nullptr;
    m_vertexArray.reset();
    m_bandEnds.clear();
    m_cellBandEnds.clear();
    const bool bufferObjects = GLCapabilities::current().bufferObjects;
    m_compactVertices = bufferObjects && m_style == GaussianStyle && m_framebufferSrgbProgram && m_shaderSrgbProgram;
    if (!m_catalog || m_catalog->stars().empty()) {
        return;
    }

    // Bands of finite magnitudes from the brightest, and one last band for
    // stars without a finite magnitude, which no limit reaches.
    const std::vector<StarRecord>& stars = m_catalog->stars();
    double brightest = std::numeric_limits<double>::infinity();
    double faintest = -std::numeric_limits<double>::infinity();
    for (const StarRecord& star : stars) {
        if (std::isfinite(star.apparentMagnitude)) {
            brightest = std::min(brightest, double(star.apparentMagnitude));
            faintest = std::max(faintest, double(star.apparentMagnitude));
        }
    }
    m_brightestMagnitude = std::isfinite(brightest) ? brightest : 0.0;
    const double span = std::isfinite(brightest) ? (faintest - brightest) / MagnitudeBandWidth : 0.0;
    const auto finiteBands = static_cast<std::size_t>(std::min(span, double(MaxMagnitudeBands - 1))) + 1;
    const std::size_t bandCount = finiteBands + 1;
    m_bandEnds.assign(bandCount, 0);

    // Each star's vertex in catalog order first, with its sky cell and
    // magnitude band.
    StarColorCache colors(!m_compactVertices);
    std::unique_ptr<StarVertex[]> inCatalogOrder(new StarVertex[stars.size()]);
    std::vector<std::uint16_t> starCells(stars.size());
    std::vector<std::uint16_t> starBands(stars.size());
    static_assert(SkyCells <= 65536 && MaxMagnitudeBands <= 65536, "cells and bands are numbered in 16 bits");
    std::vector<std::size_t> cellEnds(SkyCells, 0);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const StarRecord& star = stars[i];
        // Single precision, as the vertices hold it: within a few float
        // steps (0.03″) of double precision, at half its time.
        float sinDec;
        float cosDec;
        float sinRa;
        float cosRa;
        ::sincosf(star.declination, &sinDec, &cosDec);
        ::sincosf(star.rightAscension, &sinRa, &cosRa);
        StarVertex& v = inCatalogOrder[i];
        v.position[0] = cosDec * cosRa;
        v.position[1] = cosDec * sinRa;
        std::uint8_t alpha;
        if (m_compactVertices) {
            v.position[2] = star.apparentMagnitude;
            alpha = sinDec >= 0.0f ? 255 : 0;
        } else {
            v.position[2] = sinDec;
            const float fraction
                = std::clamp((PointsFaintestMagnitude - star.apparentMagnitude) / PointsFaintestMagnitude, 0.0f, 1.0f);
            alpha = saturatingCast<std::uint8_t>(std::floor(double(fraction) * 255.99));
        }
        std::memcpy(v.color, colors.bytes(star.colorIndex), 3);
        v.color[3] = alpha;

        const std::size_t cell = skyCell(Eigen::Vector3f(v.position[0], v.position[1], sinDec));
        const std::size_t band = magnitudeBand(star.apparentMagnitude);
        starCells[i] = static_cast<std::uint16_t>(cell);
        starBands[i] = static_cast<std::uint16_t>(band);
        ++cellEnds[cell];
        ++m_bandEnds[band];
    }
    std::size_t total = 0;
    for (std::size_t& bandEnd : m_bandEnds) {
        total += bandEnd;
        bandEnd = total;
    }
    std::vector<std::size_t> nextInCell(SkyCells, 0);
    total = 0;
    for (std::size_t cell = 0; cell < SkyCells; ++cell) {
        nextInCell[cell] = total;
        total += cellEnds[cell];
        cellEnds[cell] = total;
    }

    // Then in order of sky cell and, within a cell, of magnitude band, so
    // that a frame draws from each cell in view its leading stars. By cell
    // first, then by band within each cell while it is in the processor's
    // caches: one pass by both would write to tens of thousands of places.
    std::unique_ptr<StarVertex[]> vertices(new StarVertex[stars.size()]);
    std::vector<std::uint16_t> bandsByCell(stars.size());
    std::size_t largestCell = 0;
    for (std::size_t cell = 0; cell < SkyCells; ++cell) {
        largestCell = std::max(largestCell, cellEnds[cell] - nextInCell[cell]);
    }
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const std::size_t at = nextInCell[starCells[i]]++;
        vertices[at] = inCatalogOrder[i];
        bandsByCell[at] = starBands[i];
    }
    inCatalogOrder.reset();
    starCells = std::vector<std::uint16_t>();
    starBands = std::vector<std::uint16_t>();
    m_cellBandEnds.assign(SkyCells * bandCount, 0);
    std::vector<std::size_t> nextInBand(bandCount);
    std::vector<StarVertex> cellVertices(largestCell);
    for (std::size_t cell = 0; cell < SkyCells; ++cell) {
        const std::size_t first = cell == 0 ? 0 : cellEnds[cell - 1];
        std::size_t* bandEnds = &m_cellBandEnds[cell * bandCount];
        for (std::size_t i = first; i < cellEnds[cell]; ++i) {
            ++bandEnds[bandsByCell[i]];
        }
        std::size_t inCell = 0;
        for (std::size_t band = 0; band < bandCount; ++band) {
            nextInBand[band] = inCell;
            inCell += bandEnds[band];
            bandEnds[band] = first + inCell;
        }
        for (std::size_t i = first; i < cellEnds[cell]; ++i) {
            cellVertices[nextInBand[bandsByCell[i]]++] = vertices[i];
        }
        std::copy(cellVertices.begin(), cellVertices.begin() + std::ptrdiff_t(inCell), vertices.get() + first);
    }

    if (bufferObjects) {
        m_vertexBuffer = makeCounted<GLVertexBuffer>(
            static_cast<GLsizeiptr>(stars.size() * sizeof(StarVertex)), GL_STATIC_DRAW, vertices.get());
    } else {
        m_vertexArray = std::move(vertices);
    }
}

void StarsLayer::render(RenderContext& rc, double)
{
    if (rc.isGlslContext() && !m_shadersCreated) {
        createShaders();
    }
    if (!m_vertexDataValid) {
        buildVertexData();
    }

    const VertexLayout& layout = VertexLayout::PositionColorLayout();
    if (m_vertexBuffer) {
        rc.bindGLVertexBuffer(layout, m_vertexBuffer.get(), sizeof(StarVertex));
    } else if (m_vertexArray) {
        rc.bindVertexPointers(layout, m_vertexArray.get(), sizeof(StarVertex));
    } else {
        return;
    }

    const GLCapabilities& capabilities = GLCapabilities::current();
    const bool gaussian = m_style == GaussianStyle && m_framebufferSrgbProgram && m_shaderSrgbProgram && m_vertexBuffer
        && m_compactVertices;
    Material material;
    material.diffuse = Spectrum::White();
    material.blendMode = Material::Additive;
    rc.bindMaterial(material);

    const float widestSprite = std::min(capabilities.maxPointSize, MaxSpriteSize);
    bool framebufferSrgb = false;
    if (gaussian) {
        framebufferSrgb = drawTargetEncodesSrgb();
        GLShaderProgram* program = framebufferSrgb ? m_framebufferSrgbProgram.get() : m_shaderSrgbProgram.get();
        if (framebufferSrgb) {
            glEnable(GL_FRAMEBUFFER_SRGB_EXT);
        }
        rc.setCustomShader(program);
        rc.validateState();
        GLint viewport[4] = { 0, 0, 0, 0 };
        glGetIntegerv(GL_VIEWPORT, viewport);
        program->setUniformVec2("viewportSize", Eigen::Vector2f(float(rc.viewportWidth()), float(rc.viewportHeight())));
        program->setUniformVec2("viewportCoord", Eigen::Vector2f(float(viewport[0]), float(viewport[1])));
        program->setUniformFloat("sigma2", Sigma2);
        program->setUniformFloat("glareFalloff", GlareFalloff);
        program->setUniformFloat("glareBrightness", GlareBrightness);
        program->setUniformFloat("diffSpikeBrightness", 3.0f * m_spikeBrightness);
        program->setUniformFloat("thresholdBrightness", ThresholdBrightness);
        program->setUniformFloat("magScale", magnitudeScale());
        program->setUniformFloat("exposure", exposure(m_limitingMagnitude));
        program->setUniformFloat("maxPointSize", widestSprite);
        glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
        if (capabilities.multisample) {
            glDisable(GL_MULTISAMPLE_ARB);
        }
    } else {
        glPointSize(PointsSize);
    }

    // Fainter stars than these round to nothing on an 8-bit target: in the
    // points style their alpha is 0.
    const float faintestVisible = gaussian ? m_limitingMagnitude + GaussianVisibleMagnitudes : PointsFaintestMagnitude;
    m_drawnStarCount = starsBrighterThan(faintestVisible);
    m_rangeFirsts.clear();
    m_rangeCounts.clear();
    m_starsInViewCount = 0;
    if (m_drawnStarCount > 0) {
        const std::size_t bandCount = m_bandEnds.size();
        const std::size_t lastBand = magnitudeBand(faintestVisible);
        // The widest sprite drawn bounds how far outside the view a star's
        // sprite can reach in.
        const SkyCellCulling culling(rc, std::max(widestSprite, PointsSize));
        for (std::size_t cell = 0; cell < SkyCells; ++cell) {
            const std::size_t first = cell == 0 ? 0 : m_cellBandEnds[cell * bandCount - 1];
            const std::size_t end = m_cellBandEnds[cell * bandCount + lastBand];
            if (end == first || first > INT32_MAX || !culling.maySee(cell)) {
                continue;
            }
            const std::size_t count = std::min<std::size_t>(end - first, INT32_MAX - first);
            m_rangeFirsts.push_back(static_cast<std::int32_t>(first));
            m_rangeCounts.push_back(static_cast<std::int32_t>(count));
            m_starsInViewCount += count;
        }
    }
    rc.drawVertexRanges(DrawBatch::PointList, m_rangeFirsts.data(), m_rangeCounts.data(), int(m_rangeFirsts.size()));
    rc.unbindVertexBuffer();

    if (gaussian) {
        rc.disableCustomShader();
        glDisable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
        if (capabilities.multisample) {
            glEnable(GL_MULTISAMPLE_ARB);
        }
        if (framebufferSrgb) {
            glDisable(GL_FRAMEBUFFER_SRGB_EXT);
        }
    }
}

} // namespace tavril
