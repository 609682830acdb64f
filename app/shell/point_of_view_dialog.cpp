#include "app/shell/point_of_view_dialog.h"

#include "app/units/measurement_units.h"

#include "ui_point_of_view_dialog.h"

#include <QDoubleValidator>
#include <QLocale>

#include <Eigen/Geometry>

#include <algorithm>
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

const char* const kMarkedFieldStyle = "QLineEdit { background: #ffd8d8; border: 1px solid #c00000; }";
// An up direction closer to the look direction than this (the sine of the
// angle between them) would leave the camera's roll to rounding.
constexpr double kLeastUpSine = 1e-9;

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
        connect(field, &QLineEdit::textChanged, this, &PointOfViewDialog::updateMarks);
    }
}

PointOfViewDialog::~PointOfViewDialog() = default;

QList<QLineEdit*> PointOfViewDialog::fields() const
{
    return { m_ui->posX, m_ui->posY, m_ui->posZ, m_ui->lookX, m_ui->lookY, m_ui->lookZ, m_ui->upX, m_ui->upY,
        m_ui->upZ };
}

QHash<QLineEdit*, QString> PointOfViewDialog::fieldProblems() const
{
    QHash<QLineEdit*, QString> problems;
    for (QLineEdit* field : fields()) {
        double value = 0.0;
        if (!readField(field, &value)) {
            problems.insert(field, tr("Enter a number"));
        }
    }
    // A direction is judged once its three fields read, as a unit vector
    // (scaled first: no finite direction underflows or overflows on the way).
    const QList<QLineEdit*> lookFields = { m_ui->lookX, m_ui->lookY, m_ui->lookZ };
    const QList<QLineEdit*> upFields = { m_ui->upX, m_ui->upY, m_ui->upZ };
    const auto allRead = [&problems](const QList<QLineEdit*>& row) {
        return std::none_of(row.begin(), row.end(), [&problems](QLineEdit* field) { return problems.contains(field); });
    };
    const auto markRow = [&problems](const QList<QLineEdit*>& row, const QString& problem) {
        for (QLineEdit* field : row) {
            problems.insert(field, problem);
        }
    };
    const Eigen::Vector3d look = lookDirection().stableNormalized();
    const Eigen::Vector3d up = upVector().stableNormalized();
    const bool lookRead = allRead(lookFields);
    if (lookRead && look.isZero(0.0)) {
        markRow(lookFields, tr("Enter a look direction that is not zero"));
    }
    if (allRead(upFields)) {
        if (up.isZero(0.0)) {
            markRow(upFields, tr("Enter an up direction that is not zero"));
        } else if (lookRead && !look.isZero(0.0) && up.cross(look).norm() < kLeastUpSine) {
            markRow(upFields, tr("Enter an up direction that is not along the look direction"));
        }
    }
    return problems;
}

void PointOfViewDialog::markField(QLineEdit* field, const QString& problem)
{
    field->setStyleSheet(problem.isEmpty() ? QString() : QString::fromLatin1(kMarkedFieldStyle));
    field->setToolTip(problem);
}

void PointOfViewDialog::updateMarks()
{
    const QHash<QLineEdit*, QString> problems = fieldProblems();
    for (QLineEdit* field : fields()) {
        if (!field->toolTip().isEmpty()) {
            markField(field, problems.value(field));
        }
    }
}

void PointOfViewDialog::accept()
{
    const QHash<QLineEdit*, QString> problems = fieldProblems();
    QLineEdit* firstMarked = nullptr;
    for (QLineEdit* field : fields()) {
        markField(field, problems.value(field));
        if (problems.contains(field) && !firstMarked) {
            firstMarked = field;
        }
    }
    if (firstMarked) {
        firstMarked->setFocus();
        firstMarked->selectAll();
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
