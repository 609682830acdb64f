/*
 * Loads an SSC catalog by turning it into the form of the loader's own catalogs. Objects are
 * parsed one by one and translated, those that become bodies are gathered in a list, and the list
 * is wrapped as catalog contents and passed to loadCatalog, whose body names are returned. The
 * search paths must be set before that last call, as it runs with them in force.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/capped_device.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/ssc_parser.h"
#include "app/catalog/ssc_translation.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QtDebug>

QStringList CatalogLoader::loadSscCatalogFile(const QString& fileName, UniverseCatalog* catalog, unsigned depth)
{
    if (!admitCatalogFile(depth)) {
        return {};
    }
    const QString resolvedName = resolveDataFileName(fileName);
    const QFileInfo fileInfo(resolvedName);
    // A missing file has no canonical path: the message names the one tried.
    const QString canonicalPath = fileInfo.canonicalFilePath();
    const QString path = canonicalPath.isEmpty() ? resolvedName : canonicalPath;
    QFile file(path);
    if (!openCatalogFile(file, QStringLiteral("Cannot open SSC file %1").arg(path), true)) {
        return {};
    }
    const CurrentFileScope currentFile(*this, path, depth);

    const SearchPathScope savedPaths(*this);
    // Taken from the resolved name, not the canonical path, so a catalog reached through a link
    // looks beside the link. For /a/b.ssc the paths are /a/data, /a/models and /a/textures/medres.
    const QString directory = fileInfo.absolutePath();
    m_dataSearchPath = directory + QStringLiteral("/data");
    m_modelSearchPath = directory + QStringLiteral("/models");
    setTextureSearchPath(directory + QStringLiteral("/textures/medres"));
    // Meshes of ssc catalogs find their textures on the catalog's texture path.
    m_texturesNextToMesh = false;

    QVariantList items;
    // The cap holds while the file is read: one that grows meanwhile is refused.
    CappedDevice capped(file, MaxCatalogFileSize);
    SscParser parser(&capped);
    for (;;) {
        const QVariant object = parser.readObject();
        // The loop ends here both at the end of the file and on a parse error; hasError below
        // tells them apart.
        if (object.type() != QVariant::Map) {
            break;
        }
        QVariantMap map = object.toMap();
        const QString kind = map.value(QStringLiteral("_type")).toString();
        const int result = translateSscObject(map);
        // Loaded, such objects would become bodies named after their parent path and "/".
        if (result != SscTranslated || kind != QLatin1String("Body")) {
            qDebug().noquote() << QStringLiteral("Leaving out %1 '%2' of %3 (not translated, result %4)")
                                      .arg(kind, messageQuote(map.value(QStringLiteral("_name")).toString()), path,
                                          QString::number(result));
            continue;
        }
        // Full names keep equal names under different parents apart: parent "Sol/Earth" and name
        // "Moon" give "Sol/Earth/Moon".
        map.insert(QStringLiteral("name"),
            map.value(QStringLiteral("_parent")).toString() + QLatin1Char('/')
                + map.value(QStringLiteral("name")).toString());
        items.append(map);
    }
    // An error does not discard the objects read before it; they are still loaded below. If the
    // device failed, its message is preferred, as the parser saw only the data ending.
    if (parser.hasError()) {
        reportError(QStringLiteral("Error in %1, line %2: %3")
                        .arg(path, QString::number(parser.errorLine()),
                            capped.failed() ? capped.errorString() : parser.errorMessage()));
    }
    file.close();

    QVariantMap contents;
    contents.insert(QStringLiteral("name"), fileName);
    contents.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    contents.insert(QStringLiteral("items"), items);
    const bool warnUnknownKeys = m_warnUnknownKeys;
    // Unknown key warnings are off during the nested load, whose keys come from the translation,
    // and the earlier setting is put back afterwards.
    m_warnUnknownKeys = false;
    const QStringList bodyNames = loadCatalog(contents, catalog, depth + 1)->bodyNames;
    m_warnUnknownKeys = warnUnknownKeys;
    return bodyNames;
}
