#pragma once

#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_error.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/universe.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// The SPICE error handling the main window sets up before anything else:
// failing calls return (the overlay's time line relies on it), nothing printed.
inline void useProgramSpiceErrorHandling()
{
    constexpr int returnAction = 3;
    constexpr int printNothing = 5;
    SpiceError* spiceError = SpiceError::instance();
    spiceError->setErrorAction(returnAction);
    spiceError->setErrorPrint(printNothing);
    spiceError->setErrorDevice(QStringLiteral("NULL"));
}

// The overlay veils a new view in black over its first five seconds of tick
// time: ticks the view past them, keeping the simulation time.
inline void passStartUpFade(UniverseView& view)
{
    const double t = view.simulationTime();
    view.tick(5.0);
    view.setSimulationTime(t);
}

// A view on an empty universe, object catalog and settings, made in a scratch
// data directory that is the current directory while the test runs. The
// tests drive the view's clock themselves.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProgramSpiceErrorHandling();
        m_previousDirectory = QDir::currentPath();
        QDir::setCurrent(m_dataDirectory.path(QString()));
        m_universe = tavril::makeCounted<tavril::Universe>();
        m_settings = std::make_unique<SimulationSettings>();
    }

    void TearDown() override
    {
        m_view.reset();
        QDir::setCurrent(m_previousDirectory);
    }

    UniverseView& makeView(int width, int height)
    {
        m_view = std::make_unique<UniverseView>(m_universe, &m_catalog, m_settings.get());
        m_view->setUpdateInterval(1000000);
        m_view->resize(width, height);
        return *m_view;
    }

    // Shows the view and waits until its graphics are ready; the start-up
    // fade is over.
    UniverseView& show(UniverseView& view)
    {
        QSignalSpy ready(&view, &UniverseView::readyToDisplay);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
        if (ready.isEmpty()) {
            EXPECT_TRUE(ready.wait(60000));
        }
        passStartUpFade(view);
        return view;
    }

    ScratchDirectory m_dataDirectory;
    QString m_previousDirectory;
    tavril::CountedPtr<tavril::Universe> m_universe;
    UniverseCatalog m_catalog;
    std::unique_ptr<SimulationSettings> m_settings;
    std::unique_ptr<UniverseView> m_view;
};

} // namespace testsupport
