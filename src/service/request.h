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
#include "service/formencoding.h"
#include "service/serviceclient.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace vt {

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

// Splits a "##" reply into its fields.
QStringList splitFields(const QString& reply);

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
