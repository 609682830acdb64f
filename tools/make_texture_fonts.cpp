// Renders the view's texture fonts ("sans-large", "sans-medium" and
// "sans-label", each at normal and at double resolution) from a scalable font.

#include "tools/texture_font_builder.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace {

struct FontSize {
    const char* name;
    int pixels; // em size at normal resolution; the "-2x" files double it
};

// Each entry yields two files: "sans-label" at 12 pixels becomes sans-label-1x.txf rendered at 12
// and sans-label-2x.txf rendered at 24.
const FontSize sizes[] = { { "sans-large", 20 }, { "sans-medium", 14 }, { "sans-label", 12 } };

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the texture fonts (TXF) of the view."));
    parser.addHelpOption();
    const QCommandLineOption fontOption(
        QStringLiteral("font"), QStringLiteral("The scalable font (e.g. DejaVuSans.ttf)."), QStringLiteral("file"));
    parser.addOption(fontOption);
    parser.addPositionalArgument(QStringLiteral("directory"), QStringLiteral("Where the .txf files go."));
    parser.process(application);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(fontOption))
        parser.showHelp(1);
    const QDir directory(parser.positionalArguments().first());
    // mkpath(".") creates the directory itself along with missing parents, and also succeeds when
    // it already exists.
    if (!directory.mkpath(QStringLiteral(".")))
        return reportFailure(QStringLiteral("cannot create %1").arg(directory.path()));

    // The same wish list serves every size. Codes that the font lacks are left out by build(), so
    // they cause no error here.
    const std::vector<uint32_t> codes = TextureFontBuilder::defaultCodes();
    for (const FontSize& size : sizes) {
        for (int scale : { 1, 2 }) {
            const QString path
                = directory.filePath(QStringLiteral("%1-%2x.txf").arg(QLatin1String(size.name)).arg(scale));
            QString error;
            const QByteArray font
                = TextureFontBuilder::build(parser.value(fontOption), size.pixels * scale, codes, error);
            // An empty array is how build() signals failure. Files finished in earlier rounds stay
            // on disk, so a failed run can leave a mixture of new and old fonts.
            if (font.isEmpty())
                return reportFailure(error);
            QSaveFile file(path);
            // A short write counts as a failure too, and without commit() the previous font of
            // that name survives.
            if (!file.open(QIODevice::WriteOnly) || file.write(font) != font.size() || !file.commit())
                return reportFailure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
            std::printf("%s: %d bytes\n", qPrintable(path), int(font.size()));
        }
    }
    return 0;
}
