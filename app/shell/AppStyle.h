#pragma once

#include <QProxyStyle>

namespace pelmar {

// The application's style: Fusion, except that the toolbar extension
// arrows (which every menu bar asks for when it is made, and shows only
// when it runs out of room) are read from their files when first drawn.
// Reading them at once would load every image format plugin before the
// first frame.
class AppStyle final : public QProxyStyle {
public:
    // Over `base` (taken over); Fusion when none.
    explicit AppStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace pelmar
