// The panel documents' Qt Quick tests: the program's real bridges on a main
// window started over the QML tests' small data directory, into which the
// panels' test universe is put, and `panelScene` to set the scene up and
// read it back. A warning of the QML engines fails the run.

#include "app/shell/orrelis.h"
#include "app/view/universe_view.h"
#include "tests/panels/panel_test_scene.h"
#include "tests/panels/panel_test_universe.h"
#include "tests/qml/panel_test_setup.h"
#include "tests/support/software_driver.h"

#include <QApplication>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

// In place of the panel document: clicks that no panel takes reach the scene.
const char* const kViewDocument = R"(
import QtQuick 2.3
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.AllButtons
    onPositionChanged: universeView.setMouseMoveEventProcessed(false)
    onReleased: universeView.setMouseClickEventProcessed(false)
}
)";

Orrelis* programWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Orrelis*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

class PanelDocumentsSetup : public QObject {
    Q_OBJECT
public:
    explicit PanelDocumentsSetup(const QString& sourceDataDirectory)
        : m_program(sourceDataDirectory)
    {
    }

    int qmlWarningCount() const { return m_program.qmlWarningCount(); }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        m_program.qmlEngineAvailable(engine);
        if (!m_scene && !makeScene()) {
            return;
        }
        engine->rootContext()->setContextProperty(QStringLiteral("panelScene"), m_scene.get());
    }

    void cleanupTestCase()
    {
        m_scene.reset();
        m_program.cleanupTestCase();
    }

private:
    bool makeScene()
    {
        Orrelis* window = programWindow();
        if (!window) {
            return false;
        }
        UniverseView* view = window->view();
        QFile document(m_documentDirectory.filePath(QStringLiteral("view.qml")));
        if (!document.open(QIODevice::WriteOnly)) {
            return false;
        }
        document.write(kViewDocument);
        document.close();
        view->setSource(QUrl::fromLocalFile(document.fileName()));
        const testsupport::PanelTestUniverse bodies = testsupport::buildPanelTestUniverse(*window->catalog(), *view);
        m_scene = std::make_unique<PanelTestScene>(view, window->catalog(), bodies);
        m_scene->reset();
        return true;
    }

    PanelTestSetup m_program;
    QTemporaryDir m_documentDirectory;
    std::unique_ptr<PanelTestScene> m_scene;
};

int main(int argc, char** argv)
{
    testsupport::keepSoftwareDriverLoaded();
    PanelDocumentsSetup setup(QStringLiteral(ORRELIS_QML_TEST_DATA_DIR));
    // The view owns widget dialogs.
    QApplication application(argc, argv);
    const int result = quick_test_main_with_setup(argc, argv, "orrelis_panel_qml_tests", ORRELIS_PANEL_TEST_DIR, &setup);
    if (setup.qmlWarningCount() > 0) {
        QTextStream(stderr) << "FAIL: " << setup.qmlWarningCount() << " QML warning(s) during the run\n";
        return result == 0 ? 1 : result;
    }
    return result;
}

#include "panel_tests_main.moc"
