#pragma once
// The one client through which the terminal talks to the service (request.h tells how a script
// is called through it).
#include "service/formencoding.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vt {

struct Script;       // request.h
struct ServiceReply; // request.h

// Requests to the service scripts: form-encoded POSTs, and multipart uploads with one file.
//
// Every callback runs on the UI thread, at most once, from the event loop (never inside the call
// that started the request), and only while `context` is alive; a reply that arrives after the
// context is gone is dropped. A null context ties the callback to the client instead. Destroying
// the client aborts its pending requests and drops their callbacks.
//
// Each request goes out at most once: when the connection breaks after the request has started
// to go out, the request fails (forms: "Http Connection Error") instead of being sent again, and
// the caller may try again.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    // Requests go through `network`, which belongs to the caller and outlives the client.
    ServiceClient(QNetworkAccessManager* network, QUrl base, std::chrono::milliseconds timeout,
                  QObject* parent = nullptr);
    // A client with a connection of its own: it owns its network access manager, made when the
    // client is first used (Qt Network is not set up for a client that has sent nothing yet).
    ServiceClient(QUrl base, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~ServiceClient() override;

    // A new client with the same address and time limit and a connection of its own, for an
    // exchange that must not share connections with the others (the record upload).
    std::unique_ptr<ServiceClient> withOwnConnection() const;

    const QUrl& baseUrl() const { return base_; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    QNetworkAccessManager* network();

    // A form POST by the common rules: reply decoded by its declared charset (Latin-1 when none
    // or unknown), status not examined; a time-out reports "Connection Timeout", any other
    // failure (a body that cannot be decoded included) fails with the client's description.
    // The script's time limit applies to the whole exchange.
    void request(const Script& script, const FormFields& fields, QObject* context,
                 std::function<void(const ServiceReply&)> done);

    // A multipart POST: text parts in order, then a "file" part (application/octet-stream)
    // streamed from a private copy of filePath (the file itself may be replaced meanwhile),
    // named after the text after its last "/". The reply is read as UTF-8 (a JSON reply turned
    // back into text); a status outside 200..299 is a failure with the client's description. A
    // file that cannot be read fails with the file system's description and sends nothing.
    void upload(const Script& script, const FormFields& parts, const QString& filePath,
                QObject* context, std::function<void(const ServiceReply&)> done);

private:
    enum class ReplyRules { Form, Upload };
    void send(const Script& script, QNetworkReply* reply, ReplyRules rules, QObject* context,
              std::function<void(const ServiceReply&)> done);

    QUrl base_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager* network_;
    QList<QNetworkReply*> pending_;
};

} // namespace vt
