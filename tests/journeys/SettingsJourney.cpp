#include "Journey.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/shell/MainScreen.h"
#include "app/state/SettingsState.h"
#include "app/ui/private/CrossFadeCover.h"
#include "app/ui/Theme.h"
#include "app/signin/AccountMenuPopup.h"
#include "core/account/AccountMenu.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QTextEdit>

#include <climits>
#include <functional>

namespace SettingsJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;


// A paint device that keeps the texts painted on it, each with where it
// stands and where the painter's clip let it show, in the widget's own
// coordinates: what a widget paints, read as words rather than pixels.
class PaintedTexts final : public QPaintDevice {
public:
    struct Text {
        QString text;
        QRectF box;
        // The clip's bounds; the whole device when unclipped.
        QRectF shown;
    };

    explicit PaintedTexts(const QWidget& widget) : m_widget(widget) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Text>& texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget.width();
        case PdmHeight:
            return m_widget.height();
        case PdmWidthMM:
            return m_widget.widthMM();
        case PdmHeightMM:
            return m_widget.heightMM();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return m_widget.logicalDpiX();
        case PdmDpiY:
            return m_widget.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget.physicalDpiY();
        case PdmDevicePixelRatio:
            return int(m_widget.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_widget.devicePixelRatio() * devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            const QRectF shown = painter()->hasClipping() ? painter()->clipBoundingRect()
                                                          : QRectF(-1e6, -1e6, 2e6, 2e6);
            texts.append({item.text(), m_transform.mapRect(box), m_transform.mapRect(shown)});
        }
        QList<Text> texts;

    private:
        QTransform m_transform;
    };

    const QWidget& m_widget;
    mutable Engine m_engine;
};

// The texts `widget` paints itself (not its children's).
QList<PaintedTexts::Text> paintedTexts(QWidget& widget)
{
    PaintedTexts device(widget);
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.texts();
}

// Whether a text shows whole across: within its clip and its widget, a
// pixel's rounding aside.
bool showsWhole(const PaintedTexts::Text& text, const QWidget& widget)
{
    const QRectF room = text.shown.intersected(QRectF(widget.rect()));
    return text.box.left() >= room.left() - 1 && text.box.right() <= room.right() + 1;
}

class SettingsJourney : public Journey {
protected:
    QWidget* layer() const { return screen().layer(MainScreen::Layer::settings); }
    bool settingsShown() const { return context().settingsState().isOpen() && layer() && layer()->isVisible(); }

    void openFromTheAccountMenu()
    {
        auto* disc = screen().findChild<QAbstractButton*>(QStringLiteral("accountDisc"));
        ASSERT_TRUE(disc);
        input.click(*disc);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->objectName() == AccountMenu::menuName && menu->isVisible();
            },
            "the account menu"));
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == AccountMenu::settings())
                item = action;
        }
        ASSERT_TRUE(item) << "no Settings item in the account menu";
        input.click(*menu, menu->actionGeometry(item).center());
    }
};

// Settings open from the account menu and from Ctrl+, and Escape closes
// them each time.
TEST_F(SettingsJourney, OpenFromTheAccountMenuAndCtrlCommaAndCloseOnEscape)
{
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"the account menu", [this] { openFromTheAccountMenu(); }},
        {"Ctrl+,", [this] { input.chord({"Control_L", "comma"}); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.open();
        ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
        EXPECT_EQ(context().settingsState().page(), SettingsState::Page::general);
        input.chord({"Escape"});
        EXPECT_TRUE(waitFor([this] { return !context().settingsState().isOpen(); }, "the settings closed"));
    }
}

// "Dark" in the settings' appearance darkens the whole window, its menu
// bar too, once the cross-fade's cover has gone, and is kept.
TEST_F(SettingsJourney, DarkChosenInTheSettingsDarkensTheWholeWindow)
{
    ASSERT_FALSE(context().theme().isDark()) << "a fresh session starts light here";
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
    AppearanceGroup* appearance = nullptr;
    ASSERT_TRUE(waitFor([&] { return (appearance = layer()->findChild<AppearanceGroup*>()) && appearance->isVisible(); },
                        "the appearance group"));
    SettingsSymbolPicker* picker = appearance->picker();
    int dark = -1;
    for (int i = 0; i < picker->options().size(); ++i) {
        if (picker->options().at(i).value == QStringLiteral("dark"))
            dark = i;
    }
    ASSERT_GE(dark, 0);
    input.click(*picker, picker->cellRect(dark).center());
    ASSERT_TRUE(waitFor([this] { return context().theme().isDark(); }, "the dark look"));
    EXPECT_EQ(context().settings().value(Theme::themeKey).toString(), QStringLiteral("dark"));

    // The snapshot that fades the old look out goes within a moment.
    auto covered = [this] { return window().findChild<CrossFadeCover*>(QString(), Qt::FindDirectChildrenOnly) != nullptr; };
    ASSERT_TRUE(waitFor([&] { return !covered(); }, "the cross-fade's cover gone", 10000));
    input.chord({"Escape"});
    ASSERT_TRUE(waitFor([this] { return !context().settingsState().isOpen(); }, "the settings closed"));

    // What the screen shows: the sidebar's ground and the menu bar, dark.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage();
    const QWidget* sidebar = screen().sidebarColumn();
    const QPoint inSidebar = sidebar->mapTo(&window(), QPoint(sidebar->width() / 2, sidebar->height() - 120));
    EXPECT_LT(shot.pixelColor(inSidebar).lightness(), 80) << "the sidebar";
    const QMenuBar* bar = window().menuBar();
    const QPoint inBar = bar->mapTo(&window(), QPoint(bar->width() - 10, bar->height() / 2));
    EXPECT_LT(shot.pixelColor(inBar).lightness(), 80) << "the menu bar";
}

// The time zone menu, once the zone is set by hand: one column that fits
// the window and scrolls, every zone with its time (the newest zones too),
// a search line that tells that typing finds, and typing a few letters
// finds a zone far down, which Return picks.
TEST_F(SettingsJourney, TheTimeZoneMenuScrollsFindsByTypingAndShowsEveryTime)
{
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
    TimeZoneGroup* group = nullptr;
    ASSERT_TRUE(waitFor([&] { return (group = layer()->findChild<TimeZoneGroup*>()) && group->isVisible(); },
                        "the time zone group"));
    ASSERT_TRUE(advanceUntil([&] { return group->automatic()->isOn() && !group->automatic()->isDisabled(); },
                             "the settings read", 5s, 50ms));
    input.click(*group->automatic()->toggle());
    ASSERT_TRUE(advanceUntil([&] { return group->zoneButton()->isVisible() && group->zoneButton()->isEnabled(); },
                             "the zone chosen by hand", 5s, 50ms));
    input.click(*group->zoneButton());
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->objectName() == u"timeZoneMenu" && menu->isVisible();
        },
        "the zone menu"));

    const QWidget* window = group->window();
    const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(inWindow.contains(menu->geometry())) << "the menu runs out of the window";
    EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "Type to search");
    const QList<QAction*> zones = menu->actions();
    ASSERT_GT(zones.size(), 300);
    QSet<int> columns;
    for (QAction* zone : zones) {
        if (zone->isVisible())
            columns.insert(menu->actionGeometry(zone).left());
    }
    EXPECT_EQ(columns.size(), 1) << "the zones stand in " << columns.size() << " columns";
    for (QAction* zone : zones) {
        const QString name = zone->data().toString();
        EXPECT_NE(TimeZoneGroup::zoneRowText(zone), zone->text()) << "no time for " << name.toStdString();
    }

    input.type(QStringLiteral("coyh"));
    ASSERT_TRUE(waitFor([&] { return menu->activeAction() && menu->activeAction()->data().toString() == u"America/Coyhaique"; },
                        "the typed zone found"));
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(menu->activeAction())))
        << "the zone found is scrolled out of sight";
    EXPECT_EQ(TimeZoneGroup::zoneSearchLine(menu), "coyh");
    EXPECT_TRUE(inWindow.contains(menu->geometry())) << "the menu runs out of the window";
    input.chord({"Return"});
    auto* page = layer()->findChild<SettingsGeneralPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(advanceUntil([&] { return page->model().zoneOverride() == u"America/Coyhaique"; }, "the zone picked",
                             5s, 50ms));
}

// In a window as narrow as it goes, 520 px, Settings opened by Ctrl+, and
// each page shown by the arrows and Return: the account row's texts show
// whole or end in an ellipsis, never cut mid-word by their room; every
// line of every page stands inside the panel, and no text painted on a
// page is cut at its widget's edge.
TEST_F(SettingsJourney, InANarrowWindowSettingsTextsShowWholeOrEndInAnEllipsis)
{
    window().resize(520, window().height());
    ASSERT_TRUE(waitFor([this] { return window().width() == 520; }, "the window 520 px wide"));
    input.chord({"Control_L", "comma"});
    ASSERT_TRUE(waitFor([this] { return settingsShown(); }, "the settings shown"));
    SettingsPanel* panel = static_cast<SettingsLayer*>(layer())->panel();
    ASSERT_TRUE(panel);
    AccountRow* account = nullptr;
    ASSERT_TRUE(waitFor([&] { return (account = panel->findChild<AccountRow*>()) && account->isVisible(); },
                        "the account row"));
    waitAtRest([&] { return account->geometry(); }, "the account row laid out");
    const QStringList whole{QStringLiteral("Pelmar Account"), QStringLiteral("Name, email and password")};
    const QList<PaintedTexts::Text> rowTexts = paintedTexts(*account);
    ASSERT_EQ(rowTexts.size(), whole.size());
    bool cutShort = false;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const PaintedTexts::Text& text = rowTexts.at(i);
        SCOPED_TRACE(whole.at(i).toStdString());
        if (text.text != whole.at(i)) {
            cutShort = true;
            EXPECT_TRUE(text.text.endsWith(u'…') && whole.at(i).startsWith(text.text.chopped(1)))
                << text.text.toStdString();
        }
        EXPECT_TRUE(showsWhole(text, *account))
            << text.text.toStdString() << " runs to " << text.box.right() << " past its room's " << text.shown.right();
    }
    // The fault this guards against needs a row too narrow for its words.
    EXPECT_TRUE(cutShort) << account->width() << " px wide holds both texts whole";

    SettingsNav* nav = panel->nav();
    for (SettingsState::Page page : SettingsState::allPages) {
        SettingsNavEntry* entry = nav->entry(page);
        if (!entry || !entry->isVisible())
            continue;
        SCOPED_TRACE(SettingsState::title(page).toStdString());
        if (context().settingsState().page() != page) {
            for (int i = 0; i < 12 && QApplication::focusWidget() != entry; ++i)
                input.chord({"Down"});
            ASSERT_EQ(QApplication::focusWidget(), entry);
            input.chord({"Return"});
            ASSERT_TRUE(waitFor([&] { return context().settingsState().page() == page; }, "the page shown"));
        }
        QScrollArea* scroll = panel->scrollArea();
        QWidget* shown = nullptr;
        ASSERT_TRUE(waitFor([&] { return (shown = scroll->widget()) && shown->isVisible(); }, "the page's view"));
        // Laid out, its first reads answered.
        advance(1500ms);
        waitAtRest([&] { return shown->size(); }, "the page at rest");
        const int room = scroll->viewport()->width();
        int read = 0;
        QList<QWidget*> parts = shown->findChildren<QWidget*>();
        parts.prepend(shown);
        for (QWidget* part : std::as_const(parts)) {
            if (!part->isVisibleTo(shown) || part->width() == 0)
                continue;
            const QRect box(part->mapTo(shown, QPoint(0, 0)), part->size());
            EXPECT_LE(box.right(), room - 1) << part->metaObject()->className() << " " << box.width() << " wide at "
                                             << box.x() << " in " << room;
            // A field scrolls its text within itself, as it should.
            bool editable = false;
            for (QWidget* up = part; up && up != shown && !editable; up = up->parentWidget())
                editable = qobject_cast<QLineEdit*>(up) || qobject_cast<QTextEdit*>(up)
                    || qobject_cast<QAbstractSpinBox*>(up);
            if (editable)
                continue;
            for (const PaintedTexts::Text& text : paintedTexts(*part)) {
                ++read;
                EXPECT_TRUE(showsWhole(text, *part))
                    << part->metaObject()->className() << ": " << text.text.toStdString() << " from "
                    << text.box.left() << " to " << text.box.right() << ", shown from " << text.shown.left() << " to "
                    << text.shown.right() << " of " << part->width();
            }
        }
        EXPECT_GT(read, 0) << "no text read on the page";
    }
    input.chord({"Escape"});
    EXPECT_TRUE(waitFor([this] { return !context().settingsState().isOpen(); }, "the settings closed"));
}

} // namespace SettingsJourneys
