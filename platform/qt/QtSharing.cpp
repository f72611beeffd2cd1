// Mail composer and file manager through the desktop's own tools.
#include "platform/qt/QtSharing.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace halvorin::qt {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class QtSharing final : public platform::Sharing {
public:
    bool composeMail(const platform::MailDraft& draft) override {
        QStringList arguments = {"--utf8", "--subject", q(draft.subject), "--body", q(draft.body)};
        if (!draft.attachment.empty()) arguments << "--attach" << QString::fromStdString(draft.attachment.string());
        // "--" ends the options: an address can never be read as one.
        arguments << "--" << q(draft.recipient);
        return QProcess::startDetached("xdg-email", arguments);
    }

    void revealFile(const std::filesystem::path& file) override {
        QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
        auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{uri} << QString();
        // Asked without waiting: starting a file manager can take seconds,
        // and nothing else may stall meanwhile. Without one, open the folder.
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
        QString folder = QString::fromStdString(file.parent_path().string());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* done) {
            if (done->isError())
                QProcess::startDetached("xdg-open", {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
            done->deleteLater();
        });
    }
};

} // namespace

std::unique_ptr<platform::Sharing> makeSharing() { return std::make_unique<QtSharing>(); }

} // namespace halvorin::qt
