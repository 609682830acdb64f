#include "app/shell/network_resources.h"

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/help_catalog.h"
#include "tavril/scene/universe.h"
#include "tests/support/scratch_directory.h"

#include "tests/shell/loopback_http_server.h"
#include "tests/support/qt_message_capture.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Catalog items (JSON text) loaded into an object catalog as the program
// loads a catalog file, without a message.
class ItemsCatalog {
public:
    explicit ItemsCatalog(const char* items)
    {
        m_files.write("catalog.json", QByteArray(R"({"version": "1.0", "items": [)") + items + "]}");
        m_loader.setDataSearchPath(m_files.path(QString()));
        m_loader.loadCatalogFile(QStringLiteral("catalog.json"), &m_catalog);
        EXPECT_EQ(m_loader.messageLog().toStdString(), "");
    }

    UniverseCatalog* catalog() { return &m_catalog; }

private:
    testsupport::ScratchDirectory m_files;
    tavril::CountedPtr<tavril::Universe> m_universe { new tavril::Universe };
    CatalogLoader m_loader { m_universe };
    UniverseCatalog m_catalog;
};

// The help panel's text column (HelpBrowser: a panel of 400 less 40).
constexpr int kPanelTextWidth = 360;

// "5.6834 × 10²⁶" as the laid-out text holds it: the mantissa, a space of
// either kind, the times sign, another space and the power of ten.
const QRegularExpression kPowerOfTen(QStringLiteral("-?[0-9.]+[ \\x{00a0}]\\x{00d7}[ \\x{00a0}]10-?[0-9]+"));

// What an announcement server could send: images, styles and links that a
// rich-text view would otherwise fetch or hand to the desktop.
QString hostilePage(const QString& base)
{
    return QStringLiteral(R"page(<html><head><link rel="stylesheet" href="%1/sheet.css">
<style>p { background-image: url(%1/style.png) }</style></head>
<body background="%1/body.png"><h2>Announcement</h2><img src="%1/image.png" width="40" height="40">
<script>document.write('<img src="%1/script.png">')</script>
<table><tr><td background="%1/cell.png" style="background-image: url('%1/inline.png')">New data for
<a href="help:mars">Mars</a>.</td></tr></table>
<p>Links: <a href="javascript:fetch('%1/js')">run</a> <a href="file:///etc/passwd">file</a>
<a href="https://example.org/">site</a></p></body></html>)page")
        .arg(base);
}

// Shows the page in a rich-text Text 360 pixels wide and waits for it to be drawn.
QImage showPage(LoopbackHttpServer& server, const QString& page, int waitForRequests)
{
    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("pageText"), page);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(380, 420);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(ORRELIS_QML_DIR "/rich_text_page.qml")));
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= waitForRequests; }, 60000))
        << server.requests().size() << " of " << waitForRequests << " request(s) came";
    QTest::qWait(500);
    return view.grabWindow();
}

TEST(AnnouncementRichText, CleanedPageShowsWithoutFetchingAnything)
{
    testsupport::QtMessageCapture messages;
    LoopbackHttpServer server;
    const QString raw = hostilePage(server.baseUrl());

    // The raw page does reach the server: the check below can see a fetch.
    showPage(server, raw, 1);
    EXPECT_GE(server.requests().size(), 1) << "the raw page fetched nothing";
    const int rawRequests = server.requests().size();
    // The raw page's failed fetches warn; the cleaned page must not.
    messages.clear();

    const QImage shot = showPage(server, sanitizeRichText(raw), 0);
    EXPECT_EQ(server.requests().size(), rawRequests);
    shot.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/announcement_rich_text.png"));
    // The heading is drawn: white text on the black page.
    int lit = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            lit += qGray(shot.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 50);
    EXPECT_TRUE(messages.messages(QtWarningMsg).isEmpty()) << messages.messages(QtWarningMsg).join("\n").toStdString();
}

TEST(AnnouncementRichText, DataSheetShowsAsATable)
{
    testsupport::QtMessageCapture messages;
    LoopbackHttpServer server;
    ItemsCatalog items(R"(
        {"name": "Sun", "center": "SSB", "mass": 1.989e30, "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
        {"name": "Earth", "center": "Sun", "mass": "1 Mearth",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25, "eccentricity": 0.0167},
         "rotationModel": {"type": "Uniform", "period": "23.9344696 h"},
         "geometry": {"type": "Globe", "radii": [6378.14, 6378.14, 6356.75]}})");
    HelpCatalog help(items.catalog());

    const QImage shot = showPage(server, help.getHelpText(QStringLiteral("earth?data")), 0);
    shot.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/earth_data_sheet.png"));
    EXPECT_TRUE(server.requests().isEmpty());
    // Labels on the left of the middle, values on the right, in rows down the page.
    int litLeft = 0;
    int litRight = 0;
    for (int y = 60; y < 300; ++y) {
        for (int x = 10; x < 370; ++x) {
            (x < 190 ? litLeft : litRight) += qGray(shot.pixel(x, y)) > 100 ? 1 : 0;
        }
    }
    EXPECT_GT(litLeft, 200);
    EXPECT_GT(litRight, 200);
    EXPECT_TRUE(messages.messages(QtWarningMsg).isEmpty()) << messages.messages(QtWarningMsg).join("\n").toStdString();
}

// A body's data sheet laid out as the help panels lay out their rich text (a
// QTextDocument wrapped at word boundaries), at widths from far narrower than
// the panel up to its text column: "5.6834 × 10²⁶" never breaks.
TEST(DataSheetRichText, AMantissaItsTimesSignAndItsPowerShareOneLine)
{
    ItemsCatalog items(R"(
        {"name": "Sun", "center": "SSB", "class": "star", "mass": 1.98892e30,
         "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}, "geometry": {"type": "Globe", "radius": 696000}},
        {"name": "Saturn", "center": "Sun", "class": "planet", "mass": 5.6834e26,
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "9.5549 au", "period": 10759.22, "eccentricity": 0.0555},
         "geometry": {"type": "Globe", "radii": [60268, 60268, 54364]}})");
    const HelpCatalog help(items.catalog());
    const QString sheet = help.bodyDataPage(QStringLiteral("Saturn"));

    QTextDocument document;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setHtml(sheet);

    int numbers = 0;
    int wrappedNumberRows = 0;
    for (int width = 40; width <= kPanelTextWidth; width += 4) {
        document.setTextWidth(width);
        document.documentLayout()->documentSize();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            auto matches = kPowerOfTen.globalMatch(block.text());
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                ++numbers;
                wrappedNumberRows += layout->lineCount() > 1;
                const int first = layout->lineForTextPosition(match.capturedStart()).lineNumber();
                const int last = layout->lineForTextPosition(match.capturedEnd() - 1).lineNumber();
                EXPECT_EQ(first, last) << "\"" << match.captured().toStdString() << "\" broken at a width of " << width
                                       << " pixels";
            }
        }
    }
    // The mass and the three orbit distances, each at every width, and
    // the narrow widths wrap their rows.
    EXPECT_EQ(numbers, 4 * ((kPanelTextWidth - 40) / 4 + 1)) << sheet.toStdString();
    EXPECT_GT(wrappedNumberRows, 0);
}

// What a hostile announcement server can send to the panel's text item:
// bounded first, each page lays out at once (tables nested 24 deep take Qt
// minutes, 5000 deep overflow its stack).
TEST(AnnouncementRichText, HostilePagesReachThePanelBoundedAndLayOut)
{
    testsupport::QtMessageCapture messages;
    const auto nested = [](int depth, const char* open, const char* close) {
        return QString::fromLatin1(open).repeated(depth) + QStringLiteral("News") + QString::fromLatin1(close).repeated(depth);
    };
    const char* const table = "<table border=1><tr><td>";
    const char* const tableEnd = "</td></tr></table>";
    struct Case {
        const char* label;
        QString page;
        // Whether the text item shows the page's markup (rich) or its text alone.
        bool rich;
    };
    const std::vector<Case> cases = {
        { "tables 5000 deep", nested(5000, table, tableEnd), false },
        { "tables 24 deep", nested(24, table, tableEnd), false },
        { "unclosed tables", QString::fromLatin1(table).repeated(5000) + QStringLiteral("News"), false },
        { "tables as deep as allowed", nested(kMaxRichTextTableDepth, table, tableEnd), true },
        { "blocks and lists 5000 deep", nested(5000, "<div><blockquote><ul><li>", "</li></ul></blockquote></div>"),
            true },
        { "inline styles 5000 deep", nested(5000, "<b><i><font color=red><span>", "</span></font></i></b>"), true },
        { "a page of the largest size", QStringLiteral("<p>News of the day, <b>with</b> a link to "
                                                       "<a href=\"help:mars\">Mars</a>.</p>\n")
                                            .repeated(int(kMaxAnnouncementBytes / 80)),
            true },
    };
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The properties of the information panel's page text.
    component.setData("import QtQuick 2.15\nText { width: 360; wrapMode: Text.WordWrap; textFormat: Text.RichText;"
                      " font.pixelSize: 14; color: \"white\" }",
        QUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString shown = boundedRichText(c.page);
        EXPECT_EQ(shown.contains(QLatin1Char('<')), c.rich);
        std::unique_ptr<QObject> text(component.create());
        ASSERT_TRUE(text) << component.errorString().toStdString();
        text->setProperty("text", shown);
        // Reading the size lays the text out now, on this thread.
        EXPECT_GT(text->property("contentHeight").toReal(), 10.0);
        EXPECT_GE(text->property("lineCount").toInt(), 1);
    }
    EXPECT_TRUE(messages.messages(QtWarningMsg).isEmpty()) << messages.messages(QtWarningMsg).join("\n").toStdString();
}

} // namespace
