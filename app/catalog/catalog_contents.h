#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a catalog load brought in, the catalogs it required included; the
// main window keeps it to unload the catalog later.
struct CatalogContents {
    // Bodies created or redefined, in item order.
    QStringList bodyNames;
    // (tag, body name) of the visualizers and feature-label sets attached to bodies.
    QList<QPair<QString, QString>> visualizers;
    QStringList viewpointNames;
    // Resolved names of the SPICE kernels loaded.
    QStringList spiceKernels;
    QStringList annotationScriptNames;

    bool isEmpty() const
    {
        return bodyNames.isEmpty() && visualizers.isEmpty() && viewpointNames.isEmpty() && spiceKernels.isEmpty()
            && annotationScriptNames.isEmpty();
    }

    // Appends each of the other record's lists to this one's.
    void append(const CatalogContents& other)
    {
        bodyNames += other.bodyNames;
        visualizers += other.visualizers;
        viewpointNames += other.viewpointNames;
        spiceKernels += other.spiceKernels;
        annotationScriptNames += other.annotationScriptNames;
    }
};
