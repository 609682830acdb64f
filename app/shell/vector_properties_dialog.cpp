/*
 * Loads an arrow's values into the widgets and writes each edit straight back to that arrow. The
 * generated form code connects the slots to the widgets by name. Loading blocks the widgets'
 * signals, so data flows one way at a time. Without an arrow the slots change nothing but the
 * button's colour.
 */
#include "app/shell/vector_properties_dialog.h"

#include "app/shell/prompts.h"
#include "tavril/render/spectrum.h"
#include "tavril/visualizers/vector_visualizer.h"

#include "ui_vector_properties_dialog.h"

#include <QSignalBlocker>

VectorPropertiesDialog::VectorPropertiesDialog()
    : m_ui(std::make_unique<Ui::VectorPropertiesDialog>())
{
    // Also connects the on_<object>_<signal> slots: renaming a widget in the form without its slot
    // breaks that link with no compile error.
    m_ui->setupUi(this);
}

// Defined here, where the form class is complete, as unique_ptr needs that to delete it.
VectorPropertiesDialog::~VectorPropertiesDialog() = default;

void VectorPropertiesDialog::setVisualizer(const tavril::CountedPtr<tavril::VectorVisualizer>& visualizer)
{
    // Set before the widgets are filled: an unblocked change signal would write a rounded value
    // into the new arrow. With null the widgets keep the values they showed.
    m_visualizer = visualizer;
    if (!m_visualizer) {
        return;
    }
    const QSignalBlocker visibilityBlocker(m_ui->visibilityBox);
    const QSignalBlocker labelBlocker(m_ui->labelText);
    const QSignalBlocker opacityBlocker(m_ui->opacityValue);
    const QSignalBlocker scaleBlocker(m_ui->scaleValue);
    m_ui->visibilityBox->setChecked(m_visualizer->isVisible());
    m_ui->labelText->setText(QString::fromUtf8(m_visualizer->label().c_str()));
    m_ui->opacityValue->setValue(m_visualizer->opacity());
    m_ui->scaleValue->setValue(m_visualizer->scale());
    const tavril::Spectrum& color = m_visualizer->color();
    setButtonColor(QColor::fromRgbF(color.red(), color.green(), color.blue(), 1.0));
}

void VectorPropertiesDialog::on_colorButton_clicked()
{
    // The button's palette is the only place the dialog keeps the current colour.
    const QColor initial = m_ui->colorButton->palette().color(QPalette::Button);
    const QColor chosen = Prompts::current()->color(initial, this, QString());
    // An invalid colour means that none was chosen; button and arrow stay as they were.
    if (!chosen.isValid()) {
        return;
    }
    setButtonColor(chosen);
    if (m_visualizer) {
        m_visualizer->setColor(tavril::Spectrum(float(chosen.redF()), float(chosen.greenF()), float(chosen.blueF())));
    }
}

void VectorPropertiesDialog::on_labelText_textChanged(const QString& text)
{
    if (m_visualizer) {
        m_visualizer->setLabel(text.toUtf8().toStdString());
    }
}

void VectorPropertiesDialog::on_opacityValue_valueChanged(double value)
{
    if (m_visualizer) {
        m_visualizer->setOpacity(float(value));
    }
}

void VectorPropertiesDialog::on_scaleValue_valueChanged(double value)
{
    if (m_visualizer) {
        m_visualizer->setScale(value);
    }
}

void VectorPropertiesDialog::on_visibilityBox_clicked(bool checked)
{
    if (m_visualizer) {
        m_visualizer->setVisible(checked);
    }
}

void VectorPropertiesDialog::setButtonColor(const QColor& color)
{
    // Sets all three colour groups, so that the button shows, and the colour prompt reads back,
    // the same colour whether the window is active, inactive or disabled.
    QPalette palette = m_ui->colorButton->palette();
    palette.setColor(QPalette::Active, QPalette::Button, color);
    palette.setColor(QPalette::Inactive, QPalette::Button, color);
    palette.setColor(QPalette::Disabled, QPalette::Button, color);
    m_ui->colorButton->setPalette(palette);
}
