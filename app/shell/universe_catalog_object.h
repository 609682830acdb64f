#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class BodyObject;
class UniverseCatalog;

// Name look-ups in the object catalog for the panels (context property
// "universeCatalog"). Body handles it returns have no parent and belong to
// the QML engine.
class UniverseCatalogObject : public QObject {
    Q_OBJECT
public:
    // The catalog (which may be null: every look-up then finds nothing) must
    // outlive the object.
    explicit UniverseCatalogObject(UniverseCatalog* catalog, QObject* parent = nullptr);

    // The body names that the pattern, a case-insensitive regular
    // expression, matches in full, in catalog order.
    Q_INVOKABLE QStringList getMatchingNames(const QString& pattern) const;
    // The first maxNames names that begin with partialName (read as regular
    // expression text, letter case ignored), in catalog order, each as texts
    // show a name (messageQuote: on one line, cut after 60 characters); none
    // for a maxNames of 0 or less.
    Q_INVOKABLE QStringList getCompletionNames(const QString& partialName, int maxNames) const;
    // Those names joined by ", "; "" for none.
    Q_INVOKABLE QString getCompletionString(const QString& partialName, int maxNames) const;
    // Handles on the bodies named exactly "Earth" and "Sun"; never null (an
    // empty handle when there is no such body).
    Q_INVOKABLE BodyObject* getEarth() const;
    Q_INVOKABLE BodyObject* getSun() const;
    // The body whose name equals name, letter case ignored; null when none.
    Q_INVOKABLE BodyObject* lookupBody(const QString& name) const;
    // The body of exactly that name; null when none.
    Q_INVOKABLE BodyObject* findBody(const QString& name) const;
    // The catalog's description (may be HTML) of the handle's body; "" for
    // anything but a handle holding a body.
    Q_INVOKABLE QString getDescription(QObject* bodyObj) const;

private:
    BodyObject* exactBody(const QString& name) const;

    UniverseCatalog* m_catalog = nullptr;
};
