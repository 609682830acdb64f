/*
 * Runs the whole program once per test and checks its menu bar from a callback that gets the live
 * window. One group of helpers walks the tree of menu actions, either flattening it into rows that
 * can be compared or finding an entry by its text; the other counts the pixels of grabbed images
 * to judge whether text is legible. The tests use them to check colours, the full list of entries,
 * the agreement of ticks with the stored settings, and a camera frame that is refused. An ASSERT
 * inside a callback leaves just that callback, so the exit status is still checked afterwards. The
 * SPICE error status and log are shared by the whole process, so the test that raises an error
 * clears both again.
 */
#include "app/shell/orrelis.h"

#include "app/ephemeris/spice_error.h"
#include "app/shell/scripting_api.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tests/shell/program_run.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include <SpiceUsr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::ScratchDirectory;

namespace {

// One menu entry as the user meets it.
struct Entry {
    // Built from the raw action texts, ampersands included, so moving a mnemonic changes the path
    // and fails the comparison.
    std::string path; // menu titles and the text, joined by " > "; "-" for a separator
    std::string shortcut; // portable text
    bool checkable;
    bool checked;
    bool enabled;
    bool visible;
    // A stored 0 is a real value (UTC, the inertial frame), which is why absence is marked by -1.
    int data; // -1 without data
};

// EXPECT_EQ on two rows needs this operator. A field added to the struct has to be added here and
// to the printer below, or a difference in it goes unnoticed.
bool operator==(const Entry& a, const Entry& b)
{
    return a.path == b.path && a.shortcut == b.shortcut && a.checkable == b.checkable && a.checked == b.checked
        && a.enabled == b.enabled && a.visible == b.visible && a.data == b.data;
}

// GoogleTest prints both rows through this when they differ. Fields come in the order of the
// table's initialisers, with flags as 1 or 0, so a printed row can be compared with its table line
// from left to right.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << '"' << e.path << "\" \"" << e.shortcut << "\" checkable " << e.checkable << " checked " << e.checked
               << " enabled " << e.enabled << " visible " << e.visible << " data " << e.data;
}

// Walks depth first and appends a submenu's own row before its contents, which is the order the
// expected table must follow. The path so far is handed down as the prefix: "&Time" becomes "&Time
// > &Time Display" and then "&Time > &Time Display > UTC".
void collectEntries(const QMenu* menu, const std::string& prefix, std::vector<Entry>* entries)
{
    for (const QAction* action : menu->actions()) {
        const std::string path = prefix + " > " + (action->isSeparator() ? "-" : action->text().toStdString());
        // The portable form of a shortcut does not vary with platform or language, so the table
        // can hold plain strings. Data that is present but is not a number reads as 0 through
        // toInt, which is how the viewpoint "Default Start", whose data is its name, comes to have
        // 0 in the table.
        entries->push_back({ path, action->shortcut().toString(QKeySequence::PortableText).toStdString(),
            action->isCheckable(), action->isChecked(), action->isEnabled(), action->isVisible(),
            action->data().isValid() ? action->data().toInt() : -1 });
        if (action->menu()) {
            collectEntries(action->menu(), path, entries);
        }
    }
}

std::vector<Entry> menuEntries(const Orrelis& window)
{
    std::vector<Entry> entries;
    for (const QAction* menu : window.menuBar()->actions()) {
        // A title takes just its text from the window; the other fields are constants here, so
        // title rows compare the text alone. The next line needs a menu behind each title, since
        // the walk dereferences it at once.
        entries.push_back({ menu->text().toStdString(), "", false, false, true, true, -1 });
        collectEntries(menu->menu(), menu->text().toStdString(), &entries);
    }
    return entries;
}

// Returns the first match in depth-first order, or null. The text must match exactly, with case
// and ampersand, and an entry that opens a submenu is itself tested before the search goes into
// it. Of two entries with the same text the later one cannot be reached.
QAction* findEntry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
        if (action->menu()) {
            if (QAction* inner = findEntry(action->menu(), text)) {
                return inner;
            }
        }
    }
    return nullptr;
}

// Searches the menus from left to right and stops at the first hit. The titles themselves are not
// compared, so looking for "&Time" does not return the title of the Time menu.
QAction* findEntry(const Orrelis& window, const QString& text)
{
    for (const QAction* menu : window.menuBar()->actions()) {
        if (QAction* action = findEntry(menu->menu(), text)) {
            return action;
        }
    }
    return nullptr;
}

// WCAG relative luminance of an sRGB colour.
double relativeLuminance(QRgb colour)
{
    // Undoes the sRGB transfer curve for one channel of 0 to 255: a straight line near black, a
    // power curve above it. Channel 128 is 0.502 of full scale but gives only about 0.216 of
    // linear light.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so a grey has the luminance of its single channel value and white
    // has exactly 1. Alpha plays no part.
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// The order of the arguments does not matter, because the lighter colour always goes on top. Equal
// colours give 1; white on black gives (1 + 0.05) / (0 + 0.05) = 21. The added 0.05 also keeps the
// divisor above zero for black.
double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct TextContrast {
    QRgb background; // the commonest colour of the area
    double ratio; // of its pixel farthest from the background
};

// The text drawn in an area of an image against the ground it is drawn on.
TextContrast textContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    // Clipping keeps the pixel lookups inside the image. If nothing overlaps, the loops do not run
    // and the result stays at its start values.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Alpha is forced to opaque so that pixels differing in nothing but alpha count as one
            // colour.
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    // A ratio of 1 means no contrast. For an empty area the background stays 0, which would pass
    // as dark, but the ratio of 1 then fails the 4.5 check, so measuring nothing cannot pass for
    // legible text.
    TextContrast result { 0, 1.0 };
    int most = 0;
    for (const auto& [colour, count] : counts) {
        // The strict comparison keeps the first of equally common colours, which in this ordered
        // map is the one with the lowest value. The method relies on the ground covering more
        // pixels of the area than any single text colour.
        if (count > most) {
            most = count;
            result.background = colour;
        }
    }
    // Needs the final background, hence a second pass. Smoothed glyph edges lie between text and
    // ground, so taking the maximum lets the pixels in the core of a stroke decide; a single
    // strongly contrasting pixel is enough.
    for (const auto& entry : counts) {
        result.ratio = std::max(result.ratio, contrastRatio(entry.first, result.background));
    }
    return result;
}

// Adds nothing to the base fixture; the separate type gives these tests their own suite name.
class OrrelisMenus : public programrun::SunEarthProgramTest {};

TEST_F(OrrelisMenus, TitlesAndEntriesReadOnTheDarkWindow)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        QMenuBar* bar = window.menuBar();
        const QImage barImage = bar->grab().toImage();
        barImage.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/menu_bar.png"));
        // Widget geometry is in logical units while image pixels are device pixels, so each
        // rectangle is scaled before measuring. At a ratio of 2, a title from x = 10 to x = 70 is
        // measured from pixel 20 to pixel 140.
        const double scale = barImage.devicePixelRatio();
        ASSERT_FALSE(bar->actions().isEmpty());
        for (QAction* title : bar->actions()) {
            SCOPED_TRACE(title->text().toStdString());
            const QRectF area = bar->actionGeometry(title);
            const TextContrast titleText = textContrast(barImage,
                QRect(QPoint(int(area.left() * scale), int(area.top() * scale)),
                    QPoint(int(area.right() * scale), int(area.bottom() * scale))));
            // Dark as the window around the view, and the title readable on it
            // (WCAG's 4.5:1 for body text).
            EXPECT_LT(relativeLuminance(titleText.background), 0.05) << std::hex << titleText.background;
            // With a background right at the limit of 0.05, the text needs a luminance of at least
            // 4.5 * 0.1 - 0.05 = 0.4; on pure black 0.175 is enough. For a grey ground the limit
            // of 0.05 falls between channel values 63 and 64.
            EXPECT_GE(titleText.ratio, 4.5);

            QMenu* menu = title->menu();
            ASSERT_TRUE(menu);
            // Laid out as it opens, without opening it.
            menu->ensurePolished();
            // A menu that was never shown has not yet taken the size its entries need; without
            // this the grabbed image could cut them off or leave empty space.
            menu->adjustSize();
            const QImage menuImage = menu->grab().toImage();
            // The ampersand is dropped from the file name, so "&Time" is saved as menu_Time.png.
            // The result of saving is not used, and the checks read the image in memory.
            menuImage.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/menu_%1.png").arg(menu->title().remove('&')));
            QAction* entry = nullptr;
            for (QAction* action : menu->actions()) {
                // Separators have no text, and disabled entries are normally drawn fainter on
                // purpose, so neither is a fair sample. The first entry left stands for its menu:
                // in the File menu, "Copy State &URL to Clipboard".
                if (!action->isSeparator() && action->isEnabled()) {
                    entry = action;
                    break;
                }
            }
            ASSERT_TRUE(entry);
            const QRect entryArea = menu->actionGeometry(entry);
            const TextContrast menuText = textContrast(menuImage,
                QRect(entryArea.topLeft() * menuImage.devicePixelRatio(),
                    entryArea.size() * menuImage.devicePixelRatio()));
            EXPECT_LT(relativeLuminance(menuText.background), 0.05) << entry->text().toStdString();
            EXPECT_GE(menuText.ratio, 4.5) << entry->text().toStdString();
        }
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisMenus, EveryEntryAfterStartUp)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        // The stored settings of a first run: checked toggles are the defaults.
        // clang-format off
        const std::vector<Entry> expected = {
            { "&File", "", false, false, true, true, -1 },
            { "&File > Copy State &URL to Clipboard", "Ctrl+U", false, false, true, true, -1 },
            { "&File > &Save Screenshot", "Ctrl+S", false, false, true, true, -1 },
            { "&File > &Copy Screenshot to Clipboard", "Ctrl+Shift+C", false, false, true, true, -1 },
            { "&File > -", "", false, false, true, true, -1 },
            { "&File > &Run Recent", "", false, false, false, true, -1 },
            { "&File > -", "", false, false, true, true, -1 },
            { "&File > &Open Catalog...", "Ctrl+O", false, false, true, true, -1 },
            { "&File > Unload Catalog start-viewpoints.json", "Ctrl+W", false, false, true, true, -1 },
            { "&File > -", "", false, false, true, true, -1 },
            { "&File > Open &Spice Error Log", "Ctrl+Shift+E", false, false, false, true, -1 },
            { "&File > &Quit", "", false, false, true, true, -1 },
            { "&Time", "", false, false, true, true, -1 },
            { "&Time > Set &Time...", "Ctrl+T", false, false, true, true, -1 },
            { "&Time > &Current time", "", false, false, true, true, -1 },
            { "&Time > &Time Display", "", false, false, true, true, -1 },
            { "&Time > &Time Display > UTC", "", true, true, true, true, 0 },
            { "&Time > &Time Display > Local", "", true, false, true, true, 1 },
            { "&Time > &Time Display > Multiple", "", true, false, true, true, 2 },
            { "&Time > -", "", false, false, true, true, -1 },
            { "&Time > &Pause", "Ctrl+P", true, false, true, true, -1 },
            { "&Time > &10x Faster", "Ctrl+L", false, false, true, true, -1 },
            { "&Time > &10x Slower", "Ctrl+K", false, false, true, true, -1 },
            { "&Time > 2x Faster", "Ctrl+Shift+L", false, false, true, true, -1 },
            { "&Time > 2x Slower", "Ctrl+Shift+K", false, false, true, true, -1 },
            { "&Time > Back One Day", "Ctrl+[", false, false, true, true, -1 },
            { "&Time > Forward One Day", "Ctrl+]", false, false, true, true, -1 },
            { "&Time > Back One Year", "Ctrl+Shift+[", false, false, true, true, -1 },
            { "&Time > Forward One Year", "Ctrl+Shift+]", false, false, true, true, -1 },
            { "&Time > &Reverse", "Ctrl+J", false, false, true, true, -1 },
            { "&Camera", "", false, false, true, true, -1 },
            { "&Camera > &Find Object...", "Ctrl+F", false, false, true, true, -1 },
            { "&Camera > Set &Center", "Ctrl+C", false, false, true, true, -1 },
            { "&Camera > &Goto Selected Object", "Ctrl+G", false, false, true, true, -1 },
            { "&Camera > &Jump to Point of View", "Ctrl+V", false, false, true, true, -1 },
            { "&Camera > Show/Hide Selected Object", "Ctrl+-", false, false, true, true, -1 },
            { "&Camera > &Inertial Frame", "Ctrl+I", true, true, true, true, 0 },
            { "&Camera > &Body Fixed Frame", "Ctrl+B", true, false, true, true, 1 },
            { "&Camera > &Synodic Frame", "Ctrl+Y", true, false, true, true, 2 },
            { "&Camera > &Locked Frame", "Ctrl+Shift+Y", true, false, true, true, 3 },
            // Hidden actions are disabled as well.
            { "&Camera > &Vector Based Frame", "", true, false, false, false, 5 },
            // The start-up catalogs' viewpoints, the name as data.
            { "&Camera > &Viewpoints", "", false, false, true, true, -1 },
            { "&Camera > &Viewpoints > Default Start", "", false, false, true, true, 0 },
            { "&Graphics", "", false, false, true, true, -1 },
            { "&Graphics > &Milky Way", "", true, false, true, true, -1 },
            { "&Graphics > &Clouds", "", true, true, true, true, -1 },
            { "&Graphics > &Atmospheres", "Ctrl+A", true, true, true, true, -1 },
            { "&Graphics > &Eclipse Shadows", "", true, true, true, true, -1 },
            { "&Graphics > Other &Shadows", "", true, false, true, true, -1 },
            { "&Graphics > &Reflections", "", true, false, true, true, -1 },
            { "&Graphics > Sun &Glare", "", true, true, true, true, -1 },
            { "&Graphics > -", "", false, false, true, true, -1 },
            { "&Graphics > Star Style", "", false, false, true, true, -1 },
            { "&Graphics > Star Style > &Points", "", true, false, true, true, 0 },
            { "&Graphics > Star Style > &Gaussian", "", true, true, true, true, 1 },
            { "&Graphics > Star Style > Gaussian with &diffraction spikes", "", true, false, true, true, 2 },
            { "&Graphics > Stereo Mode", "", false, false, true, true, -1 },
            { "&Graphics > Stereo Mode > Stereo Disabled", "Ctrl+Shift+M", true, true, true, true, 0 },
            { "&Graphics > Stereo Mode > Side-by-side", "Ctrl+Shift+S", true, false, true, true, 1 },
            { "&Graphics > Stereo Mode > Anaglyph (Red-Cyan)", "Ctrl+Shift+A", true, false, true, true, 2 },
            { "&Guides", "", false, false, true, true, -1 },
            { "&Guides > Planet &Orbits", "Ctrl+Z", true, true, true, true, -1 },
            { "&Guides > E&quatorial Grid", "", true, false, true, true, -1 },
            { "&Guides > &Ecliptic", "", true, false, true, true, -1 },
            { "&Guides > Center Indicator", "", true, true, true, true, -1 },
            { "&Guides > Info text", "", true, true, true, true, -1 },
            { "&Guides > &Labels", "", true, true, true, true, -1 },
            { "&Guides > &Lat/Long Labels", "", true, true, true, true, -1 },
            { "&Guides > &Surface Feature Labels", "", true, false, true, true, -1 },
            { "&Guides > &Observation Labels", "", true, false, true, true, -1 },
            { "&Guides > Constellation &Figures", "", true, false, true, true, -1 },
            { "&Guides > Constellation &Names", "", true, false, true, true, -1 },
            { "&Guides > &Star Names", "", true, false, true, true, -1 },
            { "&Guides > Status Messages", "", true, true, true, true, -1 },
            { "&Guides > Spice Messages", "", true, true, true, true, -1 },
            { "&Guides > -", "", false, false, true, true, -1 },
            { "&Guides > &Plot Trajectory", "Ctrl+Shift+Z", false, false, true, true, -1 },
            { "&Guides > &Plot Trajectory in Observer Frame", "Ctrl+Alt+Shift+Z", false, false, true, true, -1 },
            { "&Window", "", false, false, true, true, -1 },
            { "&Window > Full Screen", "Ctrl+Shift+F", true, false, true, true, -1 },
            { "&Window > -", "", false, false, true, true, -1 },
            { "&Window > Size to 1024x768 (XGA)", "", false, false, true, true, -1 },
            { "&Window > Size to 1280x960 (SXGA)", "", false, false, true, true, -1 },
            { "&Window > Size to 1280x720 (720p)", "", false, false, true, true, -1 },
            { "&Window > Size to 1920x1080 (1080p)", "", false, false, true, true, -1 },
            { "&Help", "", false, false, true, true, -1 },
            { "&Help > About QtOrrelis", "", false, false, true, true, -1 },
        };
        // clang-format on
        const std::vector<Entry> actual = menuEntries(window);
        // Runs to the longer of the two lists, so rows missing or added at the end are reported
        // too. Rows are paired by index: an entry inserted in the middle shifts all that follow,
        // and the first reported mismatch is the one to look at.
        for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
            if (i < expected.size() && i < actual.size()) {
                EXPECT_EQ(actual[i], expected[i]) << "entry " << i;
            } else if (i < expected.size()) {
                ADD_FAILURE() << "missing " << expected[i];
            } else {
                ADD_FAILURE() << "unexpected " << actual[i];
            }
        }

        // The window's own shortcuts, active wherever the focus is in it.
        QStringList windowActions;
        // These are the actions added to the window itself, not those found through its menus.
        // "Worlds Gallery" appears here and in no menu row above, so the table would not notice
        // its loss.
        for (const QAction* action : window.actions()) {
            windowActions.append(
                action->text() + QLatin1Char(' ') + action->shortcut().toString(QKeySequence::PortableText));
        }
        // Order counts as well as content. The extra parentheses stop the preprocessor from
        // splitting the braced list at its commas into several macro arguments.
        EXPECT_EQ(windowActions,
            (QStringList { "Worlds Gallery Ctrl+E", "&Copy Screenshot to Clipboard Ctrl+Shift+C",
                "Copy State &URL to Clipboard Ctrl+U" }));
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisMenus, TogglesAndGroupsFollowTheSettingsBothWays)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        SimulationSettings* settings = window.settings();
        // Ties an entry to its getter and setter through member pointers, so one loop can serve
        // them all. The text must be exactly that of the menu, or the lookup fails the test.
        struct Toggle {
            const char* text;
            bool (SimulationSettings::*get)() const;
            void (SimulationSettings::*set)(bool);
        };
        const Toggle toggles[] = {
            { "&Milky Way", &SimulationSettings::milkyWayVisibility, &SimulationSettings::setMilkyWayVisibility },
            { "&Clouds", &SimulationSettings::cloudsVisibility, &SimulationSettings::setCloudsVisibility },
            { "&Atmospheres", &SimulationSettings::atmospheresVisibility,
                &SimulationSettings::setAtmosphereVisibility },
            { "&Eclipse Shadows", &SimulationSettings::eclipseShadowsVisibility,
                &SimulationSettings::setEclipseShadowsVisibility },
            { "Other &Shadows", &SimulationSettings::shadowsVisibility, &SimulationSettings::setShadowsVisibility },
            { "&Reflections", &SimulationSettings::reflectionsVisibility,
                &SimulationSettings::setReflectionsVisibility },
            { "Sun &Glare", &SimulationSettings::sunGlareVisibility, &SimulationSettings::setSunGlareVisibility },
            { "Planet &Orbits", &SimulationSettings::planetOrbitsVisibility,
                &SimulationSettings::setPlanetOrbitsVisibility },
            { "E&quatorial Grid", &SimulationSettings::equatorialGridVisibility,
                &SimulationSettings::setEquatorialGridVisibility },
            { "&Ecliptic", &SimulationSettings::eclipticVisibility, &SimulationSettings::setEclipticVisibility },
            { "Center Indicator", &SimulationSettings::centerIndicatorVisibility,
                &SimulationSettings::setCenterIndicatorVisibility },
            { "Info text", &SimulationSettings::infoTextVisibility, &SimulationSettings::setInfoTextVisibility },
            { "&Labels", &SimulationSettings::labelsVisibility, &SimulationSettings::setLabelsVisibility },
            { "&Lat/Long Labels", &SimulationSettings::latLongLabelsVisibility,
                &SimulationSettings::setLatLongLabelsVisibility },
            { "&Surface Feature Labels", &SimulationSettings::surfaceLabelsVisibility,
                &SimulationSettings::setSurfaceLabelsVisibility },
            { "&Observation Labels", &SimulationSettings::observationLabelsVisibility,
                &SimulationSettings::setObservationLabelsVisibility },
            { "Constellation &Figures", &SimulationSettings::constellationFiguresVisibility,
                &SimulationSettings::setConstellationFiguresVisibility },
            { "Constellation &Names", &SimulationSettings::constellationNamesVisibility,
                &SimulationSettings::setConstellationNamesVisibility },
            { "&Star Names", &SimulationSettings::starNamesVisibility, &SimulationSettings::setStarNamesVisibility },
            { "Status Messages", &SimulationSettings::statusMessagesVisibility,
                &SimulationSettings::setStatusMessagesVisibility },
            { "Spice Messages", &SimulationSettings::spiceMessagesVisibility,
                &SimulationSettings::setSpiceMessagesVisibility },
        };
        for (const Toggle& t : toggles) {
            QAction* action = findEntry(window, QString::fromLatin1(t.text));
            ASSERT_TRUE(action) << t.text;
            // Each round tests both directions: the setter must move the tick, then triggering the
            // entry must flip the setting. For true, the setting goes on and the trigger turns it
            // off; for false, it is set off and the trigger turns it on. Every toggle in the list
            // is therefore left on, whatever its default was.
            for (bool value : { true, false }) {
                (settings->*t.set)(value);
                EXPECT_EQ(action->isChecked(), value) << t.text;
                action->trigger();
                EXPECT_EQ((settings->*t.get)(), !value) << t.text;
                EXPECT_EQ(action->isChecked(), !value) << t.text;
            }
        }

        // Observer frames: the vector-based entry shows only for its mode.
        QAction* inertial = findEntry(window, QStringLiteral("&Inertial Frame"));
        QAction* bodyFixed = findEntry(window, QStringLiteral("&Body Fixed Frame"));
        QAction* vectorBased = findEntry(window, QStringLiteral("&Vector Based Frame"));
        settings->setObserverFrame(SimulationSettings::VectorBased);
        EXPECT_TRUE(vectorBased->isVisible());
        EXPECT_TRUE(vectorBased->isChecked());
        // LockedLevel shows and ticks the vector-based entry too, so two modes share it. The
        // change to Inertial further down is what hides it again.
        settings->setObserverFrame(SimulationSettings::LockedLevel);
        EXPECT_TRUE(vectorBased->isVisible());
        EXPECT_TRUE(vectorBased->isChecked());
        settings->setObserverFrame(SimulationSettings::Inertial);
        EXPECT_FALSE(vectorBased->isVisible());
        EXPECT_TRUE(inertial->isChecked());
        bodyFixed->trigger();
        // The choice has to arrive in two places, the stored setting and the mode the view really
        // uses, so both are read back.
        EXPECT_EQ(settings->observerFrame(), SimulationSettings::BodyFixed);
        EXPECT_EQ(window.view()->observerFrameMode(), SimulationSettings::BodyFixed);
        EXPECT_TRUE(bodyFixed->isChecked());

        // Describes an exclusive choice tested in both directions: a setting made in code must
        // tick its entry, then triggering a different entry must change the setting. The getters
        // return int so that the two enum types fit one struct.
        struct GroupCase {
            const char* settingsChecks; // the entry the setting checks
            std::function<void()> set;
            const char* triggered; // the entry triggered after
            std::function<int()> get;
            int expected;
        };
        const GroupCase groups[] = {
            { "&Points", [&] { settings->setStarStyle(SimulationSettings::Points); },
                "Gaussian with &diffraction spikes", [&] { return int(settings->starStyle()); },
                SimulationSettings::GaussianWithSpikes },
            { "Side-by-side", [&] { settings->setStereoMode(SimulationSettings::SideBySide); }, "Anaglyph (Red-Cyan)",
                [&] { return int(settings->stereoMode()); }, SimulationSettings::AnaglyphRedCyan },
        };
        for (const GroupCase& g : groups) {
            g.set();
            EXPECT_TRUE(findEntry(window, QString::fromLatin1(g.settingsChecks))->isChecked()) << g.settingsChecks;
            QAction* other = findEntry(window, QString::fromLatin1(g.triggered));
            other->trigger();
            EXPECT_EQ(g.get(), g.expected) << g.triggered;
            EXPECT_TRUE(other->isChecked());
        }
        // The last group case left the anaglyph mode on. The star style is not put back and stays
        // at Gaussian with spikes.
        settings->setStereoMode(SimulationSettings::Mono);

        // The SPICE log entry is enabled while the log holds reports.
        QAction* spiceLog = findEntry(window, QStringLiteral("Open &Spice Error Log"));
        // Relies on the log being empty at this point, the same state in which the start-up table
        // lists the entry as disabled.
        EXPECT_FALSE(spiceLog->isEnabled());
        // Loading a kernel that does not exist raises a real toolkit error. This needs an error
        // action that lets the call return; under the toolkit's default action, ABORT, the process
        // would end here.
        furnsh_c("no-such-kernel.bsp");
        ASSERT_TRUE(failed_c());
        // The report must be collected before reset_c, which wipes the error status and its
        // messages. The reset in turn has to follow, because in RETURN mode toolkit routines come
        // back without doing their work while an error is pending.
        SpiceError::instance()->checkError();
        reset_c();
        EXPECT_GT(SpiceError::instance()->reportCount(), 0);
        EXPECT_TRUE(spiceLog->isEnabled());
        SpiceError::instance()->clearLog();
        EXPECT_FALSE(spiceLog->isEnabled());
    });
    EXPECT_EQ(status, 0);
}

// A frame the view refuses (here the body-fixed frame of a body turned by
// NaN) is neither stored nor ticked, whether the menu or a script asks: the
// entry of the frame the camera keeps stays ticked.
TEST_F(OrrelisMenus, AFrameTheViewRefusesIsNeitherStoredNorTicked)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        SimulationSettings* settings = window.settings();
        UniverseView* view = window.view();
        // Looked up by type and object name together; the assertion guards the script case below,
        // which calls through this pointer.
        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        // Pausing first keeps the clock from running on, so the time set on the next line holds
        // for all cases.
        settings->setPauseState(true);
        view->setSimulationTime(0.0);
        // The counted pointer holds the entity for the whole callback, while the cases hand the
        // view a plain pointer to it.
        const tavril::CountedPtr<tavril::Entity> tumbling
            = testsupport::makeFixedEntity("Tumbling", Eigen::Vector3d(0.0, 2e6, 0.0));
        // Eigen takes the scalar part first, so w is NaN and the quaternion describes no usable
        // orientation, while the body's position stays finite.
        testsupport::arcOf(*tumbling)->setRotationModel(tavril::makeCounted<tavril::FixedRotationModel>(
            Eigen::Quaterniond(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 1.0)));
        view->replaceEntity(tumbling, nullptr);

        QAction* bodyFixed = findEntry(window, QStringLiteral("&Body Fixed Frame"));
        // The inertial frame is also the start-up frame, so that case alone could not tell keeping
        // the frame from falling back to the default. The synodic cases can: their mode is 2, not
        // 0.
        const struct {
            const char* kept; // the entry of the frame the camera has before
            const char* how;
            std::function<void()> refused;
        } cases[] = {
            { "&Inertial Frame", "menu", [&] { bodyFixed->trigger(); } },
            { "&Synodic Frame", "menu", [&] { bodyFixed->trigger(); } },
            { "&Synodic Frame", "script", [&] { api->setCameraToBodyFixedFrame(); } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.kept) + " " + c.how);
            // Set anew for each case, since the refusal depends on the body at the centre.
            view->setBodyToObserverCenter(tumbling.get());
            QAction* kept = findEntry(window, QString::fromLatin1(c.kept));
            kept->trigger();
            // The frame entries carry their mode number as data, 0 for inertial and 2 for synodic,
            // so one number serves to check both the view and the setting.
            const int mode = kept->data().toInt();
            ASSERT_EQ(view->observerFrameMode(), mode);
            // Created after the kept frame is in place, so that change is not counted. The spy
            // also catches a refused frame that is stored briefly and then taken back, which
            // comparing the final values would miss.
            QSignalSpy stored(settings, &SimulationSettings::observerFrameChanged);

            // A checkable action ticks itself before it emits triggered, so in the menu cases the
            // tick has already moved when the view refuses. The program has to move it back, which
            // the last two checks of the loop confirm.
            c.refused();
            EXPECT_EQ(view->statusMessage(), QStringLiteral("Camera stays: Tumbling has no orientation at this time"));
            EXPECT_EQ(view->observerFrameMode(), mode);
            EXPECT_EQ(int(settings->observerFrame()), mode);
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_TRUE(kept->isChecked());
            EXPECT_FALSE(bodyFixed->isChecked());
        }
    });
    EXPECT_EQ(status, 0);
}

} // namespace
