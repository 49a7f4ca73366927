#pragma once
#include "service/datos_perfil.h"
#include "settings/diseno.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace vt {

struct AppContext;

// The worker photo of the profile: scaled to the width it is given, height following the
// picture; nothing (no height) while there is no picture.
class ProfilePhoto : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return pixmap_; }
    bool hasImage() const { return !pixmap_.isNull(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {100, heightForWidth(100)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
};

// The profile of the signed-in account ("/perfil"): loaded once from datos_perfil.php, shown on a
// twelve-column page with the photo, the name, the id and eight detail lines. A busy indicator
// until the reply has been applied; "Http Connection Error" when the request fails or the reply
// cannot be read.
class Perfil : public QWidget {
    Q_OBJECT
public:
    // The detail lines, in order.
    enum Line { Puesto, Correo, Telmovil, Telfijo, Pais, Estado, Ciudad, Direccion, LineCount };

    explicit Perfil(AppContext& context, QWidget* parent = nullptr);

    static QString iconName(Line line);
    static inline const QColor detailBlue = QColor::fromRgba(0xFF033F75);
    static inline const QColor detailText = QColor::fromRgba(0xFF333333);
    static inline const QColor ruleGrey = QColor::fromRgba(0xFFB3B3B3);

private:
    // The load operation, started at creation: the stored user, the request, the values.
    void mostrardatos();
    void aplicar(const service::DatosPerfilResult& result);
    void buildPage();

    AppContext& context_;
    DatosPerfil datos_;
    DesignCopies copies_;

    QStackedLayout* body_;
    QLabel* failure_ = nullptr;
    QScrollArea* page_ = nullptr;
    QLabel* title_ = nullptr;
    ProfilePhoto* photo_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* idCaption_ = nullptr;
    QLabel* id_ = nullptr;
    std::array<QLabel*, LineCount> icons_{};
    std::array<QLabel*, LineCount> texts_{};
};

} // namespace vt
