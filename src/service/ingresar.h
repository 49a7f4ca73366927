#pragma once
// ingresar.php: signing the workstation in with the company id and the administrator password.
#include "service/request.h"

#include <QList>
#include <QString>
#include <variant>

namespace vt::service {

struct IngresarInput {
    QString password;  // "pass": the administrator password as typed
    QString companyId; // "idemp": the company id as typed
};

// One entry of the branch list: "name**clock type**branch id".
struct BranchEntry {
    QString text;          // the entry as sent
    QString name;          // the text before the first "**"; the whole text when it holds none
    QString clockType;     // the second part
    QString id;            // the third part
    bool complete = false; // at least three parts (more are ignored); otherwise only text and
                           // name are set

    bool operator==(const BranchEntry&) const = default;
};

// A success reply of at least ten "##" fields.
struct Account {
    // Fields 1 to 7, the design and the company's user, in the order they are stored.
    QString usuario;
    QString cfondo;
    QString cboton;
    QString ctxtboton;
    QString ciconos;
    QString imglogin;
    QString imglogo;
    QString clockType;           // field 8
    QList<BranchEntry> branches; // field 9 split on "---", every piece in order (the empty one
                                 // after a final "---" included); none when field 9 is empty

    bool operator==(const Account&) const = default;
};

// A reply of field 0 "1" has this many fields at least; a shorter one cannot be acted on.
inline constexpr int kIngresarFields = 10;

// Account, or Refusal with field 0 (the whole reply when it holds no "##"), or Failure: the
// exchange failed ("Connection Timeout", "Http Connection Error"), or a success reply of fewer
// than ten fields (shown as "Http Connection Error", its field count in the description).
using IngresarResult = std::variant<Account, Refusal, Failure>;

BranchEntry parseBranchEntry(const QString& text);
IngresarResult parseIngresar(const ServiceReply& reply);

// Posts "pass" and "idemp", in this order, with the time limit.
void ingresar(ServiceClient& client, const IngresarInput& input, QObject* context,
              std::function<void(const IngresarResult&)> done);

} // namespace vt::service
