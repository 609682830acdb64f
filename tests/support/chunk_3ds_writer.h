#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Writes 3DS chunks: begin() opens a chunk whose length end() fills in.
class Chunk3dsWriter {
public:
    void begin(std::uint16_t id);
    void end();
    void word(std::uint16_t value);
    void dword(std::uint32_t value);
    void real(float value);
    // With its terminating zero.
    void string(const std::string& text);
    // Bytes as given, such as whole chunks.
    void raw(const std::vector<std::uint8_t>& data);
    // A chunk holding only a 16-bit integer percentage.
    void percentageChunk(std::uint16_t id, std::int16_t percent);
    // A chunk holding only a float percentage, stored as the fraction.
    void floatPercentageChunk(std::uint16_t id, float fraction);
    // A chunk holding one float RGB colour chunk.
    void colourChunk(std::uint16_t id, const std::array<float, 3>& colour);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_open;
};

struct Material3dsContent {
    explicit Material3dsContent(std::string materialName = std::string())
        : name(std::move(materialName))
    {
    }

    std::string name;
    std::array<float, 3> diffuse { 0.8f, 0.6f, 0.4f };
    std::array<float, 3> specular { 0.5f, 0.5f, 0.5f };
    std::int16_t shininessPercent = 0;
    std::int16_t transparencyPercent = 0;
    bool selfIlluminated = false;
    std::int16_t selfIlluminationPercent = 0;
    std::string textureName;
    std::uint16_t textureFlags = 0;
    // Writes shininess, transparency and self-illumination as float
    // fractions (0031) instead of integer percentages (0030).
    bool floatPercentages = false;
};

struct Mesh3dsContent {
    explicit Mesh3dsContent(std::string meshName = std::string())
        : name(std::move(meshName))
    {
    }

    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels;
    std::vector<std::array<std::uint16_t, 3>> faces;
    // Material name and the faces that use it.
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> materialGroups;
    // One group mask per face; none written when empty.
    std::vector<std::uint32_t> smoothing;
    // The mesh matrix (3 × 3 rotation by rows, then the translation); none
    // written when empty.
    std::vector<float> matrix;
};

// A whole file: 4D4D holding a version and 3D3D with the materials (AFFF)
// and then the meshes (4000, 4100, 4110, 4140, 4120 with 4130 and 4150, 4160).
// Chunks given as modelChunks follow the meshes in 3D3D, and mainChunks
// follow 3D3D in 4D4D.
std::vector<std::uint8_t> write3dsFile(const std::vector<Material3dsContent>& materials,
    const std::vector<Mesh3dsContent>& meshes, const std::vector<std::uint8_t>& modelChunks = {},
    const std::vector<std::uint8_t>& mainChunks = {});

// A cone of the given number of sides in one smoothing group: its apex
// (point 0) at the origin, its rim points 1... on the unit circle at z = -1,
// face i from the apex to rim points i and i + 1.
Mesh3dsContent smoothedCone3ds(int sides);

// An object node of a keyframer section; an id or parent of -1 leaves out
// the node's id chunk (B030) or header chunk (B010).
struct KeyframeNode3ds {
    int id;
    int parent;
    // Keys of the node's position track (B020), 18 bytes each.
    std::uint32_t positionKeys = 1;
};

// A keyframer section (B000) of object nodes (B002).
std::vector<std::uint8_t> write3dsKeyframes(const std::vector<KeyframeNode3ds>& nodes);

// Two textured, smoothed quads with two materials: about 500 bytes.
std::vector<std::uint8_t> sample3dsFile();

} // namespace testsupport
