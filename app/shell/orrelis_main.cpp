#include "app/shell/orrelis_main.h"

#include "app/shell/command_line.h"
#include "app/shell/file_open_event_filter.h"
#include "app/shell/orrelis.h"
#include "app/shell/prompts.h"
#include "app/shell/startup_trace.h"
#include "app/shell/termination_signals.h"

#include <QApplication>
#include <QDir>

#include <memory>

int orrelisMain(int& argc, char** argv, const QString& programDirectory, const std::function<void(Orrelis&)>& started)
{
    startStartupTrace();
    traceStartupStep("program started");
    // Qt Quick renders on the GUI thread, where the view's render pass runs.
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication application(argc, argv);
    traceStartupStep("application created");

    FileOpenEventFilter fileOpenFilter;
    application.installEventFilter(&fileOpenFilter);

    QCoreApplication::setOrganizationName(QStringLiteral("Halvorn"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvorn.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Orrelis"));

    // Catalogs named on the command line are found from here, once the data
    // directory has become current.
    const QString startDirectory = QDir::currentPath();
    const QString programPath = programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : programDirectory;
    QDir::setCurrent(programPath);
    const QString dataDirectory = findDataDirectory(programPath);
    if (dataDirectory.isEmpty() || !QDir::setCurrent(dataDirectory)) {
        Prompts::current()->warning(
            nullptr, QCoreApplication::translate("Orrelis", "Missing data"),
            QCoreApplication::translate("Orrelis", "Data files not found!"));
        return 1;
    }

    // From here on a request to end, even one that comes while the window is
    // built, ends the window as Quit does once the window is there; a second
    // one ends the program at once.
    TerminationSignals terminationSignals;
    const auto window = std::make_unique<Orrelis>(startDirectory);
    window->initialize();
    traceStartupStep("main window created");
    if (started) {
        started(*window);
    }
    // A URL that the platform delivered while the program started.
    if (!fileOpenFilter.url().isEmpty()) {
        window->activateOrrelUrl(fileOpenFilter.url());
    }
    QObject::connect(&fileOpenFilter, &FileOpenEventFilter::urlOpened, window.get(), &Orrelis::activateOrrelUrl);
    QObject::connect(&terminationSignals, &TerminationSignals::received, window.get(), &Orrelis::quitOnSignal);
    terminationSignals.startDelivering();
    return QApplication::exec();
}
