#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class CatalogLoader;
class LoadedCatalog;
class QAction;
class SimulationSettings;
class UniverseCatalog;
class UniverseView;

namespace tavril {
class StarCatalog;
class Universe;
}

// The program's main window and the owner of its long-lived objects: the
// universe, the object catalog, the view, the catalog loader and the
// settings. The catalogs load once the view's graphics are ready.
class Orrelis : public QMainWindow {
    Q_OBJECT
public:
    // The star file, the planetary ephemeris and the start-up catalogs are
    // read relative to the current (data) directory; catalogs named on the
    // command line relative to the program's directory. Shows the window.
    explicit Orrelis(const QString& programDirectory);
    ~Orrelis() override;

    // The second start-up step, after construction.
    void initialize();

    tavril::Universe* universe() const { return m_universe.get(); }
    UniverseCatalog* catalog() const { return m_catalog; }
    UniverseView* view() const { return m_view; }
    CatalogLoader* loader() const { return m_loader; }
    SimulationSettings* settings() const { return m_settings; }
    // The catalogs loaded by the user or the start-up (the last is unloaded
    // first) and the solar-system catalog.
    const QList<LoadedCatalog*>& loadedCatalogs() const { return m_loadedCatalogs; }
    const QList<LoadedCatalog*>& baseCatalogs() const { return m_baseCatalogs; }

public slots:
    void loadCommandLineCatalogs();
    // Loads a catalog file and records what it brought; an unreadable file
    // is reported and changes nothing. Loading a recorded file again
    // replaces its record.
    void loadCatalogFile(const QString& fileName);
    void loadCatalogs();
    void checkForCommandLineURL();
    void checkForScript();

protected:
    bool event(QEvent* event) override;

private:
    void createUniverse();
    void setupBuiltinEphemerides();
    // Names the catalog's stars on the sky layer "star names" (hidden until
    // the view shows it), drawn in the view's label font.
    void loadStarNames(const QString& fileName, tavril::StarCatalog* catalog);
    void showCatalogMessageLog(const QString& log);
    void updateUnloadAction();

    tavril::CountedPtr<tavril::Universe> m_universe;
    UniverseCatalog* m_catalog = nullptr;
    UniverseView* m_view = nullptr;
    CatalogLoader* m_loader = nullptr;
    QList<LoadedCatalog*> m_loadedCatalogs;
    QList<LoadedCatalog*> m_baseCatalogs;
    QAction* m_unloadAction = nullptr;
    SimulationSettings* m_settings = nullptr;
    bool m_loadingCommandLineCatalogs = false;
    QString m_programDirectory;
};
