#pragma once

#include "app/catalog/universe_catalog.h"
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

// A view on an empty universe, object catalog and settings, made in a scratch
// data directory that is the current directory while the test runs. The
// tests drive the view's clock themselves.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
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

    // Shows the view and waits until its graphics are ready.
    UniverseView& show(UniverseView& view)
    {
        QSignalSpy ready(&view, &UniverseView::readyToDisplay);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        if (ready.isEmpty()) {
            EXPECT_TRUE(ready.wait(10000));
        }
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
