/*
 * Builds a multipart body and serves it as one stream of three stretches: head, file, tail.
 * multipartBody renders all that precedes the file's bytes into the head and the closing delimiter
 * into the tail, so only the file is read during sending; a single running offset tells readData
 * which stretch comes next.
 */
#include "service/oncebody.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace vt {

namespace {

QByteArray quotedParameter(QString value)
{
    // A raw quote would end the parameter early, and a raw CR or LF would end the header line.
    value.replace(QLatin1Char('"'), QLatin1String("%22"));
    value.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    value.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return '"' + value.toUtf8() + '"';
}

// A boundary of the same form as Qt's own multipart writer uses: 24 random bytes in Base64.
QByteArray multipartBoundary()
{
    quint32 random[6];
    QRandomGenerator::global()->fillRange(random);
    return "boundary_.oOo._" +
           QByteArray(reinterpret_cast<const char*>(random), sizeof random).toBase64();
}

// The delimiter line and the header lines that open a part.
QByteArray partHead(const QByteArray& boundary, const QList<QByteArray>& headers)
{
    QByteArray head = "--" + boundary + "\r\n";
    for (const QByteArray& header : headers)
        head += header + "\r\n";
    return head + "\r\n";
}

} // namespace

qint64 OnceBody::readData(char* data, qint64 maxSize)
{
    // Set before anything is copied, since from here on reset() must refuse.
    started_ = true;
    qint64 done = 0;
    // One call may cross stretches: with a head of 100 bytes, a file of 50 and maxSize 120, it
    // copies 100, then 20 from the file.
    while (done < maxSize && offset_ < size()) {
        qint64 n = 0;
        if (offset_ < head_.size()) {
            n = std::min(maxSize - done, head_.size() - offset_);
            memcpy(data + done, head_.constData() + offset_, size_t(n));
        } else if (offset_ < head_.size() + fileSize_) {
            // Capped at the size taken at construction, so a file that has grown cannot exceed the
            // announced size.
            n = file_->read(data + done,
                            std::min(maxSize - done, head_.size() + fileSize_ - offset_));
            if (n <= 0) {
                setErrorString(file_->errorString());
                // Bytes already copied are handed over first; -1 is returned only when this call
                // has none.
                return done > 0 ? done : -1;
            }
        } else {
            const qint64 at = offset_ - head_.size() - fileSize_;
            n = std::min(maxSize - done, tail_.size() - at);
            memcpy(data + done, tail_.constData() + at, size_t(n));
        }
        done += n;
        offset_ += n;
    }
    return done;
}

MultipartBody multipartBody(const FormFields& parts, const QString& fileName,
                            std::unique_ptr<QIODevice> file)
{
    const QByteArray boundary = multipartBoundary();
    QByteArray head;
    for (const auto& [name, value] : parts) {
        head +=
            partHead(boundary, {"Content-Disposition: form-data; name=" + quotedParameter(name)});
        head += value.toUtf8() + "\r\n";
    }
    head += partHead(boundary, {"Content-Disposition: form-data; name=\"file\"; filename=" +
                                    quotedParameter(fileName),
                                "Content-Type: application/octet-stream"});
    // The leading CRLF belongs to the delimiter, not to the file's content.
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    // Quoted because Base64 may contain "/", which an unquoted parameter value may not.
    return {"multipart/form-data; boundary=\"" + boundary + '"',
            std::make_unique<OnceBody>(head, std::move(file), tail)};
}

} // namespace vt
