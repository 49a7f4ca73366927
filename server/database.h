#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace vtserver {

// Texts stored with this marker in place of the scheme and host get the service's own base
// address when they are sent ("{base}/imagenes/logo-2002.png").
inline constexpr auto kBaseMarker = "{base}";

struct Company {
    qint64 id = 0;
    QString idemp;   // the company id typed at sign-in
    QString usuario; // the account the terminal stores and sends back
    QString nombre;
    QString adminHash;
    QString cfondo, cboton, ctxtboton, ciconos, imglogin, imglogo;
    QString tipo; // clock type "1" to "4" (used when the company has no branches)
    QString direccion;
};

struct Branch {
    qint64 id = 0;
    qint64 companyId = 0;
    QString code; // the branch id the terminal stores and sends back
    QString nombre;
    QString tipo;
    QString direccion;
};

struct Worker {
    qint64 id = 0;
    qint64 companyId = 0;
    QString nombre;
    QString passHash;
    QString entrada; // scheduled arrival "HH:mm"
    QString salida;  // scheduled departure "HH:mm"
};

struct Notice {
    QString es; // "" for both kinds, "1" arrivals only, "2" departures only
    QString titulo, coltit, fondotit, mensaje;
};

struct Profile {
    QString imagen, nombre, idvelmora, puesto, correo, telmovil, telfijo, pais, estado, ciudad,
        direccion;
};

// One record as stored: a row of the records table (the schema is kSchema in database.cpp).
struct Record {
    qint64 id = 0;
    qint64 companyId = 0;
    qint64 workerId = 0;
    int kind = 1; // 1 arrival, 2 departure
    QDateTime registeredAt;
    QString branchCode;
    QString clockType;
    std::optional<double> latitude, longitude;
    QString photoFile, photoClientName, photoContentType, photoFormat;
    int photoWidth = 0, photoHeight = 0;
    qint64 photoSize = 0;
    QString bodyKind;   // "multipart", "form" or "demo"
    QStringList values; // value1..value8 as received; value6 is never kept (left empty)
};

// A worker found by a password, with the company it works for.
struct WorkerMatch {
    Company company;
    Worker worker;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates the folder, its photos folder and the schema when missing, and removes the files
    // of the photos folder that no record names.
    bool open(const QString& dataDir, QString* error);
    QString photosDir() const { return photosDir_; }
    QString filePath() const { return filePath_; }
    bool isEmpty() const;

    bool transaction();
    bool commit();
    void rollback();

    std::optional<Company> companyByIdemp(const QString& idemp) const;
    std::optional<Company> companyByUsuario(const QString& usuario) const;
    QList<Branch> branches(qint64 companyId) const;
    std::optional<Branch> branchByCode(qint64 companyId, const QString& code) const;
    QList<Worker> workers(qint64 companyId) const;
    // Password checks: the account when the password is right, nothing otherwise.
    // `idemp`: the company id typed at sign-in; `usuario`: the company's account.
    std::optional<Company> signIn(const QString& idemp, const QString& password) const;
    std::optional<Company> checkAdmin(const QString& usuario, const QString& password) const;
    std::optional<WorkerMatch> checkWorker(const QString& usuario, const QString& password) const;

    std::optional<Notice> notice(qint64 companyId, const QString& kind) const;
    std::optional<Profile> profile(qint64 companyId) const;
    QList<Record> records(qint64 workerId, QDate day) const;

    std::optional<qint64> insertCompany(const Company& company);
    std::optional<qint64> insertBranch(const Branch& branch, int order);
    std::optional<qint64> insertWorker(const Worker& worker);
    bool insertNotice(qint64 companyId, const Notice& notice);
    bool insertProfile(qint64 companyId, const Profile& profile);
    std::optional<qint64> insertRecord(const Record& record);

    QString lastError() const { return lastError_; }

private:
    bool exec(const QString& sql, const QVariantList& binds = {}) const;
    std::optional<Company> checkAdminOf(const std::optional<Company>& company,
                                        const QString& password) const;
    bool createSchema();
    void removeStrayPhotos();

    QString connectionName_;
    QString filePath_;
    QString photosDir_;
    mutable QString lastError_;
};

} // namespace vtserver
