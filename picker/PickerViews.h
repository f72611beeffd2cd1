// What the picker's panel shows: the factory that makes the picker's view for a model, and the application icons its
// cards carry.
#pragma once

#include "picker/LaunchPlaceholder.h"
#include "picker/PickerImage.h"
#include "picker/PickerModel.h"
#include "platform/Panel.h"
#include "platform/WindowCapture.h"
#include "platform/Workspace.h"

#include <memory>

namespace halvorin {

// The picker's logic stays free of any toolkit: it asks this factory for the
// view that draws a model, and the desktop program installs one that paints.
// The default makes plain views that draw nothing (the simulated desktop's).
class PickerViews {
public:
    virtual ~PickerViews() = default;

    // The content of the picker's panel. It holds the model for as long as it
    // lives, observes it and redraws on every change; it only ever writes the
    // selection and calls the model's actions.
    virtual std::shared_ptr<platform::View> makePickerView(std::shared_ptr<PickerModel> model);
    // The icon a window card shows for its running application; null when
    // there is none to show.
    virtual PickerImageRef appIcon(const platform::RunningApplication& app);
    // The icon of an installed application from its entry's icon (a theme
    // name or a file); null when there is none to show.
    virtual PickerImageRef installedAppIcon(const std::string& icon);
    // A window's live preview from its captured picture, `pixelsPerPoint`
    // of its pixels making one point.
    virtual PickerImageRef windowPreview(const platform::CapturedImageRef& picture, double pixelsPerPoint);
    // The content of a launch placeholder's panel, drawn from `look`.
    virtual std::shared_ptr<platform::View> makePlaceholderView(std::shared_ptr<const LaunchPlaceholderLook> look);

    // The installed factory, else the plain one.
    static PickerViews& current();
    // Pickers opened from now on use `views`; null goes back to the plain one.
    static void install(std::shared_ptr<PickerViews> views);
};

// A captured picture as the plain views keep it.
class CapturedPickerImage final : public PickerImage {
public:
    CapturedPickerImage(platform::CapturedImageRef picture, double pixelsPerPoint)
        : picture(std::move(picture)), pixelsPerPoint(pixelsPerPoint > 0 ? pixelsPerPoint : 1) {}
    Size size() const override {
        return picture ? Size{picture->width / pixelsPerPoint, picture->height / pixelsPerPoint} : Size{};
    }
    platform::CapturedImageRef picture;
    double pixelsPerPoint;
};

// A plain view: the model it shows, and how often that model asked it to draw again.
class PlainPickerView final : public platform::View {
public:
    explicit PlainPickerView(std::shared_ptr<PickerModel> model);
    ~PlainPickerView() override;
    PlainPickerView(const PlainPickerView&) = delete;
    PlainPickerView& operator=(const PlainPickerView&) = delete;

    void setNeedsDisplay() override { ++displayRequests; }

    const std::shared_ptr<PickerModel>& model() const { return m_model; }
    int displayRequests = 0;

private:
    std::shared_ptr<PickerModel> m_model;
    PickerModel::ObserverToken m_token = 0;
};

} // namespace halvorin
