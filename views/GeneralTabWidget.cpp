// The General tab's widgets.
#include "views/GeneralTabWidget.h"

#include "platform/qt/Glyphs.h"
#include "views/SettingsStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace halvorin::views {

namespace {

// Builds the tab's widgets once, in the constructor, and from then on only copies the model's
// state into them through refresh(). User input goes the other way: each control's signal calls
// the model, and the model's onStateChanged leads back to refresh(). The model is polled only
// between a show and a hide event. It is held by reference, and the switches keep pointers into
// its sections, so the model must outlive the widget and its sections must stay in place.
QString text(const std::string& s) { return QString::fromStdString(s); }

// A switch with its title, and the detail as a caption under it, indented to
// the title; the detail is the switch's accessible description too.
QWidget* switchRow(QCheckBox*& box, const std::string& title, const std::string& detail) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The caller gets the box through the reference to connect it, while the layout makes it a
    // child of the row, which owns it.
    box = new QCheckBox(settings::literal(text(title)));
    box->setAccessibleDescription(text(detail));
    layout->addWidget(box);
    if (!detail.empty()) {
        auto* caption = settings::captionLabel(text(detail));
        const int indent = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                           box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        caption->setContentsMargins(indent, 0, 0, 0);
        layout->addWidget(caption);
    }
    return row;
}

// The layout must stay a QVBoxLayout, because makeSection() casts it back to that type.
QGroupBox* group(const std::string& title) {
    auto* box = new QGroupBox(settings::literal(text(title)));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(10);
    return box;
}

} // namespace

GeneralTabWidget::GeneralTabWidget(GeneralTab& tab, QWidget* parent) : QScrollArea(parent), m_tab(tab) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(12);
    layout->addWidget(makePermissions());
    // The first section also carries the gap picker. refresh() uses m_gap without a null check, so
    // the model has to supply at least one section.
    for (std::size_t i = 0; i < tab.sections().size(); ++i) layout->addWidget(makeSection(tab.sections()[i], i == 0));
    layout->addWidget(makeSystem());
    layout->addStretch(1);
    setWidget(content);
    // Connected only now that all groups exist, because refresh() touches the widgets of each of
    // them.
    m_tab.onStateChanged = [this] { refresh(); };
    refresh();
}

GeneralTabWidget::~GeneralTabWidget() {
    // The callback captures this widget, so it is cleared first: nothing the model does afterwards
    // can reach a half-destroyed object.
    m_tab.onStateChanged = nullptr;
    m_tab.stopPolling();
}

// Makes a fixed set of empty rows, which refresh() fills and shows or hides. Button i is bound to
// kinds[i] here, while its texts later come from statusRows()[i], so both lists must keep the same
// order or a button would act on another row's permission.
QWidget* GeneralTabWidget::makePermissions() {
    auto* box = group("Permissions");
    const StatusRow::Kind kinds[] = {StatusRow::Kind::accessibility, StatusRow::Kind::screenRecording,
                                     StatusRow::Kind::systemTiling};
    for (std::size_t i = 0; i < m_status.size(); ++i) {
        StatusWidgets& w = m_status[i];
        w.row = new QWidget;
        auto* column = new QVBoxLayout(w.row);
        column->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        w.mark = new QLabel;
        w.mark->setFixedSize(settings::kMarkSize, settings::kMarkSize);
        line->addWidget(w.mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        w.title = new QLabel;
        w.detail = settings::captionLabel({});
        texts->addWidget(w.title);
        texts->addWidget(w.detail);
        line->addLayout(texts, 1);
        w.button = new QPushButton;
        const StatusRow::Kind kind = kinds[i];
        connect(w.button, &QPushButton::clicked, this, [this, kind] { m_tab.fix(kind); });
        line->addWidget(w.button, 0, Qt::AlignVCenter);
        column->addLayout(line);
        w.explanation = new QLabel;
        w.explanation->setWordWrap(true);
        w.explanation->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        w.explanation->setContentsMargins(settings::kMarkSize + 6, 0, 0, 0);
        column->addWidget(w.explanation);
        box->layout()->addWidget(w.row);
    }
    return box;
}

QWidget* GeneralTabWidget::makeSection(const SwitchSection& section, bool withGap) {
    auto* box = group(section.title);
    for (const PrefToggle& toggle : section.switches) {
        // The entry and the lambda both keep the toggle's address, not a copy. The lambda takes it
        // by value because w and the loop's reference end with this pass.
        SwitchWidgets w{&toggle, nullptr};
        box->layout()->addWidget(switchRow(w.box, toggle.title, toggle.detail));
        // Toggled, not clicked: a screen reader toggles a check box without a
        // click. The view's own updates come with the signals blocked.
        connect(w.box, &QCheckBox::toggled, this, [this, t = &toggle](bool on) {
            t->set(on);
            refresh();
        });
        m_switches.push_back(w);
    }
    if (withGap) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel("Gap between windows");
        m_gap = new QComboBox;
        // Items are added in the order of kGaps, so an item's index can go straight to
        // chooseGap().
        for (int gap : GeneralTab::kGaps) m_gap->addItem(text(GeneralTab::gapLabel(gap)));
        m_gap->setAccessibleName("Gap between windows");
        label->setBuddy(m_gap);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex(), so
        // refresh() can't trigger it.
        connect(m_gap, &QComboBox::activated, this, [this](int index) {
            if (index >= 0) m_tab.chooseGap(static_cast<std::size_t>(index));
        });
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(m_gap);
        // QLayout itself has no addLayout(), hence the cast to the type group() created.
        static_cast<QVBoxLayout*>(box->layout())->addLayout(line);
    }
    return box;
}

QWidget* GeneralTabWidget::makeSystem() {
    auto* box = group("System");
    box->layout()->addWidget(switchRow(m_login, "Launch at login", ""));
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) { m_tab.setLaunchAtLogin(on); });
    return box;
}

void GeneralTabWidget::refresh() {
    const auto rows = m_tab.statusRows();
    for (std::size_t i = 0; i < m_status.size(); ++i) {
        StatusWidgets& w = m_status[i];
        // A model that reports fewer rows hides the surplus ones at the end; they are kept for a
        // later refresh.
        const bool present = i < rows.size();
        w.row->setVisible(present);
        if (!present) continue;
        const StatusRow& row = rows[i];
        // The mark is rendered at a whole multiple of its size: a ratio of 1.5 rounds to 2, giving
        // twice the pixels. Setting the same ratio on the image brings it back to kMarkSize in
        // layout units.
        const int scale = static_cast<int>(std::lround(devicePixelRatioF()));
        QImage mark = qt::renderGlyph(row.ok ? "checkmark.circle.fill" : "exclamationmark.circle.fill",
                                      settings::kMarkSize * scale, row.ok ? settings::green() : settings::orange());
        mark.setDevicePixelRatio(scale);
        w.mark->setPixmap(QPixmap::fromImage(mark));
        w.mark->setAccessibleName(row.ok ? "Found" : "Missing");
        w.title->setText(text(row.title));
        w.detail->setText(text(row.detail));
        w.button->setText(text(row.button));
        w.button->setAccessibleDescription(text(row.title));
        w.button->setVisible(!row.ok);
        const std::string explanation = m_tab.explanation(row.kind);
        w.explanation->setText(text(explanation));
        w.explanation->setVisible(!explanation.empty());
    }
    for (const SwitchWidgets& w : m_switches) {
        // Without the blocker, setChecked() would emit toggled, and the handler would write the
        // value back to the setting and enter refresh() again.
        const QSignalBlocker quiet(w.box);
        w.box->setChecked(w.toggle->value());
    }
    {
        const QSignalBlocker quiet(m_gap);
        const auto index = m_tab.gapIndex();
        // Without an index from the model, -1 leaves the picker with nothing selected.
        m_gap->setCurrentIndex(index ? static_cast<int>(*index) : -1);
    }
    {
        const QSignalBlocker quiet(m_login);
        m_login->setChecked(m_tab.launchAtLogin());
    }
    // Comes last, since new texts and shown or hidden explanations change the height the content
    // needs.
    fitContent();
}

void GeneralTabWidget::fitContent() {
    QWidget* content = widget();
    // A resize can arrive before the constructor has set the content.
    if (!content || !content->layout()) return;
    const int height = content->layout()->totalHeightForWidth(viewport()->width());
    // A layout without height-for-width can report a negative height; the earlier minimum then
    // stays.
    if (height > 0) content->setMinimumHeight(height);
}

// A scroll area receives its viewport's resizes here, so the height is also worked out again when
// a scroll bar appears and narrows the wrapped texts.
void GeneralTabWidget::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

void GeneralTabWidget::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Polled once before drawing, so the tab opens with current state instead of waiting for the
    // first periodic poll.
    m_tab.poll();
    refresh();
    m_tab.startPolling();
}

void GeneralTabWidget::hideEvent(QHideEvent* event) {
    m_tab.stopPolling();
    QScrollArea::hideEvent(event);
}

} // namespace halvorin::views
