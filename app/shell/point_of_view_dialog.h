#pragma once

#include <QDialog>
#include <QList>

#include <Eigen/Core>

#include <memory>

class QLineEdit;

namespace Ui {
class PointOfViewDialog;
}

// Asks for a camera placement in the body-fixed frame of the selected body: a
// position in kilometres or miles, a look direction and an up vector. Opens
// with the camera 10000 km along +x looking at the centre, +z up. The fields
// take numbers in the C locale only ("2.5", "-0.5e3"), the form in which they
// are read: no decimal comma, no group separators. OK closes the dialog only
// when every field reads as a number.
class PointOfViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PointOfViewDialog(QWidget* parent = nullptr);
    ~PointOfViewDialog() override;

    // A field whose text does not read as a number gives 0 (an accepted
    // dialog has none).
    // Kilometres; miles are converted when the unit box says "mi".
    Eigen::Vector3d position() const;
    // As typed, not normalised.
    Eigen::Vector3d lookDirection() const;
    Eigen::Vector3d upVector() const;

public slots:
    // Closes the dialog as accepted when every field reads as a number;
    // otherwise it stays open with those that do not (empty, "-", "1e",
    // beyond the doubles' range) marked and the first of them focused.
    void accept() override;

private:
    QList<QLineEdit*> fields() const;
    // Shows whether the field holds what cannot be read, until it can.
    void markField(QLineEdit* field, bool unread);

    std::unique_ptr<Ui::PointOfViewDialog> m_ui;
};
