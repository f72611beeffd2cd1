// Mail composer and file manager through the desktop's own tools.
#include "platform/qt/QtSharing.h"

// Before Qt's headers: GIO names a field "signals", a word Qt defines.
#include <gio/gio.h>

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

    void revealFile(const std::filesystem::path& file, std::function<void(bool)> done) override {
        QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
        auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{uri} << QString();
        // Asked without waiting: starting a file manager can take seconds,
        // and nothing else may stall meanwhile. Without one, open the folder.
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
        const QString folder =
            QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())).toString(QUrl::FullyEncoded);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [folder, done = std::move(done)](QDBusPendingCallWatcher* answer) {
                             answer->deleteLater();
                             if (!answer->isError()) {
                                 if (done) done(true);
                                 return;
                             }
                             openFolder(folder, done);
                         });
    }

private:
    // The folder in the desktop's default program for folders (GIO's
    // choice), else through xdg-open, which knows more desktops' openers;
    // `done` learns whether either did it.
    static void openFolder(const QString& folder, const std::function<void(bool)>& done) {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(folder.toUtf8().constData(), nullptr, &error)) {
            if (done) done(true);
            return;
        }
        g_clear_error(&error);
        auto* opener = new QProcess;
        opener->setProgram("xdg-open");
        opener->setArguments({folder});
        // xdg-open ends once it handed the folder on, with 0 only when
        // something took it.
        QObject::connect(opener, &QProcess::finished, opener, [opener, done](int code, QProcess::ExitStatus status) {
            opener->deleteLater();
            if (done) done(status == QProcess::NormalExit && code == 0);
        });
        QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, done](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            opener->deleteLater();
            if (done) done(false);
        });
        opener->start();
    }
};

} // namespace

std::unique_ptr<platform::Sharing> makeSharing() { return std::make_unique<QtSharing>(); }

} // namespace halvorin::qt
