/*
 * Passes strips straight to immediate-mode GL, so a context must be current and vertices must come
 * between beginStrip and endStrip. The instance from gl() is shared by its callers.
 */
#include "tavril/render/line_strip_sink.h"

#include <GL/glew.h>

namespace tavril {

void LineStripSink::beginStrip()
{
    glBegin(GL_LINE_STRIP);
}

void LineStripSink::color(const Eigen::Vector4f& rgba)
{
    glColor4f(rgba.x(), rgba.y(), rgba.z(), rgba.w());
}

void LineStripSink::vertex(const Eigen::Vector3d& point)
{
    glVertex3d(point.x(), point.y(), point.z());
}

void LineStripSink::endStrip()
{
    glEnd();
}

LineStripSink& LineStripSink::gl()
{
    // Stateless; never destroyed, like the other process-wide objects.
    static LineStripSink* sink = new LineStripSink;
    return *sink;
}

} // namespace tavril
