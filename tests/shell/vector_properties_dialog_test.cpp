/*
 * Drives the vector properties dialog through its child widgets and reads the outcome from the
 * arrow it edits. The fixture installs a scripted colour prompt, gives the arrow known values and
 * only then hands it to the dialog, so each test starts from the same loaded state. Input arrives
 * mostly as key and mouse events, which brings the widgets' own validation and signals into play.
 */
#include "app/shell/vector_properties_dialog.h"

#include "app/shell/prompts.h"
#include "tavril/render/spectrum.h"
#include "tavril/visualizers/frame_visualizer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavril;

namespace {

// Answers the colour chooser with a set colour, or cancels it when invalid.
class ColorAnswer : public Prompts {
public:
    QColor color(const QColor& initial, QWidget* /*parent*/, const QString& /*title*/) override
    {
        // Kept so a test can check which colour the dialog offered as the starting point.
        initialColors.append(initial);
        return answer;
    }

    // A default QColor is invalid, so a test that sets no answer gets a cancelled chooser.
    QColor answer;
    QList<QColor> initialColors;
};

class VectorPropertiesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prompt is a member of the fixture, so TearDown has to unregister it before the
        // fixture is destroyed.
        Prompts::setCurrent(&prompts);
        arrow->setColor(Spectrum(1.0f, 0.5f, 0.25f));
        arrow->setOpacity(0.75f);
        arrow->setScale(2.5);
        arrow->setLabel("Sun direction");
        arrow->setVisible(true);
        // Comes last because the dialog fills its widgets from the arrow at this call.
        dialog.setVisualizer(arrow);
    }
    void TearDown() override { Prompts::setCurrent(nullptr); }

    // The name must equal the child's objectName and T its class; findChild returns null
    // otherwise.
    template <typename T> T* widget(const char* name) { return dialog.findChild<T*>(QString::fromLatin1(name)); }

    // Replaces a spin box's text by keys, as a user does.
    void typeValue(const char* spinBox, const char* keys)
    {
        QDoubleSpinBox* box = widget<QDoubleSpinBox>(spinBox);
        // With the old text selected, the first key replaces it instead of adding to it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(keys));
        QTest::keyClick(box, Qt::Key_Enter);
    }

    // A palette keeps a separate colour per group, so a colour set for the active group alone
    // would vanish when the window loses focus.
    QColor buttonColor(QPalette::ColorGroup group)
    {
        return widget<QPushButton>("colorButton")->palette().color(group, QPalette::Button);
    }

    // Members are destroyed in reverse order: the dialog goes first, while the arrow and the
    // prompt still exist.
    ColorAnswer prompts;
    CountedPtr<FrameVisualizer> arrow = makeCounted<FrameVisualizer>("X", 1000.0);
    VectorPropertiesDialog dialog;
};

TEST_F(VectorPropertiesDialogTest, LoadingShowsTheArrowAndChangesNothing)
{
    EXPECT_TRUE(widget<QCheckBox>("visibilityBox")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("labelText")->text(), QStringLiteral("Sun direction"));
    EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>("opacityValue")->value(), 0.75);
    EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>("scaleValue")->value(), 2.5);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        EXPECT_EQ(buttonColor(group), QColor::fromRgbF(1.0, 0.5, 0.25)) << group;
    }

    // Values finer than the spin boxes' two decimals stay as they are.
    auto fine = makeCounted<FrameVisualizer>("Y", 10.0);
    // At two decimals 0.004 shows as 0.00 and 0.333 as 0.33. If filling the boxes wrote their
    // values back, the scale would become 0.
    fine->setScale(0.004);
    fine->setOpacity(0.333f);
    dialog.setVisualizer(fine);
    EXPECT_DOUBLE_EQ(fine->scale(), 0.004);
    EXPECT_FLOAT_EQ(fine->opacity(), 0.333f);
    EXPECT_EQ(fine->label(), "Y");
    EXPECT_EQ(dialog.visualizer(), fine.get());
    // Switching to another arrow must not push the new values into the previous one.
    EXPECT_DOUBLE_EQ(arrow->scale(), 2.5);
}

TEST_F(VectorPropertiesDialogTest, EditsApplyAtOnceAndStayAfterCancel)
{
    typeValue("opacityValue", "0.4");
    EXPECT_FLOAT_EQ(arrow->opacity(), 0.4f);
    typeValue("scaleValue", "12.5");
    EXPECT_DOUBLE_EQ(arrow->scale(), 12.5);

    QLineEdit* label = widget<QLineEdit>("labelText");
    label->clear();
    // Typed as a keyboard with a Greek layout sends it: a key without a Qt code.
    QTest::sendKeyEvent(QTest::Click, label, Qt::Key_unknown, QString::fromUtf8("Δ"), Qt::NoModifier);
    QTest::keyClicks(label, QStringLiteral("v"));
    // The bytes CE 94 are UTF-8 for Δ. The hex escape ends before v because v is not a hex digit.
    EXPECT_EQ(arrow->label(), "\xce\x94v");

    dialog.show();
    QTest::mouseClick(widget<QCheckBox>("visibilityBox"), Qt::LeftButton);
    EXPECT_FALSE(arrow->isVisible());
    QTest::mouseClick(widget<QCheckBox>("visibilityBox"), Qt::LeftButton);
    EXPECT_TRUE(arrow->isVisible());

    // Cancel closes the dialog but restores nothing: the edits were already in the arrow.
    widget<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FLOAT_EQ(arrow->opacity(), 0.4f);
    EXPECT_DOUBLE_EQ(arrow->scale(), 12.5);
    EXPECT_EQ(arrow->label(), "\xce\x94v");

    // The label round-trips through the arrow as UTF-8.
    VectorPropertiesDialog reopened;
    reopened.setVisualizer(arrow);
    EXPECT_EQ(reopened.findChild<QLineEdit*>(QStringLiteral("labelText"))->text(), QString::fromUtf8("Δv"));
}

TEST_F(VectorPropertiesDialogTest, OpacityIsLimitedToOne)
{
    typeValue("opacityValue", "1.5");
    EXPECT_LE(arrow->opacity(), 1.0f);
    // The float opacity is widened to double here, so the two agree for a value exact in both
    // types, such as 1.0; 0.4 would differ.
    EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>("opacityValue")->value(), arrow->opacity());
}

TEST_F(VectorPropertiesDialogTest, ChosenColourGoesToArrowAndButton)
{
    struct Case {
        QColor answer; // invalid: the chooser is cancelled
        QColor expected;
    };
    const QColor start = QColor::fromRgbF(1.0, 0.5, 0.25);
    const QColor chosen = QColor::fromRgbF(0.2, 0.4, 0.6);
    // The cancelled case has to run first: it leaves the start colour in place, which the chosen
    // case then expects as its initial colour.
    const Case cases[] = { { QColor(), start }, { chosen, chosen } };
    // QColor keeps 16 bits a channel.
    constexpr double tolerance = 2e-5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.isValid() ? "chosen" : "cancelled");
        prompts.answer = c.answer;
        QTest::mouseClick(widget<QPushButton>("colorButton"), Qt::LeftButton);
        // Stops the test here if the chooser was not called, since last() needs a non-empty list.
        ASSERT_FALSE(prompts.initialColors.isEmpty());
        EXPECT_EQ(prompts.initialColors.last(), start);
        EXPECT_NEAR(arrow->color().red(), c.expected.redF(), tolerance);
        EXPECT_NEAR(arrow->color().green(), c.expected.greenF(), tolerance);
        EXPECT_NEAR(arrow->color().blue(), c.expected.blueF(), tolerance);
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            EXPECT_EQ(buttonColor(group), c.expected) << group;
        }
    }
    EXPECT_NEAR(arrow->color().red(), 0.2, tolerance);
    EXPECT_NEAR(arrow->color().green(), 0.4, tolerance);
    EXPECT_NEAR(arrow->color().blue(), 0.6, tolerance);
}

TEST_F(VectorPropertiesDialogTest, ShowsItsForm)
{
    dialog.show();
    const QImage image = dialog.grab().toImage();
    // The macro must expand to a string literal, as it is joined to the file name at compile time.
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/vector_properties_dialog.png"));
    EXPECT_EQ(image.size(), QSize(282, 226));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vector Properties"));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The colour swatch shows the arrow's colour.
    const QPushButton* button = widget<QPushButton>("colorButton");
    const QPoint swatch = button->mapTo(&dialog, button->rect().center());
    const QColor shown = image.pixelColor(swatch);
    // The channels 1.0, 0.5 and 0.25 times 255 give 255, 127.5 and 63.75; the margin of 2 absorbs
    // rounding.
    EXPECT_NEAR(shown.red(), 255, 2);
    EXPECT_NEAR(shown.green(), 128, 2);
    EXPECT_NEAR(shown.blue(), 64, 2);
    dialog.hide();
}

} // namespace
