#include "app/ui/AccessibleQuiet.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace AccessibleQuietTests {

using namespace pelmar;

// A part that notes, as it goes, whether what it tells then is held back.
class DyingPart final : public QLabel {
public:
    DyingPart(QWidget* parent, bool& heldAtEnd) : QLabel(parent), m_heldAtEnd(heldAtEnd) {}
    ~DyingPart() override { m_heldAtEnd = AccessibleQuiet::holds(this); }

private:
    bool& m_heldAtEnd;
};

// While a widget is filled its parts, however deep, are quiet and it is
// not; after, all tell again.
TEST(AccessibleQuiet, AWidgetsPartsAreQuietWhileItIsFilledAndItselfIsNot)
{
    QWidget card;
    auto* row = new QWidget(&card);
    auto* label = new QLabel(row);
    {
        AccessibleQuiet::Parts quiet(&card);
        EXPECT_TRUE(AccessibleQuiet::holds(row));
        EXPECT_TRUE(AccessibleQuiet::holds(label));
        EXPECT_FALSE(AccessibleQuiet::holds(&card));
    }
    EXPECT_FALSE(AccessibleQuiet::holds(row));
    EXPECT_FALSE(AccessibleQuiet::holds(label));
    EXPECT_FALSE(AccessibleQuiet::holds(nullptr));
}

// A widget only measured says nothing, nor do its parts, ever; one let go
// takes its parts' ends with it and tells its own.
TEST(AccessibleQuiet, AMeasuredWidgetSaysNothingAndALetGoOnesPartsEndQuietly)
{
    QWidget measured;
    auto* label = new QLabel(&measured);
    AccessibleQuiet::silence(&measured);
    EXPECT_TRUE(AccessibleQuiet::holds(&measured));
    EXPECT_TRUE(AccessibleQuiet::holds(label));

    bool heldAtEnd = false;
    auto* gone = new QWidget;
    new DyingPart(gone, heldAtEnd);
    AccessibleQuiet::silenceParts(gone);
    EXPECT_FALSE(AccessibleQuiet::holds(gone));
    delete gone;
    EXPECT_TRUE(heldAtEnd) << "a part told its end as its widget went";
}

} // namespace AccessibleQuietTests
