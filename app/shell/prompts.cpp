/*
 * Shows the shell's notices and choosers with Qt's modal dialogs, and keeps track of which Prompts
 * object stands in for them. The built-in methods return only once the user has closed the dialog.
 * Callers go through current(), which looks up the shared pointer on each call, so a replacement
 * takes effect from the next call.
 */
#include "app/shell/prompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Returns a reference, so that setCurrent can assign through it.
Prompts*& replacedPrompts()
{
    static Prompts* prompts = nullptr;
    return prompts;
}

} // namespace

Prompts::~Prompts() = default;

void Prompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // By default a message box guesses the format, and a text containing tags could be rendered as
    // rich text instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Prompts::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& directory,
    const QString& filter, const QString& defaultSuffix)
{
    // A dialog object is needed because the static getSaveFileName takes no default suffix.
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void Prompts::catalogMessageLog(QWidget* parent, const QString& log)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Catalog Loader Message Log"));
    dialog.setMinimumSize(600, 300);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QObject::tr("Error and Warning Log:"), &dialog));
    auto* text = new QPlainTextEdit(log, &dialog);
    text->setReadOnly(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    // The button box only emits a signal; without this connection OK would not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

int Prompts::runDialog(QDialog* dialog)
{
    return dialog->exec();
}

QColor Prompts::color(const QColor& initial, QWidget* parent, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

Prompts* Prompts::current()
{
    static Prompts dialogs;
    Prompts* replaced = replacedPrompts();
    return replaced ? replaced : &dialogs;
}

void Prompts::setCurrent(Prompts* prompts)
{
    // Only the pointer is kept: set null before destroying the replacement, or current() would
    // return a dangling pointer.
    replacedPrompts() = prompts;
}
