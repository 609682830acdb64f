/*
 * Copies a colour scheme into a QObject and hands its colours to QML as vectors of red, green and
 * blue.
 */
#include "app/shell/color_scheme_object.h"

ColorSchemeObject::ColorSchemeObject(const tavril::ColorScheme* scheme, QObject* parent)
    : QObject(parent)
{
    if (scheme) {
        m_scheme = *scheme;
    }
}

QVector3D ColorSchemeObject::colorAtIndex(int index) const
{
    const tavril::Spectrum color = m_scheme.colorAt(index);
    return QVector3D(color.red(), color.green(), color.blue());
}

double ColorSchemeObject::startValueAtIndex(int index) const
{
    return m_scheme.startValueAt(index);
}
