#include "app/shell/point_of_view_dialog.h"

#include "app/units/measurement_units.h"

#include "ui_point_of_view_dialog.h"

#include <QDoubleValidator>
#include <QLocale>

namespace {

Eigen::Vector3d readVector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z)
{
    return Eigen::Vector3d(x->text().toDouble(), y->text().toDouble(), z->text().toDouble());
}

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
    for (QLineEdit* field : { m_ui->posX, m_ui->posY, m_ui->posZ, m_ui->lookX, m_ui->lookY, m_ui->lookZ, m_ui->upX,
             m_ui->upY, m_ui->upZ }) {
        auto* validator = new QDoubleValidator(this);
        validator->setLocale(numbers);
        field->setValidator(validator);
    }
}

PointOfViewDialog::~PointOfViewDialog() = default;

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
