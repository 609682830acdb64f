#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class UniverseCatalog;

namespace tavril {
class Entity;
}

// The HTML of the help, information and announcement panels: the pages of
// the help directory, pages set at run time (the announcement), and pages
// generated on request for the scene's bodies (a data sheet of physical and
// orbital values, and summaries of sensors and observations). GUI thread only.
class HelpCatalog : public QObject {
    Q_OBJECT
public:
    // The catalog (not owned) must outlive this object.
    explicit HelpCatalog(UniverseCatalog* catalog, QObject* parent = nullptr);
    ~HelpCatalog() override;

    // Reads the directory's "*.htm" and "*.html" files in name order, each
    // stored under its base name (the text before the first dot, letter case
    // kept; a later file of the same base name replaces an earlier one), its
    // bytes decoded as UTF-8 and every "<!-- DATA -->" replaced by a link to
    // the page's data sheet. Files that are no regular file (never waited
    // for), are empty, larger than 4 MB or do not read are skipped with a
    // debug line naming them.
    void loadHelpFiles(const QString& directory);
    // Stores the page under the name, replacing any page of that name.
    void setHelpText(const QString& name, const QString& html);

    // The page of a name: "<body>?data" gives the body's data sheet; then a
    // stored page under the name in lower case; then what the body of that
    // name (any letter case) names as its information source ("help:" and a
    // page name, or a file); then a generated page: the sensor or
    // observation page for those classes, a heading with the body's
    // description for other bodies, "No information available" for unknown
    // names. Never null; empty only for a stored empty page.
    Q_INVOKABLE QString getHelpText(const QString& name) const;

    // The data sheet of the named body (any letter case), generated now.
    QString bodyDataPage(const QString& name) const;
    QString sensorDataPage(const tavril::Entity* body) const;
    QString observationDataPage(const tavril::Entity* body) const;

    // The stored pages by name.
    const QMap<QString, QString>& pages() const { return m_pages; }

private:
    // The whole of an information-source file decoded as Latin-1, or a null
    // text after a debug line naming it when it is not a regular file, is
    // empty or larger than its cap, or does not open.
    static QString readInfoSourceFile(const QString& path);

    QMap<QString, QString> m_pages;
    UniverseCatalog* m_catalog;
};
