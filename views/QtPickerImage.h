// A picture the picker shows (an icon or a window preview) held as a Qt image.
#pragma once

#include "picker/PickerImage.h"

#include <QImage>

namespace halvorin::views {

class QtPickerImage final : public PickerImage {
public:
    // `pixelsPerPoint` tells how many of the image's pixels make one point.
    explicit QtPickerImage(QImage image, double pixelsPerPoint = 1)
        : m_image(std::move(image)), m_scale(pixelsPerPoint > 0 ? pixelsPerPoint : 1) {}

    Size size() const override { return {m_image.width() / m_scale, m_image.height() / m_scale}; }
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    double m_scale;
};

// The image inside a picker picture, when it is one of ours; null otherwise.
inline const QImage* qtImage(const PickerImageRef& picture) {
    auto* own = dynamic_cast<const QtPickerImage*>(picture.get());
    return own && !own->image().isNull() ? &own->image() : nullptr;
}

} // namespace halvorin::views
