#pragma once

#include <QDialog>

#include <memory>

class QIODevice;
class QHBoxLayout;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class SpiceError;

// Shows the SPICE error log as plain text (reports quote kernel and body
// names from catalogs), follows it while open and clears it on request.
class SpiceLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpiceLogDialog(QWidget* parent = nullptr);
    ~SpiceLogDialog() override;

    // Reads the log into the console and follows it from now on; false,
    // after the "info" box with the device's error, when it cannot be read.
    bool openLog();
    // Stops following the log.
    void closeLog();

    QTextBrowser* console() const;

public slots:
    void onSpiceLogFileChanged();
    void on_pushButton_clicked();
    void refreshDialog();

private:
    struct Form {
        QVBoxLayout* verticalLayout_3 = nullptr;
        QTextBrowser* console = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        QPushButton* pushButton = nullptr;
    };

    void setupForm();
    // The whole log as text, or a null string when it cannot be opened.
    QString readLog();

    std::unique_ptr<Form> m_form;
    SpiceError* m_error = nullptr;
    QIODevice* m_logDevice = nullptr;
};
