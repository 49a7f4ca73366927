#pragma once
// subir_media.php: the record upload, multipart with the photo or form-encoded without one.
#include "service/request.h"

#include <QString>
#include <optional>
#include <variant>

namespace vt {

// Decimal text of a coordinate: shortest round-trip form, always with a decimal point, exponent
// form only for magnitudes below one millionth (20 -> "20.0", 1e-7 -> "1e-7").
QString positionText(double value);

} // namespace vt

namespace vt::service {

// The eight value fields ("value5" is always sent empty) and the photo.
struct SubirMediaInput {
    QString companyUser;             // "value1": the stored "usuario"
    std::optional<double> latitude;  // "value2": decimal text of a position; "" when none
    std::optional<double> longitude; // "value3": likewise
    QString recordCode;              // "value4": "1" Entrada, "2" Salida
    QString workerPassword;          // "value6"
    QString branchId;                // "value7": the stored branch id
    QString clockType;               // "value8": the stored clock type
    // Set: a multipart upload with a "file" part from this path and no time limit (through a
    // client with a connection of its own, see ServiceClient::withOwnConnection). None: a form
    // POST with the time limit and the common reply rules.
    std::optional<QString> photoFile;
};

// The reply "1": the record was stored.
struct RecordStored {
    bool operator==(const RecordStored&) const = default;
};

// RecordStored, or Refusal with the whole reply text, or Failure: `description` is the client's
// own (or the file system's) description, `text` what the common rules show ("Connection
// Timeout" with timedOut, or "Http Connection Error").
using SubirMediaResult = std::variant<RecordStored, Refusal, Failure>;

SubirMediaResult parseSubirMedia(const ServiceReply& reply);

// Sends "value1" to "value8" in order, then, with a photo, the "file" part.
void subir_media(ServiceClient& client, const SubirMediaInput& input, QObject* context,
                 std::function<void(const SubirMediaResult&)> done);

} // namespace vt::service
