#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vtserver {

// Follows the HTTP/1.x requests of one connection as their bytes arrive, to tell where each
// one ends and to refuse one that breaks a limit before it has arrived whole: every byte of
// every request counts. It accepts no more than the HTTP server behind it does (see
// connectionguard.h), so that both always agree on where a request ends:
// - leading line breaks and blanks before a request line are skipped, and count as header;
// - lines end with CRLF or a bare LF; a header block ends with an empty line;
// - the request line is "METHOD SP target SP HTTP/d.d";
// - header lines are "name: value" with a token name; folded lines are refused;
// - a body is declared by Content-Length (one value, digits only); any Transfer-Encoding
//   (chunked included) is refused.
class RequestFramer {
public:
    struct Limits {
        qint64 maxHeaderBytes = 16 * 1024; // request line and header lines, line breaks included
        qint64 maxHeaderLine = 8000;       // one line
        int maxHeaderFields = 64;
        qint64 maxBodyBytes = 10 * 1024 * 1024;
    };

    enum class Verdict {
        Fine,
        Malformed,       // 400
        LengthRequired,  // 411: a Transfer-Encoding instead of a Content-Length
        BodyTooLarge,    // 413
        HeadersTooLarge, // 431
    };

    explicit RequestFramer(Limits limits)
        : m_limits(limits)
    {
    }

    // Takes the next bytes of the connection. Fine, or why the request being received is
    // refused; once refused, the framer takes nothing more.
    Verdict feed(QByteArrayView bytes);

    Verdict verdict() const { return m_verdict; }
    // Part of a request has arrived (blanks before a request line do not count).
    bool inRequest() const { return m_state == State::Headers || m_state == State::Body; }
    // The request's header block is still arriving.
    bool inHeaders() const { return m_state == State::Headers; }
    // Offset in the connection's bytes where the current (or refused) request starts, blanks
    // before it included.
    qint64 requestStart() const { return m_requestStart; }
    // Bytes taken so far.
    qint64 offset() const { return m_offset; }
    // Body bytes the current request has declared and not yet sent.
    qint64 bodyLeft() const { return m_bodyLeft; }
    // Requests received whole so far.
    qint64 completed() const { return m_completed; }
    // Status code of a refusal verdict (0 for Fine).
    static int status(Verdict verdict);

private:
    // Idle: between requests; Leading: blanks before a request line.
    enum class State { Idle, Leading, Headers, Body };

    Verdict refuse(Verdict verdict);
    Verdict takeLine(QByteArrayView line);
    void finishRequest();

    Limits m_limits;
    State m_state = State::Idle;
    Verdict m_verdict = Verdict::Fine;
    qint64 m_offset = 0;
    qint64 m_requestStart = 0;
    qint64 m_headerBytes = 0;
    qint64 m_bodyLeft = 0;
    qint64 m_completed = 0;
    QByteArray m_line; // the header line being received, without its line break
    bool m_requestLineSeen = false;
    int m_fields = 0;
    qint64 m_contentLength = -1;
};

} // namespace vtserver
