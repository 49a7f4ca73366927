#include "service/serviceclient.h"

#include "service/oncebody.h"
#include "service/replyrules.h"
#include "service/request.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>
#include <utility>

namespace vt {

namespace {

// Delivers `reply` to `done` from the event loop, while `receiver` is alive. The call is queued so
// that a callback may delete anything, the client included, without pulling the network reply
// out from under the code that emitted its signal.
template <typename Reply, typename Callback>
void deliver(QObject* receiver, Callback done, Reply reply)
{
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver, [done = std::move(done), reply = std::move(reply)] { done(reply); },
        Qt::QueuedConnection);
}

} // namespace

QUrl scriptUrl(const QUrl& base, const QString& script)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String("/velmorateam/php/") + script);
    return url;
}

ServiceClient::ServiceClient(QNetworkAccessManager* network, QUrl base,
                             std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , base_(std::move(base))
    , timeout_(timeout)
    , network_(network)
{
}

ServiceClient::ServiceClient(QUrl base, std::chrono::milliseconds timeout, QObject* parent)
    : ServiceClient(nullptr, std::move(base), timeout, parent)
{
}

QNetworkAccessManager* ServiceClient::network()
{
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return network_;
}

ServiceClient::~ServiceClient()
{
    // The replies belong to the network access manager, which may outlive this client: each is
    // aborted (which also closes its connection) without reaching its callback.
    const QList<QNetworkReply*> pending = std::exchange(pending_, {});
    for (QNetworkReply* reply : pending) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

std::unique_ptr<ServiceClient> ServiceClient::withOwnConnection() const
{
    return std::make_unique<ServiceClient>(base_, timeout_);
}

void ServiceClient::request(const Script& script, const FormFields& fields, QObject* context,
                            std::function<void(const ServiceReply&)> done)
{
    QNetworkRequest request(scriptUrl(base_, script.file));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    qCDebug(lcService).noquote() << "POST" << script.file << "fields:" << fieldNames(fields);

    auto* body = new OnceBody(formBody(fields));
    QNetworkReply* reply = network()->post(request, body);
    body->setParent(reply);
    send(script, reply, ReplyRules::Form, context, std::move(done));
}

void ServiceClient::upload(const Script& script, const FormFields& parts, const QString& filePath,
                           QObject* context, std::function<void(const ServiceReply&)> done)
{
    qCDebug(lcService).noquote() << "POST multipart" << script.file << "parts:" << fieldNames(parts)
                                 << "+ file";

    // The part streams a private copy of the file, so the file itself may be replaced (the next
    // photo bears the same name) while a slow upload is still under way.
    QFile source(filePath);
    auto copy = std::make_unique<QTemporaryFile>();
    QString error;
    if (!source.open(QIODevice::ReadOnly))
        error = source.errorString();
    else if (!copy->open() || copy->write(source.readAll()) != source.size() || !copy->seek(0))
        error = copy->errorString();
    if (!error.isEmpty()) {
        ServiceReply result;
        result.status = ServiceReply::Status::Failed;
        result.error = error;
        qCDebug(lcService).noquote() << script.file << "failed:" << result.error;
        deliver(context ? context : this, std::move(done), std::move(result));
        return;
    }

    const QString fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    MultipartBody multipart = multipartBody(parts, fileName, std::move(copy));
    QNetworkRequest request(scriptUrl(base_, script.file));
    request.setHeader(QNetworkRequest::ContentTypeHeader, multipart.contentType);
    request.setRawHeader("MIME-Version", "1.0");
    OnceBody* body = multipart.body.release();
    QNetworkReply* reply = network()->post(request, body);
    body->setParent(reply);
    send(script, reply, ReplyRules::Upload, context, std::move(done));
}

void ServiceClient::send(const Script& script, QNetworkReply* reply, ReplyRules rules,
                         QObject* context, std::function<void(const ServiceReply&)> done)
{
    pending_.append(reply);
    QPointer<QObject> receiver = context ? context : this;
    auto timedOut = std::make_shared<bool>(false);
    const std::shared_ptr<bool> tooLarge = boundReplySize(reply);

    QTimer* timer = nullptr;
    if (script.limit == TimeLimit::Client) {
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may end 5% early
        connect(timer, &QTimer::timeout, this, [reply, timedOut] {
            *timedOut = true;
            reply->abort(); // finishes the reply and closes its connection
        });
        timer->start(timeout_);
    }

    // Only this client's own connections to the reply are undone when it finishes: Qt's own
    // (the abort that closes the connection among them) stay until the reply is deleted.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, timer, rules, receiver, timedOut, tooLarge, script = script.file,
             done = std::move(done)] {
                if (timer)
                    timer->stop();
                pending_.removeOne(reply);
                reply->disconnect(this);
                reply->deleteLater();
                ServiceReply result;
                if (*timedOut) {
                    result.status = ServiceReply::Status::TimedOut;
                    result.error = kConnectionTimeout;
                } else if (*tooLarge) {
                    result.error = kHttpConnectionError;
                } else {
                    result = rules == ReplyRules::Form ? formReply(reply) : uploadReply(reply);
                }
                if (!result.ok())
                    qCDebug(lcService).noquote() << script << "failed:" << result.error;
                deliver(receiver.data(), done, std::move(result));
            });
}

} // namespace vt
