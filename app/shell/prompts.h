#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

// The questions and notices the shell puts to the user in modal dialogs. All
// of them go through the current instance, so tests can answer them without
// a dialog opening.
class Prompts {
public:
    virtual ~Prompts();

    // A warning box with one OK button; the parent may be null.
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // An information box with one OK button showing the text as plain text.
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // A file dialog choosing a file to open; an empty text when cancelled.
    virtual QString openFileName(
        QWidget* parent, const QString& caption, const QString& directory, const QString& filter);
    // A file dialog choosing a file to save to; an empty text when cancelled.
    // The dialog adds the default suffix (without its dot; none when empty)
    // to a name typed without one, before it asks about replacing a file.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
        const QString& filter, const QString& defaultSuffix);
    // The "Catalog Loader Message Log" dialog showing the log as plain text.
    virtual void catalogMessageLog(QWidget* parent, const QString& log);
    // Runs the dialog modally (QDialog::exec) and returns its result code.
    virtual int runDialog(QDialog* dialog);
    // The colour chooser opened on the initial colour; an invalid colour when
    // the user cancels.
    virtual QColor color(const QColor& initial, QWidget* parent, const QString& title);

    // The instance in use: the dialogs above unless replaced.
    static Prompts* current();
    // Replaces the instance in use (not owned; null restores the dialogs).
    static void setCurrent(Prompts* prompts);
};
