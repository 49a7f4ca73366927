#include "info/perfil.h"

#include "common/context.h"
#include "info/infopage.h"
#include "settings/store.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vt {

namespace {
const QString kPlaceholder = QStringLiteral("--");
} // namespace

// The picture decides the widget's height as well as its look, so the layout is told through
// updateGeometry; a repaint alone would leave the photo in the zero height it had while empty.
void ProfilePhoto::setPixmap(const QPixmap& pixmap)
{
    pixmap_ = pixmap;
    updateGeometry();
    update();
}

// Keeps the picture's proportions: a 400 x 300 picture at width 200 gives 200 * 300 / 400 = 150.
// The null and zero-width check comes first because the width is the divisor.
int ProfilePhoto::heightForWidth(int width) const
{
    if (pixmap_.isNull() || pixmap_.width() == 0)
        return 0;
    return qRound(qreal(width) * pixmap_.height() / pixmap_.width());
}

void ProfilePhoto::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawn size follows from the width alone. If the layout gives another height, the picture
    // is centred vertically instead of stretched: 75 pixels of picture in a height of 100 start at
    // y = 12.
    const QSize size(width(), heightForWidth(width()));
    p.drawPixmap(QRect(QPoint(0, (height() - size.height()) / 2), size), pixmap_);
}

// LineCount is a count and not a line, so it falls out of the switch to an empty name.
QString Perfil::iconName(Line line)
{
    switch (line) {
    case Puesto:
        return style::icon::person;
    case Correo:
        return style::icon::envelope;
    case Telmovil:
        return style::icon::mobile;
    case Telfijo:
        return style::icon::phone;
    case Pais:
        return style::icon::globe;
    case Estado:
        return style::icon::building;
    case Ciudad:
        return style::icon::city;
    case Direccion:
        return style::icon::mapPin;
    case LineCount:
        break;
    }
    return {};
}

Perfil::Perfil(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    datos_.imagen = context.profilePhotoUrl.toString();
    for (QString* value :
         {&datos_.nombre, &datos_.idvelmora, &datos_.puesto, &datos_.correo, &datos_.telmovil,
          &datos_.telfijo, &datos_.pais, &datos_.estado, &datos_.ciudad, &datos_.direccion})
        *value = kPlaceholder;

    body_ = loadingFrame(context, this, copies_).body;

    mostrardatos();
}

void Perfil::mostrardatos()
{
    const QString usuario = context_.store->text(keys::usuario);
    service::datos_perfil(*context_.service, {usuario}, this,
                          [this](const service::DatosPerfilResult& result) { aplicar(result); });
}

void Perfil::aplicar(const service::DatosPerfilResult& result)
{
    if (const auto* datos = std::get_if<DatosPerfil>(&result)) {
        datos_ = *datos;
        buildPage();
        body_->addWidget(page_);
        body_->setCurrentWidget(page_);
    } else {
        qDebug().noquote() << "datos_perfil.php:" << std::get<service::Failure>(result).description;
        failure_ = plainLabel(kHttpConnectionError, style::rregular(16), Qt::black);
        failure_->setObjectName(QStringLiteral("profileFailure"));
        failure_->setAlignment(Qt::AlignCenter);
        failure_->setContentsMargins(30, 30, 30, 30);
        body_->addWidget(failure_);
        body_->setCurrentWidget(failure_);
    }
}

void Perfil::buildPage()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("profilePage"));
    style::fillBackground(content, Qt::white);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    style::twelveColumns(grid);

    title_ = style::band(QStringLiteral("Perfil"), style::bandGrey, style::darkBlueText);
    title_->setObjectName(QStringLiteral("screenTitle"));
    grid->addWidget(title_, 0, 0, 1, 12);

    // Four empty columns, then four columns whose middle ten twelfths hold the photo.
    auto* photoCell = new QWidget;
    photoCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* photoRow = new QHBoxLayout(photoCell);
    photoRow->setContentsMargins(0, 30, 0, 0);
    photoRow->setSpacing(0);
    photo_ = new ProfilePhoto;
    photo_->setObjectName(QStringLiteral("profilePhoto"));
    photo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    photoRow->addStretch(1);
    photoRow->addWidget(photo_, 10);
    photoRow->addStretch(1);
    grid->addWidget(photoCell, 1, 4, 1, 4);
    context_.images->load(datos_.imagen, photo_,
                          [photo = photo_](const QPixmap& pixmap) { photo->setPixmap(pixmap); });

    name_ = plainLabel(datos_.nombre, style::rregular(20), Qt::black);
    name_->setObjectName(QStringLiteral("profileName"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setContentsMargins(20, 30, 20, 0);
    grid->addWidget(name_, 2, 0, 1, 12);

    auto* idBox = new QWidget;
    auto* idColumn = new QVBoxLayout(idBox);
    idColumn->setContentsMargins(20, 10, 20, 0);
    idColumn->setSpacing(2);
    idCaption_ = plainLabel(QStringLiteral("ID Velmora:"), style::rregular(16), Qt::black);
    idCaption_->setObjectName(QStringLiteral("profileIdCaption"));
    idCaption_->setAlignment(Qt::AlignCenter);
    id_ = plainLabel(datos_.idvelmora, style::rregular(16, true), detailBlue);
    id_->setObjectName(QStringLiteral("profileId"));
    id_->setAlignment(Qt::AlignCenter);
    idColumn->addWidget(idCaption_);
    idColumn->addWidget(id_);
    grid->addWidget(idBox, 3, 0, 1, 12);

    auto* details = new QWidget;
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(40, 30, 40, 30);
    detailColumn->setSpacing(0);
    const QString values[LineCount] = {datos_.puesto,  datos_.correo,   datos_.telmovil,
                                       datos_.telfijo, datos_.pais,     datos_.estado,
                                       datos_.ciudad,  datos_.direccion};
    for (int i = 0; i < LineCount; ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(24);
        icons_[i] = style::iconLabel(iconName(Line(i)), detailBlue, 24);
        icons_[i]->setObjectName(QStringLiteral("profileLineIcon"));
        icons_[i]->setFixedWidth(24);
        icons_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        texts_[i] = plainLabel(values[i], style::rregular(16), detailText);
        texts_[i]->setObjectName(QStringLiteral("profileLine"));
        texts_[i]->setMinimumHeight(24);
        texts_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(icons_[i]);
        row->addWidget(texts_[i], 1);
        detailColumn->addLayout(row);
        auto* rule = new QWidget;
        rule->setObjectName(QStringLiteral("profileRule"));
        rule->setFixedHeight(1);
        style::fillBackground(rule, ruleGrey);
        detailColumn->addWidget(rule);
    }
    grid->addWidget(details, 4, 0, 1, 12);
    grid->setRowStretch(5, 1);

    page_ = style::verticalScroll(content);
    page_->setObjectName(QStringLiteral("profileScroll"));
}

} // namespace vt
