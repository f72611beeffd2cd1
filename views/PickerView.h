// The window picker's sheet: header with the title and the search field, the
// cards in titled sections of an adaptive grid, and the footer, painted from
// the picker's model and animated on the main queue's clock.
#pragma once

#include "picker/PickerModel.h"
#include "picker/PickerPresentation.h"
#include "platform/MainQueue.h"
#include "views/Motion.h"
#include "views/PickerImages.h"
#include "views/PickerLayout.h"

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorin::views {

// A pure rendering of one open picker's model: it keeps no state of the
// picker's own, only what its animations need. It writes the selection when
// the pointer enters a card and otherwise calls the model's actions.
class PickerView final : public QWidget {
public:
    explicit PickerView(std::shared_ptr<PickerModel> model);
    ~PickerView() override;

    const std::shared_ptr<PickerModel>& model() const { return m_model; }

    // --- Where things are, in the widget's coordinates, as laid out now.
    // The card under a point, as its index in the model's visible list.
    std::optional<int> cardIndexAt(QPointF point) const;
    // The card's whole rectangle (inset included); nothing when it is not
    // laid out or scrolled out of the body.
    std::optional<QRectF> cardFrame(int index) const;
    // The "Show live previews" button; empty when it is not shown.
    QRectF previewsButtonFrame() const { return m_layout.button; }
    QRectF bodyFrame() const { return m_layout.body; }
    QRectF filterFieldFrame() const { return m_layout.field; }
    // How far the body is scrolled, and how far it can be.
    double scrollOffset() const { return m_scroll; }
    double maxScrollOffset() const;
    void scrollTo(double offset);
    // The section titles shown, in order (empty for the grid without a header).
    std::vector<std::string> sectionTitles() const;

    // Whether any animation still moves.
    bool isAnimating() const;
    // What the view asked to paint again since the last call: it repaints
    // only what changes, and only while something moves.
    QRegion takeInvalidated() { return std::exchange(m_invalidated, QRegion()); }

    // Accessibility of the cards and the field.
    int accessibleCardCount() const;
    std::string accessibleCardLabel(int index) const;
    std::string accessibleCardHint(int index) const;
    void accessibleActivate(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a card is drawn with, beyond its place in the layout.
    struct CardMotion {
        Tween x, y, width, height;
        Tween selection; // 0 plain, 1 selected
        Tween presence;  // 0 gone, 1 shown: cards that come and go fade and scale
        Tween entrance;  // 0 before the picker appeared, rising in after
        Tween preview;   // the live preview fading in over the icon
        bool leaving = false;
        int index = 0;
        const PickerItem* item = nullptr;
    };

    PickerLayout computeLayout() const;
    // Lays out again; with a curve the cards move to their new places along it.
    void relayout(std::optional<Curve> curve);
    void modelChanged(PickerModel::Field field, std::optional<PickerModel::Spring> animation);
    void syncSelection(double now);
    void previewsChanged(double now);
    // Asks the model for the live previews of the window cards in view.
    void wantPreviewsInView();
    void startTicking();
    void tick();
    void tickCaret();
    // The caret's opacity at its last tick, as the field paints it.
    double caretOpacity() const;

    // Asks for `region` to be painted again.
    void invalidate(const QRegion& region);
    // Where a card draws now, shadow and growth included, in the widget's
    // coordinates and inside the body.
    QRectF cardBounds(const CardMotion& motion, double now) const;

    QRectF drawnFrame(const CardMotion& motion, double now) const;
    // The sheet with the title and the footer: they change only with the
    // model, so they are painted once into an image that every frame reuses.
    const QImage& chrome();
    // What the sheet shows at full size, painted where `region` asks; the
    // painter holds the sheet's own coordinates.
    void paintContent(QPainter& painter, const QRegion& region, double now);
    // The same for one rectangle of it, under a clip to that rectangle.
    void paintArea(QPainter& painter, const QRect& area, double now);
    // The sheet at full size as an image, brought up to date where it
    // changed: while the sheet grows or fades each frame draws it whole
    // under the transform instead of painting every card again.
    const QImage& sheetImage(double now);
    void paintSheet(QPainter& painter) const;
    void paintTitle(QPainter& painter) const;
    void paintBody(QPainter& painter, double now);
    void paintFooter(QPainter& painter) const;
    void paintCard(QPainter& painter, const CardMotion& motion, const QRectF& frame, double now);
    // A card as it looks with the given selection and live-preview shares,
    // without its entrance, fade or growth.
    // `intoPicture` when the painter paints the card's picture.
    void paintCardBody(QPainter& painter, const CardMotion& motion, const QRectF& frame, double selection,
                       double preview, bool intoPicture);
    void paintCardBorder(QPainter& painter, const QRectF& frame, double mixSel) const;
    void paintPreviewBackdrop(QPainter& painter, const QRectF& area, bool application) const;
    // What `paint` paints inside `frame` (`what` names it), from an image
    // made once per size and place between device pixels; painted in place
    // under a transform that scales.
    void drawOnce(QPainter& painter, const QRectF& frame, const QString& what,
                  const std::function<void(QPainter&)>& paint);
    // A card at rest, painted once into an image; `origin` is where that
    // image goes relative to the card's frame.
    struct CardPicture {
        QString key;
        QPointF phase; // where the frame falls between device pixels
        QImage image;
        QPointF origin;
    };
    // `device` is where the frame's corner falls on the device, when the
    // painter only translates; then the picture matches it pixel for pixel.
    const CardPicture& cardPicture(const CardMotion& motion, const QRectF& frame, double selection, double preview,
                                   std::optional<QPointF> device, std::map<int, CardPicture>& pictures);
    void paintPreviewFade(QPainter& painter, const CardMotion& motion, const QRectF& frame, double selection,
                          double preview, std::optional<QPointF> device);
    void paintPreview(QPainter& painter, const CardMotion& motion, const QRectF& area, double preview);
    // The icon at the centre of a preview, over its soft shadow.
    void paintIcon(QPainter& painter, const QImage* icon, const QRectF& area);
    void paintLabelRow(QPainter& painter, const PickerItem& item, const QRectF& row, bool selected);
    // The star's place in a card's label row, when the card shows one.
    std::optional<QRectF> partnerStarFrame(int index) const;
    std::optional<std::string> tooltipAt(QPointF point) const;

    std::shared_ptr<PickerModel> m_model;
    PickerModel::ObserverToken m_observer = 0;
    platform::MainQueue* m_queue;

    PickerLayout m_layout;
    std::map<int, CardMotion> m_cards; // by item id, leaving cards included
    Tween m_sheetScale{0.97};
    Tween m_sheetOpacity{1};
    double m_scroll = 0;
    double m_caretTick = 0;

    std::string m_lastQuery;
    bool m_lastBrowsing = false;
    // The selection screen readers were last told of.
    int m_announcedSelection = -1;
    std::optional<int> m_hovered;
    std::optional<int> m_pressedCard;
    bool m_pressedButton = false;

    platform::TimerId m_frameTimer = 0;
    platform::TimerId m_caretTimer = 0;
    PickerImages m_images;
    QImage m_chrome;
    QString m_chromeKey;
    std::map<int, CardPicture> m_pictures; // by item id
    std::map<QString, QImage> m_paintedOnce;
    // The cards as they look without their live previews, while these fade in.
    std::map<int, CardPicture> m_barePictures; // by item id
    QImage m_fadeImage;
    // What each card looked like when it was last asked to be painted, so
    // that a frame paints again only the cards whose look changed.
    struct Drawn {
        QRectF bounds;
        std::array<double, 9> look{};
    };
    std::map<int, Drawn> m_drawn; // by item id
    std::array<double, 2> m_drawnSheet{};
    QRegion m_invalidated;
    QImage m_sheetImage;
    // What changed since the sheet's image was last brought up to date;
    // all of it once the view painted without the image.
    QRegion m_sheetDirty;
    bool m_sheetImageStale = true;
    // The caret's opacity when the field was last asked to be painted, and
    // the live preview each card was given, so that only what changes is
    // painted again.
    double m_drawnCaret = -1;
    std::map<int, qint64> m_previewKeys; // by item id
    QRegion m_paintRegion;               // what the paint event in progress paints
    // Timers hold this weakly: the view may go while one is due.
    std::shared_ptr<PickerView*> m_self;
};

} // namespace halvorin::views
