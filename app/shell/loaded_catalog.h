#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What one loaded catalog file brought into the scene, kept so that the file
// can be unloaded again. The SPICE kernels it names are counted in the
// process-wide kernel use list while the record holds them.
class LoadedCatalog {
public:
    explicit LoadedCatalog(const QString& path);

    // Absolute path of the file: the key for unloading and replacing.
    QString path() const { return m_path; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    QStringList bodyNames() const { return m_bodyNames; }
    void addBodyName(const QString& name) { m_bodyNames.append(name); }
    // (visualizer tag, body name).
    QList<QPair<QString, QString>> visualizers() const { return m_visualizers; }
    void setVisualizers(const QList<QPair<QString, QString>>& visualizers) { m_visualizers = visualizers; }
    QStringList viewpointNames() const { return m_viewpointNames; }
    void setViewpointNames(const QStringList& names) { m_viewpointNames = names; }
    QStringList spiceKernels() const { return m_spiceKernels; }
    QStringList annotationScriptNames() const { return m_annotationScriptNames; }
    void setAnnotationScriptNames(const QStringList& names) { m_annotationScriptNames = names; }

    // Stores the list and counts each name (a name listed twice counts twice)
    // in the kernel use list, appending the kernels not used before.
    void setSpiceKernels(const QStringList& kernels);
    // Gives back this record's uses; the result lists, in the record's order,
    // the kernels no other record uses any more, which the caller unloads.
    QStringList releaseSpiceKernels();

private:
    QString m_path;
    QString m_fileName;
    QStringList m_bodyNames;
    QList<QPair<QString, QString>> m_visualizers;
    QStringList m_viewpointNames;
    QStringList m_spiceKernels;
    QStringList m_annotationScriptNames;
};
