#include "tavril/render/line_sink.h"

#include <GL/glew.h>

namespace tavril {

LineSink::~LineSink() = default;

void LineSink::beginStrip()
{
    glBegin(GL_LINE_STRIP);
}

void LineSink::color(const Spectrum& color, float opacity)
{
    glColor4f(color.red(), color.green(), color.blue(), opacity);
}

void LineSink::vertex(const Eigen::Vector3d& position)
{
    glVertex3d(position.x(), position.y(), position.z());
}

void LineSink::endStrip()
{
    glEnd();
}

LineSink* LineSink::glSink()
{
    // Holds no GL objects, so it can outlive every context.
    static LineSink* const sink = new LineSink;
    return sink;
}

} // namespace tavril
