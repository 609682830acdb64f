// The help pages of the data directory, read as the program reads them: every
// link leads to a page, a body of the solar system or an outside address the
// panels may open, and no page makes the rich-text view fetch anything.

#include "app/catalog/universe_catalog.h"
#include "app/shell/help_catalog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kHelpDirectory = QStringLiteral(ORRELIS_DATA_DIR "/help");

// The names of the bodies of "solarsys.json", as the catalog spells them,
// but for parts of a body (Saturn's rings), whose names begin with "_": they
// carry no label and no page of their own.
QStringList solarSystemBodies()
{
    QFile file(QStringLiteral(ORRELIS_DATA_DIR "/solarsys.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList names;
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue& item : items) {
        const QString name = item.toObject().value(QStringLiteral("name")).toString();
        if (!name.startsWith(QLatin1Char('_'))) {
            names << name;
        }
    }
    return names;
}

// Every href and src value of a page, whatever its quoting.
QStringList attributeValues(const QString& page, const QString& attribute)
{
    QStringList values;
    const QRegularExpression pattern(
        QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(attribute),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = pattern.globalMatch(page); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        values << (m.capturedLength(2) ? m.captured(2) : m.capturedLength(3) ? m.captured(3) : m.captured(4));
    }
    return values;
}

class HelpPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        help.loadHelpFiles(kHelpDirectory);
        bodies = solarSystemBodies();
        ASSERT_GE(bodies.size(), 30);
    }

    UniverseCatalog catalog;
    HelpCatalog help { &catalog };
    QStringList bodies;
};

} // namespace

// The four pages the panels and the data sheets link to and one page per body
// of the guide exist, under lower-case file names (the lookup lower-cases
// the name it is given); each body page carries its Properties link.
TEST_F(HelpPages, NamedPagesAndBodyPagesExist)
{
    for (const QString& file : QDir(kHelpDirectory).entryList({ QStringLiteral("*.htm"), QStringLiteral("*.html") })) {
        EXPECT_EQ(file, file.toLower());
    }
    for (const char* name : { "intro", "help", "solarsysguide", "properties" }) {
        EXPECT_FALSE(help.getHelpText(QLatin1String(name)).isEmpty()) << name;
        EXPECT_TRUE(help.pages().contains(QLatin1String(name))) << name;
    }
    const QString guide = help.getHelpText(QStringLiteral("solarsysguide"));
    for (const QString& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        const QString page = help.pages().value(body.toLower());
        ASSERT_FALSE(page.isEmpty());
        EXPECT_EQ(help.getHelpText(body), page); // the info panel asks by the body's own name
        EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"help:%1?data\">Properties</a>").arg(body.toLower())));
        EXPECT_TRUE(guide.contains(QStringLiteral("href=\"goto:%1\"").arg(body)));
        EXPECT_TRUE(guide.contains(QStringLiteral("href=\"help:%1\"").arg(body.toLower())));
    }
}

// "help:" links name a stored page or a body's data sheet, "goto:" links a
// body of the solar-system catalog, other links http, https or mailto
// addresses; nothing is loaded from anywhere but the program's icons.
TEST_F(HelpPages, LinksLeadToPagesBodiesOrOutsideAddresses)
{
    const QSet<QString> bodySet(bodies.begin(), bodies.end());
    QSet<QString> lowerBodies;
    for (const QString& body : bodies) {
        lowerBodies.insert(body.toLower());
    }
    ASSERT_FALSE(help.pages().isEmpty());
    for (auto page = help.pages().cbegin(); page != help.pages().cend(); ++page) {
        SCOPED_TRACE(page.key().toStdString());
        for (const QString& link : attributeValues(page.value(), QStringLiteral("href"))) {
            SCOPED_TRACE(link.toStdString());
            if (link.startsWith(QLatin1String("help:"))) {
                const QString name = link.mid(5);
                EXPECT_FALSE(help.getHelpText(name).isEmpty());
                if (name.endsWith(QLatin1String("?data"))) {
                    EXPECT_TRUE(lowerBodies.contains(name.section(QLatin1Char('?'), 0, 0).toLower()));
                } else {
                    EXPECT_TRUE(help.pages().contains(name.toLower()));
                }
            } else if (link.startsWith(QLatin1String("goto:"))) {
                EXPECT_TRUE(bodySet.contains(link.mid(5)));
            } else {
                EXPECT_TRUE(link.startsWith(QLatin1String("https://")) || link.startsWith(QLatin1String("http://"))
                    || link.startsWith(QLatin1String("mailto:")));
            }
        }
        for (const QString& source : attributeValues(page.value(), QStringLiteral("src"))) {
            EXPECT_TRUE(source.startsWith(QLatin1String(":/icons/"))) << source.toStdString();
        }
        const QString lower = page.value().toLower();
        for (const char* loading : { "<script", "<link", "<object", "<iframe", "<embed", "url(", "background=",
                 "@import", "javascript:" }) {
            EXPECT_FALSE(lower.contains(QLatin1String(loading))) << loading;
        }
    }
}

// The properties page explains every row the data sheets and the sensor and
// observation pages write, the altitude convention of satellites and the
// synchronous mark.
TEST_F(HelpPages, PropertiesPageNamesEveryDataSheetRow)
{
    const QString page = help.getHelpText(QStringLiteral("properties"));
    const char* const labels[] = { "Physical", "Equatorial radius", "Polar radius", "Radius", "Dimensions", "Mass",
        "Density", "Surface gravity", "Rotation period", "Orbit", "Period", "Periapsis", "Apoapsis", "Perihelion",
        "Aphelion", "Perigee", "Apogee", "Semi-major axis", "Eccentricity", "Inclination", "Shape", "FOV", "Range",
        "Earliest Observation Time", "Latest Observation Time", "Duration", "Minimum Source Altitude",
        "Maximum Source Altitude", "Observation Count", "Starting Altitude", "Starting Latitude",
        "Starting Longitude", "Starting Radius", "Ending Altitude", "Ending Latitude", "Ending Longitude",
        "Ending Radius", "6378.1 km", "(synchronous)" };
    for (const char* label : labels) {
        EXPECT_TRUE(page.contains(QLatin1String(label))) << label;
    }
}
