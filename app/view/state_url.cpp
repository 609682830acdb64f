/*
 * Writes a view as a URL and reads one back: the path holds the central body, the query items the
 * frame, time, camera pose, rate and field of view. The reader works through fixed stages: size
 * limits, scheme and centre, pose and time, frame with its up direction and target, then the
 * optional rest. Unusable numbers in the pose or time refuse the whole URL, while those in items
 * such as the rate or field of view drop the item and leave a sentence in the record's notes.
 * Later stages use the frame mode settled before them, so their order matters.
 */
#include "app/view/state_url.h"

#include "app/catalog/catalog_values.h"
#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/scene/frame_axes.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// QUrl keeps schemes in lower case, so this word must be lower case for the comparison in
// parseStateUrl to match.
const char* const kScheme = "orrel";
// The index is the frame mode, for writing and reading alike, so a word's place must not change;
// "track" is 3 and "tracklev" 4.
const char* const kFrameWords[] = { "icrf", "bfix", "synodic", "track", "tracklev" };
// A key that a reader takes has to stand here too, or unreadKeyNotes would report it as unknown
// and ignored although it was read.
const char* const kKnownKeys[] = { "ftarget", "upx", "upy", "upz", "select", "frame", "jd", "x", "y", "z", "qw", "qx",
    "qy", "qz", "ts", "fov", "clouds", "atm" };
// The level-locked up direction, read with "tracklev".
const char* const kUpKeys[] = { "upx", "upy", "upz" };
// All four quaternion components this close to zero mean no orientation.
constexpr double kZeroQuaternion = 1e-12;
// The up direction turns the whole frame, and with it the camera's place
// about the centre: six decimals would move a camera 40,000 km out by 40 m.
constexpr int kUpDecimals = 15;

QString fixed(double value, int decimals = 6)
{
    return QString::number(value, 'f', decimals);
}

// Values are stored percent-encoded, so that '%', '&', '=' and '+' in names
// are never taken for encoding or delimiters.
void addItem(QUrlQuery& query, const char* key, const QString& value)
{
    query.addQueryItem(QLatin1String(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

// A number item as read: absent, or present with its value when usable.
struct NumberItem {
    bool present = false;
    std::optional<double> value;
};

// Separates an absent key from one whose text is no number, not finite or beyond
// kMaxStateUrlNumber in size, so callers can give a default to the first and refuse or note the
// second. "x=" with nothing after it counts as present without a value.
NumberItem number(const QUrlQuery& query, const char* key)
{
    const QString key16 = QLatin1String(key);
    NumberItem item;
    item.present = query.hasQueryItem(key16);
    if (!item.present) {
        return item;
    }
    bool ok = false;
    const double value = query.queryItemValue(key16, QUrl::FullyDecoded).toDouble(&ok);
    if (ok && std::isfinite(value) && std::abs(value) <= kMaxStateUrlNumber) {
        item.value = value;
    }
    return item;
}

QString itemText(const char* key)
{
    return QStringLiteral("URL item \"%1\"").arg(QLatin1String(key));
}

QString unusableNumberText(const char* key)
{
    return itemText(key) + QStringLiteral(" is not a usable number");
}

template <std::size_t N> bool isOneOf(const QString& key, const char* const (&keys)[N])
{
    return std::any_of(std::begin(keys), std::end(keys), [&key](const char* k) { return key == QLatin1String(k); });
}

// "URL item "a"" or "URL items "a", "b"" followed by the verb for one or many.
QString itemsText(const QStringList& keys, const char* one, const char* many)
{
    QStringList quoted;
    for (const QString& key : keys) {
        quoted.append(QLatin1Char('"') + messageQuote(key) + QLatin1Char('"'));
    }
    // One arg call with three texts fills the places in a single pass, so a "%1" inside a quoted
    // key stays text; chained calls would replace it.
    return QStringLiteral("URL %1 %2 %3")
        .arg(keys.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"), quoted.join(QStringLiteral(", ")),
            QLatin1String(keys.size() == 1 ? one : many));
}

// Keys no reader takes, and known keys given again after the one read.
QStringList unreadKeyNotes(const QUrlQuery& query)
{
    QStringList seen;
    QStringList unknown;
    QStringList repeated;
    // For x=1&x=2&x=3&foo=1 the notes name foo once as unknown and x once as given again. The
    // contains tests keep one entry per key, in order of appearance.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        const QString& key = item.first;
        // An empty pair ("&&") says nothing.
        if (key.isEmpty() && item.second.isEmpty()) {
            continue;
        }
        if (!isOneOf(key, kKnownKeys)) {
            if (!unknown.contains(key)) {
                unknown.append(key);
            }
        } else if (!seen.contains(key)) {
            seen.append(key);
        } else if (!repeated.contains(key)) {
            repeated.append(key);
        }
    }
    QStringList notes;
    if (!unknown.isEmpty()) {
        notes.append(itemsText(unknown, "is unknown; ignored", "are unknown; ignored"));
    }
    if (!repeated.isEmpty()) {
        notes.append(
            itemsText(repeated, "is given again; the first is read", "are given again; the first of each is read"));
    }
    return notes;
}

// Absence gives no value and no note. Base 10 is fixed, so "0x10", "1.5" and numbers too large for
// an int are noted and give no value.
std::optional<int> integer(const QUrlQuery& query, const char* key, QStringList& notes)
{
    const QString key16 = QLatin1String(key);
    if (!query.hasQueryItem(key16)) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = query.queryItemValue(key16, QUrl::FullyDecoded).toInt(&ok, 10);
    if (!ok) {
        notes.append(itemText(key) + QStringLiteral(" is not a whole number; ignored"));
        return std::nullopt;
    }
    return value;
}

} // namespace

QString stateUrlFrameWord(int mode)
{
    // Modes outside 0 to 4, such as 5 or the reader's -1 for a frame not named, come out as the
    // inertial word.
    return QLatin1String(mode >= 1 && mode <= 4 ? kFrameWords[mode] : kFrameWords[0]);
}

QUrl writeStateUrl(const StateUrlRecord& record)
{
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    // A path starting "//" would be taken for an authority: its first '/' is
    // written encoded and reads back decoded.
    QByteArray path = QUrl::toPercentEncoding(record.center, "/");
    if (path.startsWith("//")) {
        path.replace(0, 1, "%2F");
    }
    // StrictMode takes the percent sequences as encoding; the default DecodedMode would write
    // their '%' as "%25".
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);

    QUrlQuery query;
    if (!record.frameTarget.isEmpty()) {
        addItem(query, "ftarget", record.frameTarget);
    }
    if (record.up) {
        addItem(query, "upx", fixed(record.up->x(), kUpDecimals));
        addItem(query, "upy", fixed(record.up->y(), kUpDecimals));
        addItem(query, "upz", fixed(record.up->z(), kUpDecimals));
    }
    if (!record.selection.isEmpty()) {
        addItem(query, "select", record.selection);
    }
    addItem(query, "frame", stateUrlFrameWord(record.frameMode));
    // Seconds from J2000 become days and then a Julian date: 86400 s gives 2451546.000000. Six
    // decimals of a day are steps of 0.0864 s, so a time read back can differ by about half of
    // that.
    addItem(query, "jd", fixed(record.simulationTime / kSecondsPerDay + kJ2000JulianDate));
    addItem(query, "x", fixed(record.position.x()));
    addItem(query, "y", fixed(record.position.y()));
    addItem(query, "z", fixed(record.position.z()));
    addItem(query, "qw", fixed(record.orientation.w()));
    addItem(query, "qx", fixed(record.orientation.x()));
    addItem(query, "qy", fixed(record.orientation.y()));
    addItem(query, "qz", fixed(record.orientation.z()));
    // An absent rate is written as 0, which the reader takes as a rate of 0. Six significant
    // digits turn 1234567 into 1.23457e+06, whose '+' addItem encodes.
    addItem(query, "ts", QString::number(record.timeScale.value_or(0.0), 'g', 6));
    addItem(query, "fov", QString::number(record.fovDegrees.value_or(0.0), 'g', 6));
    url.setQuery(query);
    return url;
}

// The record is assigned once, after the last check, so a refusal leaves the caller's record as it
// was; record must not be null, while error may be.
bool parseStateUrl(const QUrl& url, StateUrlRecord* record, QString* error)
{
    const auto fail = [error](const QString& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    if (url.toEncoded(QUrl::FullyEncoded).size() > kMaxStateUrlLength) {
        return fail(QStringLiteral("URL is longer than %1 characters").arg(kMaxStateUrlLength));
    }
    const QUrlQuery query(url);
    if (query.queryItems().size() > kMaxStateUrlItems) {
        return fail(QStringLiteral("URL has more than %1 query items").arg(kMaxStateUrlItems));
    }
    if (url.scheme() != QLatin1String(kScheme)) {
        return fail(QStringLiteral("Not an Orrelis URL"));
    }
    StateUrlRecord read;
    read.center = url.path(QUrl::FullyDecoded);
    if (read.center.isEmpty()) {
        return fail(QStringLiteral("Central body is missing from URL"));
    }

    // The camera's place and orientation and the time: a value that cannot be
    // used refuses the URL, as read as 0 it would put the camera where the URL
    // never said.
    const char* const poseKeys[] = { "x", "y", "z", "qw", "qx", "qy", "qz", "jd" };
    double pose[std::size(poseKeys)] = {};
    for (std::size_t i = 0; i < std::size(poseKeys); ++i) {
        const NumberItem item = number(query, poseKeys[i]);
        if (item.present && !item.value) {
            return fail(unusableNumberText(poseKeys[i]));
        }
        // A missing item reads 0, so a URL without x, y and z puts the camera at position (0, 0,
        // 0); missing quaternion components meet the test below.
        pose[i] = item.value.value_or(0.0);
    }
    read.position = Eigen::Vector3d(pose[0], pose[1], pose[2]);
    const Eigen::Vector4d q(pose[3], pose[4], pose[5], pose[6]);
    // One component above the limit is enough to pass. The test comes before normalized(), as a
    // zero quaternion has no direction to scale to length 1.
    if (q.cwiseAbs().maxCoeff() <= kZeroQuaternion) {
        return fail(QStringLiteral("Bad or missing orientation in URL"));
    }
    // Eigen's constructor takes w first, the order of poseKeys. Scaling restores the unit length
    // that six decimals lose.
    read.orientation = Eigen::Quaterniond(q[0], q[1], q[2], q[3]).normalized();

    read.simulationTime = (pose[7] - kJ2000JulianDate) * kSecondsPerDay;
    if (read.simulationTime < minimumSimulationTime() || read.simulationTime > maximumSimulationTime()) {
        return fail(QStringLiteral("URL time is outside the allowed range"));
    }

    const auto present = [&query](const char* key) { return query.hasQueryItem(QLatin1String(key)); };
    // -1 stands for no usable frame word; a missing item stays silent, while a present but unknown
    // word is noted below.
    read.frameMode = -1;
    const QString frame = query.queryItemValue(QStringLiteral("frame"), QUrl::FullyDecoded);
    for (int mode = 0; mode < 5; ++mode) {
        if (frame == QLatin1String(kFrameWords[mode])) {
            read.frameMode = mode;
        }
    }
    if (read.frameMode < 0 && present("frame")) {
        read.notes.append(itemText("frame")
            + QStringLiteral(" is none of %1, %2, %3, %4, %5; frame kept")
                  .arg(QLatin1String(kFrameWords[0]), QLatin1String(kFrameWords[1]), QLatin1String(kFrameWords[2]),
                      QLatin1String(kFrameWords[3]), QLatin1String(kFrameWords[4])));
    }
    // The level-locked frame comes back level with the up it was written
    // with (missing components read 0); without any, with +y.
    QStringList upKeys;
    Eigen::Vector3d up = Eigen::Vector3d::Zero();
    for (int axis = 0; axis < 3; ++axis) {
        const NumberItem item = number(query, kUpKeys[axis]);
        if (!item.present) {
            continue;
        }
        upKeys.append(QLatin1String(kUpKeys[axis]));
        // Only tracklev uses the up direction, so a bad component refuses the URL there; with
        // another frame it is noted as ignored.
        if (read.frameMode == 4 && !item.value) {
            return fail(unusableNumberText(kUpKeys[axis]));
        }
        up[axis] = item.value.value_or(0.0);
    }
    if (!upKeys.isEmpty() && read.frameMode != 4) {
        read.notes.append(itemsText(
            upKeys, "is read only with frame tracklev; ignored", "are read only with frame tracklev; ignored"));
    } else if (!upKeys.isEmpty() && tavril::isNegligible(up)) {
        read.notes.append(
            itemsText(upKeys, "gives no direction; up (0, 1, 0) taken", "give no direction; up (0, 1, 0) taken"));
    } else if (!upKeys.isEmpty()) {
        read.up = up;
    }
    const bool locked = read.frameMode == 3 || read.frameMode == 4;
    if (locked) {
        read.frameTarget = query.queryItemValue(QStringLiteral("ftarget"), QUrl::FullyDecoded);
        // A locked frame toward no body has the inertial axes: say so, and take them.
        if (read.frameTarget.isEmpty()) {
            read.notes.append(itemText("frame")
                + QStringLiteral(": %1 needs an \"ftarget\"; inertial frame taken")
                      .arg(stateUrlFrameWord(read.frameMode)));
            // Reset after the note, whose text still needs the locked mode's word; the up goes
            // too, as it belongs to tracklev only.
            read.frameMode = 0;
            read.up.reset();
        }
    } else if (present("ftarget")) {
        read.notes.append(itemText("ftarget")
            + QStringLiteral(" is read only with frame %1 or %2; ignored")
                  .arg(QLatin1String(kFrameWords[3]), QLatin1String(kFrameWords[4])));
    }
    read.selection = query.queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded);
    const auto optionalNumber = [&](const char* key) {
        const NumberItem item = number(query, key);
        if (item.present && !item.value) {
            read.notes.append(unusableNumberText(key) + QStringLiteral("; ignored"));
        }
        return item.value;
    };
    read.timeScale = optionalNumber("ts");
    // 0 passes as it is; other rates are judged by size, so a negative one within the limits is
    // kept, sign included.
    if (read.timeScale && *read.timeScale != 0.0
        && !(std::abs(*read.timeScale) >= kMinimumStateUrlTimeScale
            && std::abs(*read.timeScale) <= kMaximumStateUrlTimeScale)) {
        read.notes.append(itemText("ts")
            + QStringLiteral(" is outside %1x to %2x time, either way; ignored")
                  .arg(formatTimeRate(kMinimumStateUrlTimeScale), formatTimeRate(kMaximumStateUrlTimeScale)));
        read.timeScale.reset();
    }
    // Compared in degrees, where the limits are exact.
    read.fovDegrees = optionalNumber("fov");
    if (read.fovDegrees
        && !(*read.fovDegrees >= kMinimumStateUrlFovDegrees && *read.fovDegrees <= kMaximumStateUrlFovDegrees)) {
        read.notes.append(itemText("fov")
            + QStringLiteral(" is outside %1° to %2°; ignored")
                  .arg(kMinimumStateUrlFovDegrees)
                  .arg(kMaximumStateUrlFovDegrees));
        read.fovDegrees.reset();
    }
    read.clouds = integer(query, "clouds", read.notes);
    read.atmospheres = integer(query, "atm", read.notes);
    // Runs last, so notes about single items come before those on unknown and repeated keys.
    read.notes.append(unreadKeyNotes(query));
    *record = read;
    return true;
}
