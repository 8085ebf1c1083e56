#include "app/shell/AppStyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace AppStyleTests {

using namespace pelmar;

namespace {

// Fusion, counting the toolbar extension arrows it is asked for.
class AppStyleCountingStyle final : public QProxyStyle {
public:
    AppStyleCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            ++asked;
        return QProxyStyle::standardIcon(which, option, widget);
    }

    mutable int asked = 0;
};

} // namespace

TEST(AppStyle, AMenuBarReadsItsExtensionArrowOnlyWhenItIsDrawn)
{
    const QString before = QApplication::style()->name();
    auto* counting = new AppStyleCountingStyle;
    auto* style = new AppStyle(counting);
    QApplication::setStyle(style);
    auto bar = std::make_unique<QMenuBar>();
    bar->addMenu(QStringLiteral("File"));
    EXPECT_EQ(counting->asked, 0) << "the menu bar's making asked for its arrow";

    const QIcon arrow = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(arrow.isNull());
    EXPECT_EQ(counting->asked, 0);
    const QImage drawn = arrow.pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(counting->asked, 1);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_EQ(drawn, fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16)).toImage());
    arrow.pixmap(QSize(16, 16));
    EXPECT_EQ(counting->asked, 1) << "read once";
    bar.reset();
    QApplication::setStyle(QStyleFactory::create(before));
}

} // namespace AppStyleTests
