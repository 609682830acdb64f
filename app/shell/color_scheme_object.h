#pragma once

#include "tavril/visualizers/color_scheme.h"

#include <QObject>
#include <QVector3D>

// The panels' handle on a colour scheme, for legends. It holds its own copy
// of the scheme: the handle lives until the QML engine collects it, while the
// radiation table or observations the scheme came from go with their catalog.
// A handle made without a scheme has no colours.
class ColorSchemeObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int numColors READ numColors CONSTANT)
public:
    // Copies the scheme; null gives a scheme without colours.
    explicit ColorSchemeObject(const tavril::ColorScheme* scheme = nullptr, QObject* parent = nullptr);

    const tavril::ColorScheme& scheme() const { return m_scheme; }
    int numColors() const { return m_scheme.colorCount(); }
    // Red, green and blue in 0 to 1; white for an index outside 0 .. numColors − 1.
    Q_INVOKABLE QVector3D colorAtIndex(int index) const;
    // The value where the colour begins; 0 for an index out of range.
    Q_INVOKABLE double startValueAtIndex(int index) const;

private:
    tavril::ColorScheme m_scheme;
};
