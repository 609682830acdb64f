/*
 * Writes 3DS files in memory as nested chunks, each a 16-bit id, a 32-bit length and its contents.
 * Chunk3dsWriter keeps the open chunks on a stack: begin() leaves the length at zero and end()
 * fills it in once the contents are there, so the calls must pair up and nest. write3dsFile and
 * write3dsKeyframes build chunk trees with it, and smoothedCone3ds and sample3dsFile supply
 * contents for them. The result of write3dsKeyframes is a closed chunk that can be passed on in
 * mainChunks.
 */
#include "tests/support/chunk_3ds_writer.h"

#include <cmath>
#include <cstring>

namespace testsupport {

void Chunk3dsWriter::begin(std::uint16_t id)
{
    // An offset and not a pointer, since the byte vector may move as it grows.
    m_open.push_back(m_bytes.size());
    word(id);
    dword(0);
}

// Closes the innermost open chunk; there must be one. The length counts from the id, so it
// includes the 6 header bytes: an empty chunk has length 6, and a chunk holding just that one has
// 12.
void Chunk3dsWriter::end()
{
    const std::size_t start = m_open.back();
    m_open.pop_back();
    const auto length = static_cast<std::uint32_t>(m_bytes.size() - start);
    for (int i = 0; i < 4; ++i) {
        // The 2 skips the id, which comes before the length.
        m_bytes[start + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
}

void Chunk3dsWriter::word(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Chunk3dsWriter::dword(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void Chunk3dsWriter::real(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    dword(bits);
}

// The terminating zero is the only mark of the end, so a zero inside the text would cut it short
// for a reader.
void Chunk3dsWriter::string(const std::string& text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

// The data lands in the innermost open chunk and counts towards its length.
void Chunk3dsWriter::raw(const std::vector<std::uint8_t>& data)
{
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

// The number sits in a chunk of its own inside chunk id: 2 bytes of value make an inner length of
// 8 and an outer one of 14.
void Chunk3dsWriter::percentageChunk(std::uint16_t id, std::int16_t percent)
{
    begin(id);
    begin(0x0030);
    word(static_cast<std::uint16_t>(percent));
    end();
    end();
}

// Takes a fraction where percentageChunk takes whole per cent: 0.25 here is 25 there.
void Chunk3dsWriter::floatPercentageChunk(std::uint16_t id, float fraction)
{
    begin(id);
    begin(0x0031);
    real(fraction);
    end();
    end();
}

void Chunk3dsWriter::colourChunk(std::uint16_t id, const std::array<float, 3>& colour)
{
    begin(id);
    begin(0x0010);
    for (float c : colour) {
        real(c);
    }
    end();
    end();
}

std::vector<std::uint8_t> write3dsFile(const std::vector<Material3dsContent>& materials,
    const std::vector<Mesh3dsContent>& meshes, const std::vector<std::uint8_t>& modelChunks,
    const std::vector<std::uint8_t>& mainChunks)
{
    Chunk3dsWriter w;
    w.begin(0x4D4D);
    w.begin(0x0002);
    w.dword(3);
    w.end();
    w.begin(0x3D3D);
    w.begin(0x3D3E);
    w.dword(3);
    w.end();
    for (const Material3dsContent& m : materials) {
        const auto percentage = [&](std::uint16_t id, std::int16_t percent) {
            if (m.floatPercentages) {
                w.floatPercentageChunk(id, float(percent) / 100.0f);
            } else {
                w.percentageChunk(id, percent);
            }
        };
        w.begin(0xAFFF);
        w.begin(0xA000);
        w.string(m.name);
        w.end();
        w.colourChunk(0xA020, m.diffuse);
        w.colourChunk(0xA030, m.specular);
        percentage(0xA040, m.shininessPercent);
        percentage(0xA050, m.transparencyPercent);
        if (m.selfIlluminated) {
            // Has no contents: its presence alone is the flag.
            w.begin(0xA080);
            w.end();
        }
        percentage(0xA084, m.selfIlluminationPercent);
        if (!m.textureName.empty()) {
            w.begin(0xA200);
            w.percentageChunk(0x0030, 100);
            w.begin(0xA300);
            w.string(m.textureName);
            w.end();
            w.begin(0xA351);
            w.word(m.textureFlags);
            w.end();
            w.end();
        }
        w.end();
    }
    for (const Mesh3dsContent& mesh : meshes) {
        w.begin(0x4000);
        // The name comes before the sub-chunks and varies in length, so a reader has to pass its
        // zero byte to find the first of them.
        w.string(mesh.name);
        w.begin(0x4100);
        w.begin(0x4110);
        // Counts are 16 bits wide, so a list may hold at most 65535 entries: 65536 would be
        // written as 0 with the points still following.
        w.word(static_cast<std::uint16_t>(mesh.points.size()));
        for (const auto& p : mesh.points) {
            for (float c : p) {
                w.real(c);
            }
        }
        w.end();
        if (!mesh.texels.empty()) {
            w.begin(0x4140);
            w.word(static_cast<std::uint16_t>(mesh.texels.size()));
            for (const auto& t : mesh.texels) {
                w.real(t[0]);
                w.real(t[1]);
            }
            w.end();
        }
        w.begin(0x4120);
        w.word(static_cast<std::uint16_t>(mesh.faces.size()));
        for (const auto& f : mesh.faces) {
            for (std::uint16_t corner : f) {
                w.word(corner);
            }
            // The fourth word of each face, after its three corners, makes 8 bytes a face.
            w.word(7);
        }
        // The face chunk is still open here: material groups and smoothing masks are chunks inside
        // it, after the face list. A group lists indices of faces, not of points.
        for (const auto& group : mesh.materialGroups) {
            w.begin(0x4130);
            w.string(group.first);
            w.word(static_cast<std::uint16_t>(group.second.size()));
            for (std::uint16_t face : group.second) {
                w.word(face);
            }
            w.end();
        }
        if (!mesh.smoothing.empty()) {
            // No count is written, so the list needs one mask for each face.
            w.begin(0x4150);
            for (std::uint32_t mask : mesh.smoothing) {
                w.dword(mask);
            }
            w.end();
        }
        w.end();
        if (!mesh.matrix.empty()) {
            w.begin(0x4160);
            for (float value : mesh.matrix) {
                w.real(value);
            }
            w.end();
        }
        w.end();
        w.end();
    }
    // These go inside the 0x3D3D chunk, while mainChunks follow after it is closed, directly
    // inside the outermost one.
    w.raw(modelChunks);
    w.end();
    w.raw(mainChunks);
    w.end();
    return w.bytes();
}

// An open cone with its apex at the origin as point 0 and a rim of radius 1 at z = -1. The modulo
// joins the last side to the first: 4 sides give the faces 0 1 2, 0 2 3, 0 3 4 and 0 4 1.
Mesh3dsContent smoothedCone3ds(int sides)
{
    Mesh3dsContent cone { "cone" };
    cone.points = { { 0, 0, 0 } };
    for (int i = 0; i < sides; ++i) {
        const double angle = 2 * M_PI * i / sides;
        cone.points.push_back({ float(std::cos(angle)), float(std::sin(angle)), -1.0f });
        cone.faces.push_back({ 0, std::uint16_t(1 + i), std::uint16_t(1 + (i + 1) % sides) });
    }
    // All faces share one smoothing bit, so they form a single smooth group.
    cone.smoothing.assign(std::size_t(sides), 1);
    return cone;
}

std::vector<std::uint8_t> write3dsKeyframes(const std::vector<KeyframeNode3ds>& nodes)
{
    Chunk3dsWriter w;
    w.begin(0xB000);
    for (const KeyframeNode3ds& node : nodes) {
        w.begin(0xB002);
        // A negative id leaves the chunk out, so a file can have nodes without one.
        if (node.id >= 0) {
            w.begin(0xB030);
            w.word(static_cast<std::uint16_t>(node.id));
            w.end();
        }
        // A negative parent drops the whole chunk, name included. Nodes that have it all carry the
        // same name, so the name cannot tell them apart.
        if (node.parent >= 0) {
            w.begin(0xB010);
            w.string("quad");
            w.word(0);
            w.word(0);
            w.word(static_cast<std::uint16_t>(node.parent));
            w.end();
        }
        // Flags, two reserved words, the key count; per key its frame, flags
        // and position.
        w.begin(0xB020);
        w.word(0);
        w.dword(0);
        w.dword(0);
        w.dword(node.positionKeys);
        // Each key takes 18 bytes and lies one unit further along x: key 2 is frame 2 at (2, 0,
        // 0). With no keys the chunk ends after the count.
        for (std::uint32_t key = 0; key < node.positionKeys; ++key) {
            w.dword(key);
            w.word(0);
            w.real(float(key));
            w.real(0.0f);
            w.real(0.0f);
        }
        w.end();
        w.end();
    }
    w.end();
    return w.bytes();
}

std::vector<std::uint8_t> sample3dsFile()
{
    Material3dsContent red { "red" };
    red.diffuse = { 1.0f, 0.0f, 0.0f };
    red.shininessPercent = 50;
    red.textureName = "hull.png";
    red.textureFlags = 0x10;
    Material3dsContent glass { "glass" };
    glass.transparencyPercent = 25;
    Mesh3dsContent quad { "quad" };
    // The last point is raised by 0.5, so the two triangles lie in different planes and their
    // shared smoothing bit has an edge to act on.
    quad.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } };
    quad.texels = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    quad.faces = { { 0, 1, 2 }, { 0, 2, 3 } };
    quad.materialGroups = { { "red", { 0, 1 } } };
    quad.smoothing = { 1, 1 };
    Mesh3dsContent pane = quad;
    pane.name = "pane";
    pane.texels.clear();
    // Lists just face 1, so face 0 of the pane belongs to no material group.
    pane.materialGroups = { { "glass", { 1 } } };
    return write3dsFile({ red, glass }, { quad, pane });
}

} // namespace testsupport
