#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace vt {

// Ordered form fields: the order is visible on the wire.
using FormFields = QList<QPair<QString, QString>>;

inline const QString kConnectionTimeout = QStringLiteral("Connection Timeout");
inline const QString kHttpConnectionError = QStringLiteral("Http Connection Error");

// How one exchange ended.
struct ServiceReply {
    enum class Status { Ok, TimedOut, Failed };
    Status status = Status::Failed;
    QString text;  // decoded body when Ok
    QString error; // the client's own description of the failure otherwise ("Connection
                   // Timeout" for a time-out); never holds field values

    bool ok() const { return status == Status::Ok; }
    // The text a caller shows: the body, "Connection Timeout" or "Http Connection Error".
    QString shownText() const;
};

// Address rule: base + "/velmorateam/php/" + script.
QUrl scriptUrl(const QUrl& base, const QString& script);

// Form-encoded POST requests to the service scripts. Every callback runs on the UI thread, at
// most once, from the event loop (never inside the call that started the request), and only while
// `context` is alive; a reply that arrives after the context is gone is dropped. A null context
// ties the callback to the client instead. Destroying the client drops its pending callbacks.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool timeLimit = true; // the whole exchange is limited to timeout(); false: no limit
    };

    ServiceClient(QUrl base, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~ServiceClient() override;

    const QUrl& baseUrl() const { return base_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

    // The common rules: reply decoded by its declared charset (Latin-1 when none or unknown),
    // status not examined, time-out -> "Connection Timeout", other failures -> "Http Connection
    // Error". done receives the text to act on.
    void post(const QString& script, const FormFields& fields, QObject* context,
              std::function<void(const QString&)> done);

    // The same exchange, reporting how it ended, for callers with failure handling of their own.
    void request(const QString& script, const FormFields& fields, Options options, QObject* context,
                 std::function<void(const ServiceReply&)> done);

    QNetworkAccessManager* network() const { return network_; }

private:
    QUrl base_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager* network_;
};

// The multipart record upload, through a client instance of its own: no time limit, reply read
// as UTF-8 (a JSON reply turned back into text), a status outside 200..299 is a failure with the
// client's description.
class UploadClient : public QObject {
    Q_OBJECT
public:
    explicit UploadClient(QUrl base, QObject* parent = nullptr);
    ~UploadClient() override;

    // Text parts in order, then a "file" part (application/octet-stream) streamed from a private
    // copy of filePath (the file itself may be replaced meanwhile), named after the text after
    // its last "/". A file that cannot be opened fails with
    // the file system's description and sends nothing. Callbacks as for ServiceClient.
    void upload(const QString& script, const FormFields& parts, const QString& filePath,
                QObject* context, std::function<void(const ServiceReply&)> done);

private:
    QUrl base_;
    QNetworkAccessManager* network_;
};

// Splits a "##" reply into its fields.
QStringList splitFields(const QString& reply);

// Decimal text of a coordinate: shortest round-trip form, always with a decimal point, exponent
// form only for magnitudes below one millionth (20 -> "20.0", 1e-7 -> "1e-7").
QString positionText(double value);

} // namespace vt
