// Overlay panels as Qt windows: flags, AppKit frames, and the content's
// opacity and offset drawn from its layer while animations run.
#include "platform/qt/QtPanel.h"

#include "platform/qt/DisplaySync.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtView.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorin::qt {

// The top-level window. Transparent unless the opaque fallback is on.
class PanelWindow final : public QWidget {
public:
    explicit PanelWindow(QtPanel& owner) : QWidget(nullptr), m_owner(owner) {}
    bool opaque = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!opaque) return;
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }
    // Keys the desktop gave this window go to the panel's key handler first.
    void keyPressEvent(QKeyEvent* event) override {
        if (auto key = keyDownFrom(*event); key && m_owner.keyDown(*key)) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QtPanel& m_owner;
};

namespace {

// The widget that carries the content's opacity effect and vertical offset,
// and keeps the content filling the panel.
class ContentHost final : public QWidget {
public:
    explicit ContentHost(QWidget* parent) : QWidget(parent) {}
    QPointer<QWidget> content;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (content) content->setGeometry(rect());
    }
};

// Every panel alive, for the level order among our own panels and for the
// process-wide fallback. Main thread only, like all UI.
std::vector<QtPanel*>& livePanels() {
    static std::vector<QtPanel*> panels;
    return panels;
}
bool g_opaqueFallback = false;
InputShapeSetter& inputShapeSetter() {
    static InputShapeSetter setter;
    return setter;
}
// Keeps absurd frames from overflowing Qt's integer geometry.
double clampCoordinate(double v) { return std::clamp(v, -1.0e7, 1.0e7); }

} // namespace

namespace {

// A screen's rectangle in device pixels.
QRectF deviceGeometry(const QtScreen& screen) {
    return {QPointF(screen.geometry.topLeft()), QSizeF(screen.geometry.size()) * screen.ratio};
}

// The screen whose device rectangle holds `device` (in device pixels, y
// down), else the primary.
const QtScreen& screenHoldingDevice(const QPointF& device, const std::vector<QtScreen>& screens) {
    for (const QtScreen& s : screens)
        if (deviceGeometry(s).contains(device)) return s;
    return screens.front();
}

// The screen whose rectangle holds `global` (in Qt's coordinates), else the primary.
const QtScreen& screenHoldingGlobal(const QPointF& global, const std::vector<QtScreen>& screens) {
    for (const QtScreen& s : screens)
        if (QRectF(s.geometry).contains(global)) return s;
    return screens.front();
}

// The primary screen's bottom-left corner in device pixels: AppKit's zero.
QPointF appKitOrigin(const std::vector<QtScreen>& screens) { return deviceGeometry(screens.front()).bottomLeft(); }

qreal validRatio(qreal ratio) { return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0; }

} // namespace

QRect toQtGlobal(const Rect& appKit, const std::vector<QtScreen>& screens) {
    if (!appKit.isFinite() || screens.empty()) return {};
    const Rect r = appKit.standardized();
    const QPointF zero = appKitOrigin(screens);
    const QRectF device(zero.x() + r.minX(), zero.y() - r.maxY(), r.width(), r.height());
    const QtScreen& screen = screenHoldingDevice(device.center(), screens);
    const qreal ratio = validRatio(screen.ratio);
    const QPointF origin(screen.geometry.topLeft());
    const QPointF topLeft = origin + (device.topLeft() - origin) / ratio;
    QRectF f(clampCoordinate(topLeft.x()), clampCoordinate(topLeft.y()), clampCoordinate(device.width() / ratio),
             clampCoordinate(device.height() / ratio));
    return f.toAlignedRect();
}

Rect fromQtGlobal(const QRect& global, const std::vector<QtScreen>& screens) {
    if (screens.empty()) return {};
    const QtScreen& screen = screenHoldingGlobal(QRectF(global).center(), screens);
    const qreal ratio = validRatio(screen.ratio);
    const QPointF origin(screen.geometry.topLeft());
    const QPointF topLeft = origin + (QPointF(global.topLeft()) - origin) * ratio;
    const QSizeF size = QSizeF(global.size()) * ratio;
    const QPointF zero = appKitOrigin(screens);
    return Rect(topLeft.x() - zero.x(), zero.y() - (topLeft.y() + size.height()), size.width(), size.height());
}

QRect toQtGlobal(const Rect& appKit, const QRect& primary) { return toQtGlobal(appKit, {{primary, 1.0}}); }

Rect fromQtGlobal(const QRect& global, const QRect& primary) { return fromQtGlobal(global, {{primary, 1.0}}); }

Point toAppKitPoint(const QPointF& global, const std::vector<QtScreen>& screens) {
    if (screens.empty()) return {global.x(), -global.y()};
    const QtScreen& screen = screenHoldingGlobal(global, screens);
    const QPointF origin(screen.geometry.topLeft());
    const QPointF device = origin + (global - origin) * validRatio(screen.ratio);
    const QPointF zero = appKitOrigin(screens);
    return {device.x() - zero.x(), zero.y() - device.y()};
}

Point toAppKitPoint(const QPointF& global) { return toAppKitPoint(global, qtScreens()); }

qreal deviceRatioAt(const QPointF& device, const std::vector<QtScreen>& screens) {
    for (const QtScreen& s : screens)
        if (deviceGeometry(s).contains(device)) return validRatio(s.ratio);
    return 1.0;
}

qreal deviceRatioAt(const QPointF& device) { return deviceRatioAt(device, qtScreens()); }

std::vector<QtScreen> qtScreens() {
    std::vector<QtScreen> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back({primary->geometry(), primary->devicePixelRatio()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) out.push_back({screen->geometry(), screen->devicePixelRatio()});
    return out;
}

QRect primaryScreenGeometry() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QtPanel::QtPanel(platform::MainQueue& queue) : m_queue(queue), m_window(std::make_unique<PanelWindow>(*this)) {
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // Panels never become the active window (they take no focus), and Qt
    // shows tool tips only in the active window unless told otherwise.
    m_window->setAttribute(Qt::WA_AlwaysShowToolTips);
    m_window->setAutoFillBackground(false);
    m_opaqueFallback = g_opaqueFallback;
    m_window->opaque = m_opaqueFallback;
    applyFlags();

    m_host = new ContentHost(m_window.get());
    m_effect = new QGraphicsOpacityEffect(m_host);
    m_effect->setEnabled(false);
    m_host->setGraphicsEffect(m_effect);

    m_frameTimer.setInterval(kFrameIntervalMs);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_frameTimer, &QTimer::timeout, [this] { applyPresentation(); });
    livePanels().push_back(this);
}

QtPanel::~QtPanel() {
    std::erase(livePanels(), this);
    // Whoever waits for this panel to show learns that it never will.
    for (auto& shown : m_shown) m_queue.post(std::move(shown));
    m_shown.clear();
    m_frameTimer.stop();
    if (m_layer) m_layer->onChange = nullptr;
    m_layer.reset();
    detachContent();
    m_window.reset();
}

QWidget* QtPanel::window() const { return m_window.get(); }

void QtPanel::applyFlags() {
    // Bypassing the window manager keeps the panel out of the task bar and
    // the focus chain, on every desktop and above full-screen windows.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (m_level > platform::panelLevel::kNormal) flags |= Qt::WindowStaysOnTopHint;
    if (m_ignoresMouse) flags |= Qt::WindowTransparentForInput;
    if (QWindow* handle = m_window->windowHandle()) {
        // setWindowFlags would hide a shown window; the native window takes
        // these flags in place (click-through becomes an empty input shape).
        m_window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        m_window->setWindowFlags(flags);
    }
}

void QtPanel::setFrame(const Rect& frame) {
    m_frame = frame;
    if (!frame.isFinite()) return;
    QRect g = toQtGlobal(frame, qtScreens());
    // X rejects windows without area.
    g.setWidth(std::max(1, g.width()));
    g.setHeight(std::max(1, g.height()));
    m_window->setGeometry(g);
    applyPresentation();
    applyShape();
    applyInputShape();
}

void QtPanel::setLevel(int level) {
    if (level == m_level) return;
    m_level = level;
    applyFlags();
}

void QtPanel::setAlpha(double alpha) {
    m_alpha = alpha;
    m_window->setWindowOpacity(std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0));
}

void QtPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignores == m_ignoresMouse) return;
    m_ignoresMouse = ignores;
    applyFlags();
}

void QtPanel::orderFrontRegardless() {
    if (!m_window->isVisible()) m_window->show();
    m_window->raise();
    restackAbove();
    // The native window exists from the first showing on.
    applyInputShape();
}

// Windows that bypass the window manager stack in the order they are
// raised; panels of a higher level go back above this one.
void QtPanel::restackAbove() {
    std::vector<QtPanel*> higher;
    for (QtPanel* p : livePanels())
        if (p != this && p->m_level > m_level && p->isVisible()) higher.push_back(p);
    std::stable_sort(higher.begin(), higher.end(), [](QtPanel* a, QtPanel* b) { return a->m_level < b->m_level; });
    for (QtPanel* p : higher) p->m_window->raise();
}

void QtPanel::orderOut() {
    m_window->hide();
    // Never drawn now: the waiting callers go on, from the main queue.
    for (auto& shown : m_shown) m_queue.post(std::move(shown));
    m_shown.clear();
}

void QtPanel::displayNow(std::function<void()> shown) {
    if (!shown) return;
    if (m_shown.empty()) m_shownSince = m_queue.now();
    m_shown.push_back(std::move(shown));
    displayWhenExposed();
}

void QtPanel::displayWhenExposed() {
    if (m_shown.empty()) return;
    QWindow* handle = m_window->windowHandle();
    const bool exposed = handle && handle->isExposed();
    const bool waitedEnough = (m_queue.now() - m_shownSince) * 1000 >= kExposeWaitMs;
    if (!exposed && m_window->isVisible() && !waitedEnough) {
        // Checked again shortly; the panel may go away meanwhile.
        QTimer::singleShot(2, m_window.get(), [this] { displayWhenExposed(); });
        return;
    }
    if (exposed) {
        m_window->repaint();
        syncDisplay();
    }
    runShown();
}

void QtPanel::runShown() {
    auto waiting = std::move(m_shown);
    m_shown.clear();
    for (auto& shown : waiting) shown();
}

bool QtPanel::isVisible() const { return m_window->isVisible(); }

void QtPanel::detachContent() {
    auto* host = static_cast<ContentHost*>(m_host);
    QWidget* content = host->content.data();
    host->content = nullptr;
    // Another panel may have taken the view's widget since.
    if (content && content->parentWidget() == m_host) {
        content->hide();
        content->setParent(nullptr);
    }
}

void QtPanel::setContentView(std::shared_ptr<platform::View> view) {
    if (view == m_contentView) return;
    if (m_layer) {
        m_layer->onChange = nullptr;
        m_layer->removeAll();
        m_layer.reset();
        m_frameTimer.stop();
    }
    // The old view goes back to its full look; the new one is shaped afresh.
    if (m_outlined) {
        if (auto* old = dynamic_cast<QtView*>(m_contentView.get())) old->setOutlined(false);
        m_window->clearMask();
        m_outlined = false;
    }
    detachContent();
    m_contentView = std::move(view);
    if (auto* qtView = dynamic_cast<QtView*>(m_contentView.get()); qtView && qtView->widget()) {
        QWidget* content = qtView->widget();
        auto* host = static_cast<ContentHost*>(m_host);
        content->setParent(m_host);
        host->content = content;
        content->setGeometry(m_host->rect());
        content->show();
    }
    applyPresentation();
    applyShape();
    applyInputShape();
}

void QtPanel::setContentAlpha(double alpha) {
    m_contentAlpha = alpha;
    applyPresentation();
}

platform::LayerAnimations* QtPanel::contentLayer() {
    if (!m_contentView) return nullptr;
    if (!m_layer) {
        m_layer = std::make_unique<platform::LayerAnimations>(m_queue);
        m_layer->onChange = [this] { layerChanged(); };
    }
    return m_layer.get();
}

void QtPanel::layerChanged() {
    applyPresentation();
    if (m_layer && m_layer->isAnimating()) {
        if (!m_frameTimer.isActive()) m_frameTimer.start();
    } else {
        m_frameTimer.stop();
    }
}

double QtPanel::drawnContentOpacity() const {
    double v = m_contentAlpha;
    if (m_layer)
        if (auto p = m_layer->presentationValue(platform::keypath::kOpacity)) v = *p;
    return std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0);
}

double QtPanel::drawnContentOffset() const {
    // The layer's y grows upwards, Qt's downwards: content that slides up
    // from below starts at a positive Qt offset.
    double v = 0;
    if (m_layer)
        if (auto p = m_layer->presentationValue(platform::keypath::kTranslationY)) v = -*p;
    return std::isfinite(v) ? std::clamp(v, -1.0e6, 1.0e6) : 0.0;
}

void QtPanel::applyPresentation() {
    double opacity = drawnContentOpacity();
    m_effect->setOpacity(opacity);
    // A fully opaque content draws directly, without the effect's buffer.
    m_effect->setEnabled(opacity < 1.0);
    m_host->setGeometry(0, static_cast<int>(std::lround(drawnContentOffset())), m_window->width(), m_window->height());
}

void QtPanel::setOpaqueFallback(bool opaque) {
    if (opaque == m_opaqueFallback) return;
    m_opaqueFallback = opaque;
    m_window->opaque = opaque;
    m_window->update();
    m_shapedSize = {};
    applyShape();
}

void QtPanel::applyShape() {
    auto* view = dynamic_cast<QtView*>(m_contentView.get());
    const QSize size = m_window->size();
    QRegion shape;
    if (m_opaqueFallback && view && view->widget()) shape = view->outlineShape(size);
    const bool outlined = !shape.isEmpty();
    if (outlined == m_outlined && (!outlined || size == m_shapedSize)) return;
    if (outlined) m_window->setMask(shape);
    else m_window->clearMask();
    m_shapedSize = outlined ? size : QSize();
    if (outlined != m_outlined && view) view->setOutlined(outlined);
    m_outlined = outlined;
}

void QtPanel::applyInputShape() {
    const InputShapeSetter& setter = inputShapeSetter();
    if (!setter || !m_window->testAttribute(Qt::WA_WState_Created)) return;
    auto* view = dynamic_cast<QtView*>(m_contentView.get());
    const QRegion shape = view && view->widget() ? view->inputShape(m_window->size()) : QRegion();
    // Panels whose content has no shape keep the desktop's default.
    if (shape == m_inputShape) return;
    m_inputShape = shape;
    const qreal ratio = m_window->devicePixelRatioF();
    const QSize whole = m_window->size() * ratio;
    QRegion device;
    if (shape.isEmpty()) {
        device = QRegion(QRect(QPoint(0, 0), whole));
    } else {
        for (const QRect& r : shape)
            device += QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
    }
    setter(m_window->winId(), device);
}

std::unique_ptr<platform::Panel> makePanel(platform::MainQueue& queue) { return std::make_unique<QtPanel>(queue); }

void setInputShapeSetter(InputShapeSetter setter) { inputShapeSetter() = std::move(setter); }

void setPanelsOpaqueFallback(bool opaque) {
    g_opaqueFallback = opaque;
    for (QtPanel* p : livePanels()) p->setOpaqueFallback(opaque);
}

} // namespace halvorin::qt
