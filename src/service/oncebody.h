#pragma once
// The body of a request, which can be sent once.
#include "service/formencoding.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace vt {

// A request body that can be read once: bytes, optionally followed by a file and more bytes.
//
// When a connection breaks after the request has gone out, Qt's HTTP layer starts the body over
// and sends the request again on a new connection, POST included. It starts over through reset();
// this body refuses that once any of it has been read (an empty body: always), so the reply fails
// with ContentReSendError instead and each request reaches the service at most once. Random
// access (a known size) keeps Qt from copying the body into a buffer of its own first.
class OnceBody : public QIODevice {
public:
    explicit OnceBody(QByteArray head, std::unique_ptr<QIODevice> file = {}, QByteArray tail = {})
        : head_(std::move(head))
        , file_(std::move(file))
        , fileSize_(file_ ? file_->size() : 0)
        , tail_(std::move(tail))
    {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return head_.size() + fileSize_ + tail_.size(); }
    bool reset() override { return !started_ && size() > 0 && QIODevice::reset(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    std::unique_ptr<QIODevice> file_;
    qint64 fileSize_;
    QByteArray tail_;
    qint64 offset_ = 0;
    bool started_ = false;
};

// A multipart/form-data body: the text parts in order, then a "file" part named `fileName`
// (application/octet-stream) that streams `file` from where it stands, with its size as the part
// length.
struct MultipartBody {
    QByteArray contentType; // with the boundary, in quotes
    std::unique_ptr<OnceBody> body;
};
MultipartBody multipartBody(const FormFields& parts, const QString& fileName,
                            std::unique_ptr<QIODevice> file);

} // namespace vt
