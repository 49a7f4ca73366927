/*
 * Loads and shows one worker's records for one day. The constructor builds a stacked body with a
 * busy view and a loaded view, then starts the request through preferencias. The answer arrives in
 * aplicar, which fills the list or shows a message and then switches the body to the loaded view.
 */
#include "info/historial.h"

#include "common/context.h"
#include "info/infopage.h"
#include "info/recordlist.h"
#include "settings/store.h"
#include "ui/appbar.h"
#include "ui/style.h"

#include <QDebug>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vt {

Historial::Historial(AppContext& context, const QString& day, const QString& workerPassword,
                     QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , day_(day)
    , password_(workerPassword)
{
    const LoadingFrame frame = loadingFrame(context, this, copies_);
    appBar_ = frame.appBar;
    body_ = frame.body;
    busy_ = frame.busy;

    loaded_ = new QWidget;
    auto* column = new QVBoxLayout(loaded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    dateBar_ = style::band(day_, style::bandGrey, style::darkBlueText);
    dateBar_->setObjectName(QStringLiteral("dateBar"));
    column->addWidget(dateBar_);
    // Starts hidden and empty, so it takes no room above the list until showMessage needs it.
    messageLabel_ = plainLabel(QString(), style::rregular(16), Qt::black);
    messageLabel_->setObjectName(QStringLiteral("historyMessage"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setContentsMargins(30, 30, 30, 30);
    messageLabel_->hide();
    column->addWidget(messageLabel_);
    list_ = new RecordList;
    list_->setObjectName(QStringLiteral("recordList"));
    column->addWidget(list_, 1);
    // The stacked layout gives loaded_ its parent here; until then it has none.
    body_->addWidget(loaded_);
    body_->setCurrentWidget(busy_);

    // Comes last because the reply handler uses the list, the label and the body built above.
    preferencias();
}

void Historial::preferencias()
{
    usuario_ = context_.store->text(keys::usuario);
    service::registros(*context_.service, {usuario_, day_, password_}, this,
                       [this](const service::RegistrosResult& result) { aplicar(result); });
}

// Turns each kind of answer into list content or a message. A Records answer leaves the message
// hidden, even when its list is empty.
void Historial::aplicar(const service::RegistrosResult& result)
{
    if (const auto* day = std::get_if<service::Records>(&result)) {
        records_.append(day->records);
        list_->setRecords(records_);
    } else if (std::holds_alternative<service::NoRecords>(result)) {
        showMessage(sinRegistros);
    } else if (const auto* refusal = std::get_if<service::Refusal>(&result)) {
        showMessage(refusal->message);
    } else if (const auto* failure = std::get_if<service::Failure>(&result)) {
        // The technical description goes to the debug log, while the user sees the fixed
        // connection text.
        qDebug().noquote() << "registros.php:" << failure->description;
        showMessage(kHttpConnectionError);
    }
    // Reached after success and failure alike, so the busy view does not outlast the answer.
    loading_ = false;
    body_->setCurrentWidget(loaded_);
}

void Historial::showMessage(const QString& text)
{
    message_ = text;
    messageVisible_ = true;
    messageLabel_->setText(text);
    messageLabel_->show();
}

} // namespace vt
