/*
 * Loads every listed connector icon from the resources and checks that it parses as an SVG with a
 * size of its own.
 */
#include "core/connectors/ConnectorIcons.h"

#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace ConnectorPicturesTests {

using namespace pelmar;

TEST(ConnectorPictures, EveryConnectorIconDrawsAsSvg)
{
    // Adding or removing an icon means updating this count.
    ASSERT_EQ(GeneratedAppIcons::list().size(), 232);
    for (const auto& [icon, display] : GeneratedAppIcons::list()) {
        QSvgRenderer picture(QStringLiteral(":/core/brands/") + icon + QStringLiteral(".svg"));
        EXPECT_TRUE(picture.isValid()) << icon.toStdString();
        EXPECT_FALSE(picture.defaultSize().isEmpty()) << icon.toStdString();
    }
}

} // namespace ConnectorPicturesTests
