/*
 * Drives the frame dialog through its own widgets against the real SPICE toolkit and a body
 * standing in space. Kernels written by the tests or read from the data directory supply frames,
 * loadFrameList fills the list, and text typed into the line edit narrows it. A check mark on a
 * row is expected to put three axis arrows on the body, and those arrows are in turn where a
 * second dialog finds its check marks. The fixture's error state is examined after toolkit work,
 * so a listing that leaves an error pending fails.
 */
#include "app/shell/frame_dialog.h"

#include "app/ephemeris/spice_error.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/body.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/spice_error_fixture.h"

#include "SpiceUsr.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

// QSignalSpy records the item changes only when it knows the argument's type.
Q_DECLARE_METATYPE(QListWidgetItem*)

using namespace tavril;

namespace {

constexpr double kMarsRadius = 3396.19; // km, mean equatorial radius of pck00010.tpc

// A frame kernel defining fixed-offset frames with these names, codes from 1400001 on.
std::string frameKernel(const QStringList& names)
{
    std::string text = "KPL/FK\n\\begindata\n";
    int code = 1400001;
    for (const QString& name : names) {
        const std::string n = name.toStdString();
        const std::string c = std::to_string(code++);
        // The variable name is upper-cased while the quoted value keeps its case: alpha_site as
        // the first name gives FRAME_ALPHA_SITE = 1400001 and FRAME_1400001_NAME = 'alpha_site'.
        // The mixed-case sort test needs the value unchanged.
        text += "FRAME_" + name.toUpper().toStdString() + " = " + c + "\n";
        text += "FRAME_" + c + "_NAME = '" + n + "'\n";
        text += "FRAME_" + c + "_CLASS = 4\n";
        text += "FRAME_" + c + "_CLASS_ID = " + c + "\n";
        // No rotation is written for the frames, as the tests use them for their names alone.
        text += "FRAME_" + c + "_CENTER = 499\n";
    }
    return text;
}

QStringList generatedFrameNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Four digits filled with zeros, so 0 gives GEN_FRAME_0000 and 1499 gives GEN_FRAME_1499,
        // and the names are distinct.
        names.append(QStringLiteral("GEN_FRAME_%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    return names;
}

// Reads the rows in order without asking whether they are hidden, so the filter tests pass only if
// unmatched names are out of the list altogether.
QStringList shownNames(const QListWidget& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i) {
        names.append(list.item(i)->text());
    }
    return names;
}

// A set smaller than its list means that a name occurs twice.
QSet<QString> distinct(const QStringList& names)
{
    return QSet<QString>(names.begin(), names.end());
}

QListWidgetItem* shownItem(const QListWidget& list, const QString& name)
{
    // The list owns its items, so the returned pointer is good only until the list is cleared or
    // the item is deleted.
    const QList<QListWidgetItem*> items = list.findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

class FrameDialogTest : public testsupport::SpiceErrorFixture {
protected:
    void SetUp() override
    {
        SpiceErrorFixture::SetUp();
        qRegisterMetaType<QListWidgetItem*>();
        // A factor other than 1 lets the arrows' scale show that it comes from the settings.
        settings.setVectorScaleFactor(0.5f);
        mars = testsupport::makeFixedBody(
            "Mars", Eigen::Vector3d(2.0e8, 0.0, 0.0), makeCounted<testsupport::SphereGeometry>(kMarsRadius));
    }

    // The widgets are found by object name; renaming them in the dialog makes these two helpers
    // return null.
    QLineEdit* lineEdit() { return dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit")); }
    QListWidget* listWidget() { return dialog.findChild<QListWidget*>(QStringLiteral("listWidget")); }

    SimulationSettings settings;
    // Declared after the settings because it takes their address, and so it is also destroyed
    // before them.
    FrameDialog dialog { &settings };
    CountedPtr<Body> mars;
};

TEST_F(FrameDialogTest, ListsBuiltInAndKernelFramesSortedWithoutCase)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/pck00010.tpc")));
    // Lower-case names would follow every upper-case one in a case-sensitive sort.
    const QStringList kernelFrames = { "alpha_site", "MARS_LANDER", "zeta_rover" };
    ASSERT_TRUE(load(writeFile("sites.tf", frameKernel(kernelFrames))));

    // The second round loads into a list that is already filled. Rows added to the old ones
    // instead of replacing them would show as duplicates.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // A check mark set by the user arrives through this same signal, so filling the list has
        // to stay silent or it would look like the user checking frames.
        QSignalSpy itemChanges(listWidget(), &QListWidget::itemChanged);
        ASSERT_TRUE(itemChanges.isValid());
        dialog.loadFrameList();
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(itemChanges.count(), 0);

        const QStringList names = shownNames(*listWidget());
        EXPECT_EQ(names, dialog.frameNames());
        for (const QString& name : kernelFrames + QStringList { "J2000", "ECLIPJ2000", "IAU_MARS", "IAU_EARTH" }) {
            EXPECT_EQ(names.count(name), 1) << name.toStdString();
        }
        for (int i = 1; i < names.size(); ++i) {
            // Names that differ only in case compare equal and may stand in either order.
            EXPECT_LE(QString::compare(names[i - 1], names[i], Qt::CaseInsensitive), 0)
                << names[i - 1].toStdString() << " before " << names[i].toStdString();
        }
        EXPECT_EQ(distinct(names).size(), names.size());
        EXPECT_EQ(error()->reportCount(), 0);
    }
}

TEST_F(FrameDialogTest, ListsFrameKernelsBeyondTheFirstCellSize)
{
    const QStringList generated = generatedFrameNames(1500);
    ASSERT_TRUE(load(writeFile("many.tf", frameKernel(generated))));

    dialog.loadFrameList();
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(error()->reportCount(), 0);
    const QSet<QString> shown = distinct(shownNames(*listWidget()));
    for (const QString& name : generated) {
        ASSERT_TRUE(shown.contains(name)) << name.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("J2000")));
}

TEST_F(FrameDialogTest, CellLimitBelowTheFrameCountReportsOnceAndKeepsTheBuiltInFrames)
{
    ASSERT_TRUE(load(writeFile("many.tf", frameKernel(generatedFrameNames(1500)))));

    // The limit of 1200 is below the 1500 generated frames. The listing gives up the kernel frames
    // and still returns the built-in ones, with one error reported and no toolkit failure left
    // pending.
    const QStringList names = spiceFrameNames(1200);
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(error()->reportCount(), 1);
    EXPECT_TRUE(error()->hasFailed());
    EXPECT_EQ(distinct(names).size(), names.size());
    EXPECT_TRUE(names.contains(QStringLiteral("J2000")));
    EXPECT_FALSE(names.contains(QStringLiteral("GEN_FRAME_0000")));
}

TEST_F(FrameDialogTest, FilterMatchesFragmentsInAnyCase)
{
    // No kernel is loaded here; the frames built into the toolkit are enough, IAU_MARS among them.
    dialog.loadFrameList();
    const QStringList all = dialog.frameNames();
    ASSERT_FALSE(all.isEmpty());

    struct Case {
        const char* text;
        const char* contained; // every shown name holds it, case aside; null: nothing shown
    };
    // A lone "[" would be an unfinished pattern to a regular expression; taken as a plain fragment
    // it matches no name. The empty text is contained in any name and brings back the whole list.
    const Case cases[] = {
        { "iau_m", "IAU_M" },
        { "IaU_mA", "IAU_MA" },
        { "[", nullptr },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QSignalSpy itemChanges(listWidget(), &QListWidget::itemChanged);
        ASSERT_TRUE(itemChanges.isValid());
        lineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(itemChanges.count(), 0);
        const QStringList shown = shownNames(*listWidget());
        if (!c.contained) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        // Built from the full list in its order, so the comparison covers the sorting of the
        // filtered rows as well as their choice.
        QStringList expected;
        for (const QString& name : all) {
            if (name.contains(QLatin1String(c.contained), Qt::CaseInsensitive)) {
                expected.append(name);
            }
        }
        EXPECT_EQ(shown, expected);
    }
    // The loop would also accept an empty list where no frame matched; this makes sure that the
    // fragment finds a real frame.
    lineEdit()->setText(QStringLiteral("iau_m"));
    EXPECT_TRUE(shownNames(*listWidget()).contains(QStringLiteral("IAU_MARS")));
}

TEST_F(FrameDialogTest, CheckingAFramePutsItsAxesOnTheBody)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/pck00010.tpc")));
    dialog.setBody(mars.get());
    dialog.loadFrameList();

    QListWidgetItem* item = shownItem(*listWidget(), QStringLiteral("IAU_MARS"));
    ASSERT_NE(item, nullptr);
    // Setting the state in code emits itemChanged just as a click does, so the dialog reacts
    // without a simulated mouse.
    item->setCheckState(Qt::Checked);

    for (const char* axis : { "X", "Y", "Z" }) {
        // The key of an arrow on the body is the frame name, a colon, a space and the axis, here
        // "IAU_MARS: X". The label shown is the same text.
        const std::string tag = std::string("IAU_MARS: ") + axis;
        auto* arrow = dynamic_cast<FrameVisualizer*>(mars->visualizer(tag));
        ASSERT_NE(arrow, nullptr) << tag;
        EXPECT_EQ(arrow->label(), tag);
        EXPECT_EQ(arrow->axisName(), axis);
        EXPECT_EQ(arrow->frameName(), "IAU_MARS");
        // Twice the body's radius is 2 × 3396.19 = 6792.38 km. The tolerance is wider than the
        // single-precision step at that size, about 0.0005.
        EXPECT_NEAR(arrow->vectorGeometry()->size(), 2.0 * kMarsRadius, 1e-3);
        EXPECT_DOUBLE_EQ(arrow->scale(), 0.5);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_TRUE(arrow->isLabelEnabled());
    }
    EXPECT_EQ(dialog.checkedFrames(), QStringList { "IAU_MARS" });

    // The arrow follows the frame as the toolkit gives it.
    const double et = 3.0e8;
    // Column 0 of the rotation out of IAU_MARS is that frame's X axis written in J2000
    // coordinates, which is the direction the arrow has to take.
    const Eigen::Vector3d xAxis = rotation("IAU_MARS", "J2000", et).col(0);
    const auto* xArrow = static_cast<FrameVisualizer*>(mars->visualizer("IAU_MARS: X"));
    EXPECT_TRUE(testsupport::vectorsNear(xArrow->direction(mars.get(), et), xAxis, 1e-12));
    EXPECT_FALSE(failed_c());

    // A fresh dialog state for the same body shows the frame checked.
    FrameDialog reopened(&settings);
    // The two dialogs have only the settings and the body in common, so the check mark found here
    // must come from the arrows on the body. The body is set before the list is loaded.
    reopened.setBody(mars.get());
    reopened.loadFrameList();
    QListWidgetItem* again
        = shownItem(*reopened.findChild<QListWidget*>(QStringLiteral("listWidget")), QStringLiteral("IAU_MARS"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->checkState(), Qt::Checked);
    EXPECT_EQ(reopened.checkedFrames(), QStringList { "IAU_MARS" });

    // Unchecking removes the axes and the reversed copies the view may have added.
    auto reversed = makeCounted<FrameVisualizer>("X", 1.0);
    reversed->setAntiVector(true);
    mars->setVisualizer("IAU_MARS: -X", reversed);
    // This arrow is not marked as reversed; its key alone ties it to the frame that is unchecked.
    mars->setVisualizer("IAU_MARS: -Z", makeCounted<FrameVisualizer>("Z", 1.0));
    // An arrow of another frame, which has to stay when the axes of IAU_MARS are removed.
    mars->setVisualizer("IAU_EARTH: X", makeCounted<FrameVisualizer>("X", 1.0));
    item->setCheckState(Qt::Unchecked);
    for (const char* suffix : { ": X", ": Y", ": Z", ": -X", ": -Y", ": -Z" }) {
        EXPECT_EQ(mars->visualizer(std::string("IAU_MARS") + suffix), nullptr) << suffix;
    }
    EXPECT_NE(mars->visualizer("IAU_EARTH: X"), nullptr);
    EXPECT_TRUE(dialog.checkedFrames().isEmpty());
}

TEST_F(FrameDialogTest, ShowsAFilteredPartlyCheckedList)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/pck00010.tpc")));
    dialog.setBody(mars.get());
    dialog.loadFrameList();
    lineEdit()->setText(QStringLiteral("iau_m"));
    for (const char* name : { "IAU_MARS", "IAU_MOON" }) {
        QListWidgetItem* item = shownItem(*listWidget(), QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // The marks are set while the filter is active, since the picture is to show a narrowed
        // list with checked and unchecked rows.
        item->setCheckState(Qt::Checked);
    }
    dialog.show();
    const QImage image = dialog.grab().toImage();
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/frame_dialog.png"));
    // The image is measured in device pixels, so this size goes with a device pixel ratio of 1.
    EXPECT_EQ(image.size(), QSize(286, 303));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Visualize Spice Frame"));
    EXPECT_EQ(lineEdit()->placeholderText(), QStringLiteral("Spice Frame"));
    int checked = 0;
    for (int i = 0; i < listWidget()->count(); ++i) {
        checked += listWidget()->item(i)->checkState() == Qt::Checked ? 1 : 0;
    }
    EXPECT_EQ(checked, 2);
    EXPECT_GT(listWidget()->count(), 2);
    dialog.hide();
}

} // namespace
