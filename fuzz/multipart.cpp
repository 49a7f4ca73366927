// The local service's multipart bodies. The input is a Content-Type value, a line break and the
// body.
#include "fuzzcheck.h"
#include "requestbody.h"

using namespace vtserver;

namespace {

QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The parts written as a client writes them, with CRLF or bare LF line breaks; nothing when a
// header line would be over the parser's limit.
std::optional<QByteArray> written(const QByteArray& boundary, const QList<MultipartPart>& parts,
                                  const QByteArray& lineBreak = "\r\n")
{
    QByteArray body;
    for (const MultipartPart& part : parts) {
        QByteArray disposition = "Content-Disposition: form-data; name=" + quoted(part.name);
        if (part.fileName)
            disposition += "; filename=" + quoted(*part.fileName);
        if (disposition.size() > 8192 || part.contentType.size() > 8000)
            return std::nullopt;
        body += "--" + boundary + lineBreak + disposition + lineBreak;
        if (!part.contentType.isEmpty())
            body += "Content-Type: " + part.contentType + lineBreak;
        body += lineBreak + part.data + lineBreak;
    }
    return body + "--" + boundary + "--" + lineBreak;
}

bool sameParts(const QList<MultipartPart>& a, const QList<MultipartPart>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.name == y.name && x.fileName == y.fileName && x.contentType == y.contentType &&
               x.data == y.data;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = vtfuzz::bytes(data, size);
    const qsizetype lineBreak = input.indexOf('\n');
    if (lineBreak < 0)
        return 0;
    const std::optional<QByteArray> boundary = multipartBoundary(input.first(lineBreak));
    if (!boundary)
        return 0;
    FUZZ_CHECK(!boundary->isEmpty() && boundary->size() <= 70);

    const MultipartParseResult result = parseMultipartBody(*boundary, input.sliced(lineBreak + 1));
    if (!result.ok()) {
        FUZZ_CHECK(result.parts.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.parts.size() <= kMaxFields);
    for (const MultipartPart& part : result.parts) {
        FUZZ_CHECK(!part.name.isEmpty() && part.name.toUtf8().size() <= kMaxNameBytes);
        FUZZ_CHECK(part.fileName || part.data.size() <= kMaxValueBytes);
        FUZZ_CHECK(part.contentType == part.contentType.trimmed());
    }
    if (const auto body = written(*boundary, result.parts)) {
        const MultipartParseResult again = parseMultipartBody(*boundary, *body);
        FUZZ_CHECK(again.ok() && sameParts(again.parts, result.parts));
    }
    // With bare LF line breaks too, unless a part's data ends with CR (which would then end
    // the line).
    const bool endsWithCr =
        std::any_of(result.parts.begin(), result.parts.end(), [](const MultipartPart& part) {
            return part.data.endsWith('\r') || part.contentType.endsWith('\r');
        });
    if (const auto body = written(*boundary, result.parts, "\n"); body && !endsWithCr) {
        const MultipartParseResult again = parseMultipartBody(*boundary, *body);
        FUZZ_CHECK(again.ok() && sameParts(again.parts, result.parts));
    }
    return 0;
}
