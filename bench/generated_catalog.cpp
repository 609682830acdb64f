/*
 * Streams a JSON catalog as text, one item per body, with the optional parts chosen by the kind.
 * The numbers come from a single generator with a fixed seed, so adding or moving a draw changes
 * the bodies that follow. Success is judged once, at the end.
 */
#include "bench/generated_catalog.h"

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <random>

bool writeGeneratedCatalog(const QString& fileName, int bodyCount, GeneratedBodies bodies)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const bool decorated = bodies == GeneratedBodies::Decorated;
    QTextStream out(&file);
    out.setRealNumberPrecision(10);
    out << "{\n\"version\": \"1.0\",\n\"name\": \"Generated bodies\",\n\"items\": [\n";
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < bodyCount; ++i) {
        // From 2.1 to 3.3 au; the period below follows by Kepler's third law: 2.5 au gives
        // 2.5^1.5, about 3.95 years.
        const double a = 2.1 + 1.2 * unit(random);
        out << (i ? ",\n" : "") << "{\"name\": \"Body " << i + 1 << "\", ";
        if (decorated) {
            out << "\"class\": \"asteroid\", ";
        }
        out << "\"center\": \"Sun\", \"label\": {\"color\": \"#a0a0a0\""
            << (bodies == GeneratedBodies::FadedLabels ? ", \"fadeSize\": 1000}," : "},");
        if (decorated) {
            out << " \"trajectoryPlot\": {\"color\": \"#606060\", \"sampleCount\": 100, \"fade\": 0.5},";
        }
        out << " \"trajectoryFrame\": \"EclipticJ2000\","
            << " \"trajectory\": {\"type\": \"Keplerian\", \"semiMajorAxis\": \"" << a << " au\","
            << " \"period\": \"" << std::pow(a, 1.5) << " y\", \"eccentricity\": " << 0.3 * unit(random)
            << ", \"inclination\": " << 20.0 * unit(random) << ", \"ascendingNode\": " << 360.0 * unit(random)
            << ", \"argumentOfPeriapsis\": " << 360.0 * unit(random) << ", \"meanAnomaly\": " << 360.0 * unit(random);
        // Both branches close the trajectory and the item. The globe's radius is an extra draw, so
        // decorated orbits differ from plain ones after the first body.
        if (decorated) {
            out << ", \"epoch\": 2451545.0},"
                << " \"geometry\": {\"type\": \"Globe\", \"radius\": " << 1.0 + 50.0 * unit(random) << "}}";
        } else {
            // Element sets share a few epochs, written as dates in both usual forms.
            const int month = 1 + i % 12;
            // Stopping at 28 keeps the day valid in every month: i = 1 gives 2025-2-2, i = 12
            // gives 2025-01-13.
            const int day = 1 + i % 28;
            const QString epoch = i % 2 ? QStringLiteral("2025-%1-%2 00:00 TDB").arg(month).arg(day)
                                        : QStringLiteral("2025-%1-%2T12:00:00")
                                              .arg(month, 2, 10, QLatin1Char('0'))
                                              .arg(day, 2, 10, QLatin1Char('0'));
            out << ", \"epoch\": \"" << epoch << "\"}}";
        }
    }
    out << "\n]\n}\n";
    // Text still buffered must reach the file before its error state is read.
    out.flush();
    return file.error() == QFileDevice::NoError;
}
