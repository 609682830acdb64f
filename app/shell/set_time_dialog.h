#pragma once

#include <QDialog>

class QDateTimeEdit;

// "Set Time and Date": one date-time editor, in UTC, from 0001-01-01 to
// 9999-01-01 at millisecond resolution, and OK and Cancel.
class SetTimeDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on the simulation time (TDB seconds since J2000.0) as a UTC date;
    // a time inside a leap second shows second 59.
    SetTimeDialog(double tdbSeconds, QWidget* parent);

    QDateTimeEdit* editor() const { return m_editor; }
    // TDB seconds since J2000.0 of the edited UTC date and time.
    double simulationTime() const;

private:
    QDateTimeEdit* m_editor = nullptr;
};
