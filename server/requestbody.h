#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vtserver {

// The text fields of one request, in the order they arrived. A name given twice keeps its
// first value.
class FormFields {
public:
    void add(const QString& name, const QString& value);
    bool contains(const QString& name) const;
    std::optional<QString> value(const QString& name) const;
    QString valueOr(const QString& name, const QString& fallback = {}) const;
    QStringList names() const;
    qsizetype size() const { return fields_.size(); }
    // Every field, repeated names included.
    const QList<std::pair<QString, QString>>& list() const { return fields_; }

private:
    QList<std::pair<QString, QString>> fields_;
};

// Limits of a form, well above what the terminal sends: fields (empty pairs "&&" do not
// count), and bytes of a decoded name or text value (a file part of a multipart body has no
// limit of its own, only the body's).
inline constexpr int kMaxFields = 64;
inline constexpr qsizetype kMaxNameBytes = 128;
inline constexpr qsizetype kMaxValueBytes = 8192;

// application/x-www-form-urlencoded: "+" is a space, "%XY" a byte; the decoded bytes must be
// UTF-8. A "%" without two hexadecimal digits, bytes that are not UTF-8 or a form over the
// limits above make the body malformed (error set, fields empty).
struct FormParseResult {
    FormFields fields;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
FormParseResult parseFormBody(const QByteArray& body);

// One part of a multipart/form-data body.
struct MultipartPart {
    QString name;
    std::optional<QString> fileName; // present when the part names a file (even "")
    QByteArray contentType;          // as sent, or empty
    QByteArray data;
};

struct MultipartParseResult {
    QList<MultipartPart> parts;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The boundary parameter of a multipart Content-Type value ("multipart/form-data;
// boundary=xyz" or boundary="xyz"); nothing when the type is not multipart or has none.
std::optional<QByteArray> multipartBoundary(const QByteArray& contentType);

// Parses a multipart/form-data body (RFC 7578 / RFC 2046). Line breaks may be CRLF or a bare
// LF. A body without the closing delimiter, a part without headers end or without a
// form-data name, bodies with more than `maxParts` parts, and text parts (parts without a
// file name) over the limits above are malformed.
MultipartParseResult parseMultipartBody(const QByteArray& boundary, const QByteArray& body,
                                        int maxParts = kMaxFields);

// Text of a part as UTF-8, a leading U+FEFF included; nothing when the bytes are not UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

} // namespace vtserver
