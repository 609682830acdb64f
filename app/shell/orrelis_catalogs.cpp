#include "app/shell/orrelis.h"

#include "app/catalog/arc_plots.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/prompts.h"
#include "app/shell/stored_settings.h"
#include "app/units/measurement_units.h"
#include "app/view/body_names.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/geometry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

const QString kSpiceSolarSystem = QStringLiteral("solarsys.json");
const QString kDefaultSolarSystem = QStringLiteral("solarsys_nospice.json");
// Seconds the camera takes to turn toward the centre that replaces an unloaded one.
constexpr double kTurnToNewCenterTime = 2.0;

// The path a record of the file has: a relative name resolves against the
// current (data) directory.
QString recordPath(const QString& fileName)
{
    return QFileInfo(QFile(fileName)).absoluteFilePath();
}

int indexOfPath(const QList<LoadedCatalog*>& records, const QString& path)
{
    for (int i = 0; i < records.size(); ++i) {
        if (records[i]->path() == path) {
            return i;
        }
    }
    return -1;
}

// Names of surface-feature bodies given one by one; beyond, only their number:
// the status line holds one short line.
constexpr int kMostLabelledBodiesNamed = 3;

// "a", "a and b", "a, b and c".
QString listed(const QStringList& items)
{
    if (items.size() < 2) {
        return items.value(0);
    }
    return QCoreApplication::translate("Orrelis", "%1 and %2")
        .arg(items.mid(0, items.size() - 1).join(QStringLiteral(", ")), items.last());
}

// "1 viewpoint", "3 viewpoints", "1,200 bodies" (`many` holds "%1"); nothing for 0.
void addCount(QStringList& parts, int count, const QString& one, const QString& many)
{
    if (count == 1) {
        parts.append(one);
    } else if (count > 1) {
        parts.append(many.arg(formatFixed(count, 0)));
    }
}

} // namespace

bool Orrelis::unloadCatalog(const QString& fileName, bool moveObserver)
{
    const QString path = recordPath(fileName);
    int index = indexOfPath(m_loadedCatalogs, path);
    if (index >= 0) {
        LoadedCatalog* record = m_loadedCatalogs.takeAt(index);
        removeCatalogContents(record, moveObserver);
        delete record;
        updateUnloadAction();
        return true;
    }
    index = indexOfPath(m_baseCatalogs, path);
    if (index >= 0) {
        LoadedCatalog* record = m_baseCatalogs.takeAt(index);
        removeCatalogContents(record, moveObserver);
        delete record;
        return true;
    }
    qDebug() << "Catalog could not be found";
    return false;
}

bool Orrelis::isCatalogLoaded(const QString& fileName) const
{
    const QString path = recordPath(fileName);
    return indexOfPath(m_loadedCatalogs, path) >= 0 || indexOfPath(m_baseCatalogs, path) >= 0;
}

QString Orrelis::unloadedMessage(const LoadedCatalog& record, int unloadedKernels)
{
    QStringList labelledBodies;
    int otherVisualizers = 0;
    for (const auto& visualizer : record.visualizers()) {
        if (visualizer.first == QLatin1String("surface features")) {
            labelledBodies.append(messageQuote(visualizer.second));
        } else {
            ++otherVisualizers;
        }
    }
    labelledBodies.removeDuplicates();

    QStringList parts;
    addCount(parts, record.bodyNames().size(), tr("1 body"), tr("%1 bodies"));
    addCount(parts, record.viewpointNames().size(), tr("1 viewpoint"), tr("%1 viewpoints"));
    addCount(parts, otherVisualizers, tr("1 visualizer"), tr("%1 visualizers"));
    addCount(parts, record.annotationScriptNames().size(), tr("1 annotation script"), tr("%1 annotation scripts"));
    addCount(parts, unloadedKernels, tr("1 SPICE kernel"), tr("%1 SPICE kernels"));
    // Last, as its own list of names reads clearly only at the end.
    if (labelledBodies.size() > kMostLabelledBodiesNamed) {
        parts.append(tr("the surface feature labels of %1 bodies").arg(formatFixed(labelledBodies.size(), 0)));
    } else if (!labelledBodies.isEmpty()) {
        parts.append(tr("the surface feature labels of %1").arg(listed(labelledBodies)));
    }
    const QString file = escapeControlCharacters(record.fileName());
    if (parts.isEmpty()) {
        return tr("Unloaded %1").arg(file);
    }
    return tr("Unloaded %1: %2").arg(file, listed(parts));
}

void Orrelis::unloadLastCatalog()
{
    if (!m_loadedCatalogs.isEmpty()) {
        LoadedCatalog* record = m_loadedCatalogs.takeLast();
        const CatalogRemoval removal = removeCatalogContents(record, true);
        const QString unloaded = unloadedMessage(*record, removal.unloadedKernels.size());
        // Where the camera went stays in sight with what left.
        m_view->setStatusMessage(
            removal.cameraNote.isEmpty() ? unloaded : tr("%1. %2").arg(unloaded, removal.cameraNote));
        delete record;
    }
    updateUnloadAction();
}

Orrelis::CatalogRemoval Orrelis::removeCatalogContents(LoadedCatalog* record, bool moveObserver)
{
    CatalogRemoval removal;
    removal.cameraNote = removeCatalogBodies(record->bodyNames(), moveObserver);
    for (const auto& visualizer : record->visualizers()) {
        if (Entity* body = m_catalog->find(visualizer.second, UniverseCatalog::ExactMatch)) {
            body->removeVisualizer(visualizer.first.toStdString());
        }
    }
    for (const QString& name : record->viewpointNames()) {
        m_catalog->removeViewpoint(name);
    }
    updateViewpointsMenu();
    removal.unloadedKernels = record->releaseSpiceKernels();
    m_loader->unloadSpiceKernels(removal.unloadedKernels);
    for (const QString& name : record->annotationScriptNames()) {
        m_catalog->removeAnnotationScript(name);
    }
    return removal;
}

QString Orrelis::removeCatalogBodies(const QStringList& names, bool moveObserver)
{
    // Held here: the catalog and the universe may hold the last references.
    // A name listed twice names its body once: the first removal takes it
    // out of the catalog.
    std::vector<CountedPtr<Entity>> bodies;
    std::vector<Entity*> plotted;
    bodies.reserve(std::size_t(names.size()));
    plotted.reserve(std::size_t(names.size()));
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString& name : names) {
        Entity* body = seen.contains(name) ? nullptr : m_catalog->find(name, UniverseCatalog::ExactMatch);
        seen.insert(name);
        bodies.emplace_back(body);
        plotted.push_back(body);
    }
    for (const QString& name : names) {
        m_catalog->removeBody(name);
    }
    return takeBodiesOutOfScene(plotted, moveObserver);
}

void Orrelis::removeCatalogBody(Entity* body, bool moveObserver)
{
    const CountedPtr<Entity> held(body);
    takeBodiesOutOfScene({ body }, moveObserver);
}

QString Orrelis::takeBodiesOutOfScene(const std::vector<Entity*>& bodies, bool moveObserver)
{
    // All plots in one pass: per body, each removal would scan every plot.
    m_view->clearTrajectoryPlots(bodies);
    m_view->dropPlotsCarriedBy(bodies);
    QStringList cameraNotes;
    const QString centerNote = moveOffLeavingBodies(bodies, moveObserver);
    if (!centerNote.isEmpty()) {
        cameraNotes += centerNote;
    }
    for (Entity* body : bodies) {
        if (body) {
            removeArcPlots(*body);
            const QString frameNote = takeBodyOutOfScene(body);
            if (!frameNote.isEmpty()) {
                cameraNotes += frameNote;
            }
        }
    }
    m_view->forgetRemovedBodies();
    m_catalog->removeChildren(&Entity::isRemoved);
    return cameraNotes.join(QStringLiteral(". "));
}

QString Orrelis::moveOffLeavingBodies(const std::vector<Entity*>& bodies, bool moveObserver)
{
    // Decided once for all the bodies, so that the order they leave in does
    // not matter: neither the selection nor the camera goes onto one of them.
    const auto leaves = [&bodies](const Entity* body) {
        return body && std::find(bodies.begin(), bodies.end(), body) != bodies.end();
    };
    Entity* sun = m_catalog->find(QStringLiteral("Sun"), UniverseCatalog::ExactMatch);
    sun = leaves(sun) ? nullptr : sun;
    if (leaves(m_view->selectedEntity())) {
        m_view->setSelectedBody(sun);
    }
    // A camera held while its centre has no position (past a probe's end)
    // stands about another body and waits for that centre: the centre of
    // the view all the same, which the camera can no longer go back to.
    if (!leaves(m_view->observer()->center()) && !leaves(m_view->viewCenter())) {
        return QString();
    }
    // A selection drawn nowhere now cannot take the camera (the view refuses
    // it): the Sun does, where the user can find it and a copied state URL
    // can name it, or else the origin. Wherever it goes, the status line says
    // so, and why it is not the selection.
    Entity* selection = m_view->selectedEntity();
    CountedPtr<Entity> newCenter(selection);
    if (!selection || !m_view->isPresentNow(*selection)) {
        newCenter = sun && m_view->isPresentNow(*sun) ? CountedPtr<Entity>(sun) : originStandIn("SSB");
    }
    m_view->setBodyToObserverCenter(newCenter.get());
    if (moveObserver) {
        m_view->pointAtObject(newCenter.get(), kTurnToNewCenterTime);
    }
    const QString centerName = entityDisplayName(*newCenter);
    const QString note = selection && newCenter != selection
        ? tr("Set center to %1, as %2").arg(centerName, m_view->absenceText(*selection))
        : tr("Set center to %1").arg(centerName);
    m_view->setStatusMessage(note);
    return note;
}

QString Orrelis::takeBodyOutOfScene(Entity* body)
{
    const CountedPtr<Entity> held(body);
    // A sensor's frustum names its own body as the source it looks from: the
    // two would keep each other alive once the body is gone from the scene.
    if (tavril::Geometry* geometry = body->geometry()) {
        geometry->forgetEntities([body](const Entity& entity) { return &entity == body; });
    }
    body->clearVisualizers();
    return m_view->removeEntity(held);
}

void Orrelis::loadCatalog()
{
    const QString documentsCatalog
        = QStandardPaths::locate(QStandardPaths::DocumentsLocation, QStringLiteral("orrel.json"));
    const QString startPath = QSettings().value(QStringLiteral("SolarSystemDir"), documentsCatalog).toString();
    const QString fileName
        = Prompts::current()->openFileName(this, tr("Load Catalog"), startPath, tr("Catalog Files (*.json *.ssc)"));
    qDebug().noquote() << "solarsystemfilename: " + fileName;
    if (!fileName.isEmpty()) {
        loadCatalogFile(fileName);
        storeSetting(QStringLiteral("SolarSystemDir"), fileName, m_view);
    }
}

void Orrelis::loadAddOn(const QString& fileName)
{
    unloadAddOn(fileName);
    loadCatalogFile(fileName);
    qDebug().noquote() << "Loaded " + fileName;
}

void Orrelis::unloadAddOn(const QString& fileName)
{
    const QString path = recordPath(fileName);
    for (int i = 0; i < m_loadedCatalogs.size();) {
        if (m_loadedCatalogs[i]->path() != path) {
            ++i;
            continue;
        }
        LoadedCatalog* record = m_loadedCatalogs.takeAt(i);
        removeCatalogBodies(record->bodyNames(), true);
        m_loader->unloadSpiceKernels(record->releaseSpiceKernels());
        delete record;
    }
    updateUnloadAction();
}

void Orrelis::loadSolarSystemCatalog(const QString& fileName)
{
    const LoadedCatalog* lastBefore = m_loadedCatalogs.isEmpty() ? nullptr : m_loadedCatalogs.last();
    loadCatalogFile(fileName);
    if (!m_loadedCatalogs.isEmpty() && m_loadedCatalogs.last() != lastBefore) {
        m_baseCatalogs.append(m_loadedCatalogs.takeLast());
    }
    updateUnloadAction();
}

void Orrelis::applySettingsToCatalogBodies()
{
    m_settings->setEarthMapMonth(m_settings->earthMapMonth());
    m_settings->setPlanetOrbitsVisibility(m_settings->planetOrbitsVisibility());
}

void Orrelis::onBodiesSpiceDrivenChanged(bool isSpiceDriven)
{
    // Until the first-frame load the scene holds no catalog to swap; that
    // load reads the switch itself.
    if (!m_catalogsLoaded) {
        return;
    }
    // The view as a state URL: centre, camera, frame, field of view, time
    // and rate come back by name once the bodies are new; a camera held
    // while its centre has no position comes back to where it waits to go.
    // A camera about no body has no URL to come back by.
    const Entity* center = m_view->viewCenter();
    const QString centerName = center ? QString::fromStdString(center->name()) : QString();
    const QString centerShown = center ? entityDisplayName(*center) : QString();
    const Entity* selection = m_view->selectedEntity();
    const QString selectionName = selection ? QString::fromStdString(selection->name()) : QString();
    const QUrl saved = m_view->viewStateUrl();
    // What the user put on the bodies goes onto the bodies of the same names
    // after the switch; what the catalogs made they make again.
    QSet<QPair<QString, QString>> catalogVisualizers;
    for (const QList<LoadedCatalog*>* records : { &m_baseCatalogs, &m_loadedCatalogs }) {
        for (const LoadedCatalog* record : *records) {
            for (const auto& visualizer : record->visualizers()) {
                catalogVisualizers.insert(visualizer);
            }
        }
    }
    const UserDecorations decorations = m_view->userDecorations(catalogVisualizers);

    QStringList userPaths;
    for (const LoadedCatalog* record : m_loadedCatalogs) {
        userPaths.append(record->path());
    }
    for (const QString& path : userPaths) {
        unloadCatalog(path, false);
    }

    const QString current = isSpiceDriven ? kDefaultSolarSystem : kSpiceSolarSystem;
    const QString next = isSpiceDriven ? kSpiceSolarSystem : kDefaultSolarSystem;
    if (unloadCatalog(current, false)) {
        // What the SPICE toolkit failed to give was about bodies now gone.
        m_view->forgetSpiceFailures();
        loadSolarSystemCatalog(next);
    }

    for (const QString& path : userPaths) {
        loadCatalogFile(path);
        updateUnloadAction();
    }

    // Where the view cannot come back, the camera goes onto the Sun, where
    // the user can find it, or, while the Sun has no position either, about
    // no body; either way it keeps its place. While its centre is among the
    // bodies but has no position, it is held there to go back to the view.
    Entity* sun = m_catalog->find(QStringLiteral("Sun"), UniverseCatalog::ExactMatch);
    const bool onSun = sun && m_view->isPresentNow(*sun);
    const bool centered = !centerName.isEmpty();
    const UniverseView::StateUrlOutcome back
        = centered ? m_view->returnToStateUrl(saved, onSun ? sun : nullptr) : UniverseView::StateUrlRefused;
    const QString switched
        = isSpiceDriven ? tr("Bodies are driven from spice data") : tr("Bodies are driven with default data");
    QString message = switched;
    if (back != UniverseView::StateUrlApplied) {
        if (back == UniverseView::StateUrlRefused) {
            if (onSun) {
                m_view->setBodyToObserverCenter(sun);
            } else {
                m_view->releaseObserverCenter();
            }
        }
        // The selection comes back by name.
        if (Entity* selected = m_catalog->find(selectionName, UniverseCatalog::ExactMatch)) {
            m_view->setSelectedBody(selected);
        }
        // Why the view moved stays in sight with the switch, in its words.
        if (centered) {
            const Entity* lost = m_catalog->find(centerName, UniverseCatalog::ExactMatch);
            const QString why = !lost ? tr("%1 is not among them").arg(centerShown)
                : !m_view->isPresentNow(*lost) ? m_view->absenceText(*lost)
                                                : tr("the view could not be kept");
            message = tr("%1. %2: %3")
                          .arg(switched, why, onSun ? tr("camera on the Sun") : tr("camera held in place"));
        }
    }
    applySettingsToCatalogBodies();
    m_view->restoreUserDecorations(decorations);
    m_view->setStatusMessage(message);
}
