// The mesh readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/dmod_mesh_loader.h"
#include "app/textures/path_relative_texture_loader.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/render/material.h"
#include "tavril/visualizers/mesh_instance_geometry.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <string>

using tavril::CountedPtr;
using tavril::MeshGeometry;
using tavril::MeshInstanceGeometry;

// Reads the placement first, so a bad rotation or offset refuses the geometry before a model file
// is opened. The mesh comes from loadMeshFile, which may share it between bodies; scale, rotation
// and offset therefore go on a separate instance and not into the mesh.
CountedPtr<MeshInstanceGeometry> CatalogLoader::loadMeshGeometry(const CatalogObject& item)
{
    // 0 stands for no size given. A size above 0 takes precedence over scale whenever the mesh has
    // an extent to measure.
    const double size = distanceValue(item, QStringLiteral("size"), LengthUnit::Kilometer, 0.0, m_warnUnreadable);
    const double scale = numberValue(item, QStringLiteral("scale"), 1.0, m_warnUnreadable);

    Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
    if (isPresent(item, QStringLiteral("meshRotation"))) {
        const std::optional<Eigen::Quaterniond> given = requiredQuaternion(
            item, QStringLiteral("meshRotation"), itemRefusal(QStringLiteral("Invalid quaternion given for meshRotation")));
        if (!given) {
            return nullptr;
        }
        rotation = *given;
    }
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
    if (isPresent(item, QStringLiteral("meshOffset"))) {
        const std::optional<Eigen::Vector3d> given = requiredVector(
            item, QStringLiteral("meshOffset"), itemRefusal(QStringLiteral("Invalid vector given for meshOffset")));
        if (!given) {
            return nullptr;
        }
        offset = *given;
    }

    if (!item.contains(QStringLiteral("source"))) {
        return nullptr;
    }
    const CountedPtr<MeshGeometry> mesh
        = loadMeshFile(resolveModelFileName(item.value(QStringLiteral("source")).toString()));
    if (!mesh) {
        return nullptr;
    }

    auto instance = tavril::makeCounted<MeshInstanceGeometry>(mesh.get());
    const Eigen::Vector3d extents = mesh->boundingBox().sizes().cast<double>();
    // A mesh without extent (no vertices, or a single point) cannot be sized:
    // dividing by its extent would give an infinite scale.
    if (size > 0.0 && extents.allFinite() && extents.maxCoeff() > 0.0) {
        const double largestExtent = extents.maxCoeff();
        // size is half the length that the mesh's longest side should get. With a size of 3 and
        // extents of 2, 4 and 12, the scale is 2 * 3 / 12 = 0.5, which makes the longest side 6
        // and keeps the proportions.
        instance->setScale(static_cast<float>(2.0 * size / largestExtent));
    } else {
        instance->setScale(static_cast<float>(scale));
    }
    instance->setRotation(rotation.cast<float>());
    instance->setOffset(offset.cast<float>());
    return instance;
}

// Meshes are cached by path and handed out shared, so changing a returned mesh changes it for
// everyone who uses that file. Failures are not cached: a file that did not load is tried, and
// reported, again at the next request.
CountedPtr<MeshGeometry> CatalogLoader::loadMeshFile(const QString& path)
{
    const auto cached = m_meshCache.constFind(path);
    if (cached != m_meshCache.constEnd()) {
        return cached.value();
    }

    // Puts the texture loader's search path back however the import ends.
    const SearchPathScope savedPaths(*this);
    // Must come before the import, because both importers are given the loader and look up
    // textures through its search path. The scope above has to exist before this change in order
    // to undo it.
    if (m_texturesNextToMesh && m_textureLoader) {
        m_textureLoader->setSearchPath(QFileInfo(path).absolutePath().toStdString());
    }

    CountedPtr<MeshGeometry> mesh;
    if (path.toLower().endsWith(QLatin1String(".dmod"))) {
        QFile file(path);
        // Only regular files: opening a FIFO would wait for a writer.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            reportError(QStringLiteral("Error opening dmod file '%1'").arg(path));
            return nullptr;
        }
        DmodMeshLoader reader(&file, m_textureLoader.get());
        mesh = reader.load();
        if (reader.hasError()) {
            reportError(QStringLiteral("Error loading dmod file %1: %2").arg(path, reader.errorMessage()));
        }
    } else {
        std::string reason;
        mesh = MeshGeometry::loadFromFile(path.toStdString(), m_textureLoader.get(), &reason);
        if (!mesh) {
            reportError(QStringLiteral("Error loading mesh file %1: %2").arg(path, QString::fromStdString(reason)));
        }
    }
    if (!mesh) {
        return nullptr;
    }

    // These passes run once, before the mesh enters the cache, so later requests get it already
    // reduced. Indices are compressed last, on what the merging has left.
    mesh->mergeSubmeshes();
    mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
    mesh->mergeMaterials();
    mesh->compressIndices();
    if (m_textureLoader) {
        // The model file is recorded as the requester, not the current body, because the cached
        // mesh can serve several bodies. This follows mergeMaterials, so it walks the materials
        // that remain.
        const std::string model = escapeControlCharacters(path).toUtf8().toStdString();
        for (std::uint32_t i = 0; i < mesh->materialCount(); ++i) {
            const tavril::Material& material = *mesh->material(i);
            for (tavril::TextureMap* texture :
                { material.baseTexture.get(), material.normalTexture.get(), material.specularTexture.get() }) {
                if (texture) {
                    m_textureLoader->setTextureRequester(texture, model);
                }
            }
        }
    }
    m_meshCache.insert(path, mesh);
    return mesh;
}
