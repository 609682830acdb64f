#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QListWidgetItem;
class SimulationSettings;

namespace Ui {
class FrameDialog;
}

namespace tavril {
class Entity;
}

// Frame cells start with room for this many codes and double while the
// toolkit finds them too small.
constexpr int InitialFrameCellCapacity = 1000;
// The kernel pool holds at most 26003 variables and a frame definition needs
// three of them, so no set of kernels defines more than 8667 frames.
constexpr int MaxFrameCellCapacity = 16000;

// The names of every frame the SPICE toolkit knows: the built-in frames, then
// those the kernel pool defines (a frame defined both ways comes twice), in
// the toolkit's order. A failed toolkit call is logged through SpiceError and
// reset; the names the other calls gave are kept. Cells grow up to
// capacityLimit codes (at least InitialFrameCellCapacity is tried first, or
// the limit when it is smaller).
QStringList spiceFrameNames(int capacityLimit = MaxFrameCellCapacity);

// Lists every SPICE frame with a check box; checking one puts its X, Y and Z
// axes on the body as arrows tagged "<frame>: X" (Y, Z), unchecking removes
// them and their reversed copies. A line edit filters the list by a regular
// expression fragment. Every change applies at once; OK and Cancel only close.
class FrameDialog : public QDialog {
    Q_OBJECT
public:
    // The settings give the arrows' scale; they must outlive the dialog.
    explicit FrameDialog(SimulationSettings* settings);
    ~FrameDialog() override;

    // The body the axes go on (not owned; null: checking does nothing). The
    // frames whose X axis the body already carries are shown checked.
    void setBody(tavril::Entity* body);
    tavril::Entity* body() const { return m_body; }
    // Reads the frame names from the toolkit again and shows all of them.
    void loadFrameList();

    const QStringList& frameNames() const { return m_frameNames; }
    const QStringList& checkedFrames() const { return m_checkedFrames; }

private slots:
    void on_lineEdit_textChanged(const QString& text);
    void on_listWidget_itemChanged(QListWidgetItem* item);

private:
    void showFrames(const QStringList& names);

    std::unique_ptr<Ui::FrameDialog> m_ui;
    QStringList m_frameNames;
    QStringList m_checkedFrames;
    tavril::Entity* m_body = nullptr;
    SimulationSettings* m_settings;
};
