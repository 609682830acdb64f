#include "app/shell/stored_settings.h"

#include "app/view/universe_view.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <cmath>

namespace {

// The stored text of the key; false when the key is absent.
bool readStoredText(const QSettings& store, const QString& key, QString* text)
{
    if (!store.contains(key)) {
        return false;
    }
    const QVariant value = store.value(key);
    // A list or a broken "@Variant(" value has no single text.
    *text = value.canConvert<QString>() ? value.toString().trimmed() : QString();
    return true;
}

// A value of megabytes written whole in one terminal line holds up the start for seconds.
constexpr int kMostQuotedCharacters = 100;

// The text, or its first kMostQuotedCharacters marked as cut, with the length of the whole.
QString quotedValue(const QString& text)
{
    if (text.size() <= kMostQuotedCharacters) {
        return QStringLiteral("\"%1\"").arg(text);
    }
    // Never half of a character outside the basic plane.
    const int cut
        = text.at(kMostQuotedCharacters - 1).isHighSurrogate() ? kMostQuotedCharacters - 1 : kMostQuotedCharacters;
    return QStringLiteral("\"%1\u2026\" (%2 characters)").arg(text.left(cut), QString::number(text.size()));
}

void reportUnusable(const QSettings& store, const QString& key, const QString& text)
{
    const QString group = store.group();
    const QString fullKey = group.isEmpty() ? key : group + QLatin1Char('/') + key;
    qDebug().noquote() << QStringLiteral("Stored setting \"%1\" has the unusable value %2; using its default")
                              .arg(fullKey, quotedValue(text));
}

// The system's reason why the file cannot be written, found by the steps of
// a save that change nothing: opening the file for writing, then writing a
// file of its own in the file's folder.
QString whyNotWritable(const QString& fileName)
{
    QFile file(fileName);
    if (QFileInfo::exists(fileName) && !file.open(QIODevice::Append | QIODevice::ExistingOnly)) {
        return file.errorString();
    }
    QTemporaryFile probe(QFileInfo(fileName).absolutePath() + QStringLiteral("/.orrelis-XXXXXX"));
    if (!probe.open() || probe.write("\n") != 1 || !probe.flush()) {
        return probe.errorString();
    }
    return QStringLiteral("writing it failed");
}

} // namespace

bool storedBool(const QSettings& store, const QString& key, bool defaultValue)
{
    QString text;
    if (!readStoredText(store, key, &text)) {
        return defaultValue;
    }
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    reportUnusable(store, key, text);
    return defaultValue;
}

int storedInt(const QSettings& store, const QString& key, int defaultValue, int minimum, int maximum)
{
    QString text;
    if (!readStoredText(store, key, &text)) {
        return defaultValue;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum) {
        reportUnusable(store, key, text);
        return defaultValue;
    }
    return value;
}

namespace {

template <typename Real>
Real storedReal(const QSettings& store, const QString& key, Real defaultValue, Real minimum, Real maximum)
{
    QString text;
    if (!readStoredText(store, key, &text)) {
        return defaultValue;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A double beyond the float range becomes infinite as a float; NaN fails both bounds.
    const Real real = Real(value);
    if (!ok || !std::isfinite(real) || !(real >= minimum && real <= maximum)) {
        reportUnusable(store, key, text);
        return defaultValue;
    }
    return real;
}

} // namespace

double storedDouble(const QSettings& store, const QString& key, double defaultValue, double minimum, double maximum)
{
    return storedReal(store, key, defaultValue, minimum, maximum);
}

float storedFloat(const QSettings& store, const QString& key, float defaultValue, float minimum, float maximum)
{
    return storedReal(store, key, defaultValue, minimum, maximum);
}

QString storedName(
    const QSettings& store, const QString& key, const QString& defaultValue, bool (*accepts)(const QString& name))
{
    QString text;
    if (!readStoredText(store, key, &text)) {
        return defaultValue;
    }
    if (!accepts(text)) {
        reportUnusable(store, key, text);
        return defaultValue;
    }
    return text;
}

QString saveStoredSettings(QSettings& store)
{
    store.sync();
    if (store.status() != QSettings::AccessError) {
        return QString();
    }
    const QString failure = QStringLiteral("Could not save the settings to %1: %2")
                                .arg(store.fileName(), whyNotWritable(store.fileName()));
    qWarning().noquote() << failure;
    return failure;
}

void storeSetting(const QString& key, const QVariant& value, UniverseView* view)
{
    QSettings store;
    store.setValue(key, value);
    const QString failure = saveStoredSettings(store);
    if (!failure.isEmpty() && view) {
        view->setStatusMessage(failure);
    }
}
