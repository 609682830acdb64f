#pragma once

#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>
#include <vector>

namespace tavril {
class GLShaderProgram;
class TextureFont;
class TextureMap;
} // namespace tavril

// A wall of picture tiles, one per body, on a curved band in front of its own
// camera, drawn over the scene. Tiles flip in when the gallery opens and out
// when it closes (one second each way); a clicked tile grows as the others
// fade. Viewports are (x, y, width, height) in pixels; x, y of hover, click and
// pick are window pixels with y down.
class GalleryOverlay {
public:
    GalleryOverlay(int columns, int rows, float opacity);
    ~GalleryOverlay();

    void setFont(const tavril::CountedPtr<tavril::TextureFont>& font);
    // Appends a tile: row and column follow from its index; name is UTF-8.
    void addImage(const tavril::CountedPtr<tavril::TextureMap>& picture, const std::string& name);

    void setVisible(bool visible);
    bool isVisible() const { return m_visible != 0; }

    // Advances the fade and the name highlights by dt seconds.
    void update(double dt);
    void hover(const Eigen::Vector4i& viewport, int x, int y);
    // True when a tile was hit: it becomes the pressed tile and the gallery
    // hides. False, changing nothing, while faded out or off every tile.
    bool click(const Eigen::Vector4i& viewport, int x, int y);
    // The tile under the window point, last in order winning; -1 for none.
    int pick(const Eigen::Vector4i& viewport, int x, int y) const;
    // The tile's body name; empty for an index out of range.
    std::string tileName(int index) const;

    // Draws the tiles with their own shader and camera; nothing while faded
    // out, without tiles or when the shader does not build.
    void render(const Eigen::Vector4i& viewport);

    int tileCount() const { return int(m_tiles.size()); }
    int tileRow(int index) const { return m_tiles[std::size_t(index)].row; }
    int tileColumn(int index) const { return m_tiles[std::size_t(index)].column; }
    float tileHighlight(int index) const { return m_tiles[std::size_t(index)].highlight; }
    tavril::TextureMap* tilePicture(int index) const { return m_tiles[std::size_t(index)].picture.get(); }
    float fade() const { return m_fade; }
    int pressedIndex() const { return m_pressedIndex; }
    int hoverIndex() const { return m_hoverIndex; }

    // Tile geometry in the gallery's world units (its camera looks along -z).
    Eigen::Vector3f tileCentre(int index) const;
    float tileHalfSize(int index) const;
    // The translation along z of the gallery's view of the viewport: the
    // band's chord (between the first and the last column's centres) takes
    // four fifths of the view's width, and where the view is so wide that
    // the rows would then take more than four fifths of its height, they
    // take that and the chord less.
    float viewOffset(const Eigen::Vector4i& viewport) const;

private:
    struct Tile {
        tavril::CountedPtr<tavril::TextureMap> picture;
        std::string name;
        int row = 0;
        int column = 0;
        float highlight = 0.0f;
    };

    float columnAngle(int column) const;
    // The height of a row's centres.
    float rowHeight(int row) const;
    float unpressedHalfSize() const;
    // Rotation about y that turns the tile by the fade.
    Eigen::AngleAxisf tileRotation(int index) const;
    Eigen::Matrix4f projectionMatrix(const Eigen::Vector4i& viewport) const;
    Eigen::Matrix4f viewMatrix(const Eigen::Vector4i& viewport) const;
    Eigen::Matrix4f tileTransform(int index) const;
    void buildShader();
    void drawTile(int index, const Eigen::Matrix4f& projectionView);
    void drawTileName(int index, const Eigen::Matrix4f& projectionView, const Eigen::Vector4i& viewport);

    std::vector<Tile> m_tiles;
    int m_visible = 0;
    double m_totalTime = 0.0;
    float m_fade = 0.0f;
    int m_rows;
    unsigned m_columns;
    float m_opacity;
    float m_fieldOfView = 0.7853982f;
    float m_radius = 50.0f;
    float m_arcAngle = 1.0471976f;
    float m_rowSpacing = 1.3f;
    float m_gapFraction = 0.1f;
    int m_pressedIndex = -1;
    int m_hoverIndex = -1;
    tavril::CountedPtr<tavril::TextureFont> m_font;
    tavril::CountedPtr<tavril::GLShaderProgram> m_program;
    bool m_programBuilt = false;
    std::vector<Eigen::Vector3f> m_meshPositions;
    std::vector<Eigen::Vector2f> m_meshTexCoords;
    std::vector<unsigned short> m_meshIndices;
};
