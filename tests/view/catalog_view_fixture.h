#pragma once

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/universe.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/view_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A view over a universe and an object catalog that the test fills, with an
// empty data directory as the current directory. Tests call openScene in
// their set-up and closeScene in their tear-down.
class CatalogViewFixture {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void openScene()
    {
        testsupport::useProgramSpiceErrorHandling();
        m_previousDirectory = QDir::currentPath();
        QDir::setCurrent(m_dataDirectory.path(QString()));
        m_universe = tavril::makeCounted<tavril::Universe>();
        m_settings = std::make_unique<SimulationSettings>();
        m_catalog = std::make_unique<UniverseCatalog>();
    }

    void closeScene()
    {
        m_view.reset();
        QDir::setCurrent(m_previousDirectory);
    }

    // A view that the test's own calls drive: its timer never fires.
    UniverseView& makeView()
    {
        m_view = std::make_unique<UniverseView>(m_universe, m_catalog.get(), m_settings.get());
        m_view->setUpdateInterval(1000000);
        m_view->resize(kWidth, kHeight);
        return *m_view;
    }

    // A view shown under the X server, once its first frame is ready and
    // the start-up fade is over.
    UniverseView& showView()
    {
        UniverseView& view = makeView();
        QSignalSpy ready(&view, &UniverseView::readyToDisplay);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
        if (ready.isEmpty()) {
            EXPECT_TRUE(ready.wait(60000));
        }
        testsupport::passStartUpFade(view);
        return view;
    }

    // A body registered in the catalog and admitted to the universe.
    void addBody(const tavril::CountedPtr<tavril::Entity>& body, const tavril::CountedPtr<BodyInfo>& info = nullptr)
    {
        m_catalog->addBody(QString::fromStdString(body->name()), body.get(), info.get());
        m_universe->addEntity(body);
    }

    testsupport::ScratchDirectory m_dataDirectory;
    QString m_previousDirectory;
    tavril::CountedPtr<tavril::Universe> m_universe;
    std::unique_ptr<SimulationSettings> m_settings;
    std::unique_ptr<UniverseCatalog> m_catalog;
    std::unique_ptr<UniverseView> m_view;
};
