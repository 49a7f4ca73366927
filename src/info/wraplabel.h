#pragma once
#include <QLabel>
#include <memory>

class QTextLayout;

namespace vt {

// Lays out a plain text in lines of `width`, breaking at word boundaries and, for a word longer
// than a line (an e-mail address, a long number), inside the word.
std::unique_ptr<QTextLayout> wrappedText(const QString& text, const QFont& font, qreal width,
                                         Qt::Alignment alignment = Qt::AlignHCenter);
// The height of a laid out text (one line's height when it is empty).
qreal wrappedHeight(const QTextLayout& layout);

// A label for texts from the service: drawn as plain text (no markup, no mnemonics), wrapping as
// wrappedText does, in the palette's text colour.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);
    ~WrapLabel() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QTextLayout& layoutFor(int textWidth) const;

    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable QString layoutText_;
};

} // namespace vt
