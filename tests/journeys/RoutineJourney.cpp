#include "Journey.h"

#include "app/routines/private/Pills.h"
#include "app/routines/private/TriggerCard.h"
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/ui/private/CrossFadeCover.h"
#include "app/ui/Theme.h"
#include "app/ui/MenuBlocks.h"

#include "support/EventLoop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace RoutineJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

class RoutineJourney : public Journey {
protected:
    // Opens the chief of staff's Monday routine in the side pane; its
    // trigger card once shown and at rest.
    TriggerCard* openTheMondayRoutine()
    {
        openChat(QStringLiteral("pelmar"));
        PaneState& pane = context().pane();
        pane.setRoutineRequest(QStringLiteral("demo-monday-launch-check"));
        pane.open(PaneState::Section::routines, context().layout());
        TriggerCard* card = nullptr;
        const auto shownCard = [&] {
            for (TriggerCard* each : window().findChildren<TriggerCard*>()) {
                if (each->isVisible() && !each->rowViews().isEmpty())
                    card = each;
            }
            return card != nullptr;
        };
        // The pane slides in on the window's clock; its routines load on the
        // demo's.
        for (int i = 0; i < 100 && !shownCard(); ++i) {
            advance(100ms);
            test::waitUntil(shownCard, 50);
        }
        if (!shownCard()) {
            ADD_FAILURE() << "no trigger card shown";
            return nullptr;
        }
        TriggerRowView* row = card->rowViews().first();
        if (!waitAtRest([&] { return QRect(row->mapToGlobal(QPoint()), row->size()); }, "the pane at rest"))
            return nullptr;
        return card;
    }

    // Opens the chief of staff's Monday routine in the side pane and its
    // trigger's popover.
    TriggerPopover* openTheMondayTrigger()
    {
        TriggerCard* card = openTheMondayRoutine();
        if (!card)
            return nullptr;
        TriggerRowView* row = card->rowViews().first();
        const auto shown = [&] { return card->popover() && card->popover()->isVisible(); };
        input.click(*row);
        if (!waitFor(shown, "the trigger's popover after one click"))
            return nullptr;
        return card->popover();
    }

    PillButton* pill(QWidget* within, const QString& label) const
    {
        for (PillButton* each : within->findChildren<PillButton*>()) {
            if (each->label() == label && each->isVisible())
                return each;
        }
        return nullptr;
    }

    // Presses a pill whose menu runs modally: `drive` runs inside the
    // menu's own loop once it shows, and must close it.
    void pressForMenu(QWidget& pill, const std::function<void(QMenu&)>& drive)
    {
        auto* poll = new QTimer;
        bool driven = false;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || driven)
                return;
            driven = true;
            poll->stop();
            QPointer<QMenu> shown(menu);
            drive(*menu);
            // A failed step leaves the menu up: it closes all the same.
            if (shown && shown->isVisible())
                shown->close();
        });
        poll->start(20);
        input.click(pill);
        waitFor([&] { return driven && !QApplication::activePopupWidget(); }, "the pill's menu shown and closed");
        delete poll;
    }

    void choose(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                input.click(menu, menu.actionGeometry(action).center());
                return;
            }
        }
        ADD_FAILURE() << "no " << text.toStdString() << " in the menu";
        menu.close();
    }

    static CheckMenuRow* row(QMenu& menu, const QString& label)
    {
        for (QAction* action : menu.actions()) {
            auto* check = qobject_cast<CheckMenuRow*>(action);
            if (check && check->box()->text() == label)
                return check;
        }
        return nullptr;
    }
};

// The weekly sentence's day is one choice ("Every week on Tuesday"): its
// menu marks one day and a pick moves the schedule there. The days of an
// advanced schedule are check boxes: a click on a day's row (anywhere on
// it, not only on its box) ticks it and adds that day, the others staying
// ticked, and the menu stays open for the next.
TEST_F(RoutineJourney, TheWeeklyDayIsOneChoiceAndAdvancedDaysAdd)
{
    TriggerPopover* popover = openTheMondayTrigger();
    ASSERT_TRUE(popover);
    const auto schedule = [&] {
        TriggerCard* card = nullptr;
        for (TriggerCard* each : window().findChildren<TriggerCard*>()) {
            if (each->popover() == popover)
                card = each;
        }
        const TriggerRow row = card ? card->rowViews().first()->row() : TriggerRow{};
        const auto* held = std::get_if<TriggerRow::Schedule>(&row.value);
        return held ? held->expression : QString();
    };
    PillButton* day = pill(popover, QStringLiteral("Day of week"));
    ASSERT_TRUE(day) << "the weekly sentence";
    ASSERT_EQ(schedule(), QStringLiteral("0 9 * * 1"));

    QStringList offered;
    QStringList marked;
    pressForMenu(*day, [&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            offered.append(action->text());
            if (action->isChecked())
                marked.append(action->text());
        }
        choose(menu, QStringLiteral("Tuesday"));
    });
    EXPECT_EQ(offered.size(), 7) << offered.join(", ").toStdString();
    EXPECT_EQ(marked, QStringList{"Monday"});
    ASSERT_TRUE(waitFor([&] { return schedule() == QStringLiteral("0 9 * * 2"); }, "Tuesday saved"))
        << schedule().toStdString();
    ASSERT_TRUE(waitFor([&] { return pill(popover, QStringLiteral("Day of week")) != nullptr; },
                        "the sentence still weekly"));
    EXPECT_EQ(pill(popover, QStringLiteral("Day of week"))->pillText(), QStringLiteral("Tuesday"));

    // On to the advanced grid, whose days of the week add.
    PillButton* frequency = pill(popover, QStringLiteral("Frequency"));
    ASSERT_TRUE(frequency);
    pressForMenu(*frequency, [&](QMenu& menu) { choose(menu, QStringLiteral("Advanced")); });
    PillButton* weekdays = nullptr;
    ASSERT_TRUE(waitFor([&] { return (weekdays = pill(popover, QStringLiteral("Days of the week"))) != nullptr; },
                        "the advanced grid's days of the week"));
    QStringList ticked;
    pressForMenu(*weekdays, [&](QMenu& menu) {
        for (const QString& name : {QStringLiteral("Wednesday"), QStringLiteral("Friday")}) {
            CheckMenuRow* box = row(menu, name);
            ASSERT_TRUE(box) << "no check box for " << name.toStdString();
            // The row's middle, past the end of the day's name.
            QWidget* line = box->box()->parentWidget();
            input.click(*line, QPoint(line->width() * 3 / 4, line->height() / 2));
            ASSERT_TRUE(menu.isVisible()) << "the menu closed on a tick";
        }
        for (const char* name : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}) {
            if (CheckMenuRow* box = row(menu, QString::fromLatin1(name)); box && box->box()->isChecked())
                ticked.append(QString::fromLatin1(name));
        }
        menu.close();
    });
    EXPECT_EQ(ticked, (QStringList{"Tuesday", "Wednesday", "Friday"}));
    EXPECT_TRUE(waitFor([&] { return schedule() == QStringLiteral("0 9 * * 2,3,5"); }, "the days saved"))
        << schedule().toStdString();
}

// In the dark, the services' marks in the "add a trigger" menu are lit:
// the marks drawn in black alone (Git, Linear, Sentry) take the light
// ink rather than vanishing into the menu.
TEST_F(RoutineJourney, TheTriggerMenusMarksShowInTheDark)
{
    context().search().runCommand(QStringLiteral("theme:dark"), context().sidebar());
    ASSERT_TRUE(waitFor([&] { return context().theme().isDark(); }, "the dark look"));
    ASSERT_TRUE(waitFor([&] { return !window().findChild<CrossFadeCover*>(QString(), Qt::FindDirectChildrenOnly); },
                        "the cross-fade over", 10000));
    TriggerCard* card = openTheMondayRoutine();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->addButton() && card->addButton()->isVisible());
    QStringList dark;
    int checked = 0;
    pressForMenu(*card->addButton(), [&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (!QStringList{"Git event", "Linear issue", "Sentry alert"}.contains(action->text()))
                continue;
            ++checked;
            const QImage mark = action->icon().pixmap(QSize(18, 18)).toImage();
            int lit = 0;
            for (int y = 0; y < mark.height(); ++y)
                for (int x = 0; x < mark.width(); ++x) {
                    const QColor colour = mark.pixelColor(x, y);
                    lit += colour.alpha() > 128 && colour.lightness() > 160;
                }
            if (lit == 0)
                dark.append(action->text());
        }
        menu.close();
    });
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(dark.isEmpty()) << "black on black: " << dark.join(u", ").toStdString();
}

} // namespace RoutineJourneys
