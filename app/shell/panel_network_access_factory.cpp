#include "app/shell/panel_network_access_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QTimer>

namespace {

// A reply that fails without touching the network; it reports its error from
// the event loop, as a real reply does.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        // Opening clears the error text, so it comes first.
        QNetworkReply::open(QIODevice::ReadOnly);
        setError(ContentAccessDenied, refusal(request.url()));
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(error());
            emit finished();
        });
    }

    static QString refusal(const QUrl& url)
    {
        return QStringLiteral("Not loaded: %1 (the panels load only the program's own files)")
            .arg(url.toDisplayString());
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class PanelNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        const QString scheme = request.url().scheme().toLower();
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file"))
            return QNetworkAccessManager::createRequest(operation, request, data);
        return new RefusedReply(operation, request, this);
    }
};

} // namespace

QNetworkAccessManager* PanelNetworkAccessFactory::create(QObject* parent)
{
    return new PanelNetworkAccessManager(parent);
}

void PanelNetworkAccessFactory::install(QQmlEngine* engine)
{
    // The engine keeps the factory without owning it: one for the process, never destroyed.
    static PanelNetworkAccessFactory* const factory = new PanelNetworkAccessFactory;
    engine->setNetworkAccessManagerFactory(factory);
}
