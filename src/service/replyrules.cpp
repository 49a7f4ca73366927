#include "service/replyrules.h"

#include "service/contenttype.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcService, "vt.service")

namespace vt {

namespace {

QByteArray contentTypeOf(const QNetworkReply* reply)
{
    return reply->rawHeader("Content-Type");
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

// The description of a reply whose status the upload counts as a failure (outside 200-299).
// For 400 and up Qt describes it itself; its catalogues translate the text, but Qt makes it in
// its HTTP thread from the text itself and never looks it up, so it reaches the worker in English
// whatever translation is installed. The same words are made here through the catalogue instead,
// also for the statuses Qt does not count as failures (1xx, 3xx); any other description of Qt's
// is its own, already translated.
QString statusFailureDescription(const QNetworkReply* reply)
{
    const char* const text = "Error transferring %1 - server replied: %2";
    const QString address = reply->url().toString();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (reply->error() != QNetworkReply::NoError &&
        reply->errorString() != QLatin1String(text).arg(address, phrase))
        return reply->errorString();
    return QCoreApplication::translate("QNetworkReply", text).arg(address, phrase);
}

} // namespace

ServiceReply formReply(QNetworkReply* reply)
{
    if (!answeredWithStatus(reply)) {
        ServiceReply result;
        result.error = failureDescription(reply);
        return result;
    }
    return decodeFormReply(reply->readAll(), contentTypeOf(reply));
}

ServiceReply uploadReply(QNetworkReply* reply)
{
    ServiceReply result;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (!answeredWithStatus(reply)) {
        result.error = failureDescription(reply);
    } else if (status < 200 || status > 299) {
        result.error = statusFailureDescription(reply);
    } else {
        result.status = ServiceReply::Status::Ok;
        result.text = uploadReplyText(reply->readAll(), contentTypeOf(reply));
    }
    return result;
}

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

QStringList splitFields(const QString& reply)
{
    return reply.split(QLatin1String("##"), Qt::KeepEmptyParts);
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
