#include "app/shell/point_of_view_dialog.h"

#include "tests/support/eigen_expect.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

QLineEdit* field(const PointOfViewDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The default locale for the life of a test.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale)
        : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(PointOfViewDialog, OpensAtTenThousandKilometresAlongXLookingAtTheCentre)
{
    PointOfViewDialog dialog;
    EXPECT_TRUE(testsupport::vectorsNear(dialog.position(), Eigen::Vector3d(10000.0, 0.0, 0.0), 0.0));
    EXPECT_TRUE(testsupport::vectorsNear(dialog.lookDirection(), Eigen::Vector3d(-1.0, 0.0, 0.0), 0.0));
    EXPECT_TRUE(testsupport::vectorsNear(dialog.upVector(), Eigen::Vector3d(0.0, 0.0, 1.0), 0.0));
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("units"))->currentText(), QStringLiteral("km"));
}

TEST(PointOfViewDialog, MilesAreReadAsKilometres)
{
    PointOfViewDialog dialog;
    dialog.findChild<QComboBox*>(QStringLiteral("units"))->setCurrentIndex(1);
    QLineEdit* posX = field(dialog, "posX");
    posX->clear();
    QTest::keyClicks(posX, QStringLiteral("100"));
    EXPECT_TRUE(testsupport::vectorsNear(dialog.position(), Eigen::Vector3d(160.9344, 0.0, 0.0), 1e-12));
    // Directions have no unit.
    EXPECT_TRUE(testsupport::vectorsNear(dialog.lookDirection(), Eigen::Vector3d(-1.0, 0.0, 0.0), 0.0));
}

// Whatever the user's locale, a field keeps what is typed and reads it only
// as QString::toDouble reads it whole: a decimal comma or a group separator
// is neither dropped as typed ("1,5" reading as 15, "1.000,5" as 1.0005) nor
// read in part, but refused by OK, with the reason under the fields.
TEST(PointOfViewDialog, FieldsReadOnlyWholeNumbersAndRefuseTheRestSayingWhy)
{
    const QLocale locales[] = { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) };
    const char* const comma = "Enter a number with a decimal point and no commas";
    struct Case {
        const char* keys;
        double expected; // read when taken
        const char* reason; // empty when OK takes it
    };
    const Case cases[] = {
        { "2.5", 2.5, "" },
        { "-0.5e3", -500.0, "" },
        { "1,5", 0.0, comma },
        { "1,500", 0.0, comma },
        { "1.000,5", 0.0, comma },
        { "1 000", 0.0, "Enter a number" },
        { "1o0", 0.0, "Enter a number" },
    };
    const char* const fields[] = { "posX", "lookY", "upZ" };
    for (const QLocale& locale : locales) {
        const DefaultLocale scoped(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.keys);
            PointOfViewDialog dialog;
            dialog.show();
            for (const char* name : fields) {
                QLineEdit* edit = field(dialog, name);
                edit->clear();
                QTest::keyClicks(edit, QString::fromLatin1(c.keys));
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.keys)) << name;
            }
            const double read[] = { dialog.position().x(), dialog.lookDirection().y(), dialog.upVector().z() };
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(read[i], c.expected) << fields[i];
            }
            dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
            const QString reason = dialog.findChild<QLabel*>(QStringLiteral("reason"))->text();
            EXPECT_EQ(reason.toStdString(), c.reason);
            EXPECT_EQ(dialog.isVisible(), *c.reason != 0);
            if (*c.reason != 0) {
                EXPECT_EQ(dialog.focusWidget(), field(dialog, "posX"));
                for (const char* name : fields) {
                    EXPECT_EQ(field(dialog, name)->toolTip().toStdString(), c.reason) << name;
                }
            }
        }
    }
}

// What the dialog reads from the field of that name ("posX" to "upZ").
double readValue(const PointOfViewDialog& dialog, const std::string& name)
{
    const std::pair<const char*, Eigen::Vector3d> rows[]
        = { { "pos", dialog.position() }, { "look", dialog.lookDirection() }, { "up", dialog.upVector() } };
    for (const auto& row : rows) {
        for (int axis = 0; axis < 3; ++axis) {
            if (name == row.first + std::string(1, "XYZ"[axis])) {
                return row.second[axis];
            }
        }
    }
    ADD_FAILURE() << "no field " << name;
    return 0.0;
}

// The colour of the field's ground, right of any text in it.
QColor groundOf(QLineEdit* edit)
{
    const QImage image = edit->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

// OK while a field is empty or holds what the validator lets through on the
// way to a number keeps the dialog open with that field marked and given the
// focus, the others as they were; once it holds a number its mark goes, and
// OK closes the dialog with that number.
TEST(PointOfViewDialog, OkKeepsTheDialogOpenWhileAFieldIsNoNumber)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* neighbour; // a field left alone
    };
    const Case cases[] = {
        { "posX", "", "posY" },
        { "lookY", "-", "lookX" },
        { "upZ", "1e", "upY" },
        { "posZ", ".", "posX" },
        { "upX", "+", "upZ" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        PointOfViewDialog dialog;
        dialog.show();
        QLineEdit* edit = field(dialog, c.field);
        QLineEdit* neighbour = field(dialog, c.neighbour);
        const QColor ground = groundOf(edit);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(edit->text(), QString::fromLatin1(c.typed));
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);

        ok->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_NE(groundOf(edit), ground);
        EXPECT_EQ(groundOf(neighbour), ground);
        dialog.grab().save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/point_of_view_dialog_%1.png").arg(c.field));

        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("-2.5"));
        EXPECT_EQ(groundOf(edit), ground);
        ok->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(readValue(dialog, c.field), -2.5);
    }
}

// A look direction of zero, or an up direction that is zero or along the
// look direction, gives the camera no orientation: OK keeps the dialog open
// with the three fields of that direction marked, the problem as their tool
// tip and the first focused. A field changed so that the problem goes takes
// its mark away, and OK then closes the dialog. Directions that are far from
// unit length but not zero are taken.
TEST(PointOfViewDialog, OkKeepsTheDialogOpenWhileADirectionIsUnusable)
{
    using Fields = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* what;
        Fields typed;
        const char* marked; // "look", "up" or "" (taken)
        const char* problem;
        Fields mended; // typed next, after which OK closes the dialog
    };
    const char* const lookZero = "Enter a look direction that is not zero";
    const char* const upZero = "Enter an up direction that is not zero";
    const char* const upAlong = "Enter an up direction that is not along the look direction";
    const Case cases[] = {
        { "zero look", { { "lookX", "0" } }, "look", lookZero, { { "lookY", "1" } } },
        { "zero look, signed zeros", { { "lookX", "-0" }, { "lookY", "0.0" }, { "lookZ", "0e5" } }, "look", lookZero,
            { { "lookY", "1e-300" } } },
        { "zero up", { { "upZ", "0" } }, "up", upZero, { { "upY", "2" } } },
        { "up along the look direction", { { "upX", "3" }, { "upZ", "0" } }, "up", upAlong, { { "upZ", "0.1" } } },
        { "short up along the look direction", { { "upX", "-1e-5" }, { "upZ", "0" } }, "up", upAlong,
            { { "lookY", "1" } } },
        { "up and look along z", { { "lookX", "0" }, { "lookZ", "1e200" }, { "upZ", "-7" } }, "up", upAlong,
            { { "upX", "1e-6" } } },
        { "tiny and huge directions", { { "lookX", "-1e-300" }, { "upZ", "1e300" }, { "upY", "1e300" } }, "", "", {} },
    };
    const char* const rows[] = { "look", "up" };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointOfViewDialog dialog;
        dialog.show();
        const QColor ground = groundOf(field(dialog, "posX"));
        for (const auto& typed : c.typed) {
            field(dialog, typed.first)->setText(QString::fromLatin1(typed.second));
        }
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        ok->click();
        if (*c.marked == 0) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.focusWidget(), field(dialog, (std::string(c.marked) + "X").c_str()));
        for (const char* row : rows) {
            for (const char* axis : { "X", "Y", "Z" }) {
                const std::string name = std::string(row) + axis;
                QLineEdit* edit = field(dialog, name.c_str());
                const bool marked = std::string(row) == c.marked;
                EXPECT_EQ(edit->toolTip(), marked ? QString::fromLatin1(c.problem) : QString()) << name;
                EXPECT_EQ(groundOf(edit) != ground, marked) << name;
            }
        }
        EXPECT_EQ(groundOf(field(dialog, "posY")), ground);
        dialog.grab().save(
            QStringLiteral(ORRELIS_SCREENSHOT_DIR "/point_of_view_dialog_%1.png").arg(QString::fromLatin1(c.what)));

        for (const auto& typed : c.mended) {
            field(dialog, typed.first)->setText(QString::fromLatin1(typed.second));
        }
        for (const char* axis : { "X", "Y", "Z" }) {
            QLineEdit* edit = field(dialog, (std::string(c.marked) + axis).c_str());
            EXPECT_EQ(edit->toolTip(), QString()) << axis;
            EXPECT_EQ(groundOf(edit), ground) << axis;
        }
        ok->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
}

// The number of pixels of the reason line that are drawn in its red.
int redPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.red() > 120 && pixel.green() < 90 && pixel.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

// Why OK is refused stands on a line of its own under the fields, whole
// within the dialog: for a zero look direction, an up direction along it, a
// position beyond the view's reach (in the unit chosen) and a field that is
// no number, or holds a comma. The line follows the fields as they change
// and goes once they are mended; OK then closes the dialog.
TEST(PointOfViewDialog, SaysUnderTheFieldsWhyOkIsRefused)
{
    using Fields = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* what;
        Fields typed;
        int unitIndex;
        const char* reason;
        Fields mended;
        const char* next = ""; // the reason after the first field mended
    };
    const char* const beyondKm = "Enter a position within 500,000,000,000 km of the body";
    const Case cases[] = {
        { "zero look", { { "lookX", "0" } }, 0, "Enter a look direction that is not zero", { { "lookY", "-1" } } },
        { "up along the look direction", { { "upX", "-2" }, { "upZ", "0" } }, 0,
            "Enter an up direction that is not along the look direction", { { "upY", "1" } } },
        { "a position of 1e300 km", { { "posX", "1e300" } }, 0, beyondKm, { { "posX", "5e11" } } },
        { "a position just beyond the reach", { { "posX", "3e11" }, { "posY", "-4e11" }, { "posZ", "1e6" } }, 0,
            beyondKm, { { "posZ", "0" } } },
        { "miles", { { "posY", "3.2e11" } }, 1, "Enter a position within 310,685,596,118 mi of the body",
            { { "posY", "3.1e11" } } },
        { "no number", { { "upY", "" } }, 0, "Enter a number", { { "upY", "2" } } },
        { "a decimal comma", { { "lookZ", "0,5" } }, 0, "Enter a number with a decimal point and no commas",
            { { "lookZ", "0.5" } } },
        // The first problem is told while it lasts, then the next.
        { "zero look and no number", { { "lookX", "0" }, { "posZ", "-" } }, 0, "Enter a number",
            { { "posZ", "0" }, { "lookY", "3" } }, "Enter a look direction that is not zero" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointOfViewDialog dialog;
        dialog.show();
        QLabel* reason = dialog.findChild<QLabel*>(QStringLiteral("reason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->text().isEmpty());
        dialog.findChild<QComboBox*>(QStringLiteral("units"))->setCurrentIndex(c.unitIndex);
        for (const auto& typed : c.typed) {
            field(dialog, typed.first)->setText(QString::fromLatin1(typed.second));
        }
        const QRect line = reason->geometry();
        EXPECT_EQ(redPixels(dialog.grab().toImage(), line), 0);
        QPushButton* ok
            = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        ok->click();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(reason->text().toStdString(), c.reason);
        // Under the fields, whole within the dialog and drawn.
        EXPECT_GE(line.top(), field(dialog, "upX")->geometry().bottom());
        EXPECT_TRUE(dialog.rect().contains(line));
        EXPECT_LE(reason->fontMetrics().horizontalAdvance(reason->text()), line.width());
        const QImage shown = dialog.grab().toImage();
        EXPECT_GT(redPixels(shown, line), 20);
        shown.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/point_of_view_dialog_reason_%1.png")
                       .arg(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_'))));

        for (const auto& typed : c.mended) {
            field(dialog, typed.first)->setText(QString::fromLatin1(typed.second));
            if (&typed == &c.mended.front()) {
                EXPECT_EQ(reason->text().toStdString(), c.next);
            }
        }
        EXPECT_TRUE(reason->text().isEmpty());
        EXPECT_EQ(redPixels(dialog.grab().toImage(), line), 0);
        ok->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
}

TEST(PointOfViewDialog, ShowsItsForm)
{
    PointOfViewDialog dialog;
    dialog.show();
    const QImage image = dialog.grab().toImage();
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/point_of_view_dialog.png"));
    EXPECT_EQ(image.size(), QSize(438, 313));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Point of View"));
    for (const char* name : { "posX", "posY", "posZ", "lookX", "lookY", "lookZ", "upX", "upY", "upZ" }) {
        QLineEdit* edit = field(dialog, name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->isVisible()) << name;
        EXPECT_NE(edit->validator(), nullptr) << name;
    }
    dialog.hide();
}

} // namespace
