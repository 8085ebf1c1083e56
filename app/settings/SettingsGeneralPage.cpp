#include "app/settings/private/SettingsGeneralPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/state/DesktopServices.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/state/SettingsState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/account/TimeZoneChoices.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/DateWording.h"
#include "core/common/AppLanguage.h"
#include "core/common/CoreBundle.h"
#include "core/common/L10n.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalPermission.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleOptionMenuItem>
#include <QSvgRenderer>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>

namespace pelmar {

DesktopLocalPermission& settingsLocalPermission(DesktopServices* services)
{
    return services ? services->permission() : DesktopLocalPermission::shared();
}

// ---- Account row ------------------------------------------------------------

AccountRow::AccountRow(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setAccessibleName(tr("Pelmar Account"));
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize AccountRow::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(300), look.px(64)};
}

void AccountRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        if (const SettingsCard* card = SettingsCard::of(this))
            painter.setClipPath(card->shapeIn(this));
        painter.fillRect(rect(), SettingsColours::hoverFill(look));
        painter.setClipping(false);
    }
    const qreal left = look.pt(18);
    // The mark, tinted like secondary text, fitted into 16 × 16 in a 28 frame.
    {
        const qreal side = look.pt(16);
        const QRectF frame(left, 0, look.pt(28), height());
        const QRectF box(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        QSvgRenderer mark(QStringLiteral(":/app/SignIn/Mark.svg"));
        if (mark.isValid()) {
            QImage image(QSize(qCeil(side * devicePixelRatio()), qCeil(side * devicePixelRatio())),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter tint(&image);
                tint.setRenderHint(QPainter::Antialiasing);
                const QSizeF fitted = mark.defaultSize().scaled(image.size(), Qt::KeepAspectRatio);
                mark.render(&tint, QRectF(QPointF((image.width() - fitted.width()) / 2,
                                                  (image.height() - fitted.height()) / 2),
                                          fitted));
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(image.rect(), SettingsColours::text(look, 0.6));
            }
            image.setDevicePixelRatio(devicePixelRatio());
            painter.drawImage(box.topLeft(), image);
        }
    }
    const qreal textLeft = left + look.pt(28 + 14);
    const qreal chevron = look.pt(10);
    const qreal textRight = width() - look.pt(18) - chevron - look.pt(8);
    const QFont titleFont = look.font(13);
    const QFont subFont = look.font(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);
    const qreal block = titleMetrics.height() + look.pt(3) + subMetrics.height();
    const qreal top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(SettingsColours::text(look));
    // A narrow window ends the texts in an ellipsis, never mid-letter.
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(tr("Pelmar Account"), Qt::ElideRight, textWidth));
    painter.setFont(subFont);
    painter.setPen(SettingsColours::text(look, 0.6));
    painter.drawText(QRectF(textLeft, top + titleMetrics.height() + look.pt(3), textWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     subMetrics.elidedText(tr("Name, email and password"), Qt::ElideRight, textWidth));
    Icons::paint(painter, QRectF(width() - look.pt(18) - chevron, (height() - chevron) / 2, chevron, chevron),
                 u"chevron.right", SettingsColours::text(look, 0.4));
}

// ---- Language ---------------------------------------------------------------

QString LanguageGroup::launchChoice(const QSettings& settings)
{
    static const QString choice = GeneralSettingsModel::languageChoice(settings);
    return choice;
}

QStringList LanguageGroup::relaunchArguments(const QStringList& arguments, qint64 pid)
{
    QStringList next;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments.at(i).startsWith(u"--relaunch-after="))
            next.append(arguments.at(i));
    }
    next.append(QStringLiteral("--relaunch-after=%1").arg(pid));
    return next;
}

LanguageGroup::LanguageGroup(Theme& theme, QSettings& settings, Starter starter, std::function<void()> quit,
                             QWidget* parent)
    : QWidget(parent), m_settings(settings), m_starter(std::move(starter)), m_quit(std::move(quit))
{
    launchChoice(settings);
    m_chosen = GeneralSettingsModel::languageChoice(settings);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, std::nullopt, this);
    column->addWidget(m_group);

    SettingsMenu::Options options;
    for (const auto& [code, label] : AppLanguage::choices(CoreBundle::shared().localizations()))
        options.append({code, label});
    m_menu = new SettingsMenu(theme, tr("Language"), options, m_chosen);
    m_group->addRow(m_menu);
    connect(m_menu, &SettingsMenu::picked, this, [this](const QVariant& value) { choose(value.toString()); });

    m_relaunch = new SettingsActionRow(theme, tr("Relaunch"));
    m_relaunch->setDivided(true);
    m_group->addRow(m_relaunch);
    connect(m_relaunch, &SettingsActionRow::clicked, this, &LanguageGroup::relaunch);
    follow();
}

void LanguageGroup::choose(const QString& code)
{
    GeneralSettingsModel::setLanguageChoice(m_settings, code);
    m_chosen = code;
    follow();
}

void LanguageGroup::follow()
{
    m_menu->setValue(m_chosen);
    const bool note = m_chosen != launchChoice(m_settings);
    m_relaunch->setVisible(note);
    m_group->setFooter(note ? std::optional<QString>(tr("Relaunch Pelmar to use it.")) : std::nullopt);
}

void LanguageGroup::relaunch()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = relaunchArguments(QCoreApplication::arguments(), QCoreApplication::applicationPid());
    const bool started = m_starter ? m_starter(program, arguments) : QProcess::startDetached(program, arguments);
    // Quitting without a new instance would leave the user with nothing.
    if (!started) {
        QApplication::beep();
        return;
    }
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

// ---- Appearance -------------------------------------------------------------

QString AppearanceGroup::shownTheme(const QString& stored)
{
    if (stored == u"light" || stored == u"dark")
        return stored;
    return QStringLiteral("system");
}

AppearanceGroup::AppearanceGroup(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(theme, tr("Appearance"), this);
    column->addWidget(group);
    auto* mode = new SettingsLine(theme, tr("Mode"));
    m_picker = new SettingsSymbolPicker(theme,
                                        {{QStringLiteral("light"), QStringLiteral("sun.max"), tr("Light")},
                                         {QStringLiteral("dark"), QStringLiteral("moon"), tr("Dark")},
                                         {QStringLiteral("system"), QStringLiteral("display"), tr("System")}},
                                        shownTheme(theme.choice()));
    m_picker->setTitle(tr("Mode"));
    mode->setTrailing(m_picker);
    group->addRow(mode);
    connect(m_picker, &SettingsSymbolPicker::picked, this, [this](const QVariant& value) {
        m_picker->setValue(value);
        // Stores, fades the windows over (unless motion is reduced) and applies.
        m_theme.setChoice(value.toString());
    });

    // The picker follows the choice whoever changes it (the palette's
    // theme commands among others).
    connect(&theme, &Theme::choiceChanged, this,
            [this] { m_picker->setValue(shownTheme(m_theme.choice())); });
}

// ---- Time zone --------------------------------------------------------------

TimeZoneGroup::TimeZoneGroup(Theme& theme, AppStore& store, Clock& clock, GeneralSettingsModel& model,
                             QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_clock(clock), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, tr("Time Zone"), this);
    column->addWidget(m_group);
    m_automatic = new SettingsSwitch(theme, tr("Set Time Zone Automatically"));
    m_group->addRow(m_automatic);
    connect(m_automatic, &SettingsSwitch::flipped, this, [this](bool on) {
        // The switch shows the model, not the click.
        m_automatic->setOn(!m_model.zoneOverride().has_value());
        m_model.setZoneOverride(on ? std::nullopt : std::optional<QString>(m_model.detectedZone()),
                                m_store);
    });
    m_line = new SettingsLine(theme, tr("Time Zone"));
    m_line->setDivided(true);
    auto* trailing = new QWidget;
    auto* stack = new QHBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    m_zoneText = new QLabel(trailing);
    m_zoneText->setTextFormat(Qt::PlainText);
    m_zoneButton = new SettingsMenuButton(theme, trailing);
    m_zoneButton->setAccessibleName(tr("Time Zone"));
    stack->addWidget(m_zoneText);
    stack->addWidget(m_zoneButton);
    m_line->setTrailing(trailing);
    m_group->addRow(m_line);
    connect(m_zoneButton, &QAbstractButton::clicked, this, [this] { openZoneMenu(); });
    followLook(theme, this, [this](const Look& look) {
        m_zoneText->setFont(look.font(13));
        setInk(m_zoneText, SettingsColours::text(look, 0.6));
    });
    connect(&model, &GeneralSettingsModel::zoneChanged, this, &TimeZoneGroup::follow);
    connect(&model, &GeneralSettingsModel::hostReadChanged, this, &TimeZoneGroup::follow);
    follow();
}

void TimeZoneGroup::follow()
{
    const bool automatic = !m_model.zoneOverride().has_value();
    const bool locked = !m_model.hostRead().loaded || m_model.zonePending();
    m_automatic->setOn(automatic);
    m_automatic->setDisabled(locked);
    const QString shown = TimeZoneChoices::displayName(m_model.zoneOverride().value_or(m_model.detectedZone()));
    m_zoneText->setText(shown);
    m_zoneText->setVisible(automatic);
    m_zoneButton->setText(shown);
    // The button put out of use with the keyboard on it (busy with the zone
    // just picked from its menu) would hand the keyboard on to whatever
    // comes next: its line holds it meanwhile, and gives it back once the
    // button is in use again, as the switch's line does. The window's focus
    // is asked, not the application's: the menu may still hold the keys.
    if (locked && window()->focusWidget() == m_zoneButton)
        m_line->setFocus(Qt::OtherFocusReason);
    m_zoneButton->setVisible(!automatic);
    m_zoneButton->setEnabled(!locked);
    if (!locked && !automatic && window()->focusWidget() == m_line)
        m_zoneButton->setFocus(Qt::OtherFocusReason);
    m_zoneButton->updateGeometry();
    if (m_model.hostRead().failed)
        m_group->setFooter(L10n::string("Couldn't load your settings"), m_theme.look().danger());
    else
        m_group->setFooter(tr("Your agents keep this time zone for routines and reminders."));
}

namespace {

// The zone menu: some four hundred zones, which scroll, and which typing
// finds, as a pop-up button's long menu does: the letters typed in quick
// succession jump to the first zone whose name, or any of its parts
// ("Juarez", "Ciudad"), begins with them. A search line stands above the
// rows so that the finding can be seen: a hint until something is typed,
// then the letters typed.
//
// The menu scrolls itself, by showing a run of its zones as tall as its
// room allows: a menu's own scrolling measures itself against the screen
// and grows to it, out of the window, whenever it scrolls.
class ZoneMenu final : public QMenu {
public:
    ZoneMenu(Clock& clock, QString hint, int lineHeight, QWidget* parent)
        : QMenu(parent), m_clock(clock), m_hint(std::move(hint)), m_lineHeight(lineHeight)
    {
        // The rows start under the line; the menu's own layout keeps the
        // margin clear.
        setContentsMargins(0, m_lineHeight, 0, 0);
        setAccessibleDescription(m_hint);
    }

    // What the search line reads now.
    QString searchLine() const { return m_typed.isEmpty() ? m_hint : m_typed; }

    // Shows `rows` zones at a time (all of them for 0 or more than there
    // are), from the run shown now.
    void setRows(int rows)
    {
        m_rows = rows;
        showFrom(m_first);
    }
    // Scrolls the least that shows `action`, or, with `centred`, puts it
    // in the middle of the run (as far as the ends allow).
    void reveal(QAction* action, bool centred)
    {
        const int index = int(actions().indexOf(action));
        if (index < 0 || (!centred && index >= m_first && index < m_first + shownRows()))
            return;
        if (centred)
            showFrom(index - shownRows() / 2);
        else
            showFrom(index < m_first ? index : index - shownRows() + 1);
    }
    // Scrolls so that `action` is the `slot`th zone shown (as far as the
    // ends allow).
    void showAt(QAction* action, int slot)
    {
        const int index = int(actions().indexOf(action));
        if (index >= 0)
            showFrom(index - slot);
    }

    // The zone's time now, drawn after its name.
    static constexpr const char* timeKey = "pelmar.zoneTime";
    // What a row reads: its name, three spaces and the time.
    static QString rowText(const QAction* action)
    {
        const QString time = action->property(timeKey).toString();
        return time.isEmpty() ? action->text() : action->text() + QStringLiteral("   ") + time;
    }

protected:
    // Each row is its name at full ink; the time follows three spaces on,
    // in the faint text colour (the text colour at 40 %).
    void paintEvent(QPaintEvent* event) override
    {
        QMenu::paintEvent(event);
        QPainter painter(this);
        painter.setClipRegion(event->region());
        const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
        const QRect inner = rect().adjusted(frame, frame + m_lineHeight, -frame, -frame);
        painter.setClipRect(inner, Qt::IntersectClip);
        const qreal dpi = logicalDpiX() / 96.0;
        for (QAction* action : actions()) {
            const QString time = action->property(timeKey).toString();
            const QRect row = actionGeometry(action);
            if (time.isEmpty() || !row.intersects(inner))
                continue;
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            // Where the menu's style sets a row's text: past the frame and
            // the column of check marks.
            const int checks = std::max<int>(int(row.height() * 0.79), std::max<int>(option.maxIconWidth, int(21 * dpi)));
            const int x = row.x() + int(2 * dpi) + checks + int(3 * dpi)
                          + option.fontMetrics.horizontalAdvance(action->text() + QStringLiteral("   "));
            const bool lit = option.state.testFlag(QStyle::State_Selected);
            QColor ink = option.palette.color(lit ? QPalette::HighlightedText : QPalette::Text);
            ink.setAlphaF(ink.alphaF() * 0.4f);
            painter.setFont(option.font);
            painter.setPen(ink);
            painter.drawText(QRect(x, row.y(), std::max(0, row.right() - x), row.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
        }
        paintSearchLine(painter, frame, dpi);
    }

    // The line over the rows, drawn last: rows scrolled up pass under it.
    void paintSearchLine(QPainter& painter, int frame, qreal dpi)
    {
        const QRect line(frame, frame, width() - 2 * frame, m_lineHeight);
        painter.setClipRect(line);
        QStyleOption panel;
        panel.initFrom(this);
        panel.rect = rect();
        style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::Text);
        QColor faint = ink;
        faint.setAlphaF(ink.alphaF() * 0.5f);
        // A magnifier, then the hint or what was typed.
        const qreal side = 12 * dpi;
        const QRectF glass(line.x() + 10 * dpi, line.center().y() - side / 2, side * 0.72, side * 0.72);
        painter.setPen(QPen(faint, 1.4 * dpi, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(glass);
        const QPointF from = glass.center() + QPointF(glass.width() * 0.36, glass.height() * 0.36);
        painter.drawLine(from, from + QPointF(side * 0.3, side * 0.3));
        const int textX = int(line.x() + 10 * dpi + side + 6 * dpi);
        painter.setPen(m_typed.isEmpty() ? faint : ink);
        painter.setFont(font());
        const QRect text(textX, line.y(), std::max(0, line.right() - textX - int(8 * dpi)), line.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(searchLine(), Qt::ElideLeft, text.width()));
        // A hairline under it; chevrons tell of zones above and below.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor hair = ink;
        hair.setAlphaF(ink.alphaF() * 0.12f);
        painter.fillRect(QRect(line.left(), line.bottom(), line.width(), 1), hair);
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(faint, 1.4 * dpi, Qt::SolidLine, Qt::RoundCap));
        const qreal arm = 4 * dpi;
        if (m_first > 0) {
            const QPointF tip(line.right() - 14 * dpi, line.center().y() - arm / 2);
            painter.drawLine(tip + QPointF(-arm, arm), tip);
            painter.drawLine(tip, tip + QPointF(arm, arm));
        }
        if (m_first + shownRows() < actions().size()) {
            const QPointF tip(line.right() - 14 * dpi - 3 * arm, line.center().y() + arm / 2);
            painter.drawLine(tip + QPointF(-arm, -arm), tip);
            painter.drawLine(tip, tip + QPointF(arm, -arm));
        }
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A row for every third of a wheel's notch; a touchpad's small
        // steps add up.
        m_wheel += event->angleDelta().y();
        const int rows = m_wheel / 40;
        m_wheel -= rows * 40;
        if (rows != 0)
            showFrom(m_first - rows);
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QString text = event->text();
        if (plain && event->key() == Qt::Key_Backspace && !m_typed.isEmpty()) {
            m_typed.chop(1);
            find();
            update();
            return;
        }
        // A space goes to the menu (it picks) unless a name is being typed.
        if (plain && text.size() == 1 && text.front().isPrint() && (text.front() != u' ' || !m_typed.isEmpty())) {
            const QDateTime now = m_clock.now();
            if (m_last.isValid() && m_last.msecsTo(now) > pause)
                m_typed.clear();
            m_last = now;
            m_typed += text;
            find();
            update();
            return;
        }
        // The arrows and paging keys go past the run shown, as far as the
        // zones go.
        const QList<QAction*> zones = actions();
        const int at = int(zones.indexOf(activeAction()));
        int to = -1;
        switch (plain ? event->key() : 0) {
        case Qt::Key_Down:
            to = at < 0 ? m_first : at + 1;
            break;
        case Qt::Key_Up:
            to = at < 0 ? m_first : at - 1;
            break;
        case Qt::Key_PageDown:
            to = (at < 0 ? m_first : at) + shownRows() - 1;
            break;
        case Qt::Key_PageUp:
            to = (at < 0 ? m_first : at) - shownRows() + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = int(zones.size()) - 1;
            break;
        default:
            QMenu::keyPressEvent(event);
            return;
        }
        if (!zones.isEmpty()) {
            QAction* next = zones.at(std::clamp(to, 0, int(zones.size()) - 1));
            reveal(next, false);
            setActiveAction(next);
        }
        event->accept();
    }

private:
    static constexpr qint64 pause = 1500;

    int shownRows() const
    {
        const int count = int(actions().size());
        return m_rows <= 0 ? count : std::min(m_rows, count);
    }
    // Shows the run of zones starting at `first` (kept within the ends).
    void showFrom(int first)
    {
        const QList<QAction*> zones = actions();
        const int rows = shownRows();
        m_first = std::clamp(first, 0, std::max(0, int(zones.size()) - rows));
        for (int i = 0; i < zones.size(); ++i) {
            const bool shown = i >= m_first && i < m_first + rows;
            if (zones.at(i)->isVisible() != shown)
                zones.at(i)->setVisible(shown);
        }
        update();
    }

    void find()
    {
        if (m_typed.isEmpty())
            return;
        if (m_names.isEmpty()) {
            // Each zone's name and where its parts begin ("America/Ciudad
            // Juarez": 0, 8, 15).
            static const QRegularExpression parts(QStringLiteral("[^/ -]+"));
            for (QAction* action : actions()) {
                Name name{action, action->text(), {}};
                for (auto it = parts.globalMatch(name.text); it.hasNext();)
                    name.starts.append(it.next().capturedStart());
                m_names.append(name);
            }
        }
        QAction* partly = nullptr;
        for (const Name& name : std::as_const(m_names)) {
            if (name.text.startsWith(m_typed, Qt::CaseInsensitive)) {
                reveal(name.action, true);
                setActiveAction(name.action);
                return;
            }
            for (qsizetype i = 1; i < name.starts.size() && !partly; ++i) {
                if (QStringView(name.text).sliced(name.starts[i]).startsWith(m_typed, Qt::CaseInsensitive))
                    partly = name.action;
            }
        }
        if (partly) {
            reveal(partly, true);
            setActiveAction(partly);
        }
    }

    struct Name {
        QAction* action = nullptr;
        QString text;
        QList<qsizetype> starts;
    };
    Clock& m_clock;
    QString m_hint;
    int m_lineHeight = 0;
    int m_rows = 0;
    int m_first = 0;
    int m_wheel = 0;
    QString m_typed;
    QDateTime m_last;
    QList<Name> m_names;
};

} // namespace

QMenu* TimeZoneGroup::buildZoneMenu(QWidget* parent) const
{
    QStringList known;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        known.append(QString::fromUtf8(id));
    std::sort(known.begin(), known.end());
    QStringList choices = TimeZoneChoices::list(m_model.zoneOverride(), known);
    choices.removeAll(QString::fromUtf16(TimeZoneChoices::automatic));
    const QString current = m_model.zoneOverride().value_or(m_model.detectedZone());
    const QList<std::optional<QString>> times =
        TimeZoneChoices::clockTimes(choices, m_clock.now(), formattingLocale());

    auto* menu = new ZoneMenu(m_clock, tr("Type to search"), m_theme.look().px(30), parent);
    menu->setObjectName(QStringLiteral("timeZoneMenu"));
    menu->setTitle(tr("Time Zone"));
    const QFontMetrics metrics(menu->font());
    int widest = 0;
    QPointer<TimeZoneGroup> self(const_cast<TimeZoneGroup*>(this));
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString& zone = choices.at(i);
        QAction* action = menu->addAction(TimeZoneChoices::displayName(zone));
        if (const std::optional<QString>& time = times.value(i); time && !time->isEmpty())
            action->setProperty(ZoneMenu::timeKey, *time);
        widest = std::max(widest, metrics.horizontalAdvance(ZoneMenu::rowText(action)));
        action->setData(zone);
        action->setCheckable(true);
        action->setChecked(zone == current);
        QObject::connect(action, &QAction::triggered, menu, [self, zone] {
            if (self)
                self->pickZone(zone);
        });
    }
    // Wide enough for the longest name and its time, past the check marks.
    menu->setMinimumWidth(std::max(m_theme.look().px(360), widest + m_theme.look().px(64)));
    return menu;
}

QString TimeZoneGroup::zoneRowText(const QAction* item)
{
    return ZoneMenu::rowText(item);
}

QString TimeZoneGroup::zoneSearchLine(const QMenu* menu)
{
    const auto* zones = dynamic_cast<const ZoneMenu*>(menu);
    return zones ? zones->searchLine() : QString();
}

QMenu* TimeZoneGroup::openZoneMenu()
{
    if (!m_zoneButton->isVisible() || !m_zoneButton->isEnabled())
        return nullptr;
    QMenu* menu = buildZoneMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* marked = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isChecked())
            marked = action;
    }
    // The menu stays within the window, whatever the screen would allow:
    // as many zones as the window's height holds, scrolling inside.
    auto* zones = static_cast<ZoneMenu*>(menu);
    const Look& look = m_theme.look();
    const QWidget* window = m_zoneButton->window();
    const int inset = look.px(8);
    const QRect room =
        QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).adjusted(inset, inset, -inset, -inset);
    const QRect button(m_zoneButton->mapToGlobal(QPoint(0, 0)), m_zoneButton->size());
    const QList<QAction*> all = menu->actions();
    if (!all.isEmpty()) {
        const int row = std::max(1, menu->actionGeometry(all.first()).height());
        const int above = menu->actionGeometry(all.first()).top();
        const int chrome = menu->sizeHint().height() - row * int(all.size());
        const int rows = std::max(3, (room.height() - chrome) / row);
        zones->setRows(rows);
        // A menu that fills the room stands at its top: the marked zone
        // goes to the row beside the button.
        if (marked && rows < all.size())
            zones->showAt(marked, std::clamp((button.center().y() - room.top() - above) / row, 0, rows - 1));
    }
    const QSize size = menu->sizeHint();
    // The marked zone lies over the button, as a pop-up button's marked
    // item does, as far as the room allows.
    const QRect markedRow = marked ? menu->actionGeometry(marked) : QRect();
    const int top = marked ? button.center().y() - markedRow.center().y() : button.bottom() + look.px(4);
    const QPoint at(std::clamp(button.left() - look.px(8), room.left(), std::max(room.left(), room.right() + 1 - size.width())),
                    std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    Menus::popup(menu, at, nullptr);
    if (marked && menu->isVisible())
        menu->setActiveAction(marked);
    return menu;
}

void TimeZoneGroup::pickZone(const QString& zone)
{
    const QString current = m_model.zoneOverride().value_or(m_model.detectedZone());
    if (zone == current)
        return;
    m_model.setZoneOverride(zone, m_store);
}

// ---- Page -------------------------------------------------------------------

SettingsGeneralPage::SettingsGeneralPage(const Parts& parts, QWidget* parent)
    : SettingsGeneralPage(parts, Setup{}, parent)
{
}

SettingsGeneralPage::SettingsGeneralPage(const Parts& parts, Setup setup, QWidget* parent)
    : QWidget(parent), m_store(parts.store), m_service(parts.service), m_settingsState(parts.settingsState)
{
    Theme& theme = parts.theme;
    DesktopLocalPermission& local = setup.local ? *setup.local : settingsLocalPermission(parts.services);
    m_model = new GeneralSettingsModel(local, setup.detectedZone, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* accountGroup = new SettingsGroup(theme, std::nullopt, this);
    m_accountRow = new AccountRow(theme);
    accountGroup->addRow(m_accountRow);
    connect(m_accountRow, &QAbstractButton::clicked, this,
            [this] { m_settingsState.setPage(SettingsState::Page::account); });
    m_language = new LanguageGroup(parts.theme, parts.settings, setup.starter, setup.quit, this);
    m_appearance = new AppearanceGroup(parts.theme, this);
    m_timeZone = new TimeZoneGroup(parts.theme, parts.store, parts.clock, *m_model, this);
    column->addWidget(accountGroup);
    column->addWidget(m_language);
    column->addWidget(m_appearance);
    column->addWidget(m_timeZone);
    column->addStretch(1);
    followLook(theme, this, [column](const Look& look) { column->setSpacing(look.px(22)); });

    AppStore& store = parts.store;
    runDetached(m_model->load(store));
    // A first read that failed or never ran is tried again once the
    // connection is live.
    parts.service.onIsLiveChanged(this, [this] {
        AppStore& store = m_store;
        if (m_service.isLive() && !m_model->hostRead().loaded)
            runDetached(m_model->load(store));
    });
}

} // namespace pelmar

#include "private/moc_SettingsGeneralPage.cpp"
