/*
 * Turns a simulation time into a UTC calendar date for editing and back again: the constructor
 * fills the editor, and simulationTime converts whatever the editor holds at the moment of the
 * call. OK and Cancel only end the dialog as accepted or rejected, and neither applies the time,
 * so the caller has to look at the result before using it.
 */
#include "app/shell/set_time_dialog.h"

#include "app/catalog/catalog_values.h"
#include "app/shell/time_commands.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SetTimeDialog::SetTimeDialog(double tdbSeconds, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Set Time and Date"));
    m_editor = new QDateTimeEdit(this);
    // The fields are UTC: in the default local spec a local daylight-saving
    // gap would turn a valid UTC time into an invalid one.
    m_editor->setTimeSpec(Qt::UTC);
    // The range is set before the date, so a valid start date outside it is moved to the nearer
    // end.
    m_editor->setDateTimeRange(
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC));
    m_editor->setDisplayFormat(QStringLiteral("yyyy-MMM-dd hh:mm:ss.zzz"));
    m_editor->setDateTime(toQDateTime(utcCalendarDate(tdbSeconds)));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Enter date: "), this));
    row->addWidget(m_editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

double SetTimeDialog::simulationTime() const
{
    return toGregorianDate(m_editor->dateTime()).toTdbSeconds();
}
