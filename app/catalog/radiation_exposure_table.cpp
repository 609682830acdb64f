#include "app/catalog/radiation_exposure_table.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_tokenizer.h"
#include "common/constants.h"

#include <QFile>
#include <QString>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <utility>

RadiationExposureTable::RadiationExposureTable(std::vector<RadiationSample> samples)
    : m_samples(std::move(samples))
{
}

double RadiationExposureTable::instantExposure(double t) const
{
    return interpolate(t, &RadiationSample::instantExposure);
}

double RadiationExposureTable::totalExposure(double t) const
{
    return interpolate(t, &RadiationSample::totalExposure);
}

tavril::Spectrum RadiationExposureTable::colorAt(double t) const
{
    return m_colorScheme.color(totalExposure(t));
}

double RadiationExposureTable::interpolate(double t, double RadiationSample::*column) const
{
    if (m_samples.empty()) {
        return 0.0;
    }
    const auto after = std::lower_bound(m_samples.begin(), m_samples.end(), t,
        [](const RadiationSample& sample, double time) { return sample.time < time; });
    if (after == m_samples.begin()) {
        return 0.0;
    }
    if (after == m_samples.end()) {
        return m_samples.back().*column;
    }
    const std::size_t k = std::size_t(after - m_samples.begin());
    const RadiationSample& a = m_samples[k - 1];
    const RadiationSample& b = m_samples[k];
    const double h = b.time - a.time;
    const double s = (t - a.time) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    return (2.0 * s3 - 3.0 * s2 + 1.0) * (a.*column) + (3.0 * s2 - 2.0 * s3) * (b.*column)
        + h * (s3 - 2.0 * s2 + s) * slope(k - 1, column) + h * (s3 - s2) * slope(k, column);
}

double RadiationExposureTable::segmentSlope(std::size_t i, double RadiationSample::*column) const
{
    const double dt = m_samples[i + 1].time - m_samples[i].time;
    // A repeated time would make the slope infinite and every value near it NaN.
    if (!(dt > 0.0)) {
        return 0.0;
    }
    return (m_samples[i + 1].*column - m_samples[i].*column) / dt;
}

double RadiationExposureTable::slope(std::size_t i, double RadiationSample::*column) const
{
    const std::size_t n = m_samples.size();
    if (i == 0) {
        return segmentSlope(0, column);
    }
    if (i == n - 1) {
        return segmentSlope(n - 2, column);
    }
    return 0.5 * (segmentSlope(i - 1, column) + segmentSlope(i, column));
}

tavril::CountedPtr<RadiationExposureTable> loadRadiationExposureFile(
    const QString& path, qint64 maxRecords, QString* error)
{
    // A file of no bytes holds no records; anything else but a regular file
    // with data is refused without waiting on it.
    QFile file(path);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxRadiationFileBytes);
    if (opening == DataFileOpening::Empty) {
        return tavril::makeCounted<RadiationExposureTable>(std::vector<RadiationSample>());
    }
    if (opening != DataFileOpening::Opened) {
        const QString message = QStringLiteral("Unable to open radiation exposure file ") + path
            + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        qDebug().noquote() << message;
        if (error) {
            *error = message;
        }
        return nullptr;
    }

    TextTokenizer tokenizer(&file);
    std::vector<RadiationSample> samples;
    // The record being read as an author counts it, from 1, with the line of
    // its last token read; the reason, when there is one, after it.
    const auto refuse = [&](const QString& why) {
        QString message = QStringLiteral("Error in rad expsoure file, record %1 (line %2)")
                              .arg(QString::number(samples.size() + 1), QString::number(tokenizer.lineNumber()));
        if (!why.isEmpty()) {
            message += QStringLiteral(": ") + why;
        }
        qDebug().noquote() << message;
        if (error) {
            *error = path + QStringLiteral(": ") + message;
        }
        return nullptr;
    };
    // An infinite value (the tokenizer reads "1e999" as one) would make every
    // interpolated value NaN, so it ends the file like a non-number.
    QString why;
    const auto readNumber = [&](double* value) {
        const TextTokenizer::TokenKind kind = tokenizer.currentToken();
        if (kind != TextTokenizer::Real && kind != TextTokenizer::Integer) {
            why = kind == TextTokenizer::Error ? tokenizer.errorMessage() : QString();
            return false;
        }
        if (!std::isfinite(tokenizer.numberValue())) {
            why = QStringLiteral("a value is not finite");
            return false;
        }
        *value = tokenizer.numberValue();
        return true;
    };
    for (;;) {
        if (tokenizer.nextToken() == TextTokenizer::EndOfStream) {
            break;
        }
        if (qint64(samples.size()) == maxRecords) {
            return refuse(QStringLiteral("the table holds more than %1 records").arg(maxRecords));
        }
        double julianDate = 0.0;
        RadiationSample sample;
        bool ok = readNumber(&julianDate);
        sample.time = (julianDate - kJ2000JulianDate) * kSecondsPerDay;
        if (ok && !std::isfinite(sample.time)) {
            why = QStringLiteral("a value is not finite");
            ok = false;
        }
        ok = ok && (tokenizer.nextToken(), readNumber(&sample.instantExposure));
        ok = ok && (tokenizer.nextToken(), readNumber(&sample.totalExposure));
        if (!ok) {
            return refuse(why);
        }
        samples.push_back(sample);
    }
    return tavril::makeCounted<RadiationExposureTable>(std::move(samples));
}
