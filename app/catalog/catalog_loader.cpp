/*
 * Loads a catalog file and the files it requires into a universe, and gathers what goes wrong as a
 * message log rather than stopping at it. loadCatalogFile starts a load at depth 0; a JSON file is
 * stripped of comments, parsed and handed to loadCatalog, which takes required files, then SPICE
 * kernels, then items, and loadItem sends each item to the reader for its type. The current file,
 * item name and arc are loader state that report() stamps on each message, so they must be set
 * before a reader runs. Search paths and that context are restored by scope objects, which lets
 * required files nest.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/body_info.h"
#include "app/catalog/capped_device.h"
#include "app/catalog/catalog_item_keys.h"
#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/text_table_reader.h"
#include "app/catalog/data_file.h"
#include "app/catalog/json_reader.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_frame.h"
#include "app/ephemeris/tle_trajectory.h"
#include "app/textures/path_relative_texture_loader.h"
#include "spice/SpiceUsr.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool isSscFileName(const QString& fileName)
{
    // Lower-casing first makes the test blind to case, so "Moons.SSC" is taken as an SSC file too.
    return fileName.toLower().endsWith(QLatin1String(".ssc"));
}

// The fourth component is 0, so code that reads it as alpha would not get an opaque white. It is
// the fallback for label and plot colors that do not read.
const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 0.0f);

template <typename Text>
Text removeComments(const Text& text)
{
    // Most large catalogs are written by programs, without a comment: one fast search passes them.
    if (text.indexOf("//") < 0) {
        // Qt strings share their data, so returning the text unchanged copies no characters.
        return text;
    }
    const int length = text.size();
    const auto* chars = text.constData();
    const auto isLineBreak = [&](int i) { return chars[i] == '\n' || chars[i] == '\r'; };
    Text result;
    int copied = 0;
    bool inString = false;
    for (int i = 0; i < length; ++i) {
        if (isLineBreak(i)) {
            // JSON strings hold no line break: an unclosed one must not hide the comments after it.
            inString = false;
        } else if (inString) {
            if (chars[i] == '\\' && i + 1 < length && !isLineBreak(i + 1)) {
                ++i;
            } else if (chars[i] == '"') {
                inString = false;
            }
        } else if (chars[i] == '"') {
            inString = true;
        } else if (chars[i] == '/' && i + 1 < length && chars[i + 1] == '/') {
            int end = i + 2;
            while (end < length && !isLineBreak(end)) {
                ++end;
            }
            // A copied count of 0 means that no comment has been met yet: after the first one it
            // is at least 2. A comment of two or more characters shrinks to one, so the result
            // cannot outgrow the reserved length.
            if (copied == 0) {
                result.reserve(length);
            }
            // Takes over the stretch between the previous comment and this one in one go, rather
            // than character by character.
            result.append(chars + copied, i - copied);
            result.append(' ');
            copied = end;
            // The line break, if any, is read next, outside any string.
            i = end - 1;
        }
    }
    if (copied == 0) {
        return text;
    }
    // The rest after the last comment; its length is 0 when that comment runs to the end of the
    // text.
    result.append(chars + copied, length - copied);
    return result;
}

// A message and the reason after it, as sentences.
QString withReason(const QString& message, const QString& reason)
{
    // For example, "Body refused" and "period is zero." give "Body refused. period is zero."; a
    // message that already ends in a full stop gets just the space.
    return message + (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + reason;
}

// The element of `items` that a repeated key lies in; -1 for one outside
// the items, or for any when `items` itself is repeated: which of the lists
// held the key is not known then.
int itemIndexOf(const JsonRepeatedKey& repeat, bool itemsRepeated)
{
    // A path of "items", 4, "trajectory" lies in the item with index 4, counted from 0. The size
    // is tested first because the later tests index into the path.
    if (itemsRepeated || repeat.path.size() < 2 || repeat.path[0] != QLatin1String("items")
        || repeat.path[1].userType() != QMetaType::Int) {
        return -1;
    }
    return repeat.path[1].toInt();
}

// Arc numbers as a message log line names them: "arcs 2 and 5", "arcs 1 to
// 3 and 6"; a run of three or more is told by its ends.
QString arcNumbersWords(const QList<int>& arcs)
{
    QStringList runs;
    for (int i = 0; i < arcs.size();) {
        int j = i;
        // Finds the end of a run of consecutive numbers. This needs the list in ascending order
        // without duplicates, which report() keeps.
        while (j + 1 < arcs.size() && arcs[j + 1] == arcs[j] + 1) {
            ++j;
        }
        // A difference of 2 means three numbers: 1, 2, 3 becomes "1 to 3", while 2, 3 stays two
        // entries and reads "arcs 2 and 3".
        if (j - i >= 2) {
            runs.append(QStringLiteral("%1 to %2").arg(arcs[i]).arg(arcs[j]));
        } else {
            for (int k = i; k <= j; ++k) {
                runs.append(QString::number(arcs[k]));
            }
        }
        i = j + 1;
    }
    // Needs at least one run, so the list must not be empty; messageLog() calls this with two arcs
    // or more.
    const QString last = runs.takeLast();
    return QStringLiteral("arcs ")
        + (runs.isEmpty() ? last : runs.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

} // namespace

QByteArray removeCatalogComments(const QByteArray& text)
{
    // Scanning raw UTF-8 is sound because the bytes of a multi-byte character all lie above the
    // ASCII range and cannot be mistaken for a slash, a quote or a line break.
    return removeComments(text);
}

QString removeCatalogComments(const QString& text)
{
    return removeComments(text);
}

QString qualifiedTleKey(const QString& source, const QString& name)
{
    // For example, source "stations.txt" and name "ABC" give "stations.txt!ABC", so equal names
    // from two sources get different keys.
    return source + QLatin1Char('!') + name;
}

// The span starts as the whole simulation time and is replaced for a while by EvaluationSpanScope.
// The stored warning callback holds this loader's address, so it must not be called once the
// loader is gone.
CatalogLoader::CatalogLoader(const tavril::CountedPtr<tavril::Universe>& universe)
    : m_universe(universe)
    , m_evaluationSpan { minimumSimulationTime(), maximumSimulationTime() }
    , m_warnUnreadable([this](const QString& message) { reportWarning(message); })
{
}

CatalogLoader::~CatalogLoader() = default;

// The entry point for a load of its own: both readers start at depth 0, while required files go
// straight to those readers with a greater depth. The result is not null even when the file is
// refused; the messages tell what failed.
std::unique_ptr<CatalogContents> CatalogLoader::loadCatalogFile(const QString& fileName, UniverseCatalog* catalog)
{
    std::unique_ptr<CatalogContents> contents;
    if (isSscFileName(fileName)) {
        contents = std::make_unique<CatalogContents>();
        contents->bodyNames = loadSscCatalogFile(fileName, catalog, 0);
    } else {
        contents = loadJsonCatalogFile(fileName, catalog, 0);
    }
    // Done once here rather than per file, so that it sees the bodies of the required files
    // together with those of the first.
    reportSceneParticleBudget(*contents, *catalog);
    return contents;
}

std::unique_ptr<CatalogContents> CatalogLoader::loadJsonCatalogFile(
    const QString& fileName, UniverseCatalog* catalog, unsigned depth)
{
    // Resolved before the search paths change below, so a relative name in a "require" list is
    // taken from the folder of the file that requires it.
    const QString resolvedName = resolveDataFileName(fileName);
    const QFileInfo fileInfo(resolvedName);
    const QString canonicalPath = fileInfo.canonicalFilePath();
    auto result = std::make_unique<CatalogContents>();

    // Refusals here and on opening are reported before this file becomes the current one, so their
    // messages are filed under the file that requires it.
    if (!admitCatalogFile(depth)) {
        return result;
    }

    // The canonical path is empty for a file that does not exist; the resolved name then stands
    // in, so that the message can still name it.
    const QString shownName = canonicalPath.isEmpty() ? resolvedName : canonicalPath;
    QFile file(shownName);
    if (!openCatalogFile(file, QStringLiteral("Cannot open required file %1").arg(shownName), false)) {
        return result;
    }
    // Lives until this method returns, so it covers the messages of loadCatalog below; each
    // required file puts its own name in place for its own duration.
    const CurrentFileScope currentFile(*this, shownName, depth);
    // The cap holds while the file is read: one that grows meanwhile is refused.
    CappedDevice capped(file, MaxCatalogFileSize);
    const QByteArray bytes = capped.readAll();
    if (capped.failed()) {
        reportError(QStringLiteral("Cannot read catalog file %1: %2").arg(shownName, capped.errorString()));
        return result;
    }
    // The text is in memory by now, so a chain of required files does not keep each of its files
    // open while the next is read.
    file.close();

    // Valid UTF-8 is parsed as read. Text the parser refuses is parsed again
    // after decoding, which replaces invalid sequences as the reader always
    // has; that second parse gives the error's line and reason.
    QVariant parsed;
    JsonError error;
    JsonRepeatedKeys repeatedKeys;
    // The second parse runs just when the first fails, and it alone fills the error. The repeated
    // keys are gathered in either case, as either parse may be the one whose result is used.
    if (!parseJson(removeCatalogComments(bytes), &parsed, nullptr, &repeatedKeys)
        && !parseJson(removeCatalogComments(QString::fromUtf8(bytes)).toUtf8(), &parsed, &error, &repeatedKeys)) {
        reportError(QStringLiteral("Error in %1, line %2: %3").arg(shownName, QString::number(error.line), error.message));
        return result;
    }
    const QVariantMap map = parsed.toMap();
    // A top level that is not an object, such as a list or a number, converts to an empty map and
    // so ends here as well.
    if (map.isEmpty()) {
        reportError(QStringLiteral("Solar system catalog is empty."));
        return result;
    }

    // Restores the paths after loadCatalog has returned, so the requiring file goes on with its
    // own folder.
    const SearchPathScope savedPaths(*this);
    // The folder of the name as resolved, not of the canonical path: for a symbolic link,
    // neighbouring files are looked up beside the link rather than beside its target.
    const QString directory = fileInfo.absolutePath();
    m_dataSearchPath = directory;
    m_modelSearchPath = directory;
    setTextureSearchPath(directory);

    // One more than this file's depth, which is the depth of the files it requires. It also keeps
    // loadCatalog from taking a file for a catalog given as a map, which has depth 0.
    return loadCatalog(map, catalog, depth + 1, &repeatedKeys);
}

// The order matters: required files and kernels come before the items, so that items can refer to
// bodies and SPICE data from them. A wrong version ends the load before any of these. A bad
// "spiceKernels" or "items" value returns what was gathered up to then, and a bad "require" is
// reported and passed over.
std::unique_ptr<CatalogContents> CatalogLoader::loadCatalog(
    const QVariantMap& map, UniverseCatalog* catalog, unsigned depth, const JsonRepeatedKeys* repeatedKeys)
{
    const CatalogObject contents(CatalogFamily::Catalog, map);
    qDebug().noquote() << QStringLiteral("Loading catalog ") + contents.value(QStringLiteral("name")).toString();
    m_currentItemName.clear();
    // A catalog given as a map starts a load of its own.
    if (depth == 0) {
        // For a file, admitCatalogFile() has cleared the list at depth 0, and the depth here is at
        // least 1. The refusals of a required file therefore stay known to the file that requires
        // it.
        m_refusedBodies.clear();
    }
    auto result = std::make_unique<CatalogContents>();

    // A catalog given as a map has no file to name.
    const bool named = !m_currentFileName.isEmpty();
    const QString inFile = named ? QStringLiteral(" in ") + m_currentFileName : QString();
    const QList<JsonRepeatedKey> repeats = repeatedKeys ? repeatedKeys->listed : QList<JsonRepeatedKey>();
    const bool itemsRepeated = std::any_of(repeats.cbegin(), repeats.cend(),
        [](const JsonRepeatedKey& repeat) { return repeat.path.isEmpty() && repeat.key == QLatin1String("items"); });
    // Repeats outside the items are told at once, before the version check, so they show even for
    // a catalog that is then refused. Those inside an item wait until its name is known.
    for (const JsonRepeatedKey& repeat : repeats) {
        if (itemIndexOf(repeat, itemsRepeated) < 0) {
            reportRepeatedKey(repeat);
        }
    }
    // The count may exceed the list: with 25 repeats counted and 20 listed, this tells of 5 more.
    if (repeatedKeys && repeatedKeys->count > repeats.size()) {
        reportWarning(QStringLiteral("%1 more keys are written twice in one object; the last values are used")
                          .arg(repeatedKeys->count - repeats.size()));
    }
    // Repeats come in text order, so those of the items in item order.
    int nextRepeat = 0;
    // Resumes where the previous call stopped, so the list is walked once over all items. With
    // repeats in items 0, 0 and 3, the call for 0 reports two and stops at the third; the calls
    // for 1 and 2 stop there at once.
    const auto reportItemRepeats = [&](int index) {
        for (; nextRepeat < repeats.size(); ++nextRepeat) {
            const int itemIndex = itemIndexOf(repeats[nextRepeat], itemsRepeated);
            if (itemIndex > index) {
                break;
            }
            if (itemIndex == index) {
                reportRepeatedKey(repeats[nextRepeat]);
            }
        }
    };

    if (!contents.contains(QStringLiteral("version"))) {
        reportError(QStringLiteral("Version missing from catalog file")
            + (named ? QLatin1Char(' ') + m_currentFileName : QString()));
        return result;
    }
    const QVariant versionValue = contents.value(QStringLiteral("version"));
    const QString version = versionValue.toString();
    // Tested before the text comparison because the number 1.0 turns into the text "1": the
    // general message would quote a version its author did not write.
    if (isNumber(versionValue)) {
        reportError(QStringLiteral("Unsupported catalog file version: the number %1%2; write \"version\": \"1.0\" (text)")
                        .arg(version, inFile));
        return result;
    }
    if (version != QLatin1String("1.0")) {
        reportError(QStringLiteral("Unsupported catalog file version %1 (only version 1.0 allowed)%2")
                        .arg(messageQuote(version), inFile));
        return result;
    }
    if (m_warnUnknownKeys) {
        for (const QString& warning : unknownCatalogKeys(map)) {
            reportWarning(warning);
        }
    }

    // The depth passed on is already one deeper than this file, so admitCatalogFile() can stop
    // files that require each other in a circle. An SSC file gives back just body names, a JSON
    // file whole contents to append.
    if (contents.contains(QStringLiteral("require"))) {
        const QVariant require = contents.value(QStringLiteral("require"));
        if (!isList(require)) {
            reportError(QStringLiteral("Require property must be a list of filenames"));
        } else {
            for (const QVariant& element : require.toList()) {
                if (!isText(element)) {
                    continue;
                }
                const QString name = element.toString();
                if (isSscFileName(name)) {
                    result->bodyNames += loadSscCatalogFile(name, catalog, depth);
                } else {
                    result->append(*loadJsonCatalogFile(name, catalog, depth));
                }
                // The required file's last body name must not prefix this file's catalog-level messages.
                m_currentItemName.clear();
            }
        }
    }

    if (contents.contains(QStringLiteral("spiceKernels"))) {
        const QVariant kernels = contents.value(QStringLiteral("spiceKernels"));
        if (!isList(kernels)) {
            reportError(QStringLiteral("spiceKernels is not a list."));
            return result;
        }
        const QStringList names = spiceKernelFileNames(kernels.toList());
        // Recorded as resolved, the same text that is given to the toolkit, since SPICE unloads a
        // kernel by the name it was loaded under. Names whose loading then fails are recorded too.
        result->spiceKernels += names;
        loadSpiceKernels(names);
    }

    if (contents.contains(QStringLiteral("items"))) {
        const QVariant items = contents.value(QStringLiteral("items"));
        if (!isList(items)) {
            reportError(QStringLiteral("items is not a list."));
            return result;
        }
        const QVariantList list = items.toList();
        for (int index = 0; index < list.size(); ++index) {
            m_currentItemName.clear();
            // Marks where this item's messages start, for the reordering below.
            const int firstMessage = m_messages.size();
            if (isMap(list[index])) {
                loadItem(list[index].toMap(), catalog, result.get());
            } else {
                reportError(QStringLiteral("Invalid item in bodies list."));
            }
            // Lines of one item name their arcs together; the next item's are its own.
            m_itemArcLines.clear();
            // Under the name the item's own messages have, and before them, as
            // the keys come before what is made of them.
            const int repeatsFrom = m_messages.size();
            reportItemRepeats(index);
            // Moves the repeated-key warnings ahead of the item's other messages: A, B, r becomes
            // r, A, B. This shifts positions in the message list, so the arc lines, which hold
            // such positions, must already be cleared.
            std::rotate(m_messages.begin() + firstMessage, m_messages.begin() + repeatsFrom, m_messages.end());
        }
        m_currentItemName.clear();
    }
    return result;
}

// Depth 0 starts a new load and resets its counters. The depth limit ends a circle of requires,
// and the file limit bounds the total when files require several others each.
bool CatalogLoader::admitCatalogFile(unsigned depth)
{
    if (depth == 0) {
        m_filesRead = 0;
        m_fileCapReported = false;
        m_refusedBodies.clear();
    }
    if (depth > MaxRequireDepth) {
        reportError(QStringLiteral("'require' is nested too deeply (recursive requires?)"));
        return false;
    }
    if (m_filesRead >= MaxCatalogFilesPerLoad) {
        // Further files may still be asked for once the cap is reached; the flag keeps this to one
        // error per load.
        if (!m_fileCapReported) {
            reportError(QStringLiteral("Too many catalog files required (limit %1).").arg(MaxCatalogFilesPerLoad));
            m_fileCapReported = true;
        }
        return false;
    }
    // Counted on admission, so a file that then cannot be opened uses up the limit as well.
    ++m_filesRead;
    return true;
}

// Returns true with the file left open for the caller to read. A false result has been reported,
// except when emptyIsCatalog is set and the outcome is neither Unavailable nor Refused: the caller
// then has to treat the file as a catalog without contents.
bool CatalogLoader::openCatalogFile(QFile& file, const QString& cannotOpen, bool emptyIsCatalog)
{
    // Opened, the file no longer knows its name.
    const QString path = file.fileName();
    // Only regular files: reading a device or a pipe may never end.
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason);
    if (opening == DataFileOpening::Opened) {
        if (file.size() <= MaxCatalogFileSize) {
            return true;
        }
        // Shifting right by 20 bits turns bytes into MiB. Both values go into one arg() call, so a
        // "%2" in the path stays as it is.
        reportError(QStringLiteral("Catalog file %1 is larger than %2 MiB").arg(path, QString::number(MaxCatalogFileSize >> 20)));
        file.close();
        return false;
    }
    if (opening == DataFileOpening::Unavailable) {
        reportError(cannotOpen);
    } else if (opening == DataFileOpening::Refused || !emptyIsCatalog) {
        reportError(cannotOpen + QStringLiteral(": ") + reason);
    }
    return false;
}

CatalogLoader::SearchPathScope::SearchPathScope(CatalogLoader& loader)
    : m_loader(loader)
    , m_dataPath(loader.m_dataSearchPath)
    , m_modelPath(loader.m_modelSearchPath)
    // The texture loader's own path is the one in force: the main window may have set it directly.
    , m_texturePath(
          loader.m_textureLoader ? QString::fromStdString(loader.m_textureLoader->searchPath()) : loader.m_textureSearchPath)
    , m_texturesNextToMesh(loader.m_texturesNextToMesh)
{
}

// The texture path goes back through the setter, so that the texture loader and the copy kept here
// change together.
CatalogLoader::SearchPathScope::~SearchPathScope()
{
    m_loader.m_dataSearchPath = m_dataPath;
    m_loader.m_modelSearchPath = m_modelPath;
    m_loader.setTextureSearchPath(m_texturePath);
    m_loader.m_texturesNextToMesh = m_texturesNextToMesh;
}

double CatalogLoader::EvaluationSpan::longestTimeFrom(double epoch) const
{
    // The farther end of the span counts: for a span of 0 to 100, an epoch of 30 gives 70, and one
    // of 150, outside the span, gives 150.
    return std::max(std::abs(start - epoch), std::abs(end - epoch));
}

// Replaces the span rather than narrowing it. The old one is copied before it is overwritten, so
// nested scopes must end in the reverse of the order they began.
CatalogLoader::EvaluationSpanScope::EvaluationSpanScope(CatalogLoader& loader, double start, double end)
    : m_loader(loader)
    , m_saved(loader.m_evaluationSpan)
{
    loader.m_evaluationSpan = EvaluationSpan { start, end };
}

CatalogLoader::EvaluationSpanScope::~EvaluationSpanScope()
{
    m_loader.m_evaluationSpan = m_saved;
}

// Warns of unknown keys first, then picks the reader by `type`; an item without a type is a body.
// Each branch sets the item name before it reads or leaves that to its reader, because messages
// reported earlier would carry no name.
void CatalogLoader::loadItem(const QVariantMap& map, UniverseCatalog* catalog, CatalogContents* contents)
{
    const CatalogObject item(CatalogFamily::Item, map);
    if (m_warnUnknownKeys) {
        m_currentItemName = catalogItemName(map);
        const QVariantList arcs = map.value(QStringLiteral("arcs")).toList();
        for (const UnknownKeyWarning& warning : unknownItemKeys(map)) {
            const int arc = warning.arcNumber;
            // Arc number 0 means that the key lies outside the list, and report() then adds no
            // arc. Arc numbers count from 1 and list positions from 0, hence the minus one;
            // value() gives a null variant for a position out of range.
            const ArcMessagesScope inArc(*this, arc,
                arc > 0 ? arcWords(item.element(QStringLiteral("arcs"), arcs.value(arc - 1), arc), arc) : QString());
            reportWarning(warning.text);
        }
        // Cleared so that this provisional name does not prefix messages of a reader that has yet
        // to set its own.
        m_currentItemName.clear();
    }
    const QString type = item.value(QStringLiteral("type")).toString();
    if (type.isEmpty() || type == QLatin1String("body")) {
        loadBodyItem(item, catalog, contents);
    } else if (type == QLatin1String("Visualizer")) {
        // Named by their tag or their body, which they have in place of a name.
        m_currentItemName = catalogItemName(map);
        loadVisualizerItem(item, catalog, contents);
    } else if (type == QLatin1String("FeatureLabels")) {
        m_currentItemName = catalogItemName(map);
        loadFeatureLabelItem(item, catalog, contents);
    } else if (type == QLatin1String("Viewpoint")) {
        loadViewpointItem(item, catalog, contents);
    } else if (type == QLatin1String("AnnotationScript")) {
        // Named as a viewpoint is, so that a note's message says whose it is.
        if (isText(item.value(QStringLiteral("name")))) {
            m_currentItemName = item.value(QStringLiteral("name")).toString();
        }
        loadAnnotationScriptItem(item, catalog, contents);
    }
}

void CatalogLoader::loadVisualizerItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents)
{
    const QVariant tag = item.value(QStringLiteral("tag"));
    const QVariant bodyName = item.value(QStringLiteral("body"));
    if (!isText(tag)) {
        reportError(QStringLiteral("Bad or missing tag for visualizer"));
        return;
    }
    if (!isText(bodyName)) {
        reportError(QStringLiteral("Bad or missing body name for visualizer"));
        return;
    }
    // The body must already be in the catalog, so a visualizer has to stand after its body in the
    // list, or have it in a required file.
    tavril::Entity* body = catalog->find(bodyName.toString(), UniverseCatalog::ExactMatch);
    if (!body) {
        // Tells a body that this load refused from one that was not there at all, so that its
        // author looks at the earlier error instead of for a misspelled name.
        reportError((refusedInThisLoad(bodyName.toString()) ? QStringLiteral("Body '%1' for visualizer was refused above.")
                                                            : QStringLiteral("Can't find body '%1' for visualizer."))
                        .arg(messageQuote(bodyName.toString())));
        return;
    }
    const tavril::CountedPtr<tavril::Visualizer> visualizer = loadVisualizerStyle(item, catalog);
    if (!visualizer) {
        return;
    }
    body->setVisualizer(tag.toString().toStdString(), visualizer);
    contents->visualizers.append(qMakePair(tag.toString(), bodyName.toString()));
}

void CatalogLoader::loadFeatureLabelItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents)
{
    const QVariant bodyName = item.value(QStringLiteral("body"));
    if (!isText(bodyName)) {
        reportError(QStringLiteral("Bad or missing body name for visualizer"));
        return;
    }
    tavril::Entity* body = catalog->find(bodyName.toString(), UniverseCatalog::ExactMatch);
    if (!body) {
        reportError((refusedInThisLoad(bodyName.toString())
                            ? QStringLiteral("Body '%1' for feature labels was refused above.")
                            : QStringLiteral("Can't find body '%1' for feature labels."))
                        .arg(messageQuote(bodyName.toString())));
        return;
    }
    const tavril::CountedPtr<tavril::Visualizer> labels = loadFeatureLabels(item, body);
    if (!labels) {
        return;
    }
    // The tag is fixed, unlike a visualizer item's own, so two lists of feature labels for one
    // body are set under the same tag.
    const QString tag = QStringLiteral("surface features");
    body->setVisualizer(tag.toStdString(), labels);
    contents->visualizers.append(qMakePair(tag, bodyName.toString()));
}

void CatalogLoader::loadViewpointItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents)
{
    // Its messages name the viewpoint, as a body's name the body.
    if (isText(item.value(QStringLiteral("name")))) {
        m_currentItemName = item.value(QStringLiteral("name")).toString();
    }
    const tavril::CountedPtr<Viewpoint> viewpoint = loadViewpoint(item, catalog);
    if (!viewpoint) {
        return;
    }
    // The name is taken from the finished viewpoint, not from the item, so the catalog and the
    // contents list use the one the viewpoint itself carries.
    const QString name = QString::fromStdString(viewpoint->name());
    catalog->addViewpoint(name, viewpoint.get());
    contents->viewpointNames.append(name);
}

void CatalogLoader::loadAnnotationScriptItem(
    const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents)
{
    const tavril::CountedPtr<AnnotationScript> script = loadAnnotationScript(item);
    if (!script) {
        return;
    }
    catalog->addAnnotationScript(script.get());
    contents->annotationScriptNames.append(script->name());
}

// All errors and warnings pass through here, where the file, item and arc in force are attached.
// The kind itself is kept just as the first word of the item part, so a message without an item
// name does not show whether it was an error.
void CatalogLoader::report(MessageKind kind, const QString& message)
{
    // While a fallback is in force something else takes the place of what failed, so the failure
    // counts as a warning.
    if (m_fallbackDepth > 0) {
        kind = MessageKind::Warning;
    }
    LoggedMessage logged;
    logged.file = m_currentFileName;
    if (!m_currentItemName.isEmpty()) {
        logged.item
            = (kind == MessageKind::Error ? QStringLiteral("Error Item '%1'") : QStringLiteral("Warning Item '%1'"))
                  .arg(messageQuote(m_currentItemName));
    }
    // Whatever a message quotes from a catalog (a path, a reason), it stays one line.
    logged.text = escapeControlCharacters(message);
    if (m_currentArc.number > 0) {
        // Each arc is read with models of its own, so arcs written alike give
        // the same message: it is said once, naming them all.
        const QString key = logged.item + QLatin1Char('\n') + logged.text;
        // The item part begins with the kind, so an error and a warning of the same text stay two
        // lines. The stored value is a position in the message list, with -1 for none.
        const int earlier = m_itemArcLines.value(key, -1);
        if (earlier >= 0 && earlier < m_messages.size()) {
            QList<int>& arcs = m_messages[earlier].arcs;
            if (!arcs.contains(m_currentArc.number)) {
                // Inserted in ascending order, as arcNumbersWords() needs: 3 goes between 2 and 5.
                arcs.insert(std::lower_bound(arcs.begin(), arcs.end(), m_currentArc.number), m_currentArc.number);
            }
            return;
        }
        logged.arcs = { m_currentArc.number };
        // Used when the message stays with this one arc; once others join, the log names them by
        // number.
        logged.firstArcWords = m_currentArc.words;
        // The size before the append below is the position the message is about to get, so this
        // has to come first.
        m_itemArcLines.insert(key, m_messages.size());
    }
    m_messages.append(logged);
}

QString CatalogLoader::messageLog() const
{
    // Problems of one file need no name: it is the one the author opened.
    const bool nameFiles = std::any_of(m_messages.cbegin(), m_messages.cend(), [this](const LoggedMessage& message) {
        return !message.file.isEmpty() && message.file != m_firstFileName;
    });
    QString log;
    for (const LoggedMessage& message : m_messages) {
        // Once one message comes from another file, those of the first file are named as well, so
        // that each line can be told apart.
        if (nameFiles && !message.file.isEmpty()) {
            log += escapeControlCharacters(message.file) + QStringLiteral(": ");
        }
        // Builds the start of a line such as "Error Item 'X' in arcs 2 and 5: ..."; without an
        // item name it begins with "In arcs ...".
        QString where = message.item;
        if (!message.arcs.isEmpty()) {
            const QString arcs = message.arcs.size() == 1 ? message.firstArcWords : arcNumbersWords(message.arcs);
            where += where.isEmpty() ? QStringLiteral("In ") + arcs : QStringLiteral(" in ") + arcs;
        }
        log += (where.isEmpty() ? QString() : where + QStringLiteral(": ")) + message.text + QLatin1Char('\n');
    }
    return log;
}

CatalogLoader::CurrentFileScope::CurrentFileScope(CatalogLoader& loader, const QString& path, unsigned depth)
    : m_loader(loader)
    , m_savedName(loader.m_currentFileName)
{
    const QFileInfo info(path);
    // These two are not restored when the scope ends: messageLog() runs after the load and still
    // needs the first file's name.
    if (depth == 0) {
        loader.m_firstFileFolder = info.absolutePath();
        loader.m_firstFileName = info.fileName();
    }
    const QString relative = QDir(loader.m_firstFileFolder).relativeFilePath(info.absoluteFilePath());
    // With a first file /a/b/main.json, /a/b/sub/x.json is shown as "sub/x.json", while
    // /a/c/y.json would begin with ".." and is shown in full. The first file itself comes out as
    // its bare name, which is what messageLog() compares against.
    loader.m_currentFileName
        = loader.m_firstFileFolder.isEmpty() || relative.startsWith(QLatin1String("..")) ? path : relative;
}

CatalogLoader::ArcMessagesScope::ArcMessagesScope(CatalogLoader& loader, int number, const QString& words)
    : m_loader(loader)
    , m_saved(loader.m_currentArc)
{
    // A number of 0 puts messages outside the arcs, even while an outer scope names one.
    loader.m_currentArc = ArcInLog { number, words };
}

CatalogLoader::ArcMessagesScope::~ArcMessagesScope()
{
    m_loader.m_currentArc = m_saved;
}

CatalogLoader::CurrentFileScope::~CurrentFileScope()
{
    // After the outermost file this puts back what was in force before the load, so a catalog
    // later given as a map is not filed under a file already done.
    m_loader.m_currentFileName = m_savedName;
}

std::function<void(const QString&)> CatalogLoader::itemRefusal(const QString& message)
{
    // The message is captured by copy and the loader by address: the callback may outlive the
    // caller's string, but not the loader.
    return [this, message](const QString& reason) { reportError(withReason(message, reason)); };
}

std::function<void(const QString&)> CatalogLoader::partRefusal(const QString& message)
{
    // Differs from itemRefusal() in reporting a warning: the part is left out and the item around
    // it goes on.
    return [this, message](const QString& reason) { reportWarning(withReason(message, reason)); };
}

std::function<void(const QString&)> CatalogLoader::emitterRefusal(int number, const QString& message)
{
    return [this, number, message](const QString& reason) {
        // One arg() call: a "%1" in the reason stays as it is.
        reportWarning(QStringLiteral("Emitter %1 is left out: %2")
                          .arg(QString::number(number), message.isEmpty() ? reason : withReason(message, reason)));
    };
}

// An empty result means the item cannot use a period. A zero is refused here with the same refusal
// text that requiredDuration() is given for its own complaints; the sign is not tested.
std::optional<double> CatalogLoader::requiredPeriod(const CatalogObject& item, const QString& refusal)
{
    const QString key = QStringLiteral("period");
    const std::optional<double> period = requiredDuration(item, key, DurationUnit::Day, itemRefusal(refusal));
    if (period && *period == 0.0) {
        itemRefusal(refusal)(keyValueText(item, key) + QStringLiteral(" is zero."));
        return std::nullopt;
    }
    return period;
}

void CatalogLoader::reportRepeatedKey(const JsonRepeatedKey& repeat)
{
    // One arg() call: a "%1" in the key stays as it is.
    reportWarning(QStringLiteral("key \"%1\" is written twice in one object (line %2); the last value is used")
                      .arg(messageQuote(repeat.key), QString::number(repeat.line)));
}

void CatalogLoader::reportTableMessages(const TextTableMessages& messages)
{
    // Warnings go first, so that the error which ended the reading stands last in the log.
    for (const QString& warning : messages.warnings) {
        reportWarning(warning);
    }
    if (!messages.error.isEmpty()) {
        reportError(messages.error);
    }
}

void CatalogLoader::reportError(const QString& message)
{
    report(MessageKind::Error, message);
}

void CatalogLoader::reportWarning(const QString& message)
{
    report(MessageKind::Warning, message);
}

void CatalogLoader::setTextureSearchPath(const QString& path)
{
    // Without a texture loader the path is not recorded either, so the copy kept here does not run
    // ahead of a loader that has not been given it.
    if (!m_textureLoader) {
        return;
    }
    m_textureLoader->setSearchPath(path.toStdString());
    m_textureSearchPath = path;
}

void CatalogLoader::setTextureLoader(const tavril::CountedPtr<PathRelativeTextureLoader>& loader)
{
    // The new loader keeps its own search path until the next JSON catalog file sets one.
    m_textureLoader = loader;
}

QString CatalogLoader::resolveDataFileName(const QString& fileName) const
{
    // With a search path of /cat, "de.bsp" becomes "/cat/de.bsp" and an absolute name stays as it
    // is. Whether the file exists is not tested here. While a JSON file loads, the search path is
    // that file's folder.
    return QFileInfo(fileName).isRelative() ? m_dataSearchPath + QLatin1Char('/') + fileName : fileName;
}

QString CatalogLoader::resolveModelFileName(const QString& fileName) const
{
    return QFileInfo(fileName).isRelative() ? m_modelSearchPath + QLatin1Char('/') + fileName : fileName;
}

QStringList CatalogLoader::spiceKernelFileNames(const QVariantList& list)
{
    QStringList names;
    for (const QVariant& element : list) {
        if (!isText(element)) {
            // One bad entry does not cost the others. The order of the rest is kept, which matters
            // because SPICE gives precedence to data loaded later.
            reportError(QStringLiteral("Spice kernel list contains non-string value."));
            continue;
        }
        names << resolveDataFileName(element.toString());
    }
    return names;
}

void CatalogLoader::loadSpiceKernels(const QStringList& fileNames)
{
    // A kernel's redefinitions of built-in frames are those it adds to the loaded kernels'.
    std::vector<BuiltInFrameRedefinition> redefined = builtInFrameRedefinitions();
    for (const QString& name : fileNames) {
        // The file system's encoding: Latin-1 bytes of a non-ASCII name would name no file.
        furnsh_c(QFile::encodeName(name).constData());
        // A SPICE error stays set until it is reset and may make later toolkit calls return at
        // once. The message is read before reset_c(), which clears it.
        if (failed_c()) {
            // The toolkit's long message says why (no such file, a type it does not read, ...).
            reportError(QStringLiteral("Error loading kernel: '%1': %2").arg(name, SpiceError::toolkitMessage()));
            reset_c();
        }
        // Compared after each kernel rather than once at the end, so that the warning can name the
        // kernel which brought the redefinition in.
        std::vector<BuiltInFrameRedefinition> now = builtInFrameRedefinitions();
        for (const BuiltInFrameRedefinition& redefinition : now) {
            if (std::find(redefined.begin(), redefined.end(), redefinition) != redefined.end()) {
                continue;
            }
            QStringList assignments;
            for (const std::string& assignment : redefinition.assignments) {
                assignments << messageQuote(QString::fromLatin1(assignment.c_str()));
            }
            reportWarning(QStringLiteral("Kernel '%1' defines again the frame %2, which is built into SPICE (%3): SPICE "
                                         "ignores that definition and keeps its own.")
                              .arg(name, QString::fromLatin1(redefinition.frame.c_str()),
                                  assignments.join(QStringLiteral(", "))));
        }
        // Becomes the baseline for the next kernel: a redefinition from the first one is not
        // blamed on the second.
        redefined = std::move(now);
    }
}

void CatalogLoader::unloadSpiceKernels(const QStringList& fileNames)
{
    // Unloads in the reverse of the loading order. A failure gives no message, but is reset so
    // that it does not disturb later toolkit calls.
    for (auto it = fileNames.crbegin(); it != fileNames.crend(); ++it) {
        unload_c(QFile::encodeName(*it).constData());
        if (failed_c()) {
            reset_c();
        }
    }
}

void CatalogLoader::addBuiltinTrajectory(const QString& name, tavril::Trajectory* trajectory)
{
    // The counted pointer takes a share in the object, so the trajectory stays alive while the
    // table holds it.
    m_builtinTrajectories.insert(name, tavril::CountedPtr<tavril::Trajectory>(trajectory));
}

void CatalogLoader::addBuiltinRotationModel(const QString& name, tavril::RotationModel* rotationModel)
{
    m_builtinRotationModels.insert(name, tavril::CountedPtr<tavril::RotationModel>(rotationModel));
}

// Does not return null: a property that is absent keeps its default, and a bad one costs that
// property with a warning, not the body.
tavril::CountedPtr<BodyInfo> CatalogLoader::loadBodyInfo(const CatalogObject& item)
{
    tavril::CountedPtr<BodyInfo> info(new BodyInfo);

    const QVariant bodyClass = item.value(QStringLiteral("class"));
    if (isText(bodyClass)) {
        info->bodyClass = parseBodyClass(bodyClass.toString());
    }
    const QVariant description = item.value(QStringLiteral("description"));
    if (isText(description)) {
        info->description = description.toString();
    }
    const QVariant infoSource = item.value(QStringLiteral("infoSource"));
    if (isText(infoSource)) {
        const QString source = infoSource.toString();
        // A source that starts with "help:" is kept as written; anything else is taken as a file
        // name beside the catalog's data.
        info->infoSource = source.startsWith(QLatin1String("help:")) ? source : resolveDataFileName(source);
    }
    if (isPresent(item, QStringLiteral("mass"))) {
        bool ok = false;
        info->mass = parseMass(item.value(QStringLiteral("mass")), MassUnit::Kilogram, &ok);
        if (!ok) {
            reportWarning(QStringLiteral("Bad value given for mass; the body is loaded without a mass"));
        }
    }
    if (isPresent(item, QStringLiteral("density"))) {
        bool ok = false;
        const float density = catalogFloat(item.value(QStringLiteral("density")), &ok);
        // Stored just when it reads, so a bad value leaves the default density in place.
        if (ok) {
            info->density = density;
        } else {
            reportWarning(QStringLiteral("Bad value given for density; the body is loaded without a density"));
        }
    }
    // The style and radiation objects; a value of another kind is left out, with a warning.
    const auto isObjectOrWarned = [&](const QString& key, const QString& leftOut) {
        const QVariant value = item.value(key);
        // A key that is absent or null gives false without a warning; a value of another kind,
        // such as a text, gives false with one.
        if (isPresent(item, key) && !isMap(value)) {
            reportWarning(QStringLiteral("%1 is %2, not an object; %3")
                              .arg(keyValueText(item, key), catalogValueKind(value), leftOut));
        }
        return isMap(value);
    };
    if (isObjectOrWarned(QStringLiteral("label"), QStringLiteral("the label keeps its default style."))) {
        loadLabelStyle(info.get(), item.object(QStringLiteral("label")));
    }
    // The plot takes the label's color unless it has its own. This must stand after the label
    // style is read and before the trajectory plot, whose color replaces it.
    info->plotColor = info->labelColor;
    if (isObjectOrWarned(QStringLiteral("trajectoryPlot"), QStringLiteral("the plots keep their default style."))) {
        loadTrajectoryPlot(info.get(), item.object(QStringLiteral("trajectoryPlot")));
    }
    if (isObjectOrWarned(
            QStringLiteral("radiation"), QStringLiteral("the body is loaded without a radiation model."))) {
        // The body survives without its radiation model, so errors met while reading the model are
        // logged as warnings until this block ends.
        const FallbackScope fallback(*this);
        info->radiationTable = loadRadiationModel(item.object(QStringLiteral("radiation")));
        if (!info->radiationTable) {
            reportWarning(QStringLiteral("The body is loaded without a radiation model."));
        }
    }
    return info;
}

void CatalogLoader::loadLabelStyle(BodyInfo* info, const CatalogObject& style)
{
    // The test keeps the default for an absent color; white is for one that is present but does
    // not read.
    if (isPresent(style, QStringLiteral("color"))) {
        info->labelColor = colorValue(style, QStringLiteral("color"), kWhite, m_warnUnreadable);
    }
    if (isPresent(style, QStringLiteral("fadeSize"))) {
        info->labelFadeSize = numberValue(style, QStringLiteral("fadeSize"), 0.0, m_warnUnreadable);
    }
    if (isPresent(style, QStringLiteral("showText"))) {
        // Converted by QVariant's rules: the number 0 and the texts "0", "false" and "" count as
        // false, other text as true.
        info->labelTextShown = style.value(QStringLiteral("showText")).toBool();
    }
}

void CatalogLoader::loadTrajectoryPlot(BodyInfo* info, const CatalogObject& style)
{
    constexpr int kMinimumSamples = 100;
    constexpr int kMaximumSamples = 200000;

    // A text that does not read counts as 0 (clamped) or 1.0, as it always
    // has; a value of another kind (a list, an object) leaves what is stored.
    // Either is warned of.
    const auto unreadAs = [&style](const char* key, auto text, auto kept) {
        // Chooses the fallback for a value that does not read as a number: for lineWidth, the text
        // "abc" gives 1.0, while a list keeps the stored width.
        return isConvertible(style.value(QLatin1String(key))) ? text : kept;
    };
    // The stored count is the fallback, so no test for the key is needed. A count of 50 becomes
    // 100, and 500000 becomes 200000.
    info->plotSampleCount = integerValueWithin(style, QStringLiteral("sampleCount"), info->plotSampleCount,
        kMinimumSamples, kMaximumSamples, m_warnUnreadable);
    if (isPresent(style, QStringLiteral("lineWidth"))) {
        info->plotLineWidth = floatValue(
            style, QStringLiteral("lineWidth"), unreadAs("lineWidth", 1.0f, info->plotLineWidth), m_warnUnreadable);
    }
    const double duration = durationValue(style, QStringLiteral("duration"), DurationUnit::Day, 0.0, m_warnUnreadable);
    // Zero stands for absent, unreadable or written as zero; in each case the stored duration is
    // kept.
    if (duration != 0.0) {
        info->plotDuration = duration;
    }
    // Unlike the duration, a lead of zero is a value to store, so the key's presence is tested
    // instead of the result.
    if (isPresent(style, QStringLiteral("lead"))) {
        info->plotLead = durationValue(style, QStringLiteral("lead"), DurationUnit::Day, 0.0, m_warnUnreadable);
    }
    if (isPresent(style, QStringLiteral("fade"))) {
        // Held between 0 and 1 after reading, so 1.5 becomes 1 and -0.2 becomes 0.
        info->plotFade = std::clamp(
            numberValue(style, QStringLiteral("fade"), unreadAs("fade", 0.0, info->plotFade), m_warnUnreadable), 0.0,
            1.0);
    }
    // Replaces the color taken over from the label in loadBodyInfo(); without the key that one
    // stays.
    if (isPresent(style, QStringLiteral("color"))) {
        info->plotColor = colorValue(style, QStringLiteral("color"), kWhite, m_warnUnreadable);
    }
    if (isPresent(style, QStringLiteral("opacity"))) {
        info->plotOpacity = floatValue(
            style, QStringLiteral("opacity"), unreadAs("opacity", 1.0f, info->plotOpacity), m_warnUnreadable);
    }
}
