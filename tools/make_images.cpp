// Makes the data directory's images from published maps and photographs:
//   tiles      level tiles of a map for the local levels of a tiled globe map
//   map        a globe map laid out as the globes lay theirs out
//   clouds     a cloud layer with opacity from the photograph's brightness
//   sky        the all-sky image turned for the sky layer's own orientation
//   glare      the Sun's glare sprite
//   particle   the sprite of the particle scenes
//   disk       the body-label icon
//   thumbnail  a gallery picture of a globe (from its map, or a plain colour)

#include "tavril/geometry/sky_image_layer.h"
#include "tools/image_maps.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace {

// Passed to the encoder for output whose suffix is not png; on Qt's scale of 0 to 100 a higher
// number means a larger file and less loss.
constexpr int kJpegQuality = 90;
// Holds for each side on its own, so a square image at the limit takes 16384 x 16384 x 4 bytes, or
// 1 GiB, at four bytes a pixel.
constexpr int kMaximumSide = 16384;

// Asks the reader for the dimensions before decoding, so that an oversized picture is refused
// before its pixels take up memory. On failure it returns false with the reason in error, which
// the caller reports.
bool loadImage(const QString& path, QImage& image, QString& error)
{
    QImageReader reader(path);
    // The largest maps in use are a few thousand pixels wide; refuse anything
    // that would need gigabytes.
    const QSize size = reader.size();
    // A side of exactly 16384 pixels still passes.
    if (size.width() > kMaximumSide || size.height() > kMaximumSide) {
        error = QStringLiteral("the image %1 is larger than %2 pixels a side").arg(path, QString::number(kMaximumSide));
        return false;
    }
    image = reader.read();
    // A failed read shows as a null image; the reason stays in the reader, so it has to be fetched
    // before the reader goes out of scope.
    if (image.isNull()) {
        error = QStringLiteral("cannot read the image %1: %2").arg(path, reader.errorString());
        return false;
    }
    return true;
}

// Writes through QSaveFile, which collects the data in a temporary file and puts it in place at
// commit. A failed run therefore leaves an earlier output as it was. The file name's suffix
// chooses the format.
bool saveImage(const QImage& image, const QString& path, QString& error)
{
    // Callers hand over the result of an image function directly, so a null result is caught here,
    // before a file is opened.
    if (image.isNull()) {
        error = QStringLiteral("no image to write to %1").arg(path);
        return false;
    }
    // Lower case makes MAP.JPG and map.jpg write alike: both give "jpg". The format is named
    // explicitly because the image is saved to a device rather than to a path.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QSaveFile file(path);
    // The order matters: open, encode, then commit. If encoding fails, the commit is skipped and
    // QSaveFile discards the temporary file. A quality of -1 selects Qt's default for PNG.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format.constData(), format == "png" ? -1 : kJpegQuality)
        || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Accepts whole numbers from 1 to limit. The value is returned even when it is refused, so callers
// must test ok before using it: "0" parses but clears ok, and "12x" does not parse at all. An
// option that was not given yields its declared default.
int positiveValue(const QCommandLineParser& parser, const QCommandLineOption& option, int limit, bool& ok)
{
    const int value = parser.value(option).toInt(&ok);
    ok = ok && value > 0 && value <= limit;
    return value;
}

// Prints the help to stderr and gives exit status 2, for the caller to return from main.
int usage(const QCommandLineParser& parser)
{
    std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
    return 2;
}

} // namespace

// The first positional argument picks the command and the rest are its files. Each branch checks
// its arguments before it reads or writes anything, then returns, so no branch falls into the
// next.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes images of the data directory.\n"
        "  tiles --layer NAME [--level L] [--tile-size N] MAP DIRECTORY\n"
        "  map [--left-edge-longitude DEGREES] [--south-up] MAP OUTPUT\n"
        "  clouds WEST EAST OUTPUT.png\n"
        "  sky [--width W --height H] PANORAMA OUTPUT\n"
        "  glare [--size N] OUTPUT.png\n"
        "  particle [--size N] OUTPUT.png\n"
        "  disk [--size N] OUTPUT.png\n"
        "  thumbnail [--size N] [--map MAP] [--color #rrggbb] OUTPUT"));
    parser.addHelpOption();
    const QCommandLineOption layerOption(QStringLiteral("layer"), QStringLiteral("Map layer name."), QStringLiteral("name"));
    const QCommandLineOption levelOption(QStringLiteral("level"), QStringLiteral("Tile level."), QStringLiteral("L"), QStringLiteral("0"));
    const QCommandLineOption tileSizeOption(QStringLiteral("tile-size"), QStringLiteral("Tile width and height."), QStringLiteral("pixels"), QStringLiteral("480"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Image width."), QStringLiteral("pixels"), QStringLiteral("2048"));
    const QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("Image height."), QStringLiteral("pixels"), QStringLiteral("1024"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Square image size."), QStringLiteral("pixels"), QStringLiteral("128"));
    const QCommandLineOption mapOption(QStringLiteral("map"), QStringLiteral("Equirectangular map of the globe."), QStringLiteral("file"));
    const QCommandLineOption colorOption(QStringLiteral("color"), QStringLiteral("Plain colour of a globe without map."), QStringLiteral("#rrggbb"), QStringLiteral("#808080"));
    const QCommandLineOption leftEdgeOption(QStringLiteral("left-edge-longitude"),
        QStringLiteral("East longitude at the map's left edge."), QStringLiteral("degrees"), QStringLiteral("-180"));
    const QCommandLineOption southUpOption(QStringLiteral("south-up"),
        QStringLiteral("The map has the south pole at the top and east longitude growing leftward."));
    parser.addOptions({ layerOption, levelOption, tileSizeOption, widthOption, heightOption, sizeOption, mapOption, colorOption,
        leftEdgeOption, southUpOption });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("tiles, map, clouds, sky, glare, particle, disk or thumbnail."));
    // Prints the help or an error and exits by itself on --help or an unknown option, so the code
    // below sees a command line that parsed.
    parser.process(application);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usage(parser);
    const QString command = arguments.first();
    // The command is left out, so files[0] is the first path and the size checks below count paths
    // alone.
    const QStringList files = arguments.mid(1);
    QString error;

    if (command == QLatin1String("tiles")) {
        bool levelOk = false, sizeOk = false;
        const int level = parser.value(levelOption).toInt(&levelOk);
        const int tileSize = positiveValue(parser, tileSizeOption, 8192, sizeOk);
        // The layer name has no default, so it must be given. The cap at level 6 bounds the output
        // to 64 rows of 128 columns, 8192 files.
        if (files.size() != 2 || !parser.isSet(layerOption) || !levelOk || level < 0 || level > 6 || !sizeOk)
            return usage(parser);
        QImage map;
        if (!loadImage(files[0], map, error))
            return reportFailure(error);
        const QDir directory(files[1]);
        // Creates the directory itself along with missing parents, and succeeds when it already
        // exists.
        if (!directory.mkpath(QStringLiteral(".")))
            return reportFailure(QStringLiteral("cannot create %1").arg(directory.path()));
        // Each level doubles both directions and keeps twice as many columns as rows: level 0 is 1
        // row of 2 tiles, level 2 is 4 rows of 8.
        for (int row = 0; row < (1 << level); ++row) {
            for (int column = 0; column < (2 << level); ++column) {
                // The column comes before the row: layer "land", level 1, column 3, row 0 gives
                // land_1_3_0.jpg. Passing the four strings in one call keeps a percent sign in the
                // layer name from being taken as a placeholder.
                const QString name = QStringLiteral("%1_%2_%3_%4.jpg")
                                         .arg(parser.value(layerOption), QString::number(level),
                                             QString::number(column), QString::number(row));
                // Each tile is committed on its own, so a failure stops the run but leaves the
                // tiles already written.
                if (!saveImage(equirectangularTile(map, level, column, row, tileSize), directory.filePath(name), error))
                    return reportFailure(error);
            }
        }
        return 0;
    }

    if (command == QLatin1String("map")) {
        bool longitudeOk = false;
        const double leftEdge = parser.value(leftEdgeOption).toDouble(&longitudeOk);
        if (files.size() != 2 || !longitudeOk || !std::isfinite(leftEdge))
            return usage(parser);
        QImage map;
        if (!loadImage(files[0], map, error))
            return reportFailure(error);
        return saveImage(globeLayoutMap(map, leftEdge, parser.isSet(southUpOption)), files[1], error)
            ? 0
            : reportFailure(error);
    }

    if (command == QLatin1String("clouds")) {
        if (files.size() != 3)
            return usage(parser);
        QImage west, east;
        if (!loadImage(files[0], west, error) || !loadImage(files[1], east, error))
            return reportFailure(error);
        // The two halves must have the same number of rows; their widths are not compared.
        if (west.height() != east.height())
            return reportFailure(QStringLiteral("the cloud halves differ in height (%1 and %2 rows)")
                                     .arg(west.height())
                                     .arg(east.height()));
        return saveImage(cloudLayer(west, east), files[2], error) ? 0 : reportFailure(error);
    }

    if (command == QLatin1String("sky")) {
        bool widthOk = false, heightOk = false;
        // Width and height are checked separately, and their ratio is left to the user; the
        // defaults give 2048 x 1024.
        const int width = positiveValue(parser, widthOption, 16384, widthOk);
        const int height = positiveValue(parser, heightOption, 8192, heightOk);
        if (files.size() != 2 || !widthOk || !heightOk)
            return usage(parser);
        QImage panorama;
        if (!loadImage(files[0], panorama, error))
            return reportFailure(error);
        // The orientation is taken from the tavril library instead of a copy kept here, so the
        // image follows a change made there.
        return saveImage(skyImageForLayer(panorama, tavril::milkyWayOrientation(), QSize(width, height)), files[1], error)
            ? 0
            : reportFailure(error);
    }

    if (command == QLatin1String("glare") || command == QLatin1String("particle")) {
        bool sizeOk = false;
        const int size = positiveValue(parser, sizeOption, 4096, sizeOk);
        if (files.size() != 1 || !sizeOk)
            return usage(parser);
        const QImage sprite = command == QLatin1String("glare") ? glareSprite(size) : particleSprite(size);
        return saveImage(sprite, files[0], error) ? 0 : reportFailure(error);
    }

    if (command == QLatin1String("disk")) {
        bool sizeOk = false;
        const int size = positiveValue(parser, sizeOption, 4096, sizeOk);
        if (files.size() != 1 || !sizeOk)
            return usage(parser);
        return saveImage(diskIcon(size), files[0], error) ? 0 : reportFailure(error);
    }

    if (command == QLatin1String("thumbnail")) {
        bool sizeOk = false;
        const int size = positiveValue(parser, sizeOption, 4096, sizeOk);
        // QColor also understands colour names such as "red"; text it cannot read gives an invalid
        // colour, refused below.
        const QColor color(parser.value(colorOption));
        if (files.size() != 1 || !sizeOk || !color.isValid())
            return usage(parser);
        QImage map;
        // Without --map nothing is loaded and the null image goes on to globeThumbnail together
        // with the colour.
        if (parser.isSet(mapOption) && !loadImage(parser.value(mapOption), map, error))
            return reportFailure(error);
        return saveImage(globeThumbnail(map, color, size), files[0], error) ? 0 : reportFailure(error);
    }

    // Reached when the command matched none of the names above.
    return usage(parser);
}
