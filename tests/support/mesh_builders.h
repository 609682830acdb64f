#pragma once

#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/render/material.h"
#include "tavril/render/vertex_data.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

// A block of positions in PositionLayout (12 bytes a vertex).
std::unique_ptr<tavril::VertexData> positionVertices(const std::vector<Eigen::Vector3f>& positions);

// An n × n grid of points spaced 1 apart in x and y, z = height(x, y),
// emitted as importers emit meshes: three vertices per triangle, one
// non-indexed triangle list of 2 (n − 1)² triangles using material 0.
tavril::CountedPtr<tavril::Submesh> importedGrid(int n, float (*height)(float x, float y));

tavril::CountedPtr<tavril::Material> coloredMaterial(float red, float green, float blue, float opacity = 1.0f);

} // namespace testsupport
