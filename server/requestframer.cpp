/*
 * Follows a stream of HTTP requests just closely enough to know where each one ends, and refuses
 * it when the framing is malformed or over the limits. Bytes may arrive in pieces of any size:
 * feed gathers header lines, passes them to takeLine, and counts the body down without storing it.
 * The state of a request is reset when it ends, so several can follow on one stream. Once a
 * verdict other than Fine is stored, feed reads nothing more and returns it again.
 */
#include "requestframer.h"

#include <QList>

#include <algorithm>

namespace vtserver {

namespace {

bool isTokenChar(char c)
{
    static constexpr QByteArrayView others("!#$%&'*+-.^_`|~");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Blanks that may come before a request line (after a previous request's body, say).
bool isLeadingBlank(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\v';
}

// "METHOD SP target SP HTTP/d.d"
bool isRequestLine(QByteArrayView line)
{
    QList<QByteArrayView> words;
    qsizetype start = 0;
    // Runs one step past the end to close the last word. Repeated spaces make no empty words.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (i > start)
                words << line.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (words.size() != 3 || !isToken(words[0]))
        return false;
    for (const char c : words[1]) {
        // Refuses control characters in the target; bytes from 0x80 up are let through.
        if (uchar(c) < 0x21 || uchar(c) == 0x7f)
            return false;
    }
    const QByteArrayView protocol = words[2];
    return protocol.size() == 8 && protocol.startsWith("HTTP/") && isDigit(protocol[5]) &&
           protocol[6] == '.' && isDigit(protocol[7]);
}

} // namespace

int RequestFramer::status(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Fine:
        return 0;
    case Verdict::Malformed:
        return 400;
    case Verdict::LengthRequired:
        return 411;
    case Verdict::BodyTooLarge:
        return 413;
    case Verdict::HeadersTooLarge:
        return 431;
    }
    return 400;
}

RequestFramer::Verdict RequestFramer::refuse(Verdict verdict)
{
    m_verdict = verdict;
    return verdict;
}

RequestFramer::Verdict RequestFramer::feed(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && m_verdict == Verdict::Fine) {
        if (m_state == State::Body) {
            // One piece can hold the end of a body and the next request: with 5 bytes left and 8
            // at hand, 5 are taken and the other 3 start a new request.
            const qsizetype take = qsizetype(std::min<qint64>(m_bodyLeft, bytes.size() - i));
            i += take;
            m_offset += take;
            m_bodyLeft -= take;
            if (m_bodyLeft == 0)
                finishRequest();
            continue;
        }
        const char c = bytes[i++];
        if (m_state == State::Idle) {
            m_state = State::Leading;
            // Taken before the offset is advanced, so it is the position of the request's first
            // byte, leading blanks included.
            m_requestStart = m_offset;
            m_headerBytes = 0;
        }
        ++m_offset;
        // Leading blanks and line breaks count too, so an endless run of them is also refused.
        if (++m_headerBytes > m_limits.maxHeaderBytes)
            return refuse(Verdict::HeadersTooLarge);
        if (m_state == State::Leading) {
            if (isLeadingBlank(c))
                continue;
            // The same character goes on below as the first of the request line.
            m_state = State::Headers;
        }
        if (c != '\n') {
            // Tested before appending, so a line that never ends cannot grow the buffer beyond the
            // limit.
            if (m_line.size() >= m_limits.maxHeaderLine)
                return refuse(Verdict::HeadersTooLarge);
            m_line.append(c);
            continue;
        }
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        const Verdict verdict = takeLine(m_line);
        // Cleared only after takeLine returns, because its argument is a view into this buffer.
        m_line.clear();
        if (verdict != Verdict::Fine)
            return refuse(verdict);
    }
    return m_verdict;
}

RequestFramer::Verdict RequestFramer::takeLine(QByteArrayView line)
{
    if (!m_requestLineSeen) {
        m_requestLineSeen = true;
        return isRequestLine(line) ? Verdict::Fine : Verdict::Malformed;
    }
    if (line.isEmpty()) {
        // End of the header block.
        if (m_contentLength > m_limits.maxBodyBytes)
            return Verdict::BodyTooLarge;
        m_state = State::Body;
        // m_contentLength is -1 when no length was given, which means no body.
        m_bodyLeft = std::max<qint64>(m_contentLength, 0);
        if (m_bodyLeft == 0)
            finishRequest();
        return Verdict::Fine;
    }
    if (line.startsWith(' ') || line.startsWith('\t'))
        return Verdict::Malformed; // a folded line
    const qsizetype colon = line.indexOf(':');
    // The token test also refuses a space before the colon, as in "Host : x".
    if (colon <= 0 || !isToken(line.first(colon)))
        return Verdict::Malformed;
    if (++m_fields > m_limits.maxHeaderFields)
        return Verdict::HeadersTooLarge;
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    // Bodies are measured by Content-Length alone, so any transfer coding is refused.
    if (name == "transfer-encoding")
        return Verdict::LengthRequired;
    if (name == "content-length") {
        // Eighteen digits always fit in a qint64, so the conversion below cannot overflow.
        if (value.isEmpty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), isDigit))
            return Verdict::Malformed;
        const qint64 length = value.toLongLong();
        // A repeated length is accepted only if it is the same; two different ones would leave the
        // end of the body ambiguous.
        if (m_contentLength >= 0 && m_contentLength != length)
            return Verdict::Malformed;
        m_contentLength = length;
    }
    return Verdict::Fine;
}

void RequestFramer::finishRequest()
{
    ++m_completed;
    m_state = State::Idle;
    m_bodyLeft = 0;
    m_requestLineSeen = false;
    m_fields = 0;
    m_contentLength = -1;
    m_line.clear();
}

} // namespace vtserver
