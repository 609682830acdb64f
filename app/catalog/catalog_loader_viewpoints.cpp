// The viewpoint and annotation script readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using tavril::CountedPtr;

namespace {

// Pairs the word a catalog uses for the up direction with the Viewpoint constant it selects.
struct UpVectorName {
    const char* name;
    int mode;
};

// The names are matched exactly, including case. The warning in loadViewpoint spells out the same
// four words, so a new row needs a change there too.
constexpr UpVectorName kUpVectorNames[] = {
    { "CenterNorth", Viewpoint::CenterNorth },
    { "CenterSouth", Viewpoint::CenterSouth },
    { "EclipticNorth", Viewpoint::EclipticNorth },
    { "EclipticSouth", Viewpoint::EclipticSouth },
};

// The default where a colour cannot be read. The readers here take the first three components, so
// the 0 in the fourth place does not make the text transparent.
const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 0.0f);

} // namespace

// Builds a viewpoint from two bodies that must already be in the catalog, so bodies have to be
// loaded before the viewpoints that name them. The catalog pointer is used without a test and must
// not be null. Errors in required values refuse the viewpoint, while an unreadable up direction
// costs a warning.
CountedPtr<Viewpoint> CatalogLoader::loadViewpoint(const CatalogObject& item, UniverseCatalog* catalog)
{
    if (!isPresent(item, QStringLiteral("name"))) {
        reportError(QStringLiteral("Viewpoint is missing name"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("center"))) {
        reportError(QStringLiteral("Viewpoint is missing center body"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("reference"))) {
        reportError(QStringLiteral("Viewpoint is missing reference body"));
        return nullptr;
    }
    // A required number of kilometres: "9000 km" is refused, as a missing altitude is.
    const std::optional<double> altitude = requiredNumber(
        item, QStringLiteral("altitude"), itemRefusal(QStringLiteral("Bad or missing altitude for viewpoint.")));
    if (!altitude) {
        return nullptr;
    }

    int upVectorMode = Viewpoint::CenterNorth;
    if (isPresent(item, QStringLiteral("up"))) {
        const QVariant up = item.value(QStringLiteral("up"));
        // The text test comes first in the comparison, so a number or a list is never converted
        // and matched by chance.
        const auto named = std::find_if(std::begin(kUpVectorNames), std::end(kUpVectorNames),
            [&up](const UpVectorName& entry) { return isText(up) && up.toString() == QLatin1String(entry.name); });
        if (named != std::end(kUpVectorNames)) {
            upVectorMode = named->mode;
        } else {
            reportWarning(QStringLiteral("Cannot read %1 as CenterNorth, CenterSouth, EclipticNorth or EclipticSouth; "
                                         "using the default.")
                              .arg(keyValueText(item, QStringLiteral("up"))));
        }
    }
    double azimuth = 0.0;
    if (isPresent(item, QStringLiteral("azimuth"))) {
        const QVariant value = item.value(QStringLiteral("azimuth"));
        // Leaving the angle out means 0, but a value of a kind that cannot be converted refuses
        // the viewpoint. One that passes this test goes on to numberValue, which has 0 as its
        // fallback. Elevation is handled in the same way.
        if (!isConvertible(value)) {
            reportError(QStringLiteral("Bad azimuth given for viewpoint"));
            return nullptr;
        }
        azimuth = numberValue(item, QStringLiteral("azimuth"), 0.0, m_warnUnreadable);
    }
    double elevation = 0.0;
    if (isPresent(item, QStringLiteral("elevation"))) {
        const QVariant value = item.value(QStringLiteral("elevation"));
        if (!isConvertible(value)) {
            reportError(QStringLiteral("Bad elevation given for viewpoint."));
            return nullptr;
        }
        elevation = numberValue(item, QStringLiteral("elevation"), 0.0, m_warnUnreadable);
    }

    const QString centerName = item.value(QStringLiteral("center")).toString();
    const QString referenceName = item.value(QStringLiteral("reference")).toString();
    const CountedPtr<tavril::Entity> center = catalog->find(centerName, UniverseCatalog::ExactMatch);
    if (!center) {
        // A body that was refused earlier in the same load is also absent from the catalog. The
        // separate wording sends the author to the earlier message instead of to a search for a
        // misspelt name.
        reportError((refusedInThisLoad(centerName) ? QStringLiteral("Center body '%1' for viewpoint was refused above")
                                                   : QStringLiteral("Unknown center body '%1' for viewpoint"))
                        .arg(messageQuote(centerName)));
        return nullptr;
    }
    const CountedPtr<tavril::Entity> reference = catalog->find(referenceName, UniverseCatalog::ExactMatch);
    if (!reference) {
        reportError((refusedInThisLoad(referenceName)
                            ? QStringLiteral("Reference body '%1' for viewpoint was refused above")
                            : QStringLiteral("Unknown reference body '%1' for viewpoint"))
                        .arg(messageQuote(referenceName)));
        return nullptr;
    }

    // The viewpoint wants a distance from the centre, while the catalog gives a height. The
    // largest semi-axis is added, so the distance clears the surface in every direction: an
    // altitude of 400 km over semi-axes of 6378, 6378 and 6357 gives 6778, which is 421 km above
    // the poles. Without an ellipsoidal geometry the altitude itself is the distance from the
    // centre.
    double distance = *altitude;
    const tavril::Geometry* geometry = center->geometry();
    if (geometry && geometry->isEllipsoidal()) {
        distance += geometry->ellipsoid().semiAxes().maxCoeff();
    }

    const CountedPtr<Viewpoint> viewpoint = tavril::makeCounted<Viewpoint>(center, distance);
    viewpoint->setReferenceBody(reference);
    viewpoint->setAzimuth(azimuth);
    viewpoint->setElevation(elevation);
    viewpoint->setName(item.value(QStringLiteral("name")).toString().toStdString());
    viewpoint->setUpVectorMode(upVectorMode);
    return viewpoint;
}

// Reads the settings of the whole script first and then its entries in order. One bad entry
// refuses the entire script, and the part already built is released with its counted pointer. An
// empty list is accepted and gives a script without entries.
CountedPtr<AnnotationScript> CatalogLoader::loadAnnotationScript(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("name"))) {
        reportError(QStringLiteral("AnnotationScript is missing name"));
        return nullptr;
    }
    const QVariant name = item.value(QStringLiteral("name"));
    if (!isText(name)) {
        reportError(QStringLiteral("AnnotationScript 'name' attribute is not a string"));
        return nullptr;
    }

    Eigen::Vector4f scriptColor = kWhite;
    if (isPresent(item, QStringLiteral("color"))) {
        scriptColor = colorValue(item, QStringLiteral("color"), kWhite, m_warnUnreadable);
    }

    Eigen::Vector2f textPosition(0.0f, 0.0f);
    // Tells a position of (0, 0) that the author wrote from no position at all; the coordinates
    // alone could not show the difference.
    bool defaultPosition = true;
    if (isPresent(item, QStringLiteral("textPosition"))) {
        double x = 0.0;
        double y = 0.0;
        if (!parseNumberPair(item.value(QStringLiteral("textPosition")), &x, &y)) {
            reportError(QStringLiteral("AnnotationScript 'textPosition' is not a point"));
            return nullptr;
        }
        textPosition = Eigen::Vector2f(float(x), float(y));
        defaultPosition = false;
    }

    int alignment = AnnotationScript::AlignCenter;
    if (isPresent(item, QStringLiteral("textAlignment"))) {
        // Unlike the up direction of a viewpoint, an unknown word here is an error and refuses the
        // script. A value that has no text form becomes an empty string and is refused too.
        const QString text = item.value(QStringLiteral("textAlignment")).toString();
        if (text == QLatin1String("center")) {
            alignment = AnnotationScript::AlignCenter;
        } else if (text == QLatin1String("left")) {
            alignment = AnnotationScript::AlignLeft;
        } else if (text == QLatin1String("right")) {
            alignment = AnnotationScript::AlignRight;
        } else {
            reportError(
                QStringLiteral("Unrecognized text alignment '%1' for AnnotationScript").arg(messageQuote(text)));
            return nullptr;
        }
    }

    if (!isPresent(item, QStringLiteral("script"))) {
        reportError(QStringLiteral("AnnotationScript is missing 'script' attribute"));
        return nullptr;
    }
    const QVariant entries = item.value(QStringLiteral("script"));
    if (!isList(entries)) {
        reportError(QStringLiteral("AnnotationScript 'script' attribute is not a list"));
        return nullptr;
    }

    const CountedPtr<AnnotationScript> script = tavril::makeCounted<AnnotationScript>(name.toString());
    script->textPosition = textPosition;
    script->defaultPosition = defaultPosition;
    script->textAlignment = alignment;

    const QVariantList elements = entries.toList();
    for (int index = 0; index < elements.size(); ++index) {
        const QVariant& element = elements[index];
        if (!isMap(element)) {
            reportError(QStringLiteral("AnnotationScript script entry is not a map"));
            return nullptr;
        }
        // The entry is numbered from 1, as the children of combined and composite trajectories
        // are.
        const CatalogObject entry = item.element(QStringLiteral("script"), element, index + 1);
        if (!isPresent(entry, QStringLiteral("startTime"))) {
            reportError(QStringLiteral("AnnotationScript:  No startTime specified"));
            return nullptr;
        }
        const std::optional<double> start = requiredDate(
            entry, QStringLiteral("startTime"), itemRefusal(QStringLiteral("AnnotationScript:  Invalid startTime specified")));
        if (!start) {
            return nullptr;
        }
        const double startTime = *start;

        AnnotationText payload;
        if (isPresent(entry, QStringLiteral("lineIndex"))) {
            // Read wide and range-checked before narrowing: 4294967297 must not wrap to 1.
            bool ok = false;
            const double line = catalogNumber(entry.value(QStringLiteral("lineIndex")), &ok);
            // Comparing with the floor turns away fractions such as 2.5, and also NaN, which is
            // unequal to itself. The upper limit keeps the conversion to int below within range.
            if (!ok || line != std::floor(line) || line < 1.0 || line > double(MaxAnnotationLineIndex)) {
                reportError(QStringLiteral("AnnotationScript 'lineIndex' is not a positive integer"));
                return nullptr;
            }
            // Catalogs count lines from 1 and the payload from 0, so a lineIndex of 3 is stored as
            // 2.
            payload.lineIndex = int(line) - 1;
        }
        if (isPresent(entry, QStringLiteral("color"))) {
            payload.color = colorValue(entry, QStringLiteral("color"), kWhite, m_warnUnreadable).head<3>();
            // Without this flag the entry would count as following the script's colour, even
            // though it has one of its own.
            payload.usesScriptColor = false;
        }

        double endTime = 0.0;
        // The end may be given directly or as a duration. When both are present endTime wins and
        // the duration is not read; when neither is, the script is refused.
        if (isPresent(entry, QStringLiteral("endTime"))) {
            const std::optional<double> end = requiredDate(
                entry, QStringLiteral("endTime"), itemRefusal(QStringLiteral("AnnotationScript:  Invalid endTime specified")));
            if (!end) {
                return nullptr;
            }
            endTime = *end;
        } else if (isPresent(entry, QStringLiteral("duration"))) {
            const std::optional<double> duration = requiredDuration(entry, QStringLiteral("duration"), std::nullopt,
                itemRefusal(QStringLiteral("AnnotationScript:  Invalid duration specified")));
            if (!duration) {
                return nullptr;
            }
            // Start and duration must be in the same unit for this sum: a start of 100 and a
            // duration of 60 end the entry at 160.
            endTime = startTime + *duration;
        } else {
            reportError(QStringLiteral("AnnotationScript:  Either endTime or duration must be specified for each "
                                       "annotation"));
            return nullptr;
        }

        const QVariant text = entry.value(QStringLiteral("text"));
        if (!isText(text)) {
            reportError(QStringLiteral("AnnotationScript:  'text' field missing or not a string"));
            return nullptr;
        }
        payload.text = text.toString();
        script->addEntry(payload, startTime, endTime);
    }

    script->setColor(scriptColor.x(), scriptColor.y(), scriptColor.z());
    // Called once, after the last addEntry, so that the index is built from the complete list.
    script->buildIndex();
    return script;
}
