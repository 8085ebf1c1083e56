#include "app/ui/ScrollStops.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace ScrollStopsTests {

using namespace pelmar;

// A window of a button, a scroll view of two buttons, a scroll view of
// text alone and a last button, in that order.
struct ScrollStopsWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* before = new QPushButton(QStringLiteral("Before"));
    QScrollArea* controls = new QScrollArea;
    QPushButton* first = new QPushButton(QStringLiteral("First"));
    QPushButton* second = new QPushButton(QStringLiteral("Second"));
    QScrollArea* text = new QScrollArea;
    QPushButton* after = new QPushButton(QStringLiteral("After"));

    ScrollStopsWindow()
    {
        ScrollStops::install();
        auto* column = new QVBoxLayout(window.get());
        auto* inside = new QWidget;
        auto* inner = new QVBoxLayout(inside);
        inner->addWidget(first);
        inner->addWidget(second);
        controls->setWidget(inside);
        text->setWidget(new QLabel(QStringLiteral("Only words here.")));
        for (QWidget* each : {static_cast<QWidget*>(before), static_cast<QWidget*>(controls),
                              static_cast<QWidget*>(text), static_cast<QWidget*>(after)})
            column->addWidget(each);
        window->show();
        QApplication::setActiveWindow(window.get());
        before->setFocus(Qt::TabFocusReason);
        test::drainEvents();
    }
    QWidget* press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        test::drainEvents();
        return QApplication::focusWidget();
    }
};

TEST(ScrollStops, TabGoesThroughAViewOfControlsAndRestsOnAViewOfText)
{
    ScrollStopsWindow w;
    EXPECT_EQ(w.press(Qt::Key_Tab), w.first);
    EXPECT_EQ(w.press(Qt::Key_Tab), w.second);
    EXPECT_EQ(w.press(Qt::Key_Tab), w.text) << "a view of text alone is where the arrows scroll it";
    EXPECT_EQ(w.press(Qt::Key_Tab), w.after);
    EXPECT_EQ(w.press(Qt::Key_Backtab), w.text);
    EXPECT_EQ(w.press(Qt::Key_Backtab), w.second);
    EXPECT_EQ(w.press(Qt::Key_Backtab), w.first);
    EXPECT_EQ(w.press(Qt::Key_Backtab), w.before);
}

// Controls put in a view after it showed: Tab reaching the view goes on to
// its first, Shift+Tab reaching it to its last, wherever they joined the
// window's chain of stops.
TEST(ScrollStops, ControlsAddedToAShownViewAreReachedThroughIt)
{
    ScrollStopsWindow w;
    auto* early = new QPushButton(QStringLiteral("Early"));
    auto* late = new QPushButton(QStringLiteral("Late"));
    w.text->widget()->deleteLater();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->addWidget(early);
    column->addWidget(late);
    w.text->setWidget(holder);
    test::drainEvents();
    w.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.press(Qt::Key_Tab), early);
    w.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.press(Qt::Key_Backtab), late);
}

} // namespace ScrollStopsTests
