#pragma once

#include "backoff.h"
#include "database.h"
#include "requestbody.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace vtserver {

struct ServiceOptions {
    // Text replies encoded Latin-1 without a declared charset (default: UTF-8, declared).
    bool latin1 = false;
    // Larger request bodies are refused.
    qint64 maxBodyBytes = 10 * 1024 * 1024;
    // Connections quiet for this long are closed (see ConnectionLimits).
    int idleTimeoutMs = 10'000;
    // At most this many connections at a time.
    int maxConnections = 32;
    // Base of the wait imposed on password checks from an address that keeps giving wrong
    // passwords (see BackOff); 0 turns it off.
    qint64 backOffMs = 500;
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
    QUrl baseUrl() const { return m_baseUrl; }

private:
    // A parsed request: its text fields and, for a multipart body, a part named "file".
    struct Incoming {
        FormFields fields;
        std::optional<MultipartPart> file;
        QString base; // scheme and host the client used, for addresses in replies
    };
    // A script's reply, and whether it refused a password.
    struct Answer {
        QHttpServerResponse response;
        bool refused = false;
    };
    using Handler = std::function<Answer(const Incoming&)>;
    struct Script {
        QStringList fields; // expected, in order
        bool checksPassword = true;
        Handler handler;
    };
    struct PendingCheck;

    void addScript(const QString& name, Script script);
    void dispatch(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                  const std::shared_ptr<const Script>& script);
    void checkLater(std::shared_ptr<PendingCheck> check);
    QHttpServerResponse answer(const PendingCheck& check);
    qint64 now() const { return m_clock.elapsed(); }

    Answer ingresar(const Incoming& in);
    Answer salir(const Incoming& in);
    Answer confirmarTrabajador(const Incoming& in);
    Answer subirMedia(const Incoming& in);
    Answer avisero(const Incoming& in);
    Answer datosPerfil(const Incoming& in);
    Answer registros(const Incoming& in);

    QHttpServerResponse
    text(const QString& body,
         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) const;
    QHttpServerResponse json(const QJsonDocument& document) const;
    QByteArray encode(const QString& text) const;
    QString baseFor(const QHttpServerRequest& request) const;
    static QString withBase(const QString& value, const QString& base);

    Database& m_db;
    ServiceOptions m_options;
    QUrl m_baseUrl;
    QHash<QString, QByteArray> m_images;
    BackOff m_backOff;
    QElapsedTimer m_clock;
    // Password checks waiting for their turn, per address (BackOff::keyOf); shared with the
    // waiting checks, which may end after the service.
    std::shared_ptr<QHash<QString, int>> m_waiting;
    // Declared last so that its connections, and the checks waiting on them, go first.
    QHttpServer m_server;
};

} // namespace vtserver
