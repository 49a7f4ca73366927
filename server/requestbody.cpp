/*
 * Reads the two body formats of an HTML form, URL-encoded pairs and multipart parts, into names
 * and values. The URL-encoded path cuts the body at "&" and "=", undoes the percent-encoding and
 * then checks for UTF-8. The multipart path takes the boundary from the Content-Type value and
 * walks the body from one delimiter to the next. Both parsers need the whole body in memory, stop
 * at the first error and return it without partial results.
 */
#include "requestbody.h"

#include <QStringDecoder>

namespace vtserver {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding of one name or value of a form body.
std::optional<QByteArray> percentDecode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" is refused (0 + 2 >= 2), while "%41"
            // passes (2 < 3).
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%C3" gives 12 * 16 + 3 = 195, which may be just one byte of a longer character, so
            // UTF-8 can be checked only once the whole text is decoded.
            out.append(char(high * 16 + low));
            // Skips the two digits; the loop's own step moves past the "%".
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray trimmed(QByteArrayView view)
{
    return view.trimmed().toByteArray();
}

// Finds the end of the line that starts at `from`: returns the index of the line break and
// its length (2 for CRLF, 1 for LF), or -1 when there is none.
qsizetype findLineEnd(const QByteArray& data, qsizetype from, int* breakLength)
{
    const qsizetype lf = data.indexOf('\n', from);
    if (lf < 0)
        return -1;
    // The test against `from` keeps a CR that lies before the line from being counted as part of
    // its break.
    if (lf > from && data.at(lf - 1) == '\r') {
        *breakLength = 2;
        return lf - 1;
    }
    *breakLength = 1;
    return lf;
}

// Splits a header value such as `form-data; name="a"; filename="b.png"` into its first token
// and its parameters (names lower-cased, quoted values unescaped).
struct HeaderValue {
    QByteArray token;
    QList<std::pair<QByteArray, QByteArray>> params;
};

// Lenient by design of its loop: it reports no errors and takes what it can from a damaged value.
// Only names and the token are lower-cased; parameter values keep their case, which matters for a
// boundary.
HeaderValue parseHeaderValue(QByteArrayView value)
{
    HeaderValue result;
    qsizetype i = 0;
    const qsizetype n = value.size();
    const auto skipSpaces = [&] {
        while (i < n && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    const qsizetype firstSemicolon = value.indexOf(';');
    result.token = trimmed(value.first(firstSemicolon < 0 ? n : firstSemicolon)).toLower();
    if (firstSemicolon < 0)
        return result;
    i = firstSemicolon + 1;
    while (i < n) {
        skipSpaces();
        const qsizetype nameStart = i;
        while (i < n && value[i] != '=' && value[i] != ';')
            ++i;
        QByteArray name = trimmed(value.sliced(nameStart, i - nameStart)).toLower();
        QByteArray paramValue;
        if (i < n && value[i] == '=') {
            ++i;
            skipSpaces();
            if (i < n && value[i] == '"') {
                ++i;
                while (i < n && value[i] != '"') {
                    // A backslash makes the next character literal, so an escaped quote does not
                    // end the value. A backslash that is the very last character is kept as it is.
                    if (value[i] == '\\' && i + 1 < n)
                        ++i;
                    paramValue.append(value[i]);
                    ++i;
                }
                if (i < n)
                    ++i; // closing quote
                // Anything between the closing quote and the next semicolon is dropped.
                while (i < n && value[i] != ';')
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < n && value[i] != ';')
                    ++i;
                paramValue = trimmed(value.sliced(valueStart, i - valueStart));
            }
        }
        if (i < n && value[i] == ';')
            ++i;
        // Stray semicolons ("a=1;;b=2") give an empty name and are skipped; a name without "=" is
        // kept with an empty value.
        if (!name.isEmpty())
            result.params.append({name, paramValue});
    }
    return result;
}

// The first parameter of that name wins. `name` must be given in lower case, as the parser stores
// it.
std::optional<QByteArray> param(const HeaderValue& header, const QByteArray& name)
{
    for (const auto& [key, value] : header.params) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

void FormFields::add(const QString& name, const QString& value)
{
    fields_.append({name, value});
}

bool FormFields::contains(const QString& name) const
{
    // A field sent with an empty value counts as present.
    return value(name).has_value();
}

std::optional<QString> FormFields::value(const QString& name) const
{
    for (const auto& [key, value] : fields_) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString FormFields::valueOr(const QString& name, const QString& fallback) const
{
    return value(name).value_or(fallback);
}

QStringList FormFields::names() const
{
    QStringList list;
    for (const auto& field : fields_)
        list.append(field.first);
    return list;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    // ConvertInitialBom: a leading U+FEFF is part of the text (the default would drop it, so
    // that "\uFEFFabc" and "abc" became the same password).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // A stateless decoder also reports a sequence cut off at the end of the bytes, so a truncated
    // character is refused rather than silently dropped.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

FormParseResult parseFormBody(const QByteArray& body)
{
    FormParseResult result;
    const auto fail = [&result](const QString& error) {
        result.error = error;
        result.fields = {};
        return result;
    };
    const QByteArrayView all(body);
    qsizetype start = 0;
    // With "a=1" the only pair ends at 3 and start becomes 4, which ends the loop. An empty body
    // runs it once, finds an empty pair and gives a valid form without fields.
    while (start <= all.size()) {
        qsizetype end = all.indexOf('&', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView pair = all.sliced(start, end - start);
        // Moved on before the checks, so that the `continue` for an empty pair still advances.
        start = end + 1;
        if (pair.isEmpty())
            continue;
        // Tested before the field is added: the 64th field is accepted and the 65th refused.
        // Repeated names count each time.
        if (result.fields.size() >= kMaxFields)
            return fail(QStringLiteral("demasiados campos"));
        // Only the first "=" separates, so "a=b=c" gives the value "b=c". A pair without "=" is a
        // name with an empty value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArrayView rawName = equals < 0 ? pair : pair.first(equals);
        const QByteArrayView rawValue = equals < 0 ? QByteArrayView() : pair.sliced(equals + 1);
        // Each decoded byte takes one to three bytes ("%XY").
        if (rawName.size() > 3 * kMaxNameBytes)
            return fail(QStringLiteral("nombre de campo demasiado largo"));
        if (rawValue.size() > 3 * kMaxValueBytes)
            return fail(QStringLiteral("valor de campo demasiado largo"));
        const auto name = percentDecode(rawName);
        const auto value = percentDecode(rawValue);
        if (!name || !value)
            return fail(QStringLiteral("codificación porcentual no válida"));
        // The raw limit alone is not enough: 300 plain letters pass the 384 raw bytes but decode
        // to 300, over the 128 allowed.
        if (name->size() > kMaxNameBytes)
            return fail(QStringLiteral("nombre de campo demasiado largo"));
        if (value->size() > kMaxValueBytes)
            return fail(QStringLiteral("valor de campo demasiado largo"));
        const auto nameText = decodeUtf8(*name);
        const auto valueText = decodeUtf8(*value);
        if (!nameText || !valueText)
            return fail(QStringLiteral("el texto no es UTF-8"));
        result.fields.add(*nameText, *valueText);
    }
    return result;
}

std::optional<QByteArray> multipartBoundary(const QByteArray& contentType)
{
    const HeaderValue header = parseHeaderValue(contentType);
    // Any multipart subtype passes here; whether each part is form-data is checked when the parts
    // are read.
    if (!header.token.startsWith("multipart/"))
        return std::nullopt;
    const auto boundary = param(header, "boundary");
    // RFC 2046: 1 to 70 characters.
    if (!boundary || boundary->isEmpty() || boundary->size() > 70)
        return std::nullopt;
    return boundary;
}

MultipartParseResult parseMultipartBody(const QByteArray& boundary, const QByteArray& body,
                                        int maxParts)
{
    MultipartParseResult result;
    const auto fail = [&result](const QString& error) {
        result.parts.clear();
        result.error = error;
        return result;
    };
    if (boundary.isEmpty())
        return fail(QStringLiteral("falta el separador de partes"));
    const QByteArray delimiter = "--" + boundary;

    // The first delimiter starts the body or a line.
    qsizetype pos = -1;
    if (body.startsWith(delimiter)) {
        pos = 0;
    } else {
        // Searching for the LF alone covers both kinds of line break, since a CRLF also ends in
        // LF. Text before the first delimiter is ignored.
        const qsizetype found = body.indexOf("\n" + delimiter);
        if (found >= 0)
            pos = found + 1;
    }
    if (pos < 0)
        return fail(QStringLiteral("no se encontró el separador de partes"));

    while (true) {
        // At the top of each round pos is on the first dash of a delimiter; every path that loops
        // must restore this.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return result; // closing delimiter; the epilogue is ignored
        // Transport padding, then the line break that ends the delimiter line.
        while (pos < body.size() && (body.at(pos) == ' ' || body.at(pos) == '\t'))
            ++pos;
        int breakLength = 0;
        const qsizetype lineEnd = findLineEnd(body, pos, &breakLength);
        // The break must come right here, which also refuses a longer word that merely starts with
        // the delimiter: with boundary "ab", the line "--abc" stops at "c".
        if (lineEnd != pos)
            return fail(QStringLiteral("separador de partes mal formado"));
        pos = lineEnd + breakLength;

        // Checked after the closing delimiter, so a body with exactly maxParts parts is still
        // accepted.
        if (result.parts.size() >= maxParts)
            return fail(QStringLiteral("demasiadas partes"));

        // Part headers, up to an empty line.
        MultipartPart part;
        bool hasName = false;
        while (true) {
            const qsizetype end = findLineEnd(body, pos, &breakLength);
            if (end < 0)
                return fail(QStringLiteral("encabezados de parte incompletos"));
            const QByteArrayView line = QByteArrayView(body).sliced(pos, end - pos);
            // Moved past the break before the empty-line test, so that pos is at the first content
            // byte when the header loop ends.
            pos = end + breakLength;
            if (line.isEmpty())
                break;
            if (line.size() > 8192)
                return fail(QStringLiteral("encabezado de parte demasiado largo"));
            const qsizetype colon = line.indexOf(':');
            // Refuses a line without a colon and one that starts with it, which would have no
            // header name.
            if (colon <= 0)
                return fail(QStringLiteral("encabezado de parte mal formado"));
            const QByteArray headerName = trimmed(line.first(colon)).toLower();
            const QByteArrayView headerValue = line.sliced(colon + 1);
            if (headerName == "content-disposition") {
                const HeaderValue disposition = parseHeaderValue(headerValue);
                if (disposition.token != "form-data")
                    return fail(QStringLiteral("la parte no es form-data"));
                if (const auto name = param(disposition, "name")) {
                    const auto text = decodeUtf8(*name);
                    if (!text)
                        return fail(QStringLiteral("nombre de parte no válido"));
                    part.name = *text;
                    hasName = true;
                }
                if (const auto fileName = param(disposition, "filename")) {
                    // A file name that is not UTF-8 is read as Latin-1, where every byte is a
                    // character, so it does not cost the upload. A field name gets no such
                    // fallback because fields are looked up by it.
                    part.fileName = decodeUtf8(*fileName).value_or(QString::fromLatin1(*fileName));
                }
            } else if (headerName == "content-type") {
                part.contentType = trimmed(headerValue);
            }
        }
        if (!hasName || part.name.isEmpty())
            return fail(QStringLiteral("parte sin nombre"));
        if (part.name.toUtf8().size() > kMaxNameBytes)
            return fail(QStringLiteral("nombre de campo demasiado largo"));

        // Content, up to the line break before the next delimiter. Searching from the last
        // byte of the headers' empty line also accepts an empty part whose delimiter follows
        // that line directly.
        const qsizetype next = body.indexOf("\n" + delimiter, pos - 1);
        if (next < 0)
            return fail(QStringLiteral("falta el separador final"));
        qsizetype contentEnd = next;
        // The line break before a delimiter belongs to the delimiter, not to the content. For an
        // empty part next can be pos - 1; the tests against pos then keep the headers' own break
        // from being taken as content and the length from going negative.
        if (contentEnd > pos && body.at(contentEnd - 1) == '\r')
            --contentEnd;
        part.data = contentEnd > pos ? body.mid(pos, contentEnd - pos) : QByteArray();
        if (!part.fileName && part.data.size() > kMaxValueBytes)
            return fail(QStringLiteral("valor de campo demasiado largo"));
        result.parts.append(part);
        // Steps over the LF, onto the delimiter that the next round expects.
        pos = next + 1;
    }
}

} // namespace vtserver
