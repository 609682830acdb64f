#include "app/shell/point_of_view_dialog.h"

#include "app/units/measurement_units.h"
#include "app/view/universe_view.h"
#include "tavril/scene/frame_axes.h"

#include "ui_point_of_view_dialog.h"

#include <QComboBox>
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

// Keeps what is typed as it is typed. The validator alone would drop a key it
// cannot take, a decimal comma or a group separator, so that "1,5" would
// read as 15 and "1.000,5" as 1.0005 without a word; kept, such a text is
// refused by OK with the reason.
class TypedNumberValidator : public QDoubleValidator {
public:
    using QDoubleValidator::QDoubleValidator;

    State validate(QString& input, int& position) const override
    {
        const State state = QDoubleValidator::validate(input, position);
        return state == Invalid ? Intermediate : state;
    }
};

} // namespace

PointOfViewDialog::PointOfViewDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PointOfViewDialog>())
{
    m_ui->setupUi(this);
    // QString::toDouble reads the C locale: the fields take as numbers what it
    // reads, no decimal comma of the user's locale and no group separator.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::RejectGroupSeparator);
    for (QLineEdit* field : fields()) {
        auto* validator = new TypedNumberValidator(this);
        validator->setLocale(numbers);
        field->setValidator(validator);
        connect(field, &QLineEdit::textChanged, this, &PointOfViewDialog::updateMarks);
    }
    // The reach is told in the unit chosen.
    connect(m_ui->units, &QComboBox::currentTextChanged, this, &PointOfViewDialog::updateMarks);
    m_ui->reason->clear();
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
            // A comma is a decimal comma or a group separator: either way the
            // number is not read whole.
            problems.insert(field,
                field->text().contains(QLatin1Char(',')) ? tr("Enter a number with a decimal point and no commas")
                                                         : tr("Enter a number"));
        }
    }
    // A row is judged once its three fields read; a direction by its unit
    // vector, scaled first, so that no finite one underflows or overflows.
    const QList<QLineEdit*> positionFields = { m_ui->posX, m_ui->posY, m_ui->posZ };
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
    // Miles beyond the doubles convert to an infinity, which is beyond too.
    const double reach = UniverseView::MaximumObserverDistance;
    if (allRead(positionFields) && !(position().stableNorm() <= reach)) {
        const bool miles = m_ui->units->currentText() != QLatin1String("km");
        const double reachInUnit = miles ? convertLength(reach, LengthUnit::Kilometer, LengthUnit::Mile) : reach;
        markRow(positionFields,
            tr("Enter a position within %1 %2 of the body")
                .arg(formatFixed(std::floor(reachInUnit), 0), m_ui->units->currentText()));
    }
    const Eigen::Vector3d look = lookDirection();
    const Eigen::Vector3d up = upVector();
    const bool lookRead = allRead(lookFields);
    const bool lookZero = look.isZero(0.0);
    if (lookRead && lookZero) {
        markRow(lookFields, tr("Enter a look direction that is not zero"));
    }
    if (allRead(upFields)) {
        if (up.isZero(0.0)) {
            markRow(upFields, tr("Enter an up direction that is not zero"));
        } else if (lookRead && !lookZero && tavril::areNearlyParallel(look, up)) {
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

QLineEdit* PointOfViewDialog::showReason()
{
    for (QLineEdit* field : fields()) {
        if (!field->toolTip().isEmpty()) {
            m_ui->reason->setText(field->toolTip());
            return field;
        }
    }
    m_ui->reason->clear();
    return nullptr;
}

void PointOfViewDialog::updateMarks()
{
    const QHash<QLineEdit*, QString> problems = fieldProblems();
    for (QLineEdit* field : fields()) {
        if (!field->toolTip().isEmpty()) {
            markField(field, problems.value(field));
        }
    }
    showReason();
}

void PointOfViewDialog::accept()
{
    const QHash<QLineEdit*, QString> problems = fieldProblems();
    for (QLineEdit* field : fields()) {
        markField(field, problems.value(field));
    }
    if (QLineEdit* firstMarked = showReason()) {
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
