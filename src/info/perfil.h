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
class AppBar;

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

    // The load operation, started at creation: the stored user, the request, the values.
    void mostrardatos();

    bool isLoading() const { return loading_; }
    bool hasFailed() const { return failed_; }
    QString storedUser() const { return usuario_; }
    // The eleven displayed values ("--" and the default photo address until the reply).
    const DatosPerfil& datos() const { return datos_; }

    AppBar* appBar() const { return appBar_; }
    QWidget* busyIndicator() const { return busy_; }
    QLabel* failureLabel() const { return failure_; }
    // The loaded page; null until the reply has been applied.
    QScrollArea* page() const { return page_; }
    QLabel* titleBar() const { return title_; }
    ProfilePhoto* photo() const { return photo_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* idCaption() const { return idCaption_; }
    QLabel* idLabel() const { return id_; }
    QLabel* lineIcon(Line line) const { return icons_[line]; }
    QLabel* lineText(Line line) const { return texts_[line]; }
    QWidget* lineRule(Line line) const { return rules_[line]; }
    const DesignCopies& designCopies() const { return copies_; }

    static QString iconName(Line line);
    static inline const QColor detailBlue = QColor::fromRgba(0xFF033F75);
    static inline const QColor detailText = QColor::fromRgba(0xFF333333);
    static inline const QColor ruleGrey = QColor::fromRgba(0xFFB3B3B3);

private:
    void aplicar(const service::DatosPerfilResult& result);
    void buildPage();

    AppContext& context_;
    bool loading_ = true;
    bool failed_ = false;
    QString usuario_;
    DatosPerfil datos_;
    DesignCopies copies_;

    AppBar* appBar_;
    QStackedLayout* body_;
    QWidget* busy_;
    QLabel* failure_ = nullptr;
    QScrollArea* page_ = nullptr;
    QLabel* title_ = nullptr;
    ProfilePhoto* photo_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* idCaption_ = nullptr;
    QLabel* id_ = nullptr;
    std::array<QLabel*, LineCount> icons_{};
    std::array<QLabel*, LineCount> texts_{};
    std::array<QWidget*, LineCount> rules_{};
};

} // namespace vt
