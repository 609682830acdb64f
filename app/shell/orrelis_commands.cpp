/*
 * Carries out the main window's commands: menu entries, a request to end and opened URLs arrive at
 * these Orrelis methods. Most hand the request to the view or the settings, and changes to the
 * settings come back through the on...Changed methods, which bring the menu ticks into line.
 * Dialogs run through Prompts, and a cancelled one leaves everything as it was. Preset and named
 * window sizes meet in resizeToDevicePixels, and both ways of saving a screenshot meet in
 * saveFrame. Only activateOrrelUrl and copyStateUrlToClipboard test for a missing view; the other
 * methods that use it need it to exist.
 */
#include "app/shell/orrelis.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/prompts.h"
#include "app/shell/set_time_dialog.h"
#include "app/shell/stored_settings.h"
#include "app/shell/time_commands.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/scene/entity.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// One named picture size; resizeToResolution takes the width and height as device pixels, not as
// Qt's logical ones.
struct VideoSize {
    const char* name;
    int width;
    int height;
};

const VideoSize kVideoSizes[] = {
    { "wvga", 854, 480 },
    { "vga", 640, 480 },
    { "xga", 1024, 768 },
    { "sxga", 1280, 960 },
    { "720p", 1280, 720 },
    { "1080p", 1920, 1080 },
    { "wqhd", 2560, 1440 },
};

// The folder Save Screenshot last saved to; a relative path would open the
// dialog in the data folder, the current one.
const char* const kScreenshotFolderKey = "ScreenshotDir";

bool isAbsolutePath(const QString& path)
{
    return QDir::isAbsolutePath(path);
}

// The action of the group whose data is the value; null when none has it.
QAction* actionWithData(const QActionGroup* group, int value)
{
    if (!group) {
        return nullptr;
    }
    for (QAction* action : group->actions()) {
        // QVariant::toInt gives 0 for an action without data, so such an action would match the
        // value 0. Each action of a group searched here needs its number set, as addGroupEntry
        // does.
        if (action->data().toInt() == value) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// The name must match exactly, case included: "720p" gives 1280 x 720, while "720P" falls through
// the loop. The default QSize returned then is -1 x -1, which isValid reports as false, so callers
// can test for an unknown name.
QSize videoSizeFromName(const QString& name)
{
    for (const VideoSize& size : kVideoSizes) {
        if (name == QLatin1String(size.name)) {
            return QSize(size.width, size.height);
        }
    }
    return QSize();
}

// The signal goes out only on a real change. A receiver that sets the same value again therefore
// ends the exchange here instead of starting a loop; the setters below keep the same rule.
void Orrelis::setHideToolBar(bool hide)
{
    if (hide != m_hideToolBar) {
        m_hideToolBar = hide;
        emit hideToolBarChanged();
    }
}

void Orrelis::setAutoHideToolBar(bool autoHide)
{
    if (autoHide != m_autoHideToolBar) {
        m_autoHideToolBar = autoHide;
        emit autoHideToolBarChanged();
    }
}

void Orrelis::setVideoSize(const QString& name)
{
    if (name != m_videoSize) {
        m_videoSize = name;
        emit videoSizeChanged(name);
    }
}

// The leading :: is needed in the call below: without it the name would mean this method, which
// would call itself. The new system is in force before the signal, so receivers that ask for it
// already get the new one.
void Orrelis::setMeasurementSystem(MeasurementSystem system)
{
    if (system != measurementSystem()) {
        ::setMeasurementSystem(system);
        emit measurementSystemChanged(system);
    }
}

// Ends by closing the window, so its close event runs just as it does for the window's own close
// button.
void Orrelis::quit()
{
    close();
}

void Orrelis::quitOnSignal()
{
    m_saveFailureWindow = false;
    // A dialog waiting for an answer would keep the program from ending.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible()) {
            // Rejecting only tells a dialog's own event loop to end. The method that opened it,
            // setTime for example, goes on after this one has returned; its result is then not
            // Accepted, and the time stays unchanged.
            dialog->reject();
        }
    }
    quit();
}

void Orrelis::setTime()
{
    // The dialog starts from the time at this moment; the view's time is replaced only on
    // Accepted.
    SetTimeDialog dialog(m_view->simulationTime(), this);
    if (Prompts::current()->runDialog(&dialog) == QDialog::Accepted) {
        m_view->setSimulationTime(dialog.simulationTime());
    }
}

// The new scale is worked out from the present one and a factor: above 1 for the faster commands
// (10 and 2), below 1 for the slower ones (0.1 and 0.5).
void Orrelis::faster()
{
    m_settings->setTimeScale(fasterTimeScale(m_settings->timeScale(), 10.0));
}

void Orrelis::slower()
{
    m_settings->setTimeScale(slowerTimeScale(m_settings->timeScale(), 0.1));
}

void Orrelis::faster2()
{
    m_settings->setTimeScale(fasterTimeScale(m_settings->timeScale(), 2.0));
}

void Orrelis::slower2()
{
    m_settings->setTimeScale(slowerTimeScale(m_settings->timeScale(), 0.5));
}

// Simulation time counts in seconds, so a day is a plain difference.
void Orrelis::backDay()
{
    m_view->setSimulationTime(m_view->simulationTime() - kSecondsPerDay);
}

void Orrelis::forwardDay()
{
    m_view->setSimulationTime(m_view->simulationTime() + kSecondsPerDay);
}

// Years go through shiftedByYears with a signed count, not through a fixed number of seconds as
// days do.
void Orrelis::backYear()
{
    m_view->setSimulationTime(shiftedByYears(m_view->simulationTime(), -1));
}

void Orrelis::forwardYear()
{
    m_view->setSimulationTime(shiftedByYears(m_view->simulationTime(), 1));
}

void Orrelis::reverseTime()
{
    // Only the sign changes: a scale of 10 becomes -10, and a second call brings 10 back.
    m_settings->setTimeScale(-m_settings->timeScale());
}

void Orrelis::about()
{
    QMessageBox box;
    box.setWindowTitle(tr("About QtOrrelis"));
    box.setTextFormat(Qt::RichText);
    // The three texts go into one arg call, which replaces all markers in a single pass; a percent
    // marker inside a translated text is then left as it is.
    box.setText(QStringLiteral("<p style=\"font-family: arial; font-size: 12px; font-weight: bold\">%1<br>%2<br>%3</p>")
                    .arg(tr("Orrelis: solar system and space mission visualization"), tr("Version 4.0"),
                        tr("Based on CSPICE V.N0066")));
    box.setInformativeText(
        QStringLiteral("<p style=\"font-family: arial; font-size: 12px; font-weight: normal\">%1</p>")
            .arg(tr("Maintained by Halvorn. Planetary ephemerides sampled from the Swiss "
                    "Ephemeris files of JPL's DE431; sizes, shapes and orientations of the "
                    "planets and satellites from the reports of the IAU Working Group on "
                    "Cartographic Coordinates and Rotational Elements.")));
    box.setStandardButtons(QMessageBox::Close);
    box.setDefaultButton(QMessageBox::Close);
    box.setIconPixmap(QPixmap(QStringLiteral(":/icons/orrel_icon.png")));
    Prompts::current()->runDialog(&box);
}

// Tries the stored folder, then the user's pictures folder, then the home folder. The first two
// must exist as directories at this moment, so a folder deleted since the last save is passed
// over.
QString Orrelis::screenshotFolder() const
{
    const QString saved = storedName(QSettings(), QLatin1String(kScreenshotFolderKey), QString(), isAbsolutePath);
    if (!saved.isEmpty() && QFileInfo(saved).isDir()) {
        return saved;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// Returns the name really written, or an empty string on failure, after telling the user why. A
// name without a suffix gets one, because the writer picks the format from it: "image" and
// "image." both become "image.png", while "image.jpg" stays as it is.
QString Orrelis::saveFrame(const QImage& frame, const QString& file)
{
    QString name = file;
    if (QFileInfo(name).suffix().isEmpty()) {
        name += name.endsWith(QLatin1Char('.')) ? QStringLiteral("png") : QStringLiteral(".png");
    }
    QImageWriter writer(name);
    if (!writer.write(frame)) {
        m_view->setStatusMessage(tr("Could not save the screenshot to %1: %2").arg(name, writer.errorString()));
        return QString();
    }
    return name;
}

void Orrelis::saveScreenShot()
{
    // The frame shown when the user asked, whatever the time while the dialog is open.
    const QImage frame = m_view->grabFrame();
    const QString folder = screenshotFolder();
    const QString picture = QDir(folder).filePath(QStringLiteral("image.png"));
    // An existing image.png is offered as the file itself; otherwise the dialog just opens in the
    // folder.
    const QString start = QFileInfo::exists(picture) ? picture : folder;
    // Qt's image writers here write neither video format.
    const QString file = Prompts::current()->saveFileName(
        this, tr("Save Image As..."), start, QStringLiteral("*.png *.jpg"), QStringLiteral("png"));
    if (file.isEmpty()) {
        return;
    }
    const QString saved = saveFrame(frame, file);
    if (!saved.isEmpty()) {
        // Taken from the name returned by saveFrame and stored only after a successful write, so a
        // failed save does not change where the next dialog opens.
        storeSetting(QLatin1String(kScreenshotFolderKey), QFileInfo(saved).absolutePath(), m_view);
    }
}

void Orrelis::saveScreenShotToFile(const QString& file)
{
    saveFrame(m_view->grabFrame(), file);
}

void Orrelis::recordVideo()
{
}

// Works as a switch on the selected body: the first call plots its trajectory, the next one clears
// it. With nothing selected it does nothing.
void Orrelis::plotTrajectory()
{
    tavril::Entity* body = m_view->selectedEntity();
    if (!body) {
        return;
    }
    if (m_view->hasTrajectoryPlots(body)) {
        m_view->clearTrajectoryPlots(body);
    } else {
        m_view->plotTrajectory(body, m_catalog->findInfo(QString::fromStdString(body->name())));
    }
}

// The same switch as plotTrajectory, but with its own test and its own clearing, so each kind of
// plot is turned on and off separately.
void Orrelis::plotTrajectoryObserver()
{
    tavril::Entity* body = m_view->selectedEntity();
    if (!body) {
        return;
    }
    if (m_view->hasTrajectoryObserverPlots(body)) {
        m_view->clearTrajectoryObserverPlots(body);
    } else {
        m_view->plotTrajectoryObserver(body, m_catalog->findInfo(QString::fromStdString(body->name())));
    }
}

void Orrelis::onStarStyleChanged(SimulationSettings::StarStyle style)
{
    if (QAction* action = actionWithData(m_starStyleGroup, style)) {
        // setChecked emits toggled but not triggered, so setStarStyle, which listens to the
        // group's triggered signal, is not called back. A style without an entry leaves the ticks
        // alone.
        action->setChecked(true);
    }
}

void Orrelis::setStarStyle(QAction* action)
{
    m_settings->setStarStyle(SimulationSettings::StarStyle(action->data().toInt()));
}

void Orrelis::setStereoMode(QAction* action)
{
    m_settings->setStereoMode(SimulationSettings::StereoMode(action->data().toInt()));
}

void Orrelis::onStereoModeChanged(SimulationSettings::StereoMode mode)
{
    if (QAction* action = actionWithData(m_stereoModeGroup, mode)) {
        action->setChecked(true);
    }
}

void Orrelis::setObserverFrame(QAction* action)
{
    // A frame the view takes is stored, and ticked, through the setting it writes.
    if (!m_view->changeObserverFrame(SimulationSettings::ObserverFrame(action->data().toInt()))) {
        // The group has already ticked the clicked entry when this runs. After a refusal the tick
        // goes back to the entry of the frame still in use.
        m_tickedFrameAction->setChecked(true);
    }
}

// Moves the tick to the frame now in force and remembers its entry in m_tickedFrameAction, which
// setObserverFrame falls back to. An unknown mode changes neither.
void Orrelis::onObserverFrameChanged(SimulationSettings::ObserverFrame mode)
{
    // This entry is the last of the frame entries that setupMenus makes, so once it is there the
    // others are too.
    if (!m_vectorBasedFrameAction) {
        return;
    }
    QAction* checked = nullptr;
    switch (mode) {
    case SimulationSettings::Inertial:
        checked = m_inertialFrameAction;
        break;
    case SimulationSettings::BodyFixed:
        checked = m_bodyFixedFrameAction;
        break;
    case SimulationSettings::Synodic:
        checked = m_synodicFrameAction;
        break;
    case SimulationSettings::Locked:
        checked = m_lockedFrameAction;
        break;
    case SimulationSettings::VectorBased:
        m_vectorBasedFrameAction->setChecked(true);
        m_tickedFrameAction = m_vectorBasedFrameAction;
        // The vector based entry is shown only while that frame is in force; the other four modes
        // hide it again below.
        if (!m_vectorBasedFrameAction->isVisible()) {
            m_vectorBasedFrameAction->setVisible(true);
        }
        return;
    default:
        return;
    }
    checked->setChecked(true);
    m_tickedFrameAction = checked;
    if (m_vectorBasedFrameAction->isVisible()) {
        m_vectorBasedFrameAction->setVisible(false);
    }
}

void Orrelis::setTimeDisplay(QAction* action)
{
    m_view->setTimeDisplay(UniverseView::TimeDisplayMode(action->data().toInt()));
}

void Orrelis::runRecentScript(QAction* action)
{
    // No script host: the script's path is left alone.
    Q_UNUSED(action);
}

void Orrelis::runScriptFile(const QString& fileName)
{
    Q_UNUSED(fileName);
}

void Orrelis::haltScript()
{
}

void Orrelis::activateOrrelUrl(const QString& url)
{
    if (!m_view) {
        return;
    }
    // The window comes forward even when the URL itself has to wait.
    activateWindow();
    raise();
    const QUrl stateUrl(url, QUrl::TolerantMode);
    // Before the first-frame load the catalog is empty and "Default Start"
    // would replace the view: that load applies the URL.
    if (!m_firstFrameLoadDone) {
        // Just one URL can wait: a later one that arrives before the load replaces it.
        m_pendingStateUrl = stateUrl;
        return;
    }
    m_view->setStateFromUrl(stateUrl);
}

void Orrelis::setFullScreen(bool on)
{
    // Called from the menu, the entry already has the new state; called from elsewhere, the tick
    // is brought into line here. setChecked does not emit triggered, so this method is not entered
    // a second time.
    if (m_fullScreenAction && m_fullScreenAction->isChecked() != on) {
        m_fullScreenAction->setChecked(on);
    }
    if (on) {
        showFullScreen();
    } else {
        showNormal();
    }
}

void Orrelis::minimize()
{
    if (m_fullScreenAction && m_fullScreenAction->isChecked()) {
        m_fullScreenAction->setChecked(false);
    }
    showMinimized();
}

// Qt sizes windows in logical pixels, so the wanted size is divided by the screen's ratio: at a
// ratio of 2, 1280 x 720 becomes 640 x 360. The lower bound of 1 keeps the division from ever
// being by zero.
void Orrelis::resizeToDevicePixels(const QSize& size)
{
    const int ratio = std::max(1, int(devicePixelRatio()));
    resize(size.width() / ratio, size.height() / ratio);
}

void Orrelis::resizeTo720p()
{
    resizeToDevicePixels(QSize(1280, 720));
}

void Orrelis::resizeTo1080p()
{
    resizeToDevicePixels(QSize(1920, 1080));
}

void Orrelis::resizeToXGA()
{
    resizeToDevicePixels(QSize(1024, 768));
}

void Orrelis::resizeToSXGA()
{
    resizeToDevicePixels(QSize(1280, 960));
}

void Orrelis::resizeToResolution(const QString& resolution)
{
    const QSize size = videoSizeFromName(resolution);
    // An unknown name leaves the window at its size.
    if (size.isValid()) {
        resizeToDevicePixels(size);
    }
}

void Orrelis::runScript()
{
    const QString start
        = QSettings()
              .value(QStringLiteral("ScriptDir"), scriptingDirectory(QStringLiteral("orrelguide_example.py")))
              .toString();
    const QString file = Prompts::current()->openFileName(this, tr("Load Script"), start, tr("Script Files (*.py)"));
    if (!file.isEmpty()) {
        storeSetting(QStringLiteral("ScriptDir"), file, m_view);
    }
}

// Returns the full path of the file, or an empty string when it does not exist. Both folders tried
// are relative to the current directory, which orrelisMain sets to the data directory; the second
// is used only when the first is absent.
QString Orrelis::scriptingDirectory(const QString& fileName) const
{
    QDir directory(QStringLiteral("../../../../scripting"));
    if (!directory.exists()) {
        directory = QDir(QStringLiteral("scripting"));
    }
    const QFileInfo file(directory.filePath(fileName));
    return file.exists() ? file.absoluteFilePath() : QString();
}

void Orrelis::copyStateUrlToClipboard()
{
    if (!m_view) {
        return;
    }
    // A URL without a centre could not be opened again.
    if (!m_view->observer()->center()) {
        m_view->setStatusMessage(tr("No state URL can be copied while the camera has no center"));
        return;
    }
    // Full encoding leaves only ASCII characters, so reading the bytes as Latin-1 loses nothing.
    const QByteArray encoded = m_view->stateUrl().toEncoded(QUrl::FullyEncoded);
    QApplication::clipboard()->setText(QString::fromLatin1(encoded));
    m_view->setStatusMessage(tr("Copied viewpoint URL to clipboard"));
}
