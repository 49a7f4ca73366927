#pragma once

#include "database.h"
#include "requestbody.h"

#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

namespace vtserver {

struct ServiceOptions {
    // Text replies encoded Latin-1 without a declared charset (default: UTF-8, declared).
    bool latin1 = false;
};

// The HTTP side of the local service: one handler per script under /velmorateam/php/, the
// generated images under /imagenes/ and the privacy page.
class Service : public QObject {
    Q_OBJECT
public:
    Service(Database& db, ServiceOptions options, QObject* parent = nullptr);

    // Starts listening; the port in use, 0 on failure.
    quint16 listen(const QHostAddress& address, quint16 port);
    // "http://<address>:<port>" of the listening socket.
    QUrl baseUrl() const { return baseUrl_; }

private:
    // A parsed request: its text fields and, for a multipart body, a part named "file".
    struct Incoming {
        FormFields fields;
        std::optional<MultipartPart> file;
        QString base; // scheme and host the client used, for addresses in replies
    };
    using Handler = QHttpServerResponse (Service::*)(const Incoming&);

    void addScript(const QString& name, const QStringList& fields, Handler handler);
    QHttpServerResponse dispatch(const QHttpServerRequest& request, const QStringList& expected,
                                 Handler handler);

    QHttpServerResponse ingresar(const Incoming& in);
    QHttpServerResponse salir(const Incoming& in);
    QHttpServerResponse confirmarTrabajador(const Incoming& in);
    QHttpServerResponse subirMedia(const Incoming& in);
    QHttpServerResponse avisero(const Incoming& in);
    QHttpServerResponse datosPerfil(const Incoming& in);
    QHttpServerResponse registros(const Incoming& in);

    QHttpServerResponse
    text(const QString& body,
         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) const;
    QHttpServerResponse json(const QJsonDocument& document) const;
    QByteArray encode(const QString& text) const;
    QString baseFor(const QHttpServerRequest& request) const;
    static QString withBase(const QString& value, const QString& base);

    Database& db_;
    ServiceOptions options_;
    QUrl baseUrl_;
    QHash<QString, QByteArray> images_;
    QHttpServer server_;
};

} // namespace vtserver
