#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class Orrelis;
class Prompts;
class QQmlEngine;

// What the panel tests get besides the program's own bridges: the data
// directory's files and the reference counts of the bodies the handles hold.
class PanelTestData : public QObject {
    Q_OBJECT
public:
    PanelTestData(Orrelis* window, const QString& dataDirectory);

    // The absolute path of a file of the test data directory.
    Q_INVOKABLE QString dataPath(const QString& fileName) const;
    // The references held on the catalog's body of exactly this name; -1 when
    // the catalog has none.
    Q_INVOKABLE int useCount(const QString& bodyName) const;
    // The root-context property of that name in the program's own panels.
    Q_INVOKABLE QObject* panelsProperty(const QString& name) const;
    // Whether the globe of the handle's body holds a visible layer of that name.
    Q_INVOKABLE bool hasVisibleLayer(QObject* body, const QString& layerName) const;
    // Loads the catalog file as File > Open Catalog does once a file is chosen.
    Q_INVOKABLE void openCatalog(const QString& fileName);
    // Triggers the main window's menu entry of that text (without its "&");
    // false when the menus have no enabled entry of that text.
    Q_INVOKABLE bool triggerMenuEntry(const QString& text);

private:
    Orrelis* m_window = nullptr;
    QString m_dataDirectory;
};

// Gives every test document's engine the program's bridges: a main window
// started on a small data directory (copied from the tests' "data" folder),
// its catalogs loaded, with the context properties "universeView",
// "universeCatalog", "orrelApp" and "helpCatalog" as the panels see them, and
// "testData". Warnings of the QML engines are counted; any fails the run.
class PanelTestSetup : public QObject {
    Q_OBJECT
public:
    // Before the application exists: the program's names and user
    // directories of its own, with the settings file the tests expect.
    explicit PanelTestSetup(const QString& sourceDataDirectory);
    ~PanelTestSetup() override;

    int qmlWarningCount() const;

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    // The main window, once, after its first-frame load.
    bool startProgram();

    QTemporaryDir m_scratch;
    QString m_sourceDataDirectory;
    std::unique_ptr<Prompts> m_prompts;
    Orrelis* m_window = nullptr;
    PanelTestData* m_testData = nullptr;
    bool m_startFailed = false;
};
