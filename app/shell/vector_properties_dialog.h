#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QDialog>

#include <memory>

namespace Ui {
class VectorPropertiesDialog;
}

namespace tavril {
class VectorVisualizer;
}

// Edits one vector arrow: shown or hidden, label, opacity, scale and colour.
// Every edit applies to the arrow at once; OK and Cancel only close.
class VectorPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    VectorPropertiesDialog();
    ~VectorPropertiesDialog() override;

    // Takes the arrow (counted; null leaves the dialog without one) and shows
    // its values. Loading writes nothing back: the spin boxes keep two
    // decimals, and an arrow of scale 0.004 must not become 0 by being shown.
    void setVisualizer(const tavril::CountedPtr<tavril::VectorVisualizer>& visualizer);
    tavril::VectorVisualizer* visualizer() const { return m_visualizer.get(); }

private slots:
    void on_colorButton_clicked();
    void on_labelText_textChanged(const QString& text);
    void on_opacityValue_valueChanged(double value);
    void on_scaleValue_valueChanged(double value);
    void on_visibilityBox_clicked(bool checked);

private:
    void setButtonColor(const QColor& color);

    std::unique_ptr<Ui::VectorPropertiesDialog> m_ui;
    tavril::CountedPtr<tavril::VectorVisualizer> m_visualizer;
};
