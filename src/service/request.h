#pragma once
// The terminal's side of the service: one client for every exchange, and one typed call per
// script.
//
// How a script is called. Each script has a header and a source of its own in this folder, named
// after the script (ingresar.h for ingresar.php), all in namespace vt::service and built the
// same way:
//
//   struct <Script>Input { ... };                      // what the caller knows, typed
//   using <Script>Result = std::variant<...>;          // what came of it, e.g. an outcome of the
//                                                      // script's own, Refusal or Failure
//   <Script>Result parse<Script>(const ServiceReply&); // pure: the reply alone decides
//   void <script>(ServiceClient& client, const <Script>Input& input, QObject* context,
//                 std::function<void(const <Script>Result&)> done);
//
// and, in its source, `const Script kScript{"<script>.php", TimeLimit::...}`: the one place that
// says how long the script may take. The call builds the fields in the order the script expects,
// sends them through `client` (a form call through service::post below, with the parse function)
// under the script's time limit and reply rules, and hands `done` the parsed reply, under the
// rules of ServiceClient (from the event loop, at most once, only while `context` lives).
// Splitting a reply ("##", "**", "---") and reading its JSON happen only in the parse functions
// here: screens only show results.
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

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

// The most bytes the terminal reads of any reply. The largest real replies are a day's history
// (5,000 records of about 200 bytes of JSON each: 1 MB) and a notice (an HTML fragment of some
// kilobytes): 8 MiB holds several times either, and keeps a broken or hostile answer from
// filling the memory of a branch PC.
inline constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

// Bounds what `reply` may bring in, declared, chunked or until the connection closes: Qt buffers
// at most a MiB more than kMaxReplyBytes of it, and once the reply announces or brings more than
// kMaxReplyBytes it is aborted. The flag reads true from then on: the exchange failed as a broken
// connection would. Call it right after the request is made, before returning to the event loop.
std::shared_ptr<bool> boundReplySize(QNetworkReply* reply);

// How long one exchange with a script may take: the client's time limit, or as long as the
// service takes (the whole day's history, the profile, the upload of a photo).
enum class TimeLimit { Client, None };

// One script of the service, declared once beside its typed call: its file, e.g. "ingresar.php",
// and its time limit.
struct Script {
    Script(QString file, TimeLimit limit = TimeLimit::Client)
        : file(std::move(file))
        , limit(limit)
    {
    }
    Script(const char* file, TimeLimit limit = TimeLimit::Client)
        : Script(QString::fromUtf8(file), limit)
    {
    }
    QString file;
    TimeLimit limit;
};

// Address rule: base + "/velmorateam/php/" + script.
QUrl scriptUrl(const QUrl& base, const QString& script);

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

// Splits a "##" reply into its fields.
QStringList splitFields(const QString& reply);

// Decimal text of a coordinate: shortest round-trip form, always with a decimal point, exponent
// form only for magnitudes below one millionth (20 -> "20.0", 1e-7 -> "1e-7").
QString positionText(double value);

namespace service {

// The service said no: its text, which the caller shows as it is.
struct Refusal {
    QString message;

    bool operator==(const Refusal&) const = default;
};

// A request that gave no answer the caller can act on.
struct Failure {
    QString text;          // what the caller shows by the common rules: "Connection Timeout",
                           // "Http Connection Error", or the script's own failure text
    bool timedOut = false; // no answer within the time limit
    QString description;   // the client's own description, or what was wrong with the reply
    std::optional<QString> received; // the reply text when one arrived but could not be used

    bool operator==(const Failure&) const = default;
};

// The body of a typed form call: posts `fields` to `script` and hands `done` the parsed reply.
template <typename Result>
void post(ServiceClient& client, const Script& script, const FormFields& fields, QObject* context,
          Result (*parse)(const ServiceReply&), std::function<void(const Result&)> done)
{
    client.request(
        script, fields, context,
        [parse, done = std::move(done)](const ServiceReply& reply) { done(parse(reply)); });
}

// The failure of an exchange that ended without a reply (time-out or any other failure).
Failure exchangeFailure(const ServiceReply& reply);
// A reply that arrived but cannot be acted on: "Http Connection Error".
Failure unusableReply(const ServiceReply& reply, QString description);

} // namespace service

} // namespace vt
