#pragma once

#include "tavril/render/view_projection.h"

#include <Eigen/Core>

#include <array>

namespace tavril {

// A sphere that may be empty (nothing merged into it yet). Kilometres.
struct BoundingSphere {
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    float radius = 0.0f;
    bool empty = true;
};

// The smallest sphere holding both; the one that holds the other when one
// does. An empty sphere leaves the other unchanged.
BoundingSphere mergeSpheres(const BoundingSphere& a, const BoundingSphere& b);

// The three weights of the variance blur's 5-tap Gaussian (σ = 2), for the
// centre texel and the ones 1 and 2 texels away, summing to 1 over 5 taps.
std::array<float, 3> shadowBlurWeights();

// Where a directional shadow map looks: from a light along unit direction d
// (from the scene towards the light) over a sphere of radius r centred on the
// origin of the coordinates the casters are drawn in.
struct ShadowPass {
    ViewProjection projection;
    // Those coordinates to the light's view (V).
    Eigen::Matrix4f view;
    // Those coordinates to shadow-map texture coordinates and depth (S).
    Eigen::Matrix4f shadow;
};

// technique 1: variance maps, whose light view starts at the sphere's edge
// nearest the light; anything else: depth maps centred on the sphere.
ShadowPass shadowPassFor(int technique, const Eigen::Vector3f& d, float r);

// The matrix that takes the current view's eye coordinates to coordinates
// centred on c (camera-relative, world axes), given the view's model-view
// rotation (world axes to eye axes); V and S are multiplied by it on the right.
Eigen::Matrix4f eyeToShadowCenter(const Eigen::Vector3f& c, const Eigen::Matrix4f& cameraModelView);

} // namespace tavril
