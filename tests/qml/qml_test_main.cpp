#include "tests/qml/panel_test_setup.h"
#include "tests/support/software_driver.h"

#include <QApplication>
#include <QTextStream>
#include <QtQuickTest/quicktest.h>

// The panels' tests in Qt Quick Test, run inside a widgets application (the
// program's view owns dialogs) against the program's real bridges. A warning
// of the QML engines fails the run even when every test passed.
int main(int argc, char** argv)
{
    testsupport::keepSoftwareDriverLoaded();
    PanelTestSetup setup(QStringLiteral(ORRELIS_QML_TEST_DATA_DIR));
    QApplication application(argc, argv);
    const int result = quick_test_main_with_setup(argc, argv, "orrelis_qml_tests", ORRELIS_QML_TEST_DIR, &setup);
    if (setup.qmlWarningCount() > 0) {
        QTextStream(stderr) << "FAIL: " << setup.qmlWarningCount() << " QML warning(s) during the run\n";
        return result == 0 ? 1 : result;
    }
    return result;
}
