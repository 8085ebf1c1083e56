#include "app/connectors/private/NoticeBars.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginWords.h"
#include "core/store/AppStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The fix outlives the banner: its answer still selects the agent.
QCoro::Task<> noticeBarsFix(QPointer<PluginsState> plugins, QPointer<WindowState> window, QPointer<AppStore> store)
{
    if (!plugins)
        co_return;
    const std::optional<QString> agent = co_await plugins->model().fixWithAgent();
    if (!agent || !window || !store)
        co_return;
    window->select(*agent, *store);
    window->countOpened();
    if (plugins && plugins->isOpen())
        plugins->close();
}

class NoticeBarsClose final : public HandButton {
public:
    NoticeBarsClose(Theme& theme, std::function<QColor()> tint, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_tint(std::move(tint))
    {
        setAccessibleName(QStringLiteral("Dismiss"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_theme.look().px(18), m_theme.look().px(18)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.7);
        const qreal side = m_theme.look().pt(10);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), u"xmark", m_tint());
    }

private:
    Theme& m_theme;
    std::function<QColor()> m_tint;
};

} // namespace

// --- GitHubBanner --------------------------------------------------------------------------------

GitHubBanner::GitHubBanner(Theme& theme, AppStore& store, PluginsState& plugins, WindowState& window, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_plugins(plugins), m_window(window)
{
    setAccessibleName(QStringLiteral("Plugin content needs GitHub authentication"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* line = new QHBoxLayout(this);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    m_title = new LineText(theme, 12, QFont::Normal, this);
    m_title->setText(QStringLiteral("Complete GitHub auth to sync installed plugins"));
    m_title->setColour([](const Look& look) { return look.caution(); });
    m_sentence = new LineText(theme, 13, QFont::Normal, this);
    m_sentence->setWraps(true);
    m_sentence->setColour([](const Look& look) { return look.ink(0.6); });
    texts->addWidget(m_title);
    texts->addWidget(m_sentence);
    m_pill = new PluginPill(theme, this);
    line->addLayout(texts, 1);
    line->addWidget(m_pill, 0, Qt::AlignVCenter);
    connect(m_pill, &QAbstractButton::clicked, this, &GitHubBanner::fixWithAgent);
    PluginsModel& model = plugins.model();
    connect(&model, &PluginsModel::authBlockedChanged, this, &GitHubBanner::refresh);
    connect(&model, &PluginsModel::launchingFixChanged, this, &GitHubBanner::refresh);
    followLook(theme, this, [line, texts](const Look& look) {
        line->setContentsMargins(look.px(12), look.px(10), look.px(10), look.px(10));
        line->setSpacing(look.px(16));
        texts->setSpacing(look.px(2));
    });
    refresh();
}

void GitHubBanner::refresh()
{
    const PluginsModel& model = m_plugins.model();
    m_sentence->setText(Plugins::authBlockedText(model.authBlocked()));
    m_pill->set(model.launchingFix() ? QStringLiteral("Opening…") : QStringLiteral("Fix with agent"),
                PluginPill::Kind::secondary, model.launchingFix());
    updateGeometry();
}

int GitHubBanner::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const int texts = width - look.px(12) - look.px(10) - look.px(16) - m_pill->sizeHint().width();
    const int height = m_title->sizeHint().height() + look.px(2) + m_sentence->heightForWidth(std::max(texts, 40));
    return std::max(height, m_pill->sizeHint().height()) + look.px(20);
}

void GitHubBanner::fixWithAgent()
{
    runDetached(noticeBarsFix(&m_plugins, &m_window, &m_store));
}

void GitHubBanner::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
    painter.fillPath(shape, look.statusWash(look.statusOrange));
    const qreal line = look.pt(0.5);
    painter.setPen(QPen(look.ink(0.1), line));
    painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), look.pt(10),
                            look.pt(10));
}

// --- NoticeBar -----------------------------------------------------------------------------------

NoticeBar::NoticeBar(Theme& theme, PluginsState& plugins, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto tint = [this] {
        const Look& look = m_theme.look();
        const auto& notice = m_plugins.model().notice();
        return notice && notice->isError ? look.danger() : look.success();
    };
    auto* line = new QHBoxLayout(this);
    m_text = new LineText(theme, 12.5, QFont::Normal, this);
    m_text->setWraps(true);
    m_text->setColour([tint](const Look&) { return tint(); });
    auto* close = new NoticeBarsClose(theme, tint, this);
    m_close = close;
    connect(close, &QAbstractButton::clicked, this, &NoticeBar::dismiss);
    // Room for the painted mark; a layout puts no spacing beside a spacer,
    // so the gap after the mark is part of it.
    auto* mark = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    line->addSpacerItem(mark);
    line->addWidget(m_text, 1);
    line->addWidget(close, 0, Qt::AlignVCenter);
    followLook(theme, this, [line, mark](const Look& look) {
        line->setContentsMargins(look.px(12 + 20), look.px(9), look.px(12 + 20), look.px(9 + 16));
        line->setSpacing(look.px(8));
        mark->changeSize(look.px(13 + 8), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        line->invalidate();
    });
    connect(&plugins.model(), &PluginsModel::noticeChanged, this, &NoticeBar::refresh);
    refresh();
}

void NoticeBar::refresh()
{
    const auto& notice = m_plugins.model().notice();
    setVisible(notice.has_value());
    if (!notice)
        return;
    m_text->setText(notice->text);
    updateGeometry();
    update();
}

void NoticeBar::dismiss()
{
    m_plugins.model().showNotice(std::nullopt);
}

int NoticeBar::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const int texts = width - look.px(64) - look.px(13) - look.px(16) - look.px(18);
    return m_text->heightForWidth(std::max(texts, 40)) + look.px(18 + 16);
}

void NoticeBar::paintEvent(QPaintEvent*)
{
    const auto& notice = m_plugins.model().notice();
    if (!notice)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(look.pt(20), 0, -look.pt(20), -look.pt(16));
    QPainterPath shape;
    shape.addRoundedRect(bar, look.pt(9), look.pt(9));
    if (!look.dark) {
        for (int i = 4; i > 0; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(bar.translated(0, look.pt(6)).adjusted(-i, -i + 2, i, i), look.pt(9) + i,
                                  look.pt(9) + i);
            painter.fillPath(shadow, Look::shadow(6));
        }
    }
    const QColor fill = notice->isError ? look.errorNoticeFill() : look.doneNoticeFill();
    painter.fillPath(shape, fill);
    const QColor tint = notice->isError ? look.danger() : look.success();
    const qreal line = look.pt(1);
    painter.setPen(QPen(Look::withAlpha(tint, 0.38), line));
    painter.drawRoundedRect(bar.adjusted(line / 2, line / 2, -line / 2, -line / 2), look.pt(9), look.pt(9));
    const qreal symbol = look.pt(11);
    const QRectF mark(bar.left() + look.pt(12), bar.top() + look.pt(9) + (m_text->sizeHint().height() > 0 ? 2 : 0),
                      look.pt(13), look.pt(13));
    Icons::paint(painter, QRectF(mark.center().x() - symbol / 2, mark.center().y() - symbol / 2, symbol, symbol),
                 notice->isError ? u"xmark" : u"checkmark", tint);
}

} // namespace pelmar

#include "private/moc_NoticeBars.cpp"
