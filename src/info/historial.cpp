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
    usuario_ = context_.store->text(keys::usuario);
    registros(*context_.service, {usuario_, day_, password_}, this,
              [this](const RegistrosResult& result) { aplicar(result); });
}

void Historial::aplicar(const RegistrosResult& result)
{
    switch (result.kind) {
    case RegistrosResult::Kind::Records:
        records_.append(result.records);
        list_->setRecords(records_);
        break;
    case RegistrosResult::Kind::NoRecords:
        showMessage(sinRegistros);
        break;
    case RegistrosResult::Kind::UnknownWorker:
        showMessage(RegistrosResult::unknownWorkerReply);
        break;
    case RegistrosResult::Kind::Failed:
        qDebug().noquote() << "registros.php:" << result.error;
        showMessage(kHttpConnectionError);
        break;
    }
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
