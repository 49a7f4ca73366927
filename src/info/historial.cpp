#include "info/historial.h"

#include "common/context.h"
#include "info/infopage.h"
#include "info/recordlist.h"
#include "settings/store.h"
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
    body_ = frame.body;
    busy_ = frame.busy;

    loaded_ = new QWidget;
    auto* column = new QVBoxLayout(loaded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* dateBar = style::band(day_, style::bandGrey, style::darkBlueText);
    dateBar->setObjectName(QStringLiteral("dateBar"));
    column->addWidget(dateBar);
    messageLabel_ = plainLabel(QString(), style::rregular(16), Qt::black);
    messageLabel_->setObjectName(QStringLiteral("historyMessage"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setContentsMargins(30, 30, 30, 30);
    messageLabel_->hide();
    column->addWidget(messageLabel_);
    list_ = new RecordList;
    list_->setObjectName(QStringLiteral("recordList"));
    column->addWidget(list_, 1);
    body_->addWidget(loaded_);
    body_->setCurrentWidget(busy_);

    preferencias();
}

void Historial::preferencias()
{
    const QString usuario = context_.store->text(keys::usuario);
    service::registros(*context_.service, {usuario, day_, password_}, this,
                       [this](const service::RegistrosResult& result) { aplicar(result); });
}

void Historial::aplicar(const service::RegistrosResult& result)
{
    if (const auto* day = std::get_if<service::Records>(&result)) {
        list_->setRecords(day->records);
    } else if (std::holds_alternative<service::NoRecords>(result)) {
        showMessage(sinRegistros);
    } else if (const auto* refusal = std::get_if<service::Refusal>(&result)) {
        showMessage(refusal->message);
    } else if (const auto* failure = std::get_if<service::Failure>(&result)) {
        qDebug().noquote() << "registros.php:" << failure->description;
        showMessage(kHttpConnectionError);
    }
    body_->setCurrentWidget(loaded_);
}

void Historial::showMessage(const QString& text)
{
    messageLabel_->setText(text);
    messageLabel_->show();
}

} // namespace vt
