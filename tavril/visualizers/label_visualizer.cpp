#include "tavril/visualizers/label_visualizer.h"

#include "tavril/scene/pick_context.h"

#include <cmath>

namespace tavril {

namespace {

// A label fainter than this cannot be picked.
constexpr float kMinimumPickOpacity = 0.3f;

} // namespace

LabelVisualizer::LabelVisualizer(const std::string& text, TextureFont* font, const Spectrum& color, float iconSize)
    : Visualizer(makeCounted<LabelGeometry>(text, font, color, iconSize))
{
}

LabelVisualizer::~LabelVisualizer() = default;

std::string LabelVisualizer::className() const
{
    return "LabelVisualizer";
}

bool LabelVisualizer::handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double /*t*/) const
{
    const LabelGeometry* label = labelGeometry();
    if (!label) {
        return false;
    }
    const double range = position.norm();
    if (!(range > 0.0)) {
        // The ray starts at the label point: there is no line of sight to it.
        return false;
    }
    const double pixelAngle = context.pixelAngle;
    if (const FadeRange* fade = label->fadeRange()) {
        if (fade->opacity(float(label->fadeSize() / (pixelAngle * range))) < kMinimumPickOpacity) {
            return false;
        }
    }

    const Eigen::Vector3d& direction = context.pickDirection;
    const double cosine = direction.dot(-position / range);
    if (cosine <= 0.0) {
        return false;
    }
    if (cosine >= 1.0) {
        return true;
    }
    if (std::acos(cosine) < label->apparentSize() * 0.5 * pixelAngle) {
        return true;
    }

    // Where the ray crosses the plane through the label facing the camera,
    // as angles right and up from the label point.
    const Eigen::Quaterniond toCamera = context.cameraOrientation.conjugate();
    const Eigen::Vector3d p = toCamera * position;
    const Eigen::Vector3d d = toCamera * direction;
    const double x = std::atan((p.x() - d.x() * p.z() / d.z()) / p.z());
    const double y = std::atan((p.y() - d.y() * p.z() / d.z()) / p.z());
    const TextureFont* font = label->font();
    if (!font) {
        return false;
    }
    const double right = x / pixelAngle;
    const double up = y / pixelAngle;
    return up > 0.0 && up < font->maxAscent() && right > 0.0 && right < font->textWidthUtf8(label->text());
}

} // namespace tavril
