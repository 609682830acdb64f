/*
 * Lays picture tiles on a curved band, animates them and finds the tile under the mouse.
 * setVisible and click only set the target state; update moves the fade toward it, and the fade in
 * turn drives rotation, opacity and the pressed tile's size. Drawing and picking use the same
 * centre, rotation and size methods, so a change of geometry there reaches both. The rounded mesh
 * is built once in the constructor, while the shader waits for the first render, which needs a
 * current OpenGL context.
 */
#include "app/view/gallery_overlay.h"

#include "common/constants.h"
#include "tavril/render/gl_shader.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/view_projection.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using tavril::CountedPtr;
using tavril::GLShader;
using tavril::GLShaderProgram;

namespace {

// Clip distances in the gallery's world units, in which the band's radius is 50; they have no
// relation to the scene's own scale.
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;
// The band's chord takes this part of the view's width, and its rows at most
// this part of its height.
constexpr float kChordFill = 0.8f;
// Rounded tile outline: corner radius and points per quarter circle.
constexpr float kCornerRadius = 0.3f;
// Both ends of the quarter circle are included, so 11 points make 10 steps of 9 degrees.
constexpr int kCornerPoints = 11;
// Highlight rates per second while hovered and after.
constexpr float kHighlightRise = 6.0f;
// A name appears within 1/6 second and takes half a second to vanish.
constexpr float kHighlightFall = 2.0f;
// The pressed tile grows to this many times its size as the gallery closes.
constexpr float kPressedGrowth = 3.0f;
// Pixels from the tile's projected bottom edge down to the text position.
constexpr float kNameDrop = 15.0f;
// buildShader binds these two locations to the shader's inputs and drawTile feeds the arrays
// through them, so both must use the same constants.
constexpr int kPositionAttribute = 0;
constexpr int kTexCoordAttribute = 1;

// The attribute and uniform names are looked up as strings in buildShader and drawTile; rename
// them in both places.
const char* const kVertexSource = "#define lowp\n"
                                  "#define highp\n"
                                  "attribute vec3 position;\n"
                                  "attribute vec2 texCoord;\n"
                                  "uniform mat4 mvp;\n"
                                  "uniform vec4 color;\n"
                                  "varying vec4 tileColor;\n"
                                  "varying vec2 tileTexCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    tileColor = color;\n"
                                  "    tileTexCoord = texCoord;\n"
                                  "    gl_Position = mvp * vec4(position, 1.0);\n"
                                  "}\n";

// The tint multiplies the picture's colour and alpha. drawTile passes white, so only the alpha
// changes and transparent parts of a picture stay transparent.
const char* const kFragmentSource = "#define lowp\n"
                                    "#define highp\n"
                                    "uniform sampler2D baseTex;\n"
                                    "varying vec4 tileColor;\n"
                                    "varying vec2 tileTexCoord;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    gl_FragColor = tileColor * texture2D(baseTex, tileTexCoord);\n"
                                    "}\n";

Eigen::Matrix4f translation(const Eigen::Vector3f& offset)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.block<3, 1>(0, 3) = offset;
    return m;
}

} // namespace

// Builds the tile outline in a square from -1 to 1, so scaling by a half size gives the final
// tile. At least one column is enforced because addImage and the size formulas divide by the
// column count. The mesh has 4 inner corners and 4 * 11 arc points, 48 vertices in all.
GalleryOverlay::GalleryOverlay(int columns, int rows, float opacity)
    : m_rows(rows)
    , m_columns(unsigned(std::max(columns, 1)))
    , m_opacity(opacity)
{
    // Four inner corners, then a quarter circle around each, counter-clockwise.
    const float inner = 1.0f - kCornerRadius;
    const Eigen::Vector2f corners[4] = { { inner, inner }, { -inner, inner }, { -inner, -inner }, { inner, -inner } };
    for (const Eigen::Vector2f& corner : corners) {
        m_meshPositions.emplace_back(corner.x(), corner.y(), 0.0f);
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < kCornerPoints; ++i) {
            // Corner k starts at k quarter turns: corner 0 runs from 0 to 90 degrees, from (1,
            // 0.7) to (0.7, 1).
            const double angle = (k + double(i) / (kCornerPoints - 1)) * kHalfPi;
            m_meshPositions.emplace_back(corners[k].x() + kCornerRadius * float(std::cos(angle)),
                corners[k].y() + kCornerRadius * float(std::sin(angle)), 0.0f);
        }
    }
    for (const Eigen::Vector3f& p : m_meshPositions) {
        // Maps -1 .. 1 to 0 .. 1 with v reversed: the top edge y = 1 gets v = 0 and the bottom
        // edge v = 1.
        m_meshTexCoords.emplace_back(p.x() / 2.0f + 0.5f, 0.5f - p.y() / 2.0f);
    }
    // Arc points follow the four inner corners in the vertex list. The modulo closes the outline:
    // arcPoint(1, 0) is 15 and arcPoint(4, 0) is 4 again, the first point of corner 0's arc.
    const auto arcPoint = [](int k, int i) { return (unsigned short)(4 + (k % 4) * kCornerPoints + i); };
    // The inner square; the arcs and edge strips added below surround it without overlapping.
    m_meshIndices = { 0, 1, 2, 0, 2, 3 };
    for (int k = 0; k < 4; ++k) {
        const auto corner = (unsigned short)k;
        const auto nextCorner = (unsigned short)((k + 1) % 4);
        for (int i = 0; i + 1 < kCornerPoints; ++i) {
            m_meshIndices.insert(m_meshIndices.end(), { corner, arcPoint(k, i), arcPoint(k, i + 1) });
        }
        // The straight edge between this corner's arc and the next one's.
        m_meshIndices.insert(m_meshIndices.end(),
            { corner, arcPoint(k, kCornerPoints - 1), arcPoint(k + 1, 0), corner, arcPoint(k + 1, 0), nextCorner });
    }
}

GalleryOverlay::~GalleryOverlay() = default;

void GalleryOverlay::setFont(const CountedPtr<tavril::TextureFont>& font)
{
    m_font = font;
}

// Tiles fill a row from left to right before the next one starts: with 4 columns, index 6 lands in
// row 1, column 2. The row is not limited to the row count given to the constructor.
void GalleryOverlay::addImage(const CountedPtr<tavril::TextureMap>& picture, const std::string& name)
{
    Tile tile;
    tile.picture = picture;
    tile.name = name;
    const int index = int(m_tiles.size());
    tile.row = index / int(m_columns);
    tile.column = index % int(m_columns);
    m_tiles.push_back(tile);
}

// Hiding leaves the pressed index alone, because the pressed tile must go on growing while the
// fade runs down; showing clears it along with hover and highlights. The fade itself is not reset,
// so reopening halfway through a close continues from the current value.
void GalleryOverlay::setVisible(bool visible)
{
    if (!visible) {
        m_visible = 0;
        return;
    }
    m_visible = 1;
    m_pressedIndex = -1;
    m_hoverIndex = -1;
    for (Tile& tile : m_tiles) {
        tile.highlight = 0.0f;
    }
}

// Steps are clamped, so a long frame ends exactly at 0 or 1. With dt = 0.05 the hovered tile's
// highlight gains 0.3 and the others lose 0.1. The hovered index holds until the next call of
// hover, even if the tiles turn meanwhile.
void GalleryOverlay::update(double dt)
{
    m_totalTime += dt;
    m_fade = m_visible ? std::min(m_fade + float(dt), 1.0f) : std::max(m_fade - float(dt), 0.0f);
    for (int i = 0; i < tileCount(); ++i) {
        float& highlight = m_tiles[std::size_t(i)].highlight;
        highlight = i == m_hoverIndex ? std::min(highlight + kHighlightRise * float(dt), 1.0f)
                                      : std::max(highlight - kHighlightFall * float(dt), 0.0f);
    }
}

void GalleryOverlay::hover(const Eigen::Vector4i& viewport, int x, int y)
{
    m_hoverIndex = pick(viewport, x, y);
}

bool GalleryOverlay::click(const Eigen::Vector4i& viewport, int x, int y)
{
    // The fade is tested and not the visible flag, so a tile can still be hit while the gallery is
    // closing.
    if (m_fade <= 0.0f) {
        return false;
    }
    // pick runs before the assignment, so it tests the tiles at the sizes and rotations that the
    // previous pressed index gave them.
    m_pressedIndex = pick(viewport, x, y);
    if (m_pressedIndex < 0) {
        return false;
    }
    m_visible = 0;
    return true;
}

std::string GalleryOverlay::tileName(int index) const
{
    return index >= 0 && index < tileCount() ? m_tiles[std::size_t(index)].name : std::string();
}

// Angle of a column on the circle in the x-z plane, where -90 degrees is straight ahead along -z.
// With 4 columns on the 60 degree arc, column 0 stands at -120 degrees and column 3 at -60.
float GalleryOverlay::columnAngle(int column) const
{
    const float span = m_columns > 1 ? float(column) / float(m_columns - 1) : 0.0f;
    return (span - 0.5f) * m_arcAngle - float(kHalfPi);
}

// The minus sign puts row 0 on top. With 3 rows and 4 columns the factor is 2 * 0.5 * 0.8 * 50 *
// 0.75 * 1.3 = 39, so the rows lie at 19.5, 0 and -19.5.
float GalleryOverlay::rowHeight(int row) const
{
    const float rowSpan = m_rows > 1 ? float(row) / float(m_rows - 1) : 0.0f;
    return -(2.0f * std::sin(m_arcAngle / 2.0f) * kChordFill * m_radius * (float(m_rows) / float(m_columns))
        * m_rowSpacing * (rowSpan - 0.5f));
}

Eigen::Vector3f GalleryOverlay::tileCentre(int index) const
{
    const Tile& tile = m_tiles[std::size_t(index)];
    const float theta = columnAngle(tile.column);
    return Eigen::Vector3f(m_radius * std::cos(theta), rowHeight(tile.row), m_radius * std::sin(theta));
}

// Half the chord of one column's share of the arc, shrunk by the gap. For 4 columns that is 50 *
// sin(7.5 degrees) / 1.1, about 5.93.
float GalleryOverlay::unpressedHalfSize() const
{
    return 0.5f * m_radius * 2.0f * std::sin(m_arcAngle / (2.0f * float(m_columns))) / (1.0f + m_gapFraction);
}

// The pressed tile's factor rises as the fade falls: 1 at fade 1, 2.5 at 0.5 and 4 at 0.
float GalleryOverlay::tileHalfSize(int index) const
{
    const float size = unpressedHalfSize();
    return index == m_pressedIndex ? size * ((1.0f - m_fade) * kPressedGrowth + 1.0f) : size;
}

float GalleryOverlay::viewOffset(const Eigen::Vector4i& viewport) const
{
    const float aspect = float(std::max(viewport[2], 1)) / float(std::max(viewport[3], 1));
    const float tanHalf = std::tan(m_fieldOfView / 2.0f);
    // Distances from the eye to the plane of the chord, where the outer
    // columns stand, nearest of all.
    const float halfChord = m_radius * std::sin(m_arcAngle / 2.0f);
    // Half the view's width at distance d is d * tanHalf * aspect; this is the d at which the half
    // chord fills kChordFill of it.
    const float widthFit = halfChord / (kChordFill * tanHalf * aspect);
    // The rows lie about the middle, the first one highest, whatever tiles
    // there are; the outer tiles, turned by half the arc toward the band's
    // centre, come nearest with their inner corners.
    const float halfSize = unpressedHalfSize();
    const float halfRows = std::abs(rowHeight(0)) + halfSize;
    const float heightFit = halfRows / (kChordFill * tanHalf) + halfSize * std::sin(m_arcAngle / 2.0f);
    // The larger distance satisfies both limits. It is measured from the chord's plane, which lies
    // radius * cos(half arc) in front of the origin, hence the subtraction. With 4 columns, 3 rows
    // and a 16:9 view the fits are about 42.4 and 79.7, so the height decides and the offset is
    // about -36.4.
    return -(std::max(widthFit, heightFit) - m_radius * std::cos(m_arcAngle / 2.0f));
}

Eigen::AngleAxisf GalleryOverlay::tileRotation(int index) const
{
    const Tile& tile = m_tiles[std::size_t(index)];
    const float theta = columnAngle(tile.column);
    // The pressed tile skips the flip and keeps facing the band's axis while it grows.
    if (index == m_pressedIndex) {
        return Eigen::AngleAxisf(-(theta + float(kHalfPi)), Eigen::Vector3f::UnitY());
    }
    // Staggers the flip across the wall. At wave 1 a tile faces the axis, at 0 it is edge-on and
    // at -1 turned right round. In a wall of 4 columns and 3 rows, the first tile reaches 1 only
    // at fade 1, the last one (5/7) already at about 0.64.
    const float wave = std::clamp(
        float(tile.row + tile.column) / float(m_columns + unsigned(m_rows)) + 2.0f * m_fade - 1.0f, -1.0f, 1.0f);
    return Eigen::AngleAxisf(-(theta + (wave - 1.0f) * float(kHalfPi) + float(kHalfPi)), Eigen::Vector3f::UnitY());
}

Eigen::Matrix4f GalleryOverlay::projectionMatrix(const Eigen::Vector4i& viewport) const
{
    const float aspect = float(viewport[2]) / float(std::max(viewport[3], 1));
    return tavril::ViewProjection::createPerspective(m_fieldOfView, aspect, kNear, kFar).matrix();
}

// The camera only shifts along z and never turns; pick relies on this when it puts the eye at
// minus the offset with no rotation.
Eigen::Matrix4f GalleryOverlay::viewMatrix(const Eigen::Vector4i& viewport) const
{
    return translation(Eigen::Vector3f(0.0f, 0.0f, viewOffset(viewport)));
}

// Applied from right to left: the unit mesh is scaled, turned about its own centre and then moved
// to its place. Another order would swing the tile about the band's axis.
Eigen::Matrix4f GalleryOverlay::tileTransform(int index) const
{
    Eigen::Matrix4f rotation = Eigen::Matrix4f::Identity();
    rotation.block<3, 3>(0, 0) = tileRotation(index).toRotationMatrix();
    Eigen::Matrix4f scale = Eigen::Matrix4f::Identity();
    scale.diagonal().head<3>().setConstant(tileHalfSize(index));
    return translation(tileCentre(index)) * rotation * scale;
}

// Casts a ray from the eye through the window point and intersects it with each tile's plane in
// that tile's own frame. The test is against the full square, so the cut-off corner areas count as
// hits too.
int GalleryOverlay::pick(const Eigen::Vector4i& viewport, int x, int y) const
{
    if (m_tiles.empty() || m_fade <= 0.0f || viewport[2] <= 0 || viewport[3] <= 0) {
        return -1;
    }
    const float aspect = float(viewport[2]) / float(viewport[3]);
    const float tanHalf = std::tan(m_fieldOfView / 2.0f);
    const float ndcX = 2.0f * float(x - viewport[0]) / float(viewport[2]) - 1.0f;
    const float ndcY = 1.0f - 2.0f * float(y - viewport[1]) / float(viewport[3]);
    const Eigen::Vector3f origin(0.0f, 0.0f, -viewOffset(viewport));
    // The point at distance 1 in front of the eye, left unnormalised; only the sign of the ray
    // parameter and the hit point matter.
    const Eigen::Vector3f direction(ndcX * tanHalf * aspect, ndcY * tanHalf, -1.0f);

    int hit = -1;
    for (int i = 0; i < tileCount(); ++i) {
        // The transpose of a rotation is its inverse, so this turns world vectors into the tile's
        // frame, where the tile lies in the plane z = 0.
        const Eigen::Matrix3f toTile = tileRotation(i).toRotationMatrix().transpose();
        const Eigen::Vector3f o = toTile * (origin - tileCentre(i));
        const Eigen::Vector3f d = toTile * direction;
        // A ray parallel to the tile would divide by zero below.
        if (d.z() == 0.0f) {
            continue;
        }
        const float along = -o.z() / d.z();
        const Eigen::Vector3f p = o + along * d;
        const float s = tileHalfSize(i);
        // A positive parameter keeps tiles behind the eye from being hit.
        if (along > 0.0f && std::abs(p.x()) <= s && std::abs(p.y()) <= s) {
            hit = i;
        }
    }
    return hit;
}

void GalleryOverlay::buildShader()
{
    // Set before anything can fail, so a shader that does not build is reported once and not
    // retried on every frame; m_program then stays null and render draws nothing.
    m_programBuilt = true;
    auto vertexShader = tavril::makeCounted<GLShader>(GLShader::VertexShader);
    auto fragmentShader = tavril::makeCounted<GLShader>(GLShader::FragmentShader);
    for (GLShader* shader : { vertexShader.get(), fragmentShader.get() }) {
        if (!shader->compile(shader == vertexShader.get() ? kVertexSource : kFragmentSource)) {
            std::cerr << "Error message(s):\n" << shader->compileLog() << std::endl;
            return;
        }
    }
    auto program = tavril::makeCounted<GLShaderProgram>();
    program->addShader(vertexShader);
    program->addShader(fragmentShader);
    // Attribute locations take effect at link time, so these calls must come before link.
    program->bindAttribute("position", kPositionAttribute);
    program->bindAttribute("texCoord", kTexCoordAttribute);
    if (!program->link()) {
        std::cerr << "Error message(s):\n" << program->linkLog() << std::endl;
        return;
    }
    m_program = program;
}

// Draws in three passes: the ordinary tiles, the pressed one over them, then the names, so that no
// tile drawn later covers a name. The fade shows only with blending enabled, which is left to the
// caller.
void GalleryOverlay::render(const Eigen::Vector4i& viewport)
{
    if (!m_programBuilt) {
        buildShader();
    }
    if (!m_program || m_fade <= 0.0f || m_tiles.empty()) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    const Eigen::Matrix4f projectionView = projectionMatrix(viewport) * viewMatrix(viewport);
    for (int i = 0; i < tileCount(); ++i) {
        if (i != m_pressedIndex) {
            drawTile(i, projectionView);
        }
    }
    if (m_pressedIndex >= 0 && m_pressedIndex < tileCount()) {
        drawTile(m_pressedIndex, projectionView);
    }
    for (int i = 0; i < tileCount(); ++i) {
        if (m_tiles[std::size_t(i)].highlight > 0.0f) {
            drawTileName(i, projectionView, viewport);
        }
    }
}

void GalleryOverlay::drawTile(int index, const Eigen::Matrix4f& projectionView)
{
    Tile& tile = m_tiles[std::size_t(index)];
    // The pressed tile stays fully opaque until the fade drops below 1/3: at fade 0.5 it has alpha
    // 1 and the others 0.5, at 0.2 it has 0.6.
    const float alpha = index == m_pressedIndex ? std::min(3.0f * m_fade, 1.0f) : m_fade;
    glUseProgram(m_program->handle());
    m_program->setUniformMat4("mvp", projectionView * tileTransform(index));
    m_program->setUniformInt("baseTex", 0);
    m_program->setUniformVec4("color", Eigen::Vector4f(1.0f, 1.0f, 1.0f, alpha * m_opacity));
    if (tile.picture && tile.picture->makeResident()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tile.picture->handle());
        glEnableVertexAttribArray(kPositionAttribute);
        glEnableVertexAttribArray(kTexCoordAttribute);
        // With no array buffer bound, the pointers below are read as addresses in client memory;
        // with one bound they would be taken as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 0, m_meshPositions.data());
        glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, m_meshTexCoords.data());
        glDrawElements(GL_TRIANGLES, GLsizei(m_meshIndices.size()), GL_UNSIGNED_SHORT, m_meshIndices.data());
        glDisableVertexAttribArray(kPositionAttribute);
        glDisableVertexAttribArray(kTexCoordAttribute);
    }
    // Back to fixed-function drawing, which the matrix stack and glColor4f in drawTileName depend
    // on.
    glUseProgram(0);
}

void GalleryOverlay::drawTileName(int index, const Eigen::Matrix4f& projectionView, const Eigen::Vector4i& viewport)
{
    const Tile& tile = m_tiles[std::size_t(index)];
    if (!m_font) {
        return;
    }
    // Tiles turn only about the vertical axis, so the middle of the bottom edge is straight below
    // the centre at any stage of the flip.
    const Eigen::Vector3f bottom = tileCentre(index) - Eigen::Vector3f(0.0f, tileHalfSize(index), 0.0f);
    const Eigen::Vector4f clip = projectionView * bottom.homogeneous();
    // A point at or behind the eye has no usable projection; written this way, the test rejects
    // NaN as well.
    if (!(clip.w() > 0.0f)) {
        return;
    }
    const float px = float(viewport[0]) + float(viewport[2]) * (clip.x() / clip.w() / 2.0f + 0.5f);
    const float py = float(viewport[1]) + float(viewport[3]) * (clip.y() / clip.w() / 2.0f + 0.5f);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit becomes one pixel with y up, matching px and py. The previous matrices are pushed
    // first and popped at the end.
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.125f, 0.125f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, tile.highlight);
    m_font->bind();
    // Half the text width is subtracted to centre the name under the tile.
    m_font->renderUtf8(tile.name, Eigen::Vector2f(px - m_font->textWidthUtf8(tile.name) / 2.0f, py - kNameDrop));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
