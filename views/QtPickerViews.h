// The window picker painted on the desktop: the view hosted in the picker's panel, and the application icons of its
// cards.
#pragma once

#include "picker/PickerViews.h"
#include "platform/qt/QtView.h"

#include <QHash>
#include <QString>

namespace halvorin::views {

class PickerView;

// The picker view as a panel's content.
class QtPickerView final : public qt::QtView {
public:
    explicit QtPickerView(std::shared_ptr<PickerModel> model);
    void setNeedsDisplay() override;
    PickerView* pickerView() const;
};

// The factory the program installs at start-up.
class QtPickerViews final : public PickerViews {
public:
    std::shared_ptr<platform::View> makePickerView(std::shared_ptr<PickerModel> model) override;
    // The icon theme's icon for the application's identifier or its name;
    // a neutral placeholder when the theme has none, so that every card of a
    // known application shows an icon.
    PickerImageRef appIcon(const platform::RunningApplication& app) override;
    // The entry's icon: an absolute file, else the theme's icon of that
    // name; the placeholder icon when neither gives a picture.
    PickerImageRef installedAppIcon(const std::string& icon) override;
    std::shared_ptr<platform::View> makePlaceholderView(std::shared_ptr<const LaunchPlaceholderLook> look) override;
    // The picture's pixels as a Qt image.
    PickerImageRef windowPreview(const platform::CapturedImageRef& picture, double pixelsPerPoint) override;

    // The placeholder: a soft grey tile with a window on it.
    static PickerImageRef placeholderIcon();

private:
    QHash<QString, PickerImageRef> m_icons;
};

} // namespace halvorin::views
