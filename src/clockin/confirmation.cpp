/*
 * Puts a question, with or without a photo, into a modal dialog and wraps the caller's two actions
 * for its buttons. The buttons have to be described before the dialog exists, so the wrappers
 * share a pointer that is filled when openDialog returns. No dialog state is kept here between
 * calls.
 */
#include "clockin/confirmation.h"

#include "ui/modaldialog.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <memory>

namespace vt {

namespace {
const QString kPlaceholder = QStringLiteral(":/assets/foto-perfil.png");
} // namespace

ModalDialog* openConfirmation(Navigator* navigator, const QString& question,
                              const std::optional<QString>& photoFile, std::function<void()> accept,
                              std::function<void()> cancel)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // No value leaves the photo out altogether, while an empty path still shows the placeholder.
    if (photoFile) {
        auto* photo = new QLabel;
        photo->setObjectName(QStringLiteral("confirmationPhoto"));
        // Read from disk each time: every photo bears the same file name.
        QImage image(photoFile->isEmpty() ? kPlaceholder : *photoFile);
        if (image.isNull())
            image.load(kPlaceholder);
        photo->setPixmap(QPixmap::fromImage(image.scaledToWidth(60, Qt::SmoothTransformation)));
        photo->setFixedWidth(60);
        photo->setAlignment(Qt::AlignTop);
        row->addWidget(photo, 0, Qt::AlignTop);
    }
    auto* text = new QLabel(question);
    // Keeps a question that contains markup characters from being rendered as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("confirmationText"));
    text->setWordWrap(true);
    text->setFont(style::rregular(16));
    row->addWidget(text, 1);

    auto dialog = std::make_shared<QPointer<ModalDialog>>();
    QPointer<Navigator> nav(navigator);
    auto closeThen = [dialog, nav](const std::function<void()>& action) {
        return [dialog, nav, action] {
            // The dialog or the navigator may be gone by now; then only the removal is skipped and
            // the action still runs.
            if (nav && *dialog)
                nav->remove(*dialog);
            action();
        };
    };
    *dialog = openDialog(navigator, content,
                         {{QStringLiteral("Aceptar"), closeThen(accept)},
                          {QStringLiteral("Cancelar"), closeThen(cancel)}});
    return *dialog;
}

} // namespace vt
