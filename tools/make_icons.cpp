// Draws the panels' icons from their SVG sources at build time:
//   make_icons INPUT.svg WIDTH HEIGHT OUTPUT.png [OUTPUT@2x.png]
// The second output, when given, is the same drawing at twice the size, which
// Qt picks on screens with a device pixel ratio of 2. Transparent ground.

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Icons are small; a larger request is a mistake in the build script.
constexpr int kMaximumSide = 1024;

int fail(const QString& message)
{
    std::fprintf(stderr, "make_icons: %s\n", qPrintable(message));
    return 1;
}

bool drawIcon(QSvgRenderer& renderer, int width, int height, const QString& path, QString& error)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_ARGB32).save(&file, "png")
        || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 4 && arguments.size() != 5) {
        std::fprintf(stderr, "usage: make_icons INPUT.svg WIDTH HEIGHT OUTPUT.png [OUTPUT@2x.png]\n");
        return 2;
    }
    bool widthOk = false, heightOk = false;
    const int width = arguments[1].toInt(&widthOk);
    const int height = arguments[2].toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > kMaximumSide || height > kMaximumSide)
        return fail(QStringLiteral("the size %1 x %2 is not between 1 and %3 pixels a side")
                        .arg(arguments[1], arguments[2], QString::number(kMaximumSide)));

    const QString source = arguments[0];
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("%1 is not a file").arg(source));
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1 is not a readable SVG drawing").arg(source));

    QString error;
    if (!drawIcon(renderer, width, height, arguments[3], error))
        return fail(error);
    if (arguments.size() == 5 && !drawIcon(renderer, 2 * width, 2 * height, arguments[4], error))
        return fail(error);
    return 0;
}
