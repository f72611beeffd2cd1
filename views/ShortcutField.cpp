// The shortcut field's painting, keys and focus.
#include "views/ShortcutField.h"

#include "platform/Platform.h"
#include "platform/qt/DisplaySync.h"
#include "platform/qt/QtKeys.h"
#include "settings/ShortcutsTab.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvorin::views {

namespace {

// Records a key combination in a button-like field. A click, Space, Return or Enter starts the
// recorder, whose change callback takes or returns the keyboard grab and redraws the field. While
// recording, key presses go from event() straight to keyPressEvent(), which drops bare modifiers
// and repeats, converts the rest to the platform's key event and hands it to the recorder. Losing
// the focus or being hidden is reported to the recorder as well, and m_holdsKeyboard pairs each
// grab with one release.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

} // namespace

ShortcutField::ShortcutField(const ShortcutRow& row, QWidget* parent)
    : QAbstractButton(parent), m_recorder(row.name, row.fallback) {
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(row.title));
    m_recorder.onRecordingChanged = [this] { recordingChanged(); };
    // A press through accessibility (or the keyboard) starts recording too.
    connect(this, &QAbstractButton::clicked, this, [this] { startRecording(); });
    refresh();
}

ShortcutField::~ShortcutField() {
    // Cleared first, so that the recorder, a member destroyed after this body, cannot call into a
    // half-destroyed field. The grab is then returned directly, as the callback no longer does it.
    m_recorder.onRecordingChanged = nullptr;
    if (m_holdsKeyboard) giveKeyboardBack();
}

void ShortcutField::giveKeyboardBack() {
    releaseKeyboard();
    m_holdsKeyboard = false;
    // Qt sends the release when its event loop next turns, which may be
    // after the next keys: the recorded shortcut itself, typed at once,
    // would come to this window instead of firing.
    qt::syncDisplay();
}

void ShortcutField::refresh() {
    const QString shown = QString::fromStdString(m_recorder.text());
    setText(shown);
    setAccessibleDescription(shown);
    // setText() repaints only when the text differs; the frame and fill also depend on the
    // recording state.
    update();
}

void ShortcutField::startRecording() {
    // Focus comes before recording: another field still recording gets its focusOutEvent() first
    // and can let go of the keyboard before this one grabs it.
    setFocus(Qt::OtherFocusReason);
    m_recorder.click();
}

void ShortcutField::recordingChanged() {
    const bool recording = m_recorder.recording();
    // Both branches check m_holdsKeyboard, so a repeated notice neither grabs twice nor releases a
    // grab this field does not hold.
    if (recording && !m_holdsKeyboard) {
        grabKeyboard();
        m_holdsKeyboard = true;
    } else if (!recording && m_holdsKeyboard) {
        giveKeyboardBack();
    }
    refresh();
}

bool ShortcutField::event(QEvent* event) {
    if (m_recorder.recording()) {
        // While recording every key is the field's: no shortcut, mnemonic or
        // Tab moves the focus away.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // branch below takes.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // Called directly because QWidget::event() would try Tab and Backtab as focus moves
            // first.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void ShortcutField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
    startRecording();
    event->accept();
}

// The left press already started the recording without the base class, so the release ends here
// and cannot count as a click.
void ShortcutField::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ShortcutField::keyPressEvent(QKeyEvent* event) {
    if (!m_recorder.recording()) {
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key that starts recording is used up here and is not itself recorded.
            startRecording();
            event->accept();
            return;
        }
        return QAbstractButton::keyPressEvent(event);
    }
    event->accept();
    // For Ctrl+K the press of Ctrl stops here, and the press of K carries Ctrl among its
    // modifiers. Without the repeat check, holding Space to start would record Space.
    if (event->isAutoRepeat() || isModifierKey(event->key())) return;
    // The physical key, as the hot keys register it; Qt's own reading where
    // the desktop cannot tell.
    std::optional<platform::InputEvent> key;
    if (platform::isInstalled())
        key = platform::current().input().keyFromNative(event->nativeScanCode(), event->nativeModifiers());
    if (!key) key = qt::keyDownFrom(*event);
    if (!key) {
        // Neither reading gave a key: the recorder hears nothing, so recording goes on.
        if (platform::isInstalled()) platform::workspace().beep();
        return;
    }
    m_recorder.keyDown(*key);
}

void ShortcutField::focusOutEvent(QFocusEvent* event) {
    m_recorder.focusLost();
    QAbstractButton::focusOutEvent(event);
}

void ShortcutField::hideEvent(QHideEvent* event) {
    m_recorder.focusLost();
    QAbstractButton::hideEvent(event);
}

void ShortcutField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool recording = m_recorder.recording();
    const QPalette& pal = palette();
    // Inset by one point so that the widest pen, 2 centred on the outline, stays inside the
    // widget.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor accent = pal.color(QPalette::Highlight);
    QColor fill = recording ? accent : pal.color(QPalette::Base);
    if (recording) fill.setAlphaF(0.15f);
    painter.setBrush(fill);
    QPen stroke(recording ? accent : pal.color(QPalette::Mid), recording ? 2 : 1);
    if (!recording && hasFocus()) stroke = QPen(accent, 1.5);
    painter.setPen(stroke);
    painter.drawRoundedRect(shape, 6, 6);

    const bool strong = recording || m_recorder.current().has_value();
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(strong ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    QColor textColor = pal.color(QPalette::WindowText);
    if (!strong) textColor.setAlphaF(0.3f);
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace halvorin::views
