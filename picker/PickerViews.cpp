// The picker views' factory: the plain default and the installed one.
#include "picker/PickerViews.h"

namespace halvorin {

namespace {
// Hands out the picker's views through a factory that can be replaced while the program runs. The
// installed factory sits in one function-local static, created on first use, which install writes
// and current reads; while it is null, a plain factory answers instead. The plain view observes
// its model from construction to destruction and merely counts the redraws asked for.
std::shared_ptr<PickerViews>& installed() {
    static std::shared_ptr<PickerViews> views;
    return views;
}
} // namespace

std::shared_ptr<platform::View> PickerViews::makePickerView(std::shared_ptr<PickerModel> model) {
    return std::make_shared<PlainPickerView>(std::move(model));
}

PickerImageRef PickerViews::appIcon(const platform::RunningApplication&) { return nullptr; }
PickerImageRef PickerViews::installedAppIcon(const std::string&) { return nullptr; }

PickerImageRef PickerViews::windowPreview(const platform::CapturedImageRef& picture, double pixelsPerPoint) {
    if (!picture) return nullptr;
    return std::make_shared<CapturedPickerImage>(picture, pixelsPerPoint);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): overrides keep the look; this one has no use for it
std::shared_ptr<platform::View> PickerViews::makePlaceholderView(std::shared_ptr<const LaunchPlaceholderLook>) {
    return std::make_shared<platform::View>();
}

PickerViews& PickerViews::current() {
    static PickerViews plain;
    auto& views = installed();
    // The reference may dangle after the next install, which lets go of the previous factory, so
    // ask again for each use.
    return views ? *views : plain;
}

void PickerViews::install(std::shared_ptr<PickerViews> views) { installed() = std::move(views); }

PlainPickerView::PlainPickerView(std::shared_ptr<PickerModel> model) : m_model(std::move(model)) {
    if (m_model) m_token = m_model->addObserver([this](PickerModel::Field, auto) { setNeedsDisplay(); });
}

PlainPickerView::~PlainPickerView() {
    // The observer captured a bare this, and the shared model can outlive the view, so it has to
    // be removed here.
    if (m_model) m_model->removeObserver(m_token);
}

} // namespace halvorin
