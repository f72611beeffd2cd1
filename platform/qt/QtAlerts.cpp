// Alert dialogs: message, informative text, an optional field and the
// buttons, the first one the default.
#include "platform/qt/QtAlerts.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace halvorin::qt {

namespace {

// Escape and the window's close button answer the cancel button; an alert
// without one stays until a button is chosen.
class AlertDialog final : public QDialog {
public:
    AlertDialog(const platform::Alert& alert, std::function<void(const platform::AlertAnswer&)> answer)
        : m_cancel(alert.cancelButton), m_answer(std::move(answer)) {
        setWindowTitle(QApplication::applicationDisplayName());
        setWindowModality(Qt::ApplicationModal);
        setObjectName(QStringLiteral("halvorin-alert"));

        auto* text = new QVBoxLayout;
        auto* message = new QLabel(QString::fromStdString(alert.message));
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        message->setWordWrap(true);
        text->addWidget(message);
        if (!alert.informativeText.empty()) {
            auto* informative = new QLabel(QString::fromStdString(alert.informativeText));
            informative->setWordWrap(true);
            informative->setTextFormat(Qt::PlainText);
            text->addWidget(informative);
        }
        message->setTextFormat(Qt::PlainText);
        if (alert.textField) {
            m_field = new QLineEdit(QString::fromStdString(alert.textField->text));
            m_field->setPlaceholderText(QString::fromStdString(alert.textField->placeholder));
            m_field->setFixedSize(alert.textField->width, alert.textField->height);
            m_field->setAccessibleName(QString::fromStdString(alert.textField->placeholder));
            text->addWidget(m_field);
        }

        auto* top = new QHBoxLayout;
        // The program's icon beside the text, where it has one.
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QPixmap pixmap = QApplication::windowIcon().pixmap(side, side);
        if (!pixmap.isNull()) {
            auto* icon = new QLabel;
            icon->setPixmap(pixmap);
            icon->setAlignment(Qt::AlignTop);
            top->addWidget(icon);
        }
        top->addLayout(text, 1);

        // The first button is the default and sits rightmost, where the eye
        // ends; the others follow it leftwards in order.
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        std::vector<QPushButton*> made;
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
            auto* button = new QPushButton(QString::fromStdString(alert.buttons[i]));
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, i] { finish(i); });
            made.push_back(button);
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it) buttons->addWidget(*it);
        if (!made.empty()) made.front()->setDefault(true);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addSpacing(8);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        setMinimumWidth(420);

        if (m_field) m_field->setFocus();
        else if (!made.empty()) made.front()->setFocus();
    }

    void reject() override {
        if (m_cancel) finish(*m_cancel);
    }

private:
    void finish(std::size_t button) {
        if (m_done) return;
        m_done = true;
        platform::AlertAnswer answer{button, m_field ? m_field->text().toStdString() : std::string()};
        hide();
        deleteLater();
        // After the dialog has gone, so that a next alert is never stacked
        // on this one.
        QTimer::singleShot(0, qApp, [fn = m_answer, answer] { fn(answer); });
    }

    std::optional<std::size_t> m_cancel;
    std::function<void(const platform::AlertAnswer&)> m_answer;
    QLineEdit* m_field = nullptr;
    bool m_done = false;
};

} // namespace

QtAlerts::~QtAlerts() {
    if (m_dialog) delete m_dialog.data();
}

void QtAlerts::present(const platform::Alert& alert) {
    auto weak = m_self.handle();
    auto* dialog = new AlertDialog(alert, [weak](const platform::AlertAnswer& answer) {
        if (auto* self = weak.lock()) self->answered(answer);
    });
    m_dialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

std::unique_ptr<platform::Alerts> makeAlerts() { return std::make_unique<QtAlerts>(); }

} // namespace halvorin::qt
