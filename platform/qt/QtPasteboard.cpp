// The desktop's clipboard through QClipboard.
#include "platform/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace halvorin::qt {

namespace {

// Passes plain text between the program and the desktop clipboard as UTF-8, keeping no state: each
// call asks QGuiApplication afresh, so makePasteboard checks for one first.
class QtPasteboard final : public platform::Pasteboard {
public:
    std::optional<std::string> string() override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        // A clipboard holding only an image, say, gives nullopt rather than an empty string.
        if (!data || !data->hasText()) return std::nullopt;
        return data->text().toStdString();
    }
    void setString(const std::string& text) override {
        // setText replaces whatever the clipboard held.
        QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
    }
};

} // namespace

std::unique_ptr<platform::Pasteboard> makePasteboard() {
    // The cast gives null both without an application and for a bare QCoreApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtPasteboard>();
}

} // namespace halvorin::qt
