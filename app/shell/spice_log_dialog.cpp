/*
 * Shows the text of a log device it does not own, rereading the whole of it on each refresh rather
 * than appending. The constructor builds the widgets and fetches the device, but the console
 * starts empty: openLog fills it and ties the device's bytesWritten signal to a refresh. closeLog
 * undoes that connection, and closing the window does not call it.
 */
#include "app/shell/spice_log_dialog.h"

#include "app/ephemeris/spice_error.h"
#include "app/shell/prompts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIODevice>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

SpiceLogDialog::SpiceLogDialog(QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
{
    setupForm();
    m_error = SpiceError::instance();
    m_logDevice = m_error->log();
    auto* closeShortcut = new QShortcut(QKeySequence(QStringLiteral("CTRL+W")), this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QDialog::close);
}

SpiceLogDialog::~SpiceLogDialog() = default;

void SpiceLogDialog::setupForm()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("SpiceLogDialog"));
    }
    resize(693, 428);
    setFocusPolicy(Qt::NoFocus);

    m_form->verticalLayout_3 = new QVBoxLayout(this);
    m_form->verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    m_form->verticalLayout_3->setContentsMargins(0, 20, 0, 8);

    m_form->console = new QTextBrowser(this);
    m_form->console->setObjectName(QStringLiteral("console"));
    m_form->verticalLayout_3->addWidget(m_form->console);

    m_form->horizontalLayout_2 = new QHBoxLayout();
    m_form->horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    m_form->horizontalLayout_2->getContentsMargins(&left, &top, &right, &bottom);
    // The row keeps only its default bottom margin. The expanding spacer added next takes the
    // spare width and pushes the button to the end of the row.
    m_form->horizontalLayout_2->setContentsMargins(0, 0, 0, bottom);
    m_form->horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_form->pushButton = new QPushButton(this);
    m_form->pushButton->setObjectName(QStringLiteral("pushButton"));
    QSizePolicy buttonPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buttonPolicy.setHorizontalStretch(0);
    buttonPolicy.setVerticalStretch(0);
    buttonPolicy.setHeightForWidth(m_form->pushButton->sizePolicy().hasHeightForWidth());
    m_form->pushButton->setSizePolicy(buttonPolicy);
    m_form->pushButton->setMinimumSize(150, 32);
    m_form->horizontalLayout_2->addWidget(m_form->pushButton);
    m_form->verticalLayout_3->addLayout(m_form->horizontalLayout_2);

    setWindowTitle(QCoreApplication::translate("SpiceLogDialog", "Spice Error Log (100 message max)"));
    m_form->pushButton->setText(QCoreApplication::translate("SpiceLogDialog", "Clear"));

    // Connects the button's clicked signal to on_pushButton_clicked by the object name
    // "pushButton". This has to come after the children are named, and renaming only the button or
    // only the slot would leave Clear without effect.
    QMetaObject::connectSlotsByName(this);
}

QTextBrowser* SpiceLogDialog::console() const
{
    return m_form->console;
}

QString SpiceLogDialog::readLog()
{
    if (!m_logDevice->open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString text = QString::fromUtf8(m_logDevice->readAll());
    m_logDevice->close();
    // Callers take a null string as failure, so a log without text has to come back empty but not
    // null; otherwise a cleared log would leave its old text on the console.
    return text.isNull() ? QStringLiteral("") : text;
}

void SpiceLogDialog::refreshDialog()
{
    const QString text = readLog();
    // When the log cannot be opened, the console keeps its last text.
    if (!text.isNull()) {
        m_form->console->setPlainText(text);
    }
}

void SpiceLogDialog::onSpiceLogFileChanged()
{
    refreshDialog();
}

void SpiceLogDialog::on_pushButton_clicked()
{
    m_error->clearLog();
    // Refreshes directly, without relying on a bytesWritten signal for the clearing.
    refreshDialog();
}

bool SpiceLogDialog::openLog()
{
    const QString text = readLog();
    if (text.isNull()) {
        Prompts::current()->information(nullptr, QStringLiteral("info"), m_logDevice->errorString());
        return false;
    }
    m_form->console->setPlainText(text);
    // UniqueConnection keeps a repeated openLog without a closeLog between from adding another
    // refresh for each write.
    connect(m_logDevice, &QIODevice::bytesWritten, this, &SpiceLogDialog::onSpiceLogFileChanged, Qt::UniqueConnection);
    return true;
}

void SpiceLogDialog::closeLog()
{
    disconnect(m_logDevice, &QIODevice::bytesWritten, this, &SpiceLogDialog::onSpiceLogFileChanged);
}
