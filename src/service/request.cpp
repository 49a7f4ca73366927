#include "service/request.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <memory>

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

QString quotedParameter(QString value)
{
    value.replace(QLatin1Char('"'), QLatin1String("%22"));
    value.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    value.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return QLatin1Char('"') + value + QLatin1Char('"');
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

QUrl scriptUrl(const QUrl& base, const QString& script)
{
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String("/velmorateam/php/") + script);
    return url;
}

ServiceClient::ServiceClient(QUrl base, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , base_(std::move(base))
    , timeout_(timeout)
    , network_(new QNetworkAccessManager(this))
{
}

ServiceClient::~ServiceClient() = default;

void ServiceClient::post(const QString& script, const FormFields& fields, QObject* context,
                         std::function<void(const QString&)> done)
{
    request(script, fields, Options{}, context,
            [done = std::move(done)](const ServiceReply& reply) { done(reply.shownText()); });
}

void ServiceClient::request(const QString& script, const FormFields& fields, Options options,
                            QObject* context, std::function<void(const ServiceReply&)> done)
{
    QNetworkRequest request(scriptUrl(base_, script));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    qCDebug(lcService).noquote() << "POST" << script << "fields:" << fieldNames(fields);

    QNetworkReply* reply = network_->post(request, formBody(fields));
    QPointer<QObject> receiver = context ? context : this;
    auto timedOut = std::make_shared<bool>(false);

    QTimer* timer = nullptr;
    if (options.timeLimit) {
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may end 5% early
        connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        timer->start(timeout_);
    }

    connect(reply, &QNetworkReply::finished, reply,
            [reply, timer, receiver, timedOut, script, done = std::move(done)] {
                if (timer)
                    timer->stop();
                reply->disconnect();
                reply->deleteLater();
                ServiceReply result;
                if (*timedOut) {
                    result.status = ServiceReply::Status::TimedOut;
                    result.error = kConnectionTimeout;
                } else if (!answeredWithStatus(reply)) {
                    result.status = ServiceReply::Status::Failed;
                    result.error = reply->errorString();
                } else {
                    result = decodeFormReply(reply->readAll(), contentTypeOf(reply));
                }
                if (!result.ok())
                    qCDebug(lcService).noquote() << script << "failed:" << result.error;
                deliver(receiver.data(), done, std::move(result));
            });
}

UploadClient::UploadClient(QUrl base, QObject* parent)
    : QObject(parent)
    , base_(std::move(base))
    , network_(new QNetworkAccessManager(this))
{
}

UploadClient::~UploadClient() = default;

void UploadClient::upload(const QString& script, const FormFields& parts, const QString& filePath,
                          QObject* context, std::function<void(const ServiceReply&)> done)
{
    QObject* receiver = context ? context : this;
    qCDebug(lcService).noquote() << "POST multipart" << script << "parts:" << fieldNames(parts)
                                 << "+ file";

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The part streams a private copy of the file, so the file itself may be replaced (the next
    // photo bears the same name) while a slow upload is still under way.
    QFile source(filePath);
    auto* file = new QTemporaryFile(multiPart);
    QString error;
    if (!source.open(QIODevice::ReadOnly))
        error = source.errorString();
    else if (!file->open() || file->write(source.readAll()) != source.size() || !file->seek(0))
        error = file->errorString();
    if (!error.isEmpty()) {
        ServiceReply result;
        result.status = ServiceReply::Status::Failed;
        result.error = error;
        delete multiPart;
        qCDebug(lcService).noquote() << script << "failed:" << result.error;
        deliver(receiver, std::move(done), std::move(result));
        return;
    }

    for (const auto& [name, value] : parts) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QString(QLatin1String("form-data; name=") + quotedParameter(name)));
        part.setBody(value.toUtf8());
        multiPart->append(part);
    }

    const QString fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    QHttpPart filePart;
    filePart.setHeader(
        QNetworkRequest::ContentDispositionHeader,
        QString(QLatin1String("form-data; name=\"file\"; filename=") + quotedParameter(fileName)));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader,
                       QByteArrayLiteral("application/octet-stream"));
    // Streamed from disk: the multipart device reads it in pieces and knows its size.
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    QNetworkReply* reply = network_->post(QNetworkRequest(scriptUrl(base_, script)), multiPart);
    multiPart->setParent(reply);

    QPointer<QObject> guard = receiver;
    connect(reply, &QNetworkReply::finished, reply, [reply, guard, script, done = std::move(done)] {
        reply->disconnect();
        reply->deleteLater();
        ServiceReply result;
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        if (!answeredWithStatus(reply)) {
            result.status = ServiceReply::Status::Failed;
            result.error = reply->errorString();
        } else if (status < 200 || status > 299) {
            result.status = ServiceReply::Status::Failed;
            result.error =
                reply->error() != QNetworkReply::NoError
                    ? reply->errorString()
                    : QStringLiteral("The server replied with status %1 %2")
                          .arg(status)
                          .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                   .toString());
        } else {
            result.status = ServiceReply::Status::Ok;
            result.text = uploadReplyText(reply->readAll(), contentTypeOf(reply));
        }
        if (!result.ok())
            qCDebug(lcService).noquote() << script << "failed:" << result.error;
        deliver(guard.data(), done, std::move(result));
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

} // namespace vt
