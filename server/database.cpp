#include "database.h"

#include "passwords.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace vtserver {

namespace {

// The form of registered_at. It has a fixed width with the largest unit first, so sorting the text
// in records() sorts by time. Rows already stored are parsed with it too, so it cannot change on
// its own.
constexpr auto kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
// Written to user_version by createSchema() and compared in open(). There are no upgrade steps, so
// raising it makes existing files fail to open until open() learns to convert them.
constexpr int kSchemaVersion = 1;

// Run in order, one statement per entry, because exec() prepares each string by itself and a
// prepared SQLite query holds a single statement. The index at the end serves the lookup by worker
// and day in records().
const char* const kSchema[] = {
    R"(CREATE TABLE companies (
        id INTEGER PRIMARY KEY,
        idemp TEXT NOT NULL UNIQUE,
        usuario TEXT NOT NULL UNIQUE,
        nombre TEXT NOT NULL,
        admin_hash TEXT NOT NULL,
        cfondo TEXT NOT NULL, cboton TEXT NOT NULL, ctxtboton TEXT NOT NULL,
        ciconos TEXT NOT NULL, imglogin TEXT NOT NULL, imglogo TEXT NOT NULL,
        tipo TEXT NOT NULL,
        direccion TEXT NOT NULL DEFAULT ''))",
    R"(CREATE TABLE branches (
        id INTEGER PRIMARY KEY,
        company_id INTEGER NOT NULL REFERENCES companies(id),
        code TEXT NOT NULL,
        nombre TEXT NOT NULL,
        tipo TEXT NOT NULL,
        direccion TEXT NOT NULL DEFAULT '',
        orden INTEGER NOT NULL DEFAULT 0,
        UNIQUE (company_id, code)))",
    R"(CREATE TABLE workers (
        id INTEGER PRIMARY KEY,
        company_id INTEGER NOT NULL REFERENCES companies(id),
        nombre TEXT NOT NULL,
        pass_hash TEXT NOT NULL,
        entrada TEXT NOT NULL,
        salida TEXT NOT NULL))",
    R"(CREATE TABLE notices (
        id INTEGER PRIMARY KEY,
        company_id INTEGER NOT NULL REFERENCES companies(id),
        es TEXT NOT NULL DEFAULT '',
        titulo TEXT NOT NULL, coltit TEXT NOT NULL, fondotit TEXT NOT NULL,
        mensaje TEXT NOT NULL))",
    R"(CREATE TABLE profiles (
        company_id INTEGER PRIMARY KEY REFERENCES companies(id),
        imagen TEXT NOT NULL, nombre TEXT NOT NULL, idvelmora TEXT NOT NULL,
        puesto TEXT NOT NULL, correo TEXT NOT NULL, telmovil TEXT NOT NULL,
        telfijo TEXT NOT NULL, pais TEXT NOT NULL, estado TEXT NOT NULL,
        ciudad TEXT NOT NULL, direccion TEXT NOT NULL))",
    R"(CREATE TABLE records (
        id INTEGER PRIMARY KEY,
        company_id INTEGER NOT NULL REFERENCES companies(id),
        worker_id INTEGER NOT NULL REFERENCES workers(id),
        kind INTEGER NOT NULL CHECK (kind IN (1, 2)),
        registered_at TEXT NOT NULL,
        fecha TEXT NOT NULL,
        hora TEXT NOT NULL,
        branch_code TEXT NOT NULL DEFAULT '',
        clock_type TEXT NOT NULL DEFAULT '',
        latitude REAL,
        longitude REAL,
        photo_file TEXT,
        photo_client_name TEXT,
        photo_content_type TEXT,
        photo_width INTEGER,
        photo_height INTEGER,
        photo_format TEXT,
        photo_size INTEGER,
        body_kind TEXT NOT NULL,
        value1 TEXT, value2 TEXT, value3 TEXT, value4 TEXT, value5 TEXT,
        value7 TEXT, value8 TEXT))",
    "CREATE INDEX records_by_worker_day ON records (worker_id, fecha)",
};

// Qt binds a null QString as SQL NULL: texts that are present, even empty, are bound as
// non-null texts.
QVariant text(const QString& value)
{
    // Most text columns are NOT NULL, so a bound NULL would make the insert fail; in a WHERE
    // comparison it would match no row, not even one with an empty text.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant nullText()
{
    // A QVariant made from a type alone is null and is stored as SQL NULL. Bind it directly:
    // passed through exec(), it would be turned into an empty text.
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant nullable(const std::optional<double>& value)
{
    // A missing coordinate becomes NULL, which keeps it apart from a real 0.0.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant nullableInt(qint64 value, bool present)
{
    // The flag decides, not the number: 0 with `present` set is stored as 0, and any value without
    // it as NULL.
    return present ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong));
}

// Reads by column name, so the column order of SELECT * does not matter. The query must already
// stand on a row, that is, next() has returned true; the same holds for the two functions below.
Company companyFrom(const QSqlQuery& q)
{
    Company c;
    c.id = q.value(QStringLiteral("id")).toLongLong();
    c.idemp = q.value(QStringLiteral("idemp")).toString();
    c.usuario = q.value(QStringLiteral("usuario")).toString();
    c.nombre = q.value(QStringLiteral("nombre")).toString();
    c.adminHash = q.value(QStringLiteral("admin_hash")).toString();
    c.cfondo = q.value(QStringLiteral("cfondo")).toString();
    c.cboton = q.value(QStringLiteral("cboton")).toString();
    c.ctxtboton = q.value(QStringLiteral("ctxtboton")).toString();
    c.ciconos = q.value(QStringLiteral("ciconos")).toString();
    c.imglogin = q.value(QStringLiteral("imglogin")).toString();
    c.imglogo = q.value(QStringLiteral("imglogo")).toString();
    c.tipo = q.value(QStringLiteral("tipo")).toString();
    c.direccion = q.value(QStringLiteral("direccion")).toString();
    return c;
}

// The orden column is not read here; it shows only in the order in which branches() lists the
// rows.
Branch branchFrom(const QSqlQuery& q)
{
    Branch b;
    b.id = q.value(QStringLiteral("id")).toLongLong();
    b.companyId = q.value(QStringLiteral("company_id")).toLongLong();
    b.code = q.value(QStringLiteral("code")).toString();
    b.nombre = q.value(QStringLiteral("nombre")).toString();
    b.tipo = q.value(QStringLiteral("tipo")).toString();
    b.direccion = q.value(QStringLiteral("direccion")).toString();
    return b;
}

Worker workerFrom(const QSqlQuery& q)
{
    Worker w;
    w.id = q.value(QStringLiteral("id")).toLongLong();
    w.companyId = q.value(QStringLiteral("company_id")).toLongLong();
    w.nombre = q.value(QStringLiteral("nombre")).toString();
    w.passHash = q.value(QStringLiteral("pass_hash")).toString();
    w.entrada = q.value(QStringLiteral("entrada")).toString();
    w.salida = q.value(QStringLiteral("salida")).toString();
    return w;
}

} // namespace

Database::Database()
    : connectionName_(QStringLiteral("vtservice-%1").arg(QUuid::createUuid().toString()))
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool Database::open(const QString& dataDir, QString* error)
{
    QDir dir(dataDir);
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(QStringLiteral("photos"))) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return false;
    }
    photosDir_ = dir.absoluteFilePath(QStringLiteral("photos"));
    filePath_ = dir.absoluteFilePath(QStringLiteral("velmora.sqlite"));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = QStringLiteral("cannot open %1: %2").arg(filePath_, db.lastError().text());
        return false;
    }
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *error = QStringLiteral("cannot read the schema version: %1").arg(q.lastError().text());
        return false;
    }
    const int version = q.value(0).toInt();
    if (version == 0) {
        if (!createSchema()) {
            *error = QStringLiteral("cannot create the schema: %1").arg(lastError_);
            return false;
        }
    } else if (version != kSchemaVersion) {
        *error = QStringLiteral("unknown schema version %1 in %2").arg(version).arg(filePath_);
        return false;
    }
    removeStrayPhotos();
    return true;
}

// A photo is written under a temporary name and renamed before its record is committed, so a
// service that was killed may have left a temporary file, or a photo whose record never made
// it: anything in the photos folder that no record names goes.
void Database::removeStrayPhotos()
{
    QSet<QString> named;
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    if (!q.exec(QStringLiteral("SELECT photo_file FROM records WHERE photo_file IS NOT NULL")))
        return;
    while (q.next())
        named.insert(q.value(0).toString());
    const QDir photos(photosDir_);
    for (const QString& name : photos.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!named.contains(name) && !QFile::remove(photos.filePath(name)))
            qWarning().noquote() << "cannot remove" << photos.filePath(name);
    }
}

// The tables and the version number go into one transaction. If creation is interrupted, SQLite
// undoes all of it, user_version is still 0, and the next open() starts again from an empty file
// instead of meeting half a schema.
bool Database::createSchema()
{
    if (!transaction())
        return false;
    for (const char* statement : kSchema) {
        if (!exec(QString::fromUtf8(statement))) {
            rollback();
            return false;
        }
    }
    if (!exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
        rollback();
        return false;
    }
    return commit();
}

bool Database::exec(const QString& sql, const QVariantList& binds) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    if (!q.prepare(sql)) {
        lastError_ = q.lastError().text();
        return false;
    }
    for (const QVariant& value : binds)
        q.addBindValue(value.typeId() == QMetaType::QString ? text(value.toString()) : value);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        return false;
    }
    return true;
}

bool Database::transaction()
{
    return QSqlDatabase::database(connectionName_).transaction();
}

bool Database::commit()
{
    return QSqlDatabase::database(connectionName_).commit();
}

void Database::rollback()
{
    QSqlDatabase::database(connectionName_).rollback();
}

bool Database::isEmpty() const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM companies")) && q.next() &&
           q.value(0).toLongLong() == 0;
}

std::optional<Company> Database::companyByIdemp(const QString& idemp) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT * FROM companies WHERE idemp = ?"));
    q.addBindValue(text(idemp));
    if (q.exec() && q.next())
        return companyFrom(q);
    return std::nullopt;
}

std::optional<Company> Database::companyByUsuario(const QString& usuario) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT * FROM companies WHERE usuario = ?"));
    q.addBindValue(text(usuario));
    if (q.exec() && q.next())
        return companyFrom(q);
    return std::nullopt;
}

QList<Branch> Database::branches(qint64 companyId) const
{
    QList<Branch> list;
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT * FROM branches WHERE company_id = ? ORDER BY orden, id"));
    q.addBindValue(companyId);
    if (q.exec()) {
        while (q.next())
            list.append(branchFrom(q));
    }
    return list;
}

std::optional<Branch> Database::branchByCode(qint64 companyId, const QString& code) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT * FROM branches WHERE company_id = ? AND code = ?"));
    q.addBindValue(companyId);
    q.addBindValue(text(code));
    if (q.exec() && q.next())
        return branchFrom(q);
    return std::nullopt;
}

QList<Worker> Database::workers(qint64 companyId) const
{
    QList<Worker> list;
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT * FROM workers WHERE company_id = ? ORDER BY id"));
    q.addBindValue(companyId);
    if (q.exec()) {
        while (q.next())
            list.append(workerFrom(q));
    }
    return list;
}

// The common end of signIn() and checkAdmin(), which differ only in the column they find the
// company by. An unknown company, an empty password and a wrong one all give the same empty
// result. The order of the tests matters: the company must exist before its hash is read, and the
// password comparison runs last.
std::optional<Company> Database::checkAdminOf(const std::optional<Company>& company,
                                              const QString& password) const
{
    if (!company || password.isEmpty() || !passwords::verify(password, company->adminHash))
        return std::nullopt;
    return company;
}

std::optional<Company> Database::signIn(const QString& idemp, const QString& password) const
{
    return checkAdminOf(companyByIdemp(idemp), password);
}

std::optional<Company> Database::checkAdmin(const QString& usuario, const QString& password) const
{
    return checkAdminOf(companyByUsuario(usuario), password);
}

// The caller names only the company; the password alone picks out the worker. The workers are
// tried in id order, so if two share a password the one with the lower id is returned. A wrong
// password costs one verification per worker of the company.
std::optional<WorkerMatch> Database::checkWorker(const QString& usuario,
                                                 const QString& password) const
{
    const auto company = companyByUsuario(usuario);
    if (!company || password.isEmpty())
        return std::nullopt;
    for (const Worker& worker : workers(company->id)) {
        if (passwords::verify(password, worker.passHash))
            return WorkerMatch{*company, worker};
    }
    return std::nullopt;
}

std::optional<Notice> Database::notice(qint64 companyId, const QString& kind) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT es, titulo, coltit, fondotit, mensaje FROM notices "
                             "WHERE company_id = ? AND (es = '' OR es = ?) ORDER BY id DESC"));
    q.addBindValue(companyId);
    q.addBindValue(kind);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return Notice{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                  q.value(3).toString(), q.value(4).toString()};
}

std::optional<Profile> Database::profile(qint64 companyId) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral(
        "SELECT imagen, nombre, idvelmora, puesto, correo, telmovil, telfijo, pais, estado, "
        "ciudad, direccion FROM profiles WHERE company_id = ?"));
    q.addBindValue(companyId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    Profile p;
    QString* fields[] = {&p.imagen,  &p.nombre, &p.idvelmora, &p.puesto, &p.correo,   &p.telmovil,
                         &p.telfijo, &p.pais,   &p.estado,    &p.ciudad, &p.direccion};
    for (int i = 0; i < 11; ++i)
        *fields[i] = q.value(i).toString();
    return p;
}

QList<Record> Database::records(qint64 workerId, QDate day) const
{
    QList<Record> list;
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT id, company_id, worker_id, kind, registered_at, "
                             "branch_code, clock_type FROM records "
                             "WHERE worker_id = ? AND fecha = ? ORDER BY registered_at, id"));
    q.addBindValue(workerId);
    q.addBindValue(day.toString(QStringLiteral("yyyy-MM-dd")));
    if (!q.exec())
        return list;
    while (q.next()) {
        Record r;
        r.id = q.value(0).toLongLong();
        r.companyId = q.value(1).toLongLong();
        r.workerId = q.value(2).toLongLong();
        r.kind = q.value(3).toInt();
        r.registeredAt =
            QDateTime::fromString(q.value(4).toString(), QLatin1String(kDateTimeFormat));
        r.branchCode = q.value(5).toString();
        r.clockType = q.value(6).toString();
        list.append(r);
    }
    return list;
}

std::optional<qint64> Database::insertCompany(const Company& c)
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral(
        "INSERT INTO companies (idemp, usuario, nombre, admin_hash, cfondo, cboton, ctxtboton, "
        "ciconos, imglogin, imglogo, tipo, direccion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)"));
    for (const QString& value :
         {c.idemp, c.usuario, c.nombre, c.adminHash, c.cfondo, c.cboton, c.ctxtboton, c.ciconos,
          c.imglogin, c.imglogo, c.tipo, c.direccion})
        q.addBindValue(text(value));
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

std::optional<qint64> Database::insertBranch(const Branch& b, int order)
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("INSERT INTO branches (company_id, code, nombre, tipo, direccion, "
                             "orden) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(b.companyId);
    q.addBindValue(text(b.code));
    q.addBindValue(text(b.nombre));
    q.addBindValue(text(b.tipo));
    q.addBindValue(text(b.direccion));
    q.addBindValue(order);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

std::optional<qint64> Database::insertWorker(const Worker& w)
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("INSERT INTO workers (company_id, nombre, pass_hash, entrada, "
                             "salida) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(w.companyId);
    q.addBindValue(text(w.nombre));
    q.addBindValue(text(w.passHash));
    q.addBindValue(text(w.entrada));
    q.addBindValue(text(w.salida));
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool Database::insertNotice(qint64 companyId, const Notice& n)
{
    // exec() turns a null es into an empty text, which notice() takes as fitting each kind.
    return exec(QStringLiteral("INSERT INTO notices (company_id, es, titulo, coltit, fondotit, "
                               "mensaje) VALUES (?, ?, ?, ?, ?, ?)"),
                {companyId, n.es, n.titulo, n.coltit, n.fondotit, n.mensaje});
}

// company_id is the primary key of profiles, so a company has at most one; a second insert fails
// and leaves the first unchanged.
bool Database::insertProfile(qint64 companyId, const Profile& p)
{
    return exec(QStringLiteral("INSERT INTO profiles (company_id, imagen, nombre, idvelmora, "
                               "puesto, correo, telmovil, telfijo, pais, estado, ciudad, "
                               "direccion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {companyId, p.imagen, p.nombre, p.idvelmora, p.puesto, p.correo, p.telmovil,
                 p.telfijo, p.pais, p.estado, p.ciudad, p.direccion});
}

std::optional<qint64> Database::insertRecord(const Record& r)
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral(
        "INSERT INTO records (company_id, worker_id, kind, registered_at, fecha, hora, "
        "branch_code, clock_type, latitude, longitude, photo_file, photo_client_name, "
        "photo_content_type, photo_width, photo_height, photo_format, photo_size, body_kind, "
        "value1, value2, value3, value4, value5, value7, value8) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const bool hasPhoto = !r.photoFile.isEmpty();
    q.addBindValue(r.companyId);
    q.addBindValue(r.workerId);
    q.addBindValue(r.kind);
    q.addBindValue(r.registeredAt.toString(QLatin1String(kDateTimeFormat)));
    q.addBindValue(r.registeredAt.date().toString(QStringLiteral("yyyy-MM-dd")));
    q.addBindValue(r.registeredAt.time().toString(QStringLiteral("HH:mm:ss")));
    q.addBindValue(text(r.branchCode));
    q.addBindValue(text(r.clockType));
    q.addBindValue(nullable(r.latitude));
    q.addBindValue(nullable(r.longitude));
    q.addBindValue(hasPhoto ? text(r.photoFile) : nullText());
    q.addBindValue(hasPhoto ? text(r.photoClientName) : nullText());
    q.addBindValue(hasPhoto ? text(r.photoContentType) : nullText());
    q.addBindValue(nullableInt(r.photoWidth, hasPhoto));
    q.addBindValue(nullableInt(r.photoHeight, hasPhoto));
    q.addBindValue(hasPhoto ? text(r.photoFormat) : nullText());
    q.addBindValue(nullableInt(r.photoSize, hasPhoto));
    q.addBindValue(text(r.bodyKind));
    for (int i : {0, 1, 2, 3, 4, 6, 7})
        q.addBindValue(i < r.values.size() ? text(r.values.at(i)) : nullText());
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

} // namespace vtserver
