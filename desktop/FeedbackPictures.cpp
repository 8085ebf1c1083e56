#include "desktop/FeedbackPictures.h"

#include "desktop/ImageData.h"

namespace pelmar::FeedbackPictures {

std::optional<QByteArray> jpeg(const QByteArray& file)
{
    return downscaledImageData(file, maxSide, ImageFormat::JPEG, 80);
}

} // namespace pelmar::FeedbackPictures
