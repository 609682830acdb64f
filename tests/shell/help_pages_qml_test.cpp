// Every help page of the data directory shown as the help panels show it: a
// rich-text QML Text, 360 pixels wide, in a window under Xvfb. Screenshots go
// to the build tree's test folder as help-<page>.png.

#include "app/catalog/universe_catalog.h"
#include "app/shell/help_catalog.h"
#include "tests/support/qt_message_capture.h"

#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These repeat numbers from the QML below: 360 is the width of the Text, 10 its x and y, and
// kBackground equals #101830. Change both together, or the window size and the corner check stop
// matching the panel.
constexpr int kTextWidth = 360;
constexpr int kMargin = 10;
constexpr int kMaxWindowHeight = 3000;
const QColor kBackground(0x10, 0x18, 0x30);

const char* const kPanel = R"qml(
import QtQuick 2.12
Rectangle {
    color: "#101830"
    width: 380
    height: 200
    Text {
        objectName: "page"
        x: 10
        y: 10
        width: 360
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        font.family: "Arial"
        font.pixelSize: 14
        color: "white"
        linkColor: "#72c0ff"
    }
}
)qml";

} // namespace

// Puts each page into one reused Text item, measures it, sizes the window to fit, then counts
// pixels in a grab of the window. Warnings gathered on the way are judged after the last page.
TEST(HelpPagesQml, EveryPageShowsAsRichTextWithoutWarnings)
{
    UniverseCatalog catalog;
    HelpCatalog help(&catalog);
    help.loadHelpFiles(QStringLiteral(ORRELIS_DATA_DIR "/help"));
    ASSERT_FALSE(help.pages().isEmpty());

    QTemporaryDir scratch;
    QFile document(scratch.filePath(QStringLiteral("panel.qml")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write(kPanel);
    // Closing flushes the QML to disk before the view loads it by file name.
    document.close();

    testsupport::QtMessageCapture messages;
    QQuickView view;
    QList<QQmlError> engineWarnings;
    // Connected before setSource, so that warnings raised while the QML loads are gathered too.
    QObject::connect(view.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError>& w) { engineWarnings += w; });
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(document.fileName()));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    QQuickWindow* window = &view;
    auto* text = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("page"));
    ASSERT_TRUE(text);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));

    for (auto page = help.pages().cbegin(); page != help.pages().cend(); ++page) {
        SCOPED_TRACE(page.key().toStdString());
        text->setProperty("text", page.value());
        const double contentWidth = text->property("contentWidth").toDouble();
        const double contentHeight = text->property("contentHeight").toDouble();
        // Nothing wider than the panel's text column: tables wrap their cells.
        EXPECT_LE(contentWidth, kTextWidth + 0.5);
        EXPECT_GT(contentHeight, 40.0);
        // Content 500.7 high gives 500 + 20 = 520. Content 4000 high would give 4020 and is cut to
        // 3000, so only its upper part is grabbed and counted.
        const QSize size(kTextWidth + 2 * kMargin, std::min(int(contentHeight) + 2 * kMargin, kMaxWindowHeight));
        view.rootObject()->setSize(size);
        window->resize(size);
        // Lets the pending resize events be handled before the grab.
        QCoreApplication::processEvents();
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/help-%1.png").arg(page.key()));

        // The heading's white glyphs and the links' blue are drawn on the panel colour.
        int white = 0, link = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each test adds 0 or 1. The link colour #72c0ff is 114, 192, 255: red is under
                // 160 and more than 40 below blue. White fails on red, the background on blue.
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
                link += c.blue() > 150 && c.red() < 160 && c.green() > 120 && c.red() < c.blue() - 40;
            }
        }
        EXPECT_GT(white, 200);
        EXPECT_GT(link, 20);
        // This bottom left pixel lies in the margin, left of the text, so it shows the panel
        // filling the resized window.
        EXPECT_EQ(image.pixelColor(0, image.height() - 1), kBackground);
    }
    EXPECT_TRUE(engineWarnings.isEmpty());
    for (const QString& warning : messages.messages(QtWarningMsg) + messages.messages(QtCriticalMsg)) {
        ADD_FAILURE() << warning.toStdString();
    }
}
