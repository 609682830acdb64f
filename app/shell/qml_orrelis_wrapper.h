#pragma once

#include "app/units/measurement_units.h"

#include <QObject>
#include <QString>
#include <QVariant>

class Orrelis;
class SimulationSettings;

// The panels' reach into the main window (context property "orrelApp"): the
// tool-bar flags, video size and measurement system, the SPICE switch, the
// stored settings, add-on catalogs, the announcement page and the number
// formats of the instrument read-outs. It keeps no state of its own.
class QMLOrrelisWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool bodiesSpiceDriven READ bodiesSpiceDriven WRITE setBodiesSpiceDriven NOTIFY bodiesSpiceDrivenChanged)
    Q_PROPERTY(bool autoHideToolBar READ autoHideToolBar WRITE setAutoHideToolBar NOTIFY autoHideToolBarChanged)
    Q_PROPERTY(bool hideToolBar READ hideToolBar WRITE setHideToolBar NOTIFY hideToolBarChanged)
    Q_PROPERTY(QString videoSize READ videoSize WRITE setVideoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(
        QString measurementSystem READ measurementSystem WRITE setMeasurementSystem NOTIFY measurementSystemChanged)
public:
    // The window and the settings must outlive the wrapper.
    QMLOrrelisWrapper(Orrelis* window, SimulationSettings* settings, QObject* parent = nullptr);

    bool bodiesSpiceDriven() const;
    // Always emits bodiesSpiceDrivenChanged, also for the current value.
    void setBodiesSpiceDriven(bool driven);
    bool autoHideToolBar() const;
    void setAutoHideToolBar(bool autoHide);
    bool hideToolBar() const;
    void setHideToolBar(bool hide);
    QString videoSize() const;
    void setVideoSize(const QString& name);
    // "metric" or "imperial".
    QString measurementSystem() const;
    // Exactly "metric" or "imperial"; any other text changes nothing.
    void setMeasurementSystem(const QString& name);

    // Loads the catalog file again, after unloading what it brought before.
    Q_INVOKABLE void loadAddOn(const QString& source);
    Q_INVOKABLE void unloadAddOn(const QString& source);
    // Whether the catalog of that file is loaded, whatever loaded it;
    // loadedCatalogsChanged tells when to ask again.
    Q_INVOKABLE bool isCatalogLoaded(const QString& source) const;
    // The stored value of the key; undefined in QML when there is none. A
    // stored "true" or "false" reads as a boolean: the settings file keeps the
    // program's booleans as text, and in QML the text "false" counts as true.
    Q_INVOKABLE QVariant getSetting(const QString& key) const;

    // Every format below writes NaN and infinities as noFigure ("-", with
    // no unit): a read-out never shows "nan" or "inf".

    // The value with exactly `precision` decimals, '.' as the point and no
    // group separators.
    Q_INVOKABLE QString formatNumber(double value, int precision) const;
    // The value with that many significant digits (at least 0) in the
    // system locale's writing.
    Q_INVOKABLE QString formatNumberSignificantDigits(double value, int digits) const;
    // The nearest whole number, halves away from zero, without decimals;
    // also beyond the 32-bit range. −0.4 reads "0".
    Q_INVOKABLE QString formatRoundedNumber(double value) const;
    // A distance given in km: "%1 km", or imperial "%1 miles", the number in
    // the United States' writing (1,234.5) whatever the system locale, with
    // `precision` decimals but never more than two (lengthDecimals).
    Q_INVOKABLE QString formatDistance(double value, int precision) const;
    // A speed given in km/s: "%1 km/s", or imperial "%1 mph", written the same way.
    Q_INVOKABLE QString formatSpeed(double value, int precision) const;
    // A time rate's number as the overlay writes it (formatTimeRate).
    Q_INVOKABLE QString formatTimeRate(double rate) const;
    // The value in 'g' notation with `precision` significant digits.
    Q_INVOKABLE QString formatScientificNumber(double value, int precision) const;
    // A name or other outside text as every text of the program shows it
    // (messageQuote): on one line, characters that show nothing as their
    // codes, cut after 60 characters. Panels show names only through it or
    // a body handle's displayName.
    Q_INVOKABLE QString quotedText(const QString& text) const;

signals:
    void bodiesSpiceDrivenChanged();
    void hideToolBarChanged();
    void autoHideToolBarChanged();
    void videoSizeChanged(const QString& videoSize);
    void measurementSystemChanged(const QString& measurementSystem);
    void announcementReceived(const QString& text);
    void loadedCatalogsChanged();

private slots:
    void onMeasurementSystemChanged(MeasurementSystem ms);

private:
    Orrelis* m_window = nullptr;
    SimulationSettings* m_settings = nullptr;
};
