#include "service/request.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcService, "vt.service")

namespace vt {

namespace {

// Field names only: values (passwords among them) never reach the console.
QString fieldNames(const FormFields& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const auto& field : fields)
        names << field.first;
    return names.join(QLatin1String(", "));
}

QByteArray formBody(const FormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}

QByteArray contentTypeOf(const QNetworkReply* reply)
{
    return reply->rawHeader("Content-Type");
}

// The media type of a Content-Type value, lower case, without parameters.
QByteArray mediaType(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

// The charset parameter of a Content-Type value, without quotes; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        const qsizetype equals = param.indexOf('=');
        if (equals < 0 || param.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value;
    }
    return {};
}

// A reply that carries an HTTP status: the server answered, whatever the status says.
bool answeredWithStatus(const QNetworkReply* reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return true;
    // The errors Qt derives from a 4xx or 5xx status, as opposed to transport failures.
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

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

// Decodes a form reply by its declared charset; Latin-1 when none is declared or the declared
// one is unknown. Fails when the declared charset reports bytes it cannot decode.
ServiceReply decodeFormReply(const QByteArray& body, const QByteArray& contentType)
{
    ServiceReply result;
    const QByteArray charset = charsetOf(contentType);
    QStringDecoder decoder;
    if (!charset.isEmpty())
        decoder = QStringDecoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        result.status = ServiceReply::Status::Failed;
        result.error =
            QStringLiteral("The reply cannot be decoded as %1").arg(QString::fromLatin1(charset));
        return result;
    }
    result.status = ServiceReply::Status::Ok;
    result.text = std::move(text);
    return result;
}

// A JSON value as text: a string is its value, anything else its compact JSON text.
QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // "[...]" around the value.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

bool isJsonType(const QByteArray& contentType)
{
    const QByteArray type = mediaType(contentType);
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

// The upload reply: UTF-8 whatever the declared charset; a JSON reply turned back into text.
QString uploadReplyText(const QByteArray& body, const QByteArray& contentType)
{
    const QString text = QString::fromUtf8(body);
    if (!isJsonType(contentType))
        return text;
    // Wrapping in an array lets a bare number or string through the document parser.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return text;
    return jsonText(document.array().at(0));
}

QByteArray quotedParameter(QString value)
{
    value.replace(QLatin1Char('"'), QLatin1String("%22"));
    value.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    value.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return '"' + value.toUtf8() + '"';
}

// A boundary of the same form as Qt's own multipart writer uses: 24 random bytes in Base64.
QByteArray multipartBoundary()
{
    quint32 random[6];
    QRandomGenerator::global()->fillRange(random);
    return "boundary_.oOo._" +
           QByteArray(reinterpret_cast<const char*>(random), sizeof random).toBase64();
}

// The delimiter line and the header lines that open a part.
QByteArray partHead(const QByteArray& boundary, const QList<QByteArray>& headers)
{
    QByteArray head = "--" + boundary + "\r\n";
    for (const QByteArray& header : headers)
        head += header + "\r\n";
    return head + "\r\n";
}

// A request body that can be read once: bytes, optionally followed by a file and more bytes.
//
// When a connection breaks after the request has gone out, Qt's HTTP layer starts the body over
// and sends the request again on a new connection, POST included. It starts over through reset();
// this body refuses that once any of it has been read (an empty body: always), so the reply fails
// with ContentReSendError instead and each request reaches the service at most once. Random
// access (a known size) keeps Qt from copying the body into a buffer of its own first.
class OnceBody : public QIODevice {
public:
    explicit OnceBody(QByteArray head, std::unique_ptr<QIODevice> file = {}, QByteArray tail = {})
        : head_(std::move(head))
        , file_(std::move(file))
        , fileSize_(file_ ? file_->size() : 0)
        , tail_(std::move(tail))
    {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return head_.size() + fileSize_ + tail_.size(); }
    bool reset() override { return !started_ && size() > 0 && QIODevice::reset(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        started_ = true;
        qint64 done = 0;
        while (done < maxSize && offset_ < size()) {
            qint64 n = 0;
            if (offset_ < head_.size()) {
                n = std::min(maxSize - done, head_.size() - offset_);
                memcpy(data + done, head_.constData() + offset_, size_t(n));
            } else if (offset_ < head_.size() + fileSize_) {
                n = file_->read(data + done,
                                std::min(maxSize - done, head_.size() + fileSize_ - offset_));
                if (n <= 0) {
                    setErrorString(file_->errorString());
                    return done > 0 ? done : -1;
                }
            } else {
                const qint64 at = offset_ - head_.size() - fileSize_;
                n = std::min(maxSize - done, tail_.size() - at);
                memcpy(data + done, tail_.constData() + at, size_t(n));
            }
            done += n;
            offset_ += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    std::unique_ptr<QIODevice> file_;
    qint64 fileSize_;
    QByteArray tail_;
    qint64 offset_ = 0;
    bool started_ = false;
};

// The client's description of a failed exchange.
QString failureDescription(const QNetworkReply* reply)
{
    // The connection closed after the request went out, and the body refused to be sent again:
    // Qt gives no description of its own, so this is the one it gives a connection closed
    // before the reply.
    if (reply->error() == QNetworkReply::ContentReSendError &&
        !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return QCoreApplication::translate("QHttp", "Connection closed");
    return reply->errorString();
}

// Qt's description of a reply whose status it counts as a failure (400 and up). Qt's catalogues
// translate it, but Qt makes it in its HTTP thread from the text itself and never looks it up, so
// it reaches the worker in English whatever translation is installed. The same words are made
// here through the catalogue instead; any other description is Qt's own, already translated.
QString statusFailureDescription(const QNetworkReply* reply)
{
    const char* const text = "Error transferring %1 - server replied: %2";
    const QString address = reply->url().toString();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (reply->errorString() != QLatin1String(text).arg(address, phrase))
        return reply->errorString();
    return QCoreApplication::translate("QNetworkReply", text).arg(address, phrase);
}

// The common rules: decoded by the declared charset, status not examined.
ServiceReply formReply(QNetworkReply* reply)
{
    if (!answeredWithStatus(reply)) {
        ServiceReply result;
        result.error = failureDescription(reply);
        return result;
    }
    return decodeFormReply(reply->readAll(), contentTypeOf(reply));
}

// The upload's rules: UTF-8 (JSON turned back into text), a status outside 200..299 fails.
ServiceReply uploadReply(QNetworkReply* reply)
{
    ServiceReply result;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (!answeredWithStatus(reply)) {
        result.error = failureDescription(reply);
    } else if (status < 200 || status > 299) {
        result.error =
            reply->error() != QNetworkReply::NoError
                ? statusFailureDescription(reply)
                : QStringLiteral("The server replied with status %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        result.status = ServiceReply::Status::Ok;
        result.text = uploadReplyText(reply->readAll(), contentTypeOf(reply));
    }
    return result;
}

} // namespace

QString ServiceReply::shownText() const
{
    switch (status) {
    case Status::Ok:
        return text;
    case Status::TimedOut:
        return kConnectionTimeout;
    case Status::Failed:
        break;
    }
    return kHttpConnectionError;
}

std::shared_ptr<bool> boundReplySize(QNetworkReply* reply)
{
    auto tooLarge = std::make_shared<bool>(false);
    // Past its read buffer Qt stops reading from the connection, so memory stays flat while an
    // oversized body streams in, until the abort below. Qt's HTTP thread hands the body over in
    // pieces of up to 128 KiB and stops up to one piece short of the buffer's size: a buffer of
    // exactly the bound could stop at the bound, and the reply would wait forever. With a MiB
    // more, an oversized reply always brings more than the bound.
    //
    // Qt reads in a thread of its own and hands the size over only to a request that thread has
    // already taken: a size set before is lost, and the body is read as fast as it comes. A
    // request with a body starts from the event loop (a call Qt queues when the reply is made),
    // so the size is set again by a call queued after that one; a request without a body has
    // started already, and the first call serves.
    const auto limit = [reply] { reply->setReadBufferSize(kMaxReplyBytes + 1024 * 1024); };
    limit();
    QMetaObject::invokeMethod(reply, limit, Qt::QueuedConnection);
    auto check = [reply, tooLarge](qint64 size) {
        if (size > kMaxReplyBytes && !*tooLarge) {
            *tooLarge = true;
            qCDebug(lcService).noquote() << "Reply larger than" << kMaxReplyBytes << "bytes";
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            check(length.toLongLong());
    });
    // Nothing reads the reply before it ends, so what it holds is all it has brought. readyRead
    // comes once Qt has handed over what its thread read so far (while more keeps coming, Qt
    // holds readyRead back: the read buffer is what stops it); downloadProgress only every so
    // often, and a fast connection brings far more than the bound in between.
    QObject::connect(reply, &QIODevice::readyRead, reply,
                     [reply, check] { check(reply->bytesAvailable()); });
    return tooLarge;
}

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

    const QByteArray boundary = multipartBoundary();
    QByteArray head;
    for (const auto& [name, value] : parts) {
        head +=
            partHead(boundary, {"Content-Disposition: form-data; name=" + quotedParameter(name)});
        head += value.toUtf8() + "\r\n";
    }
    const QString fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    head += partHead(boundary, {"Content-Disposition: form-data; name=\"file\"; filename=" +
                                    quotedParameter(fileName),
                                "Content-Type: application/octet-stream"});
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";

    QNetworkRequest request(scriptUrl(base_, script.file));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=\"" + boundary + '"'));
    request.setRawHeader("MIME-Version", "1.0");
    auto* body = new OnceBody(head, std::move(copy), tail);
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

QStringList splitFields(const QString& reply)
{
    return reply.split(QLatin1String("##"), Qt::KeepEmptyParts);
}

QString positionText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buffer[400];
    const bool tiny = value != 0.0 && std::fabs(value) < 1e-6;
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      tiny ? std::chars_format::scientific : std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (tiny) {
        // "1.5e-07" -> "1.5e-7": no "+", no leading zeros in the exponent.
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        QString sign;
        if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
            if (exponent.startsWith(QLatin1Char('-')))
                sign = QStringLiteral("-");
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        return mantissa + QLatin1Char('e') + sign + exponent;
    }
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

namespace service {

Failure exchangeFailure(const ServiceReply& reply)
{
    Failure failure;
    failure.text = reply.shownText();
    failure.timedOut = reply.status == ServiceReply::Status::TimedOut;
    failure.description = reply.error;
    return failure;
}

Failure unusableReply(const ServiceReply& reply, QString description)
{
    Failure failure;
    failure.text = kHttpConnectionError;
    failure.description = std::move(description);
    failure.received = reply.text;
    return failure;
}

} // namespace service

} // namespace vt
