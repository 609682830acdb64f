/*
 * Turns fixed-column text records into a list of stars and an index from Hipparcos number to list
 * position. A directory read finds the main files, then the supplement, and passes each through
 * one line loop, which pads the line, hands it to the record parser for its kind and appends the
 * result. The parsers share small column readers that tell a blank field from a malformed one. The
 * first bad record stops the read with a message, but stars added before it stay, and further
 * reads append.
 */
#include "tools/tycho2_catalog.h"

#include "common/constants.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Lengths without the line break. The parsers insist on them exactly, which keeps the column reads
// below inside the line.
constexpr int mainRecordLength = 206;
constexpr int supplementRecordLength = 122;
constexpr int maxLineLength = 1024;

// Blank is kept apart from Bad because some fields may be empty in a good record, while unreadable
// text rejects it.
enum class Field { Blank, Value, Bad };

// A numeric field in columns first … last (counted from 1, as in the catalogue's description).
Field number(const char* line, int first, int last, double& value)
{
    // The widest field read here has 12 columns, so 32 bytes leave room for the terminator; a
    // wider field needs this checked.
    char text[32];
    const int width = last - first + 1;
    std::memcpy(text, line + first - 1, width);
    text[width] = '\0';
    const char* begin = text;
    while (*begin == ' ')
        ++begin;
    // value is left untouched for a blank field, so callers give it a default first.
    if (*begin == '\0')
        return Field::Blank;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    while (*end == ' ')
        ++end;
    // Text left after the number makes the field Bad, as in "1 2" or "12a". strtod also accepts
    // "nan" and "inf", which the finite test turns away.
    return *end == '\0' && std::isfinite(value) ? Field::Value : Field::Bad;
}

bool integer(const char* line, int first, int last, int minimum, int maximum, int& value)
{
    double parsed = 0.0;
    // A blank field fails here too, so this suits required fields. The range is tested before the
    // conversion to int.
    if (number(line, first, last, parsed) != Field::Value || parsed != std::floor(parsed) || parsed < minimum
        || parsed > maximum)
        return false;
    value = int(parsed);
    return true;
}

bool identifier(const char* line, Tycho2Star& star)
{
    int tyc1 = 0, tyc2 = 0, tyc3 = 0;
    if (!integer(line, 1, 4, 1, 9999, tyc1) || !integer(line, 6, 10, 1, 99999, tyc2)
        || !integer(line, 12, 12, 1, 4, tyc3))
        return false;
    star.identifier = Tycho2Catalog::packIdentifier(tyc1, tyc2, tyc3);
    return true;
}

bool position(const char* line, int raFirst, int decFirst, Tycho2Star& star)
{
    return number(line, raFirst, raFirst + 11, star.rightAscension) == Field::Value
        && number(line, decFirst, decFirst + 11, star.declination) == Field::Value && star.rightAscension >= 0.0
        && star.rightAscension <= 360.0 && std::abs(star.declination) <= 90.0;
}

// V = VT − 0.090 (BT − VT) and B−V = 0.850 (BT − VT): the catalogue's own approximation.
bool photometry(const char* line, int btFirst, int vtFirst, Tycho2Star& star)
{
    // With BT 10.5 and VT 10.0, the difference 0.5 gives V = 10.0 − 0.045 = 9.955 and B−V = 0.425.
    // A single band is used unchanged as the magnitude, and a record with neither is rejected.
    double bt = 0.0, vt = 0.0;
    const Field btField = number(line, btFirst, btFirst + 5, bt);
    const Field vtField = number(line, vtFirst, vtFirst + 5, vt);
    if (btField == Field::Bad || vtField == Field::Bad)
        return false;
    if (btField == Field::Value && vtField == Field::Value) {
        star.magnitude = float(vt - 0.090 * (bt - vt));
        star.colorIndex = float(0.850 * (bt - vt));
    } else if (vtField == Field::Value || btField == Field::Value) {
        star.magnitude = float(vtField == Field::Value ? vt : bt);
        star.colorIndex = 0.0f;
    } else {
        return false;
    }
    return true;
}

bool hipparcos(const char* line, int first, Tycho2Star& star)
{
    double value = 0.0;
    const Field field = number(line, first, first + 5, value);
    // A blank field means no Hipparcos number and is stored as 0, but a written 0 is malformed.
    if (field == Field::Bad || (field == Field::Value && (value < 1 || value > 999999 || value != std::floor(value))))
        return false;
    star.hipparcos = field == Field::Value ? int(value) : 0;
    return true;
}

// Moves a position by its proper motion (mas/yr, the right ascension's scaled by cos δ) over years.
void applyProperMotion(Tycho2Star& star, double pmRa, double pmDec, double years)
{
    // Works with a unit vector rather than adding to the angles, so there is no division by cos δ
    // near the poles. The step runs along the local east and north directions.
    const double toRadians = kRadiansPerDegree;
    const double ra = star.rightAscension * toRadians;
    const double dec = star.declination * toRadians;
    // Milliarcseconds to degrees to radians: 1000 mas/yr over 8.75 years is 8750 mas, or about
    // 0.00243 degrees.
    const double scale = years / 3.6e6 * toRadians;
    const double east[3] = { -std::sin(ra), std::cos(ra), 0.0 };
    const double north[3] = { -std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec) };
    double p[3] = { std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec) };
    for (int i = 0; i < 3; ++i)
        p[i] += scale * (pmRa * east[i] + pmDec * north[i]);
    // The moved vector is slightly longer than 1, which needs no correction because atan2 depends
    // on ratios alone.
    const double rho = std::hypot(p[0], p[1]);
    double raDegrees = std::atan2(p[1], p[0]) / toRadians;
    // atan2 gives −180 to 180, so −0.001 becomes 359.999.
    star.rightAscension = raDegrees < 0.0 ? raDegrees + 360.0 : raDegrees;
    star.declination = std::atan2(p[2], rho) / toRadians;
}

} // namespace

uint32_t Tycho2Catalog::packIdentifier(int tyc1, int tyc2, int tyc3)
{
    // The parts stay readable in decimal: 1, 13, 1 packs to 1000130001.
    return uint32_t(tyc1) + 10000u * uint32_t(tyc2) + 1000000000u * uint32_t(tyc3);
}

bool Tycho2Catalog::parseMainRecord(const char* line, int length, Tycho2Star& star)
{
    // Clears values left from an earlier record. After a failure star may be partly filled, so use
    // it only when the result is true.
    star = Tycho2Star();
    if (length != mainRecordLength || !identifier(line, star))
        return false;
    // 'X': no mean position; the observed one (epoch about 1991.5) stands in.
    const bool observedOnly = line[13] == 'X';
    // Index 13 is column 14. Both pairs of columns have the same 12-column width, so one reader
    // serves them.
    if (!position(line, observedOnly ? 153 : 16, observedOnly ? 166 : 29, star))
        return false;
    return photometry(line, 111, 124, star) && hipparcos(line, 143, star);
}

bool Tycho2Catalog::parseSupplementRecord(const char* line, int length, Tycho2Star& star)
{
    star = Tycho2Star();
    if (length != supplementRecordLength || !identifier(line, star) || !position(line, 16, 29, star))
        return false;
    double pmRa = 0.0, pmDec = 0.0;
    const Field raField = number(line, 42, 48, pmRa);
    const Field decField = number(line, 50, 56, pmDec);
    if (raField == Field::Bad || decField == Field::Bad)
        return false;
    // Positions are for epoch 1991.25; Hipparcos stars carry the motion to 2000.0.
    if (raField == Field::Value && decField == Field::Value)
        applyProperMotion(star, pmRa, pmDec, 2000.0 - 1991.25);
    return photometry(line, 84, 97, star) && hipparcos(line, 116, star);
}

bool Tycho2Catalog::readDirectory(const QString& directory)
{
    const QDir dir(directory);
    // Two-digit suffixes make name order the same as part order. The whole file is looked for only
    // when no parts exist, so having both does not load the stars twice.
    QStringList parts = dir.entryList({ QStringLiteral("tyc2.dat.[0-9][0-9]") }, QDir::Files, QDir::Name);
    if (parts.isEmpty())
        parts = dir.entryList({ QStringLiteral("tyc2.dat") }, QDir::Files);
    if (parts.isEmpty()) {
        m_error = QStringLiteral("no tyc2.dat (or tyc2.dat.00 …) in %1").arg(directory);
        return false;
    }
    for (const QString& part : parts) {
        if (!readMainCatalogue(dir.filePath(part)))
            return false;
    }
    return readSupplement(dir.filePath(QStringLiteral("suppl_1.dat")));
}

bool Tycho2Catalog::readMainCatalogue(const QString& path)
{
    return readFile(path, false);
}

bool Tycho2Catalog::readSupplement(const QString& path)
{
    return readFile(path, true);
}

bool Tycho2Catalog::readFile(const QString& path, bool supplement)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    char line[maxLineLength + 2];
    for (int lineNumber = 1;; ++lineNumber) {
        const qint64 read = file.readLine(line, sizeof line);
        // readLine returns −1 both at the end and on an error; atEnd tells them apart.
        if (read == 0 || (read < 0 && file.atEnd()))
            break;
        if (read < 0) {
            m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
        int length = int(read);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        // Empty lines are skipped but still counted, so the number in an error message matches the
        // file.
        if (length == 0)
            continue;
        // Trailing blank fields may have been stripped.
        const int recordLength = supplement ? supplementRecordLength : mainRecordLength;
        // Padding fits because the buffer is far longer than a record. A line that is too long is
        // not cut and fails the parser's length check.
        while (length < recordLength)
            line[length++] = ' ';
        Tycho2Star star;
        const bool ok = supplement ? parseSupplementRecord(line, length, star) : parseMainRecord(line, length, star);
        if (!ok) {
            m_error = QStringLiteral("%1, line %2: not a Tycho-2 %3 record")
                          .arg(path, QString::number(lineNumber),
                              supplement ? QStringLiteral("supplement-1") : QStringLiteral("main catalogue"));
            return false;
        }
        // The index is taken before the star is appended, so it is the place the star is about to
        // get; keep this order. Components sharing a number compete by magnitude, lower being
        // brighter, and on a tie the earlier one stays.
        if (star.hipparcos != 0) {
            const auto known = m_byHipparcos.constFind(star.hipparcos);
            if (known == m_byHipparcos.constEnd() || m_stars[*known].magnitude > star.magnitude)
                m_byHipparcos.insert(star.hipparcos, int(m_stars.size()));
        }
        m_stars.push_back(star);
        ++(supplement ? m_supplementCount : m_mainCount);
    }
    return true;
}

const Tycho2Star* Tycho2Catalog::findHipparcos(int hipparcos) const
{
    const auto found = m_byHipparcos.constFind(hipparcos);
    // Points into the star list, so a later read that grows the list can invalidate it.
    return found == m_byHipparcos.constEnd() ? nullptr : &m_stars[*found];
}
