#include "app/shell/point_of_view_dialog.h"

#include "app/units/measurement_units.h"

#include "ui_point_of_view_dialog.h"

#include <QDoubleValidator>
#include <QLocale>

#include <cmath>

namespace {

// The field's number; false for a text that is none, which the validator
// lets through while a number is typed ("", "-", "1e") or that lies beyond
// the doubles.
bool readField(const QLineEdit* field, double* value)
{
    bool ok = false;
    *value = field->text().toDouble(&ok);
    return ok && std::isfinite(*value);
}

double fieldValue(const QLineEdit* field)
{
    double value = 0.0;
    return readField(field, &value) ? value : 0.0;
}

Eigen::Vector3d readVector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z)
{
    return Eigen::Vector3d(fieldValue(x), fieldValue(y), fieldValue(z));
}

const char* const kUnreadFieldStyle = "QLineEdit { background: #ffd8d8; border: 1px solid #c00000; }";

} // namespace

PointOfViewDialog::PointOfViewDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PointOfViewDialog>())
{
    m_ui->setupUi(this);
    // QString::toDouble reads the C locale: the fields accept what it reads, no
    // decimal comma of the user's locale and no group separator (either would
    // read as 0 and put the camera at the body's centre).
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::RejectGroupSeparator);
    for (QLineEdit* field : fields()) {
        auto* validator = new QDoubleValidator(this);
        validator->setLocale(numbers);
        field->setValidator(validator);
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            double value = 0.0;
            if (readField(field, &value)) {
                markField(field, false);
            }
        });
    }
}

PointOfViewDialog::~PointOfViewDialog() = default;

QList<QLineEdit*> PointOfViewDialog::fields() const
{
    return { m_ui->posX, m_ui->posY, m_ui->posZ, m_ui->lookX, m_ui->lookY, m_ui->lookZ, m_ui->upX, m_ui->upY,
        m_ui->upZ };
}

void PointOfViewDialog::markField(QLineEdit* field, bool unread)
{
    field->setStyleSheet(unread ? QString::fromLatin1(kUnreadFieldStyle) : QString());
    field->setToolTip(unread ? tr("Enter a number") : QString());
}

void PointOfViewDialog::accept()
{
    QLineEdit* firstUnread = nullptr;
    for (QLineEdit* field : fields()) {
        double value = 0.0;
        const bool unread = !readField(field, &value);
        markField(field, unread);
        if (unread && !firstUnread) {
            firstUnread = field;
        }
    }
    if (firstUnread) {
        firstUnread->setFocus();
        firstUnread->selectAll();
        return;
    }
    QDialog::accept();
}

Eigen::Vector3d PointOfViewDialog::position() const
{
    Eigen::Vector3d position = readVector(m_ui->posX, m_ui->posY, m_ui->posZ);
    if (m_ui->units->currentText() != QLatin1String("km")) {
        for (int i = 0; i < 3; ++i) {
            position[i] = convertLength(position[i], LengthUnit::Mile, LengthUnit::Kilometer);
        }
    }
    return position;
}

Eigen::Vector3d PointOfViewDialog::lookDirection() const
{
    return readVector(m_ui->lookX, m_ui->lookY, m_ui->lookZ);
}

Eigen::Vector3d PointOfViewDialog::upVector() const
{
    return readVector(m_ui->upX, m_ui->upY, m_ui->upZ);
}
