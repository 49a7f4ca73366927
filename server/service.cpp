/*
 * Answers the checking terminal's HTTP requests through routes set up once, in the constructor. A
 * script request goes through dispatch, which parses the body, refuses it with 400 if it is
 * malformed or lacks an expected field, and only then calls the script's handler. Handlers check
 * credentials against the database and answer in the terminal's own formats: items joined with
 * "##", a bare "1", a message to show, or JSON. Replies made of text go through encode, so that
 * their bytes agree with the charset option. Each request leaves one console line, with field
 * names but no values.
 */
#include "service.h"

#include "images.h"

#include <QDir>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSize>
#include <QUuid>
#include <QtEndian>

namespace vtserver {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Becomes part of a route pattern in addScript, and route patterns are regular expressions: a
// character special to them would have to be escaped here.
constexpr auto kScriptPath = "/velmorateam/php/";
constexpr auto kOnTimeColour = "#00A000";
constexpr auto kLateColour = "#D00000";
// Photos are stored as sent, never decoded: the terminal uploads a PNG at most 400 pixels
// wide, a few hundred KB. Only its size, its signature and the size written in its header are
// checked.
constexpr qsizetype kMaxPhotoBytes = 2 * 1024 * 1024;
// Bounds the area, not each side: 4096 x 1024 is 4194304 and passes, 4096 x 1025 is 4198400 and is
// refused.
constexpr qint64 kMaxPhotoPixels = 2048 * 2048;

// Messages of the service (the terminal shows them as they come).
const QString kBadLogin = QStringLiteral("Usuario o contraseña incorrectos");
const QString kEmptyLogin = QStringLiteral("Ingresa el Id de Empresa y la contraseña");
const QString kBadAdmin = QStringLiteral("Contraseña de administrador incorrecta");
const QString kBadWorker = QStringLiteral("Contraseña de trabajador incorrecta");
const QString kBadKind = QStringLiteral("Tipo de registro no válido");
const QString kBadPhoto = QStringLiteral("La foto no es una imagen válida");
const QString kPhotoTooLarge = QStringLiteral("La foto es demasiado grande");
const QString kNotStored = QStringLiteral("No se pudo guardar el registro, intenta de nuevo");
// %1 takes the parser's reason. dispatch sends this message and the next one with status 400,
// before a handler runs.
const QString kMalformed = QStringLiteral("Solicitud mal formada: %1");
const QString kMissing = QStringLiteral("Faltan datos en la solicitud: %1");
const QString kNoWorker = QStringLiteral("El trabajador no existe");
const QString kNotFound = QStringLiteral("No encontrado");

// Compares names without regard to case, as HTTP requires, and returns the first match. An absent
// header and an empty one both give an empty array, so callers cannot tell them apart.
QByteArray headerValue(const QHttpServerRequest& request, QByteArrayView name)
{
    const auto headers = request.headers();
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Only for the log. Methods without a case of their own, such as DELETE, share one label.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    default:
        return QStringLiteral("OTHER");
    }
}

// Longest path and longest line written to the console for one request.
constexpr int kMaxLoggedPath = 200;
// A label takes at most 209 characters ("OTHER ", 200 of path, "..."), which leaves room for the
// field names and for the status, the last thing on the line.
constexpr int kMaxLogLine = 300;

// Text from a request made safe for the console: control characters and the backslash
// escaped ("\x0a"), so that a request can neither forge nor colour log lines.
QString escapedForLog(QStringView text)
{
    // Works on UTF-16 units. A line feed becomes \x0a and U+2028 becomes \x2028, as 2 is only the
    // minimum number of digits. The backslash itself becomes \x5c, so an escape in the log cannot
    // be confused with the same text sent by a client.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029 || u == '\\')
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Method and path of a request as the log shows them.
QString requestLabel(const QHttpServerRequest& request)
{
    // Takes the path alone, so a query string, which may carry values, stays out of the log. The
    // cut comes after escaping, because escaping can lengthen the text.
    QString path = escapedForLog(request.url().path(QUrl::FullyEncoded));
    if (path.size() > kMaxLoggedPath)
        path = path.left(kMaxLoggedPath) + QStringLiteral("...");
    return methodName(request.method()) + QLatin1Char(' ') + path;
}

// One console line per request: method, path, the names of the fields the script expects
// (never a value, never a name it does not expect: those are only counted) and the status.
void logLine(const QString& label, const QStringList& fieldNames, int others, int status)
{
    // The count of unexpected names is added as one more item: two expected fields and three
    // others give "[usuario, pass, +3 other]". With no names and no others the brackets are left
    // out.
    QString line = label;
    QStringList names = fieldNames;
    if (others > 0)
        names << QStringLiteral("+%1 other").arg(others);
    if (!names.isEmpty())
        line += QStringLiteral(" [") + escapedForLog(names.join(QStringLiteral(", "))) +
                QLatin1Char(']');
    line += QStringLiteral(" -> %1").arg(status);
    // noquote is needed because QDebug would otherwise put the string in quotes and escape its
    // backslashes a second time.
    qInfo().noquote() << line.left(kMaxLogLine);
}

void logRequest(const QHttpServerRequest& request, const QStringList& fieldNames, int others,
                int status)
{
    logLine(requestLabel(request), fieldNames, others, status);
}

// For requests whose fields are not known or do not matter: images, the privacy page, unknown
// paths and bodies that could not be parsed.
void logRequest(const QHttpServerRequest& request, int status)
{
    logLine(requestLabel(request), {}, 0, status);
}

// Width and height of a PNG file, read from its IHDR chunk (which must come first, right after
// the signature); nothing when the bytes do not start like a PNG file.
std::optional<QSize> pngSize(const QByteArray& data)
{
    // The signature, then the IHDR chunk's length (13) and type.
    static constexpr char kStart[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    // The length is given explicitly because the literal holds zero bytes, at which a plain C
    // string would end; the -1 drops the terminator. It comes to 16 bytes (8 of signature, 4 of
    // length, 4 of type), and width and height take the next 8, hence the minimum of 24.
    if (data.size() < 24 || !data.startsWith(QByteArrayView(kStart, sizeof kStart - 1)))
        return std::nullopt;
    // PNG stores its integers big-endian. Reading through qFromBigEndian gives the right value on
    // any host and needs no alignment of the data.
    const quint32 width = qFromBigEndian<quint32>(data.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(data.constData() + 20);
    // Zero is not a valid PNG dimension, and values above 0x7fffffff would not fit the int that
    // QSize holds.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// "+HH:MM" / "-HH:MM" for a difference in whole minutes.
QString formatDifference(int minutes)
{
    // The sign is taken before dividing, since -5 / 60 is 0 and would lose it. -75 gives "-01:15",
    // -5 gives "-00:05" and 0 gives "+00:00".
    const QChar sign = minutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

// The caller passes false when the page goes out as Latin-1, so that the page does not declare a
// charset its bytes do not have. The text keeps to characters that Latin-1 can hold; one outside
// it would be lost in that mode.
QString privacyPage(bool declareUtf8)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n");
    if (declareUtf8)
        html += QStringLiteral("<meta charset=\"utf-8\">\n");
    html += QStringLiteral(
        "<title>Política de Privacidad</title>\n"
        "<style>body{font-family:sans-serif;max-width:48em;margin:2em auto;padding:0 1em;"
        "color:#333}h1{color:#033f75}</style>\n</head>\n<body>\n"
        "<h1>Política de Privacidad</h1>\n"
        "<p>Este servicio de demostración registra las entradas y salidas del personal: la "
        "hora, la sucursal, la ubicación y la foto tomada en el checador.</p>\n"
        "<h2>Qué datos guardamos</h2>\n<ul>\n"
        "<li>Nombre y horario de cada trabajador.</li>\n"
        "<li>Fecha, hora y tipo de cada registro (Entrada o Salida).</li>\n"
        "<li>La ubicación y la foto enviadas con el registro, cuando el checador las usa.</li>\n"
        "</ul>\n"
        "<h2>Contraseñas</h2>\n"
        "<p>Las contraseñas no se guardan: solo se conserva un resumen criptográfico que no "
        "permite recuperarlas.</p>\n"
        "<h2>Contacto</h2>\n"
        "<p>Para consultar o corregir tus datos, dirígete a la administración de tu "
        "empresa.</p>\n</body>\n</html>\n");
    return html;
}

} // namespace

// Keeps a reference to db, which must outlive the service. The images are generated once, here,
// and served from memory afterwards. The route lambdas capture this and use images_ and options_;
// server_ is declared after both, so it is destroyed before them.
Service::Service(Database& db, ServiceOptions options, QObject* parent)
    : QObject(parent)
    , db_(db)
    , options_(options)
    , images_(generateImages())
{
    // The list holds the fields a request must carry: dispatch refuses one that lacks any of them.
    // A field that is present but empty passes, and is left for the handler to judge.
    addScript(QStringLiteral("ingresar"), {QStringLiteral("pass"), QStringLiteral("idemp")},
              &Service::ingresar);
    addScript(QStringLiteral("salir"), {QStringLiteral("usuario"), QStringLiteral("pass")},
              &Service::salir);
    addScript(QStringLiteral("confirmar_trabajador"),
              {QStringLiteral("trabajador"), QStringLiteral("empresa"), QStringLiteral("sucursal"),
               QStringLiteral("configuracion")},
              &Service::confirmarTrabajador);
    // Builds value1 to value8, the same names that subirMedia reads back by number.
    QStringList values;
    for (int i = 1; i <= 8; ++i)
        values << QStringLiteral("value%1").arg(i);
    addScript(QStringLiteral("subir_media"), values, &Service::subirMedia);
    addScript(QStringLiteral("avisero"),
              {QStringLiteral("usuario"), QStringLiteral("passtra"), QStringLiteral("es")},
              &Service::avisero);
    addScript(QStringLiteral("datos_perfil"), {QStringLiteral("usuario")}, &Service::datosPerfil);
    addScript(QStringLiteral("registros"),
              {QStringLiteral("usuario"), QStringLiteral("fecha"), QStringLiteral("passtrabus")},
              &Service::registros);

    // The <arg> part of the path arrives as name and is only looked up as a key in images_; no
    // file is opened, so a name outside the generated set ends in 404.
    server_.route(QStringLiteral("/imagenes/<arg>"), QHttpServerRequest::Method::Get,
                   [this](const QString& name, const QHttpServerRequest& request) {
                       const auto image = images_.constFind(name);
                       if (image == images_.cend()) {
                           logRequest(request, 404);
                           return text(kNotFound, Status::NotFound);
                       }
                       logRequest(request, 200);
                       return QHttpServerResponse(QByteArrayLiteral("image/png"), *image);
                   });
    // The content type and the meta tag follow the same option as encode: both declare UTF-8, or
    // neither declares anything.
    server_.route(QStringLiteral("/privacidad\\.php"), QHttpServerRequest::Method::Get,
                   [this](const QHttpServerRequest& request) {
                       logRequest(request, 200);
                       return QHttpServerResponse(options_.latin1
                                                      ? QByteArrayLiteral("text/html")
                                                      : QByteArrayLiteral("text/html; "
                                                                          "charset=utf-8"),
                                                  encode(privacyPage(!options_.latin1)));
                   });
    // This handler is given a responder to write to instead of returning a response, so it cannot
    // use text() and sets the same body encoding and content type itself.
    server_.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            logRequest(request, 404);
            responder.write(encode(kNotFound),
                            options_.latin1 ? QByteArrayLiteral("text/plain")
                                             : QByteArrayLiteral("text/plain; charset=utf-8"),
                            QHttpServerResponder::StatusCode::NotFound);
        });
}

quint16 Service::listen(const QHostAddress& address, quint16 port)
{
    // Port 0 lets the system choose, so the address is built from the port actually bound, not the
    // one asked for. On failure baseUrl_ is left as it was.
    const quint16 bound = server_.listen(address, port);
    if (bound != 0) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(address.toString());
        url.setPort(bound);
        baseUrl_ = url;
    }
    return bound;
}

// Registers a script for POST only. The dot of ".php" is escaped because the path is a regular
// expression, where a bare dot would match any character. The lambda holds its own copies of the
// field list and the handler pointer, as it outlives this call.
void Service::addScript(const QString& name, const QStringList& fields, Handler handler)
{
    const QString path = QLatin1String(kScriptPath) + name + QStringLiteral("\\.php");
    server_.route(path, QHttpServerRequest::Method::Post,
                   [this, fields, handler](const QHttpServerRequest& request) {
                       return dispatch(request, fields, handler);
                   });
}

// Common path of all scripts. Either body format is reduced to one Incoming, so a handler need not
// know which was used, and the first error found stops the request before the database is touched.
// Each way out logs exactly one line.
QHttpServerResponse Service::dispatch(const QHttpServerRequest& request,
                                      const QStringList& expected, Handler handler)
{
    const QByteArray body = request.body();
    Incoming in;
    in.base = baseFor(request);
    QString error;
    const QByteArray contentType = headerValue(request, "Content-Type");
    // The lowercase copy serves only for this test; multipartBoundary gets the header as sent,
    // because a boundary is case-sensitive. Any other content type, or none at all, is read as a
    // form body.
    if (contentType.trimmed().toLower().startsWith("multipart/")) {
        const auto boundary = multipartBoundary(contentType);
        if (!boundary) {
            error = QStringLiteral("falta el separador de partes");
        } else {
            MultipartParseResult parsed = parseMultipartBody(*boundary, body);
            error = parsed.error;
            // error may already hold the parser's message here; the check at the top of the loop
            // then stops before any part is used, just as it does after a field that fails to
            // decode.
            for (MultipartPart& part : parsed.parts) {
                if (!error.isEmpty())
                    break;
                // A part with a file name is a file and never becomes a text field. The first one
                // called "file" is moved out of the local parse result; the rest are dropped.
                if (part.fileName.has_value()) {
                    if (part.name == QLatin1String("file") && !in.file)
                        in.file = std::move(part);
                    continue;
                }
                // One field with invalid UTF-8 refuses the whole request. When a name is repeated
                // the first value stays and later ones are ignored.
                const auto value = decodeUtf8(part.data);
                if (!value)
                    error = QStringLiteral("el campo %1 no es UTF-8").arg(part.name);
                else if (!in.fields.contains(part.name))
                    in.fields.add(part.name, *value);
            }
        }
    } else {
        FormParseResult parsed = parseFormBody(body);
        error = parsed.error;
        in.fields = parsed.fields;
    }
    if (!error.isEmpty()) {
        logRequest(request, 400);
        return text(kMalformed.arg(error), Status::BadRequest);
    }
    // Only the names the script expects are logged; the others are counted.
    QStringList names;
    int others = 0;
    for (const QString& name : in.fields.names()) {
        if (expected.contains(name))
            names << name;
        else
            ++others;
    }
    // Can be logged as it is: a part is only kept as in.file when its name is exactly "file".
    if (in.file)
        names << in.file->name;
    // Collects all the absent names, so that one reply lists them together: salir called with no
    // fields answers with "usuario, pass".
    QStringList missing;
    for (const QString& name : expected) {
        if (!in.fields.contains(name))
            missing << name;
    }
    if (!missing.isEmpty()) {
        logRequest(request, names, others, 400);
        return text(kMissing.arg(missing.join(QStringLiteral(", "))), Status::BadRequest);
    }
    // Handlers report a wrong password or a record that could not be stored as a message with
    // status 200. The log therefore shows 200 for those too; a 400 comes from the checks above.
    QHttpServerResponse response = (this->*handler)(in);
    logRequest(request, names, others, int(response.statusCode()));
    return response;
}

// The reply is read by position: "1", then nine values, joined with "##". An empty value still
// takes its place, so items must not be skipped or reordered. The company id is trimmed, but the
// password is compared as typed, blanks included.
QHttpServerResponse Service::ingresar(const Incoming& in)
{
    const QString password = in.fields.valueOr(QStringLiteral("pass"));
    const QString idemp = in.fields.valueOr(QStringLiteral("idemp")).trimmed();
    if (password.isEmpty() || idemp.isEmpty())
        return text(kEmptyLogin);
    const auto company = db_.signIn(idemp, password);
    if (!company)
        return text(kBadLogin);
    // Every branch ends with "---", the last one too: two branches give "A**t**1---B**t**2---". A
    // company without branches gives an empty last item.
    QString branchList;
    for (const Branch& branch : db_.branches(company->id))
        branchList += branch.nombre + QStringLiteral("**") + branch.tipo + QStringLiteral("**") +
                      branch.code + QStringLiteral("---");
    const QStringList reply = {QStringLiteral("1"),
                               company->usuario,
                               company->cfondo,
                               company->cboton,
                               company->ctxtboton,
                               company->ciconos,
                               withBase(company->imglogin, in.base),
                               withBase(company->imglogo, in.base),
                               company->tipo,
                               branchList};
    return text(reply.join(QStringLiteral("##")));
}

// Only confirms the administrator's password: "1" if it matches, otherwise the message to show.
// Nothing is stored or changed.
QHttpServerResponse Service::salir(const Incoming& in)
{
    const QString password = in.fields.valueOr(QStringLiteral("pass"));
    if (!db_.checkAdmin(in.fields.valueOr(QStringLiteral("usuario")), password))
        return text(kBadAdmin);
    return text(QStringLiteral("1"));
}

// The field trabajador carries the worker's password, not a name. The password together with the
// company is all that checkWorker gets to find the worker, whose name is returned after "1##".
QHttpServerResponse Service::confirmarTrabajador(const Incoming& in)
{
    const QString password = in.fields.valueOr(QStringLiteral("trabajador"));
    const auto match = db_.checkWorker(in.fields.valueOr(QStringLiteral("empresa")), password);
    if (!match)
        return text(kBadWorker);
    return text(QStringLiteral("1##") + match->worker.nombre);
}

// Stores one arrival or departure, with its photo if one was sent. The kind, the password and the
// photo are checked before anything is written; then the file is written, and the record last, so
// a stored record does not name a photo that failed to save.
QHttpServerResponse Service::subirMedia(const Incoming& in)
{
    // The list counts from 0 and the fields from 1, so values.at(0) is value1 (company), at(3) is
    // value4 (kind), at(5) is value6 (password) and at(6) is value7 (branch).
    QStringList values;
    for (int i = 1; i <= 8; ++i)
        values << in.fields.valueOr(QStringLiteral("value%1").arg(i));
    const QString kind = values.at(3);
    if (kind != QLatin1String("1") && kind != QLatin1String("2"))
        return text(kBadKind);
    const auto match = db_.checkWorker(values.at(0), values.at(5));
    if (!match)
        return text(kBadWorker);

    Record record;
    record.companyId = match->company.id;
    record.workerId = match->worker.id;
    record.kind = kind.toInt();
    // The time is this machine's local time on arrival of the request, not one sent by the
    // terminal; registros later compares it with the worker's schedule.
    record.registeredAt = QDateTime::currentDateTime();
    record.branchCode = values.at(6);
    record.clockType = values.at(7);
    const auto coordinate = [](const QString& value) -> std::optional<double> {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        return number;
    };
    record.latitude = coordinate(values.at(1));
    record.longitude = coordinate(values.at(2));
    record.bodyKind = in.file ? QStringLiteral("multipart") : QStringLiteral("form");
    // Has to come after checkWorker, which needs the password, and before the list is copied into
    // the record. Clearing the item instead of removing it keeps the other values at their
    // positions.
    values[5].clear(); // the worker password is not kept
    record.values = values;

    // Stays empty when no photo came, which tells the failure path below whether there is a file
    // to remove.
    QString photoPath;
    if (in.file) {
        const QByteArray& photo = in.file->data;
        if (photo.size() > kMaxPhotoBytes)
            return text(kPhotoTooLarge);
        const std::optional<QSize> size = pngSize(photo);
        // The product is computed in 64 bits because each side can be as large as 0x7fffffff, and
        // the product of two such ints would overflow.
        if (!size || qint64(size->width()) * size->height() > kMaxPhotoPixels)
            return text(kBadPhoto);
        // The file name is generated here, so nothing the client sent takes part in the path. The
        // client's own name is kept in the record purely as data.
        record.photoFile =
            QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
        record.photoClientName = in.file->fileName.value_or(QString());
        record.photoContentType = QString::fromLatin1(in.file->contentType);
        record.photoWidth = size->width();
        record.photoHeight = size->height();
        record.photoFormat = QStringLiteral("png");
        record.photoSize = photo.size();
        // Written in full under a temporary name and renamed before the record is committed: a
        // service killed in between leaves a file that no record names, which the next start
        // removes (Database::open).
        photoPath = QDir(db_.photosDir()).filePath(record.photoFile);
        // Returning without a successful commit discards the temporary file, so a failed write
        // leaves nothing under the final name.
        QSaveFile file(photoPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size() ||
            !file.commit()) {
            qWarning().noquote() << "cannot write the photo" << photoPath;
            return text(kNotStored);
        }
    }
    // The photo is already in place by now, so a failed insert has to remove it, or it would stay
    // without a record.
    if (!db_.insertRecord(record)) {
        qWarning().noquote() << "cannot store the record:" << db_.lastError();
        if (!photoPath.isEmpty())
            QFile::remove(photoPath);
        return text(kNotStored);
    }
    return text(QStringLiteral("1"));
}

// The reply has the same five keys in every case. It starts as "no notice" and is filled in only
// when the password matches and a notice exists, so a wrong password and a missing notice look
// alike to the terminal.
QHttpServerResponse Service::avisero(const Incoming& in)
{
    QJsonObject reply{{QStringLiteral("respuesta"), QStringLiteral("0")},
                      {QStringLiteral("titulo"), QString()},
                      {QStringLiteral("coltit"), QString()},
                      {QStringLiteral("fondotit"), QString()},
                      {QStringLiteral("mensaje"), QString()}};
    const QString password = in.fields.valueOr(QStringLiteral("passtra"));
    const auto match = db_.checkWorker(in.fields.valueOr(QStringLiteral("usuario")), password);
    if (match) {
        if (const auto notice =
                db_.notice(match->company.id, in.fields.valueOr(QStringLiteral("es")))) {
            reply[QStringLiteral("respuesta")] = QStringLiteral("1");
            reply[QStringLiteral("titulo")] = notice->titulo;
            reply[QStringLiteral("coltit")] = notice->coltit;
            reply[QStringLiteral("fondotit")] = notice->fondotit;
            reply[QStringLiteral("mensaje")] = notice->mensaje;
        }
    }
    return json(QJsonDocument(reply));
}

// An unknown company and a company without a profile end the same way: default values, the
// placeholder picture and an extra "error" key. The other keys are present either way.
QHttpServerResponse Service::datosPerfil(const Incoming& in)
{
    const auto company = db_.companyByUsuario(in.fields.valueOr(QStringLiteral("usuario")));
    const auto profile = company ? db_.profile(company->id) : std::nullopt;
    Profile p = profile.value_or(Profile{});
    // Written with the marker like a stored address, so that withBase below treats both alike.
    if (!profile)
        p.imagen = QLatin1String(kBaseMarker) + QStringLiteral("/imagenes/foto-perfil.png");
    QJsonObject reply{
        {QStringLiteral("imagen"), withBase(p.imagen, in.base)},
        {QStringLiteral("nombre"), p.nombre},
        {QStringLiteral("idvelmora"), p.idvelmora},
        {QStringLiteral("puesto"), p.puesto},
        {QStringLiteral("correo"), p.correo},
        {QStringLiteral("telmovil"), p.telmovil},
        {QStringLiteral("telfijo"), p.telfijo},
        {QStringLiteral("pais"), p.pais},
        {QStringLiteral("estado"), p.estado},
        {QStringLiteral("ciudad"), p.ciudad},
        {QStringLiteral("direccion"), p.direccion},
    };
    if (!profile)
        reply[QStringLiteral("error")] = QStringLiteral("Usuario no encontrado");
    return json(QJsonDocument(reply));
}

// Lists one worker's records for one day, each with its distance from the schedule. Company and
// worker are pointers into match, which must stay alive until the list is built.
QHttpServerResponse Service::registros(const Incoming& in)
{
    const QString password = in.fields.valueOr(QStringLiteral("passtrabus"));
    const auto match = db_.checkWorker(in.fields.valueOr(QStringLiteral("usuario")), password);
    if (!match)
        return text(kNoWorker);
    const Company* company = &match->company;
    const Worker* worker = &match->worker;
    const QDate day = QDate::fromString(in.fields.valueOr(QStringLiteral("fecha")).trimmed(),
                                        QStringLiteral("yyyy-MM-dd"));
    // A date that is not valid in the yyyy-MM-dd form, such as 2024-02-30, is not reported as an
    // error: it gives no records and so the same "null" text as a day without any.
    const QList<Record> records = day.isValid() ? db_.records(worker->id, day) : QList<Record>{};
    if (records.isEmpty())
        return text(QStringLiteral("null"));

    QJsonArray list;
    for (const Record& record : records) {
        const bool arrival = record.kind == 1;
        const QTime scheduled =
            QTime::fromString(arrival ? worker->entrada : worker->salida, QStringLiteral("HH:mm"));
        // These defaults stand when the worker has no readable HH:mm schedule for this kind of
        // record: no difference is shown, and the colour is the on-time one.
        QString difference = QStringLiteral("--:--");
        bool onTime = true;
        if (scheduled.isValid()) {
            // Whole minutes, rounded toward zero. With entrada 09:00, arriving at 09:07:30 is 450
            // s, so 7 and "+00:07", late; at 09:00:59 it is 0 and still on time. With salida
            // 18:00, leaving at 17:45 gives -15 and "-00:15", shown in the late colour because a
            // departure must not come before its hour.
            const int minutes = scheduled.secsTo(record.registeredAt.time()) / 60;
            difference = formatDifference(minutes);
            onTime = arrival ? minutes <= 0 : minutes >= 0;
        }
        const QString colour = QLatin1String(onTime ? kOnTimeColour : kLateColour);
        // A record without a branch code and one whose code is no longer found are shown alike:
        // "Sin sucursal" with the company's address.
        const auto branch = record.branchCode.isEmpty()
                                ? std::nullopt
                                : db_.branchByCode(company->id, record.branchCode);
        list.append(QJsonObject{
            {QStringLiteral("id"), QString::number(record.id)},
            {QStringLiteral("nombre"), worker->nombre},
            {QStringLiteral("fecha"),
             record.registeredAt.date().toString(QStringLiteral("dd/MM/yyyy"))},
            {QStringLiteral("colre"), colour},
            {QStringLiteral("registro"),
             arrival ? QStringLiteral("Entrada") : QStringLiteral("Salida")},
            {QStringLiteral("hora"),
             record.registeredAt.time().toString(QStringLiteral("HH:mm:ss"))},
            {QStringLiteral("coldif"), colour},
            {QStringLiteral("diferencia"), difference},
            {QStringLiteral("sucursal"), branch ? branch->nombre : QStringLiteral("Sin sucursal")},
            {QStringLiteral("direccion"), branch ? branch->direccion : company->direccion},
        });
    }
    return json(QJsonDocument(list));
}

// The one place where text becomes bytes. Whoever sends the result must declare the matching
// charset, as text() and json() do; characters outside Latin-1 are lost in that mode.
QByteArray Service::encode(const QString& value) const
{
    return options_.latin1 ? value.toLatin1() : value.toUtf8();
}

QHttpServerResponse Service::text(const QString& body, Status status) const
{
    return QHttpServerResponse(options_.latin1 ? QByteArrayLiteral("text/plain")
                                                : QByteArrayLiteral("text/plain; charset=utf-8"),
                               encode(body), status);
}

QHttpServerResponse Service::json(const QJsonDocument& document) const
{
    // QJsonDocument produces UTF-8 only, so the text is decoded again and passed to encode, which
    // turns it into Latin-1 when that option is set.
    const QByteArray utf8 = document.toJson(QJsonDocument::Compact);
    return QHttpServerResponse(options_.latin1
                                   ? QByteArrayLiteral("application/json")
                                   : QByteArrayLiteral("application/json; charset=utf-8"),
                               encode(QString::fromUtf8(utf8)));
}

QString Service::baseFor(const QHttpServerRequest& request) const
{
    static const QRegularExpression hostPattern(
        QStringLiteral(R"(^([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"));
    const QString host = QString::fromLatin1(headerValue(request, "Host").trimmed());
    if (!host.isEmpty() && hostPattern.match(host).hasMatch())
        return QStringLiteral("http://") + host;
    return baseUrl_.toString(QUrl::StripTrailingSlash);
}

// Replaces the marker at the start of a stored address with the base of this request. A value
// without it, such as a complete address or an empty one, comes back unchanged. The base has no
// trailing slash, since what follows the marker brings its own, as in "/imagenes/foto-perfil.png".
QString Service::withBase(const QString& value, const QString& base)
{
    if (!value.startsWith(QLatin1String(kBaseMarker)))
        return value;
    return base + value.mid(int(qstrlen(kBaseMarker)));
}

} // namespace vtserver
