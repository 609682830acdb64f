#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include <Eigen/Core>

#include <memory>

class QLineEdit;

namespace Ui {
class PointOfViewDialog;
}

// Asks for a camera placement in the body-fixed frame of the selected body: a
// position in kilometres or miles, a look direction and an up vector. Opens
// with the camera 10000 km along +x looking at the centre, +z up. The fields
// read numbers in the C locale only ("2.5", "-0.5e3"): no decimal comma, no
// group separators. What is typed stays as typed, and OK closes the dialog
// only when every field reads whole as a number, the position lies within
// the view's reach of the body (UniverseView::MaximumObserverDistance), the
// look direction is not zero and the up direction is neither zero nor along
// the look direction (tavril::areNearlyParallel, the rule of the frames).
class PointOfViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PointOfViewDialog(QWidget* parent = nullptr);
    ~PointOfViewDialog() override;

    // A field whose text does not read as a number gives 0 (an accepted
    // dialog has none, nor a zero look direction or an unusable up).
    // Kilometres; miles are converted when the unit box says "mi".
    Eigen::Vector3d position() const;
    // As typed, not normalised.
    Eigen::Vector3d lookDirection() const;
    Eigen::Vector3d upVector() const;

public slots:
    // Closes the dialog as accepted when no field has a problem; otherwise it
    // stays open with those that have one (a text that is no number: empty,
    // "-", "1e", "1,5", "1.000,5", beyond the doubles' range; the three
    // fields of a position beyond the view's reach, of a zero look direction,
    // of an up direction that is zero or along the look direction) marked,
    // the problem as their tool tip, the first focused and its problem on
    // the reason line under the fields. The marks and the line follow the
    // fields as they change, until no problem is left.
    void accept() override;

private:
    QList<QLineEdit*> fields() const;
    // What keeps each field that has a problem from being taken.
    QHash<QLineEdit*, QString> fieldProblems() const;
    // Shows the field's problem, or that it has none.
    void markField(QLineEdit* field, const QString& problem);
    // A marked field shows its problem as it is now, until it has none.
    void updateMarks();
    // The reason line says the first marked field's problem, or nothing;
    // returns that field.
    QLineEdit* showReason();

    std::unique_ptr<Ui::PointOfViewDialog> m_ui;
};
