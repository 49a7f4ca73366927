#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

namespace vt {

class OverlayHost;

// The hold on one shown loading overlay. Only its ticket dismisses an overlay: explicitly, or at
// the latest when the ticket is destroyed. Move-only; an empty (default or moved-from) ticket
// holds nothing.
class OverlayTicket {
public:
    OverlayTicket() = default;
    OverlayTicket(OverlayTicket&& other) noexcept;
    OverlayTicket& operator=(OverlayTicket&& other) noexcept;
    OverlayTicket(const OverlayTicket&) = delete;
    OverlayTicket& operator=(const OverlayTicket&) = delete;
    ~OverlayTicket();

    // Closes this ticket's overlay if it is still shown; nothing otherwise.
    void dismiss();
    // True while this ticket's overlay is up (not dismissed, not tapped away), drawn or standing
    // aside for a message.
    bool isShown() const;

private:
    friend class OverlayHost;
    OverlayTicket(OverlayHost* host, quint64 id);
    QPointer<OverlayHost> host_;
    quint64 id_ = 0;
};

// The loading overlay facility. It lives above every route of the main window: a dimmed window
// with a white circle and a spinning activity indicator in the middle. Input below is blocked; a
// click on the dimmed area closes the most recent overlay early (the work it covers goes on, and
// the overlay's owner is told: the user chose not to wait for it).
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* parent);

    // mostrar_loading: shows one more overlay and hands back its ticket. When the user closes the
    // overlay early with a tap on the dimmed area, `closedEarly` runs (while `owner` lives, if one
    // is given).
    [[nodiscard]] OverlayTicket mostrar_loading(QObject* owner = nullptr,
                                                std::function<void()> closedEarly = {});
    // Dismisses the most recent overlay still up; nothing when none is. Its owner is not told:
    // the work under it still waits for its own answer, and only the user's tap lets go of it
    // early.
    void closeTop();
    // A message dialog stands above the routes: while it is shown no overlay is drawn (nor takes
    // input), so that no message is hidden under one. Once it has gone (or while a route above
    // it hides it) the overlays still up show again; their work still waits for its own answer,
    // and their owners are not told.
    void standAside(QWidget* message);
    // The overlay facility of the window that holds `widget`, if it has one.
    static OverlayHost* of(const QWidget* widget);
    // An overlay is up and drawn (none is drawn while a message is shown).
    bool isShown() const;
    int shownCount() const { return int(shown_.size()); }

    static constexpr int circleDiameter = 60;
    static constexpr int circleMargin = 5;
    static constexpr int indicatorRadius = 15;

signals:
    // isShown() changed.
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class OverlayTicket;
    struct Shown {
        quint64 id;
        QPointer<QObject> owner;
        bool hasOwner;
        std::function<void()> closedEarly;
    };
    void dismiss(quint64 id);
    bool isShown(quint64 id) const;
    // The user's tap on the dimmed area: the most recent overlay closes and its owner is told.
    void tapAway();
    // Shows or hides the facility as overlays come and go.
    void syncVisibility();
    QList<Shown> shown_;
    QList<QPointer<QWidget>> messages_; // the messages standing above
    quint64 nextId_ = 1;
    int tick_ = 0;
    QTimer* spin_;
};

} // namespace vt
