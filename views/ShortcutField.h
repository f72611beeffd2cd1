// A shortcut field painted with Qt: a rounded box showing the shortcut, or
// "Type shortcut…" in the accent style while it records. While recording it
// holds the keyboard, so that combinations the window manager binds reach
// it too; any loss of focus ends the recording.
#pragma once

#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsTab.h"

#include <QAbstractButton>

#include <functional>

namespace halvorin::views {

class ShortcutField final : public QAbstractButton {
public:
    static constexpr int kWidth = 130;
    static constexpr int kHeight = 24;

    // The row's title names the field for accessibility; the shortcut it
    // shows is its description.
    explicit ShortcutField(const ShortcutRow& row, QWidget* parent = nullptr);
    ~ShortcutField() override;

    ShortcutRecorder& recorder() { return m_recorder; }
    // Shows the store's shortcut again.
    void refresh();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {kWidth, kHeight}; }

private:
    void startRecording();
    void recordingChanged();
    // Ends the keyboard grab of recording, on the server before this returns.
    void giveKeyboardBack();

    ShortcutRecorder m_recorder;
    bool m_holdsKeyboard = false;
};

} // namespace halvorin::views
