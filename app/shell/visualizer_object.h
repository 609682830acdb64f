#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QObject>

namespace tavril {
class Visualizer;
} // namespace tavril

// The panels' handle on a visualizer: it keeps the visualizer alive (counted)
// while QML holds it. May hold none.
class VisualizerObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool removed READ isRemoved)
public:
    explicit VisualizerObject(tavril::Visualizer* visualizer = nullptr, QObject* parent = nullptr);
    ~VisualizerObject() override;

    tavril::Visualizer* visualizer() const { return m_visualizer.get(); }
    // The visualizer draws toward or about a body that has left the scene
    // (an arrow toward it), and has left with it.
    bool isRemoved() const;

private:
    tavril::CountedPtr<tavril::Visualizer> m_visualizer;
};
