#include "app/connectors/private/PageCards.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/render/MessageLine.h"
#include "app/render/MessageTextView.h"
#include "app/state/PluginsModel.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Links.h"
#include "app/ui/Palettes.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginWords.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace {

// A text button with a small up-right arrow: a link of the connectors
// window, drawn in `colour` (which may follow the hover).
class PageCardsLink final : public HandButton {
public:
    using Colour = std::function<QColor(const Look&, bool hovered)>;

    PageCardsLink(Theme& theme, const QString& text, qreal points, qreal arrowPoints, QFont::Weight arrowWeight,
                  Colour colour, Qt::TextElideMode elide, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_points(points), m_arrow(arrowPoints), m_colour(std::move(colour)),
          m_elide(elide)
    {
        Q_UNUSED(arrowWeight);
        setText(text);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(elide == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
        followLook(theme, this, [this](const Look&) {
            updateGeometry();
            update();
        });
    }

    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(m_points));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(4) + look.pt(m_arrow))) + 1,
                int(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override
    {
        if (m_elide == Qt::ElideNone)
            return sizeHint();
        return {m_theme.look().px(40), sizeHint().height()};
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return HandButton::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = m_colour(look, underMouse());
        const QFont font = look.font(m_points);
        painter.setFont(font);
        painter.setPen(colour);
        const qreal arrow = look.pt(m_arrow);
        const qreal room = width() - arrow - look.pt(4);
        const QString shown = painter.fontMetrics().elidedText(text(), m_elide, int(room));
        const qreal words = QFontMetricsF(font).horizontalAdvance(shown);
        painter.drawText(QRectF(0, 0, words + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        Icons::paint(painter, QRectF(words + look.pt(4), (height() - arrow) / 2, arrow, arrow), u"arrow.up.right",
                     colour);
    }

private:
    Theme& m_theme;
    qreal m_points;
    qreal m_arrow;
    Colour m_colour;
    Qt::TextElideMode m_elide;
};

// The fold line of a fold card: the summary, and a chevron that turns over
// while the card is open.
class PageCardsFoldLine final : public HandButton {
public:
    PageCardsFoldLine(Theme& theme, QWidget* parent)
        : HandButton(parent), m_theme(theme), m_turn(new QVariantAnimation(this))
    {
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_turn->setDuration(120);
        m_turn->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toDouble();
            update();
        });
        followLook(theme, this, [this](const Look&) {
            updateGeometry();
            update();
        });
    }

    void setOpen(bool open)
    {
        const qreal target = open ? 180 : 0;
        setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
        m_turn->stop();
        if (m_theme.reduceMotion()) {
            m_angle = target;
            update();
            return;
        }
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(target);
        m_turn->start();
    }

    QSize sizeHint() const override { return {m_theme.look().px(200), m_theme.look().px(56)}; }
    QSize minimumSizeHint() const override { return {0, m_theme.look().px(56)}; }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return HandButton::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            painter.fillRect(rect(), look.hoverFill());
        const qreal side = look.pt(18);
        const qreal chevron = look.pt(10);
        painter.setPen(look.ink());
        painter.setFont(look.font(13));
        const QRectF words(side, 0, width() - 2 * side - chevron - look.pt(12), height());
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(words.width())));
        painter.save();
        const QPointF centre(width() - side - look.pt(4) - chevron / 2, height() / 2.0);
        painter.translate(centre);
        painter.rotate(m_angle);
        Icons::paint(painter, QRectF(-chevron / 2, -chevron / 2, chevron, chevron), u"chevron.down", look.ink(0.4));
        painter.restore();
    }

private:
    Theme& m_theme;
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

// The picture behind a connector's example prompts: a soft wash of two
// glows on a gradient, drawn at any size.
void pageCardsPaintHero(QPainter& painter, const QRectF& box, bool dark)
{
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, HeroPalette::groundStart());
    ground.setColorAt(0.55, HeroPalette::groundMiddle());
    ground.setColorAt(1, HeroPalette::groundEnd());
    painter.fillRect(box, ground);
    QRadialGradient left(box.left() + box.width() * 0.18, box.top() + box.height() * 0.2, box.width() * 0.45);
    left.setColorAt(0, HeroPalette::coolGlow(150));
    left.setColorAt(1, HeroPalette::coolGlow(0));
    painter.fillRect(box, left);
    QRadialGradient right(box.left() + box.width() * 0.85, box.bottom() - box.height() * 0.1, box.width() * 0.4);
    right.setColorAt(0, HeroPalette::warmGlow(140));
    right.setColorAt(1, HeroPalette::warmGlow(0));
    painter.fillRect(box, right);
    if (dark)
        painter.fillRect(box, HeroPalette::darkVeil());
}

} // namespace

// --- Links ---------------------------------------------------------------------------------------

std::optional<QUrl> ConnectorLinks::https(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return https(std::optional<QUrl>(QUrl(text->trimmed(), QUrl::StrictMode)));
}

std::optional<QUrl> ConnectorLinks::https(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || url->scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url->host().isEmpty())
        return std::nullopt;
    return url;
}

bool ConnectorLinks::open(const QUrl& url, const Opener& opener)
{
    if (!https(std::optional<QUrl>(url)))
        return false;
    if (opener)
        opener(url);
    else
        Links::open(url);
    return true;
}

// --- Cards ---------------------------------------------------------------------------------------

PageCard::PageCard(Theme& theme, const QString& heading, QWidget* parent) : PlateGroup(theme, heading, parent)
{
}

CardRow::CardRow(Theme& theme, bool divided, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_line(new QHBoxLayout(this)), m_divided(divided)
{
    followLook(theme, this, [this](const Look& look) {
        m_line->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
        m_line->setSpacing(look.px(8));
        setMinimumHeight(look.px(56));
        update();
    });
}

void CardRow::paintEvent(QPaintEvent*)
{
    if (!m_divided)
        return;
    QPainter painter(this);
    PlateDivider::paint(painter, rect(), m_theme.look());
}

DetailPair::DetailPair(Theme& theme, const QString& term, const QString& value, QWidget* parent) : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    m_term = new LineText(theme, 13, QFont::Normal, this);
    m_term->setText(term);
    m_term->setElide(Qt::ElideNone);
    m_value = new LineText(theme, 13, QFont::Normal, this);
    m_value->setText(value);
    m_value->setElide(Qt::ElideMiddle);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setColour([](const Look& look) { return look.ink(0.4); });
    m_value->setToolTip(value);
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    line->addWidget(m_term);
    line->addStretch(1);
    line->addWidget(m_value, 1);
    followLook(theme, this, [line](const Look& look) {
        line->setSpacing(look.px(8));
        line->setContentsMargins(0, 0, look.px(4), 0);
    });
}

Description::Description(Theme& theme, const QString& text, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_label);
    m_text = text;
    followLook(theme, this, [this](const Look& look) { render(look); });
}

QString Description::text() const
{
    return m_text;
}

void Description::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    render(m_theme.look());
}

void Description::render(const Look& look)
{
    m_label->setFont(look.font(13));
    setInk(m_label, look.ink(0.6));
    // The text stays plain (escaped, its own line breaks kept); the markup
    // only adds 3 pt between lines, which a plain label can't.
    m_label->setText(QStringLiteral("<div style=\"white-space:pre-wrap; line-height:%1px; "
                                    "-qt-line-height-type:line-distance\">%2</div>")
                         .arg(look.px(3))
                         .arg(m_text.toHtmlEscaped()));
}

FoldShell::FoldShell(Theme& theme, const QString& heading, QWidget* parent) : PageCard(theme, heading, parent)
{
    auto* fold = new PageCardsFoldLine(theme, this);
    fold->setOpen(false);
    m_fold = fold;
    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsBox->hide();
    m_footerBox = new QWidget(this);
    m_footerLayout = new QVBoxLayout(m_footerBox);
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    m_footerLayout->setSpacing(0);
    addRow(m_fold);
    addRow(m_rowsBox);
    addRow(m_footerBox);
    connect(m_fold, &QAbstractButton::clicked, this, &FoldShell::toggle);
}

void FoldShell::setSummary(const QString& summary)
{
    m_fold->setText(summary);
    m_fold->update();
}

QString FoldShell::summary() const
{
    return m_fold->text();
}

void FoldShell::toggle()
{
    m_open = !m_open;
    m_rowsBox->setVisible(m_open);
    static_cast<PageCardsFoldLine*>(m_fold)->setOpen(m_open);
}

FoldCard::FoldCard(Theme& theme, const QString& heading, const QString& summary,
                   const QList<std::pair<QString, QString>>& rows, QWidget* parent)
    : FoldShell(theme, heading, parent)
{
    setSummary(summary);
    for (const auto& [term, value] : rows) {
        auto* row = new CardRow(theme, true, rowsBox());
        auto* termText = new LineText(theme, 13, QFont::Normal, row);
        termText->setText(term);
        termText->setElide(Qt::ElideNone);
        auto* valueText = new LineText(theme, 13, QFont::Normal, row);
        valueText->setText(value);
        valueText->setColour([](const Look& look) { return look.ink(0.4); });
        valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueText->setToolTip(value);
        valueText->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        row->line()->addWidget(termText);
        row->line()->addSpacing(theme.look().px(8));
        row->line()->addWidget(valueText, 1);
        rowsLayout()->addWidget(row);
    }
}

// --- Tools ---------------------------------------------------------------------------------------

std::optional<ToolsCard::Content> ToolsCard::content(const QList<PluginTool>& tools,
                                                     const std::optional<QString>& failure)
{
    if (tools.isEmpty())
        return std::nullopt;
    Content content;
    content.summary = Plugins::toolsEnabledText(tools);
    const QHash<QString, QString> titles = Plugins::toolTitles(tools);
    for (const PluginTool& tool : tools) {
        Row row;
        row.name = tool.name;
        row.title = titles.value(tool.name, tool.name);
        row.description = tool.description;
        row.on = !tool.isDisabled;
        row.label = (row.on ? QStringLiteral("Disable ") : QStringLiteral("Enable ")) + row.title;
        content.rows.append(row);
    }
    content.failure = failure;
    return content;
}

ToolsCard::ToolsCard(Theme& theme, PluginsModel& model, QString serverId, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_serverId(std::move(serverId))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&model, &PluginsModel::toolsChanged, this, &ToolsCard::refresh);
    connect(&model, &PluginsModel::toolFailuresChanged, this, &ToolsCard::refresh);
    refresh();
}

QList<PluginSwitch*> ToolsCard::switches() const
{
    return m_shell ? m_shell->rowsBox()->findChildren<PluginSwitch*>() : QList<PluginSwitch*>();
}

void ToolsCard::refresh()
{
    const QList<PluginTool> tools = m_model.tools().value(m_serverId);
    const std::optional<QString> failure = m_model.toolFailures().contains(m_serverId)
                                               ? std::optional<QString>(m_model.toolFailures().value(m_serverId))
                                               : std::nullopt;
    std::optional<Content> next = content(tools, failure);
    if (next == m_content && (m_shell != nullptr) == next.has_value())
        return;
    m_content = next;
    if (!next) {
        delete m_shell;
        m_shell = nullptr;
        hide();
        return;
    }
    if (!m_shell) {
        m_shell = new FoldShell(m_theme, QStringLiteral("Tools"), this);
        layout()->addWidget(m_shell);
    }
    m_shell->setSummary(next->summary);
    // The rows and the footer follow the list; the fold keeps its state.
    while (QLayoutItem* item = m_shell->rowsLayout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    while (QLayoutItem* item = m_shell->footerLayout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Row& row : next->rows) {
        auto* line = new CardRow(m_theme, true, m_shell->rowsBox());
        auto* title = new LineText(m_theme, 13, QFont::Normal, line);
        title->setText(row.title);
        title->setToolTip(row.description);
        title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        auto* toggle = new PluginSwitch(m_theme, line);
        toggle->set(row.on, row.label, false);
        const QString name = row.name;
        connect(toggle, &PluginSwitch::flipped, this, [this, name] {
            for (const PluginTool& tool : m_model.tools().value(m_serverId)) {
                if (tool.name == name) {
                    runDetached(m_model.toggleTool(tool, m_serverId));
                    return;
                }
            }
        });
        line->line()->addWidget(title, 1);
        line->line()->addWidget(toggle);
        m_shell->rowsLayout()->addWidget(line);
    }
    if (next->failure) {
        auto* line = new CardRow(m_theme, true, m_shell->footerBox());
        auto* text = new LineText(m_theme, 13, QFont::Normal, line);
        text->setWraps(true);
        text->setText(*next->failure);
        text->setColour([](const Look& look) { return look.danger(); });
        line->line()->addWidget(text, 1);
        m_shell->footerLayout()->addWidget(line);
    }
    m_shell->footerBox()->setVisible(next->failure.has_value());
    show();
}

// --- Information ---------------------------------------------------------------------------------

InformationLink::InformationLink(Theme& theme, const QString& term, const QUrl& url, ConnectorLinks::Opener opener,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    auto* termText = new LineText(theme, 13, QFont::Normal, this);
    termText->setText(term);
    termText->setElide(Qt::ElideNone);
    m_button = new PageCardsLink(
        theme, ConnectorPage::hostText(url.toString()), 13, 10, QFont::Medium,
        [](const Look& look, bool hovered) { return Look::withAlpha(look.info(), hovered ? 0.8 : 1.0); },
        Qt::ElideMiddle, this);
    m_button->setToolTip(url.toString());
    connect(m_button, &QAbstractButton::clicked, this,
            [url, opener = std::move(opener)] { ConnectorLinks::open(url, opener); });
    line->addWidget(termText);
    line->addStretch(1);
    line->addWidget(m_button, 1, Qt::AlignRight);
    followLook(theme, this, [line](const Look& look) {
        line->setSpacing(look.px(8));
        line->setContentsMargins(0, 0, look.px(4), 0);
    });
}

QList<InformationCard::Row> InformationCard::rows(const PluginEntry& entry, const std::optional<ConnectorPage>& page)
{
    std::optional<QUrl> website = page ? ConnectorLinks::https(page->website) : std::nullopt;
    if (!website)
        website = ConnectorLinks::https(entry.homepage);
    QList<std::pair<QString, QUrl>> links;
    if (website)
        links.append({ConnectorPage::websiteLabel(), *website});
    if (page) {
        if (std::optional<QUrl> privacy = ConnectorLinks::https(page->privacy))
            links.append({ConnectorPage::privacyLabel(), *privacy});
        if (std::optional<QUrl> terms = ConnectorLinks::https(page->terms))
            links.append({ConnectorPage::termsLabel(), *terms});
    }
    QList<Row> rows;
    const bool category = !entry.category.isEmpty();
    if (category)
        rows.append({Row::Kind::pair, ConnectorPage::categoryLabel(), entry.category, {}, false});
    if (page)
        rows.append({Row::Kind::pair, ConnectorPage::developerLabel(), page->maker, {}, category});
    for (qsizetype i = 0; i < links.size(); ++i)
        rows.append({Row::Kind::link, links[i].first, {}, links[i].second, i > 0 || category || page.has_value()});
    return rows;
}

InformationCard::InformationCard(Theme& theme, const PluginEntry& entry, const std::optional<ConnectorPage>& page,
                                 const ConnectorLinks::Opener& opener, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const QList<Row> list = rows(entry, page);
    if (list.isEmpty()) {
        hide();
        return;
    }
    auto* card = new PageCard(theme, ConnectorPage::informationTitle(), this);
    for (const Row& row : list) {
        auto* line = new CardRow(theme, row.divided, card);
        if (row.kind == Row::Kind::pair)
            line->line()->addWidget(new DetailPair(theme, row.term, row.value, line), 1);
        else
            line->line()->addWidget(new InformationLink(theme, row.term, row.url, opener, line), 1);
        card->addRow(line);
    }
    column->addWidget(card);
}

// --- Examples ------------------------------------------------------------------------------------

ExamplesCard::ExamplesCard(Theme& theme, const QStringList& examples, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_examples(examples)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followLook(theme, this, [this](const Look&) {
        build();
        updateGeometry();
        update();
    });
}

ExamplesCard::~ExamplesCard() = default;

void ExamplesCard::build()
{
    const Look& look = m_theme.look();
    MessageLine line = MessageLine::bubble(look, look.ink());
    line = line.with(13, 18, look.ink());
    line.marksNames = true;
    m_texts.clear();
    for (const QString& example : m_examples) {
        MessageTextView::Style style;
        style.size = 13;
        style.lineHeight = 18;
        style.colour = look.ink();
        style.alignment = Qt::AlignHCenter;
        m_texts.push_back(std::make_unique<MessageTextView>(prose(example, line).text, style, look));
    }
}

int ExamplesCard::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const qreal bubbleWidth = std::min<qreal>(width - look.pt(48), look.pt(520));
    qreal height = look.pt(60);
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        height += m_texts[i]->layout(std::max<qreal>(bubbleWidth - look.pt(32), 10)) + look.pt(18);
        if (i > 0)
            height += look.pt(10);
    }
    return int(std::ceil(height));
}

QSize ExamplesCard::sizeHint() const
{
    const int width = m_theme.look().px(600);
    return {width, heightForWidth(width)};
}

void ExamplesCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), look.pt(18), look.pt(18));
    painter.setClipPath(card);
    pageCardsPaintHero(painter, QRectF(rect()), look.dark);
    const qreal bubbleWidth = std::min<qreal>(width() - look.pt(48), look.pt(520));
    qreal y = look.pt(30);
    for (const auto& text : m_texts) {
        const qreal textHeight = text->layout(std::max<qreal>(bubbleWidth - look.pt(32), 10));
        const qreal w = std::min(bubbleWidth, text->naturalWidth() + look.pt(32));
        const QRectF bubble((width() - w) / 2, y, w, textHeight + look.pt(18));
        QPainterPath shape;
        shape.addRoundedRect(bubble, look.pt(17), look.pt(17));
        painter.fillPath(shape, look.promptBubble());
        const qreal inner = bubbleWidth - look.pt(32);
        text->paint(painter, QPointF(bubble.center().x() - inner / 2, bubble.top() + look.pt(9)));
        y = bubble.bottom() + look.pt(10);
    }
}

// --- Meta line -----------------------------------------------------------------------------------

MetaLine::Parts MetaLine::parts(const std::optional<QString>& market, const std::optional<QString>& homepage)
{
    Parts parts;
    parts.market = market;
    parts.source = ConnectorLinks::https(homepage);
    parts.dot = parts.market && parts.source;
    return parts;
}

MetaLine::MetaLine(Theme& theme, const std::optional<QString>& market, const std::optional<QString>& homepage,
                   ConnectorLinks::Opener opener, QWidget* parent)
    : QWidget(parent), m_parts(parts(market, homepage))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    if (m_parts.isEmpty()) {
        hide();
        return;
    }
    auto secondary = [](const Look& look) { return look.ink(0.6); };
    if (m_parts.market) {
        auto* text = new LineText(theme, 12, QFont::Normal, this);
        text->setText(*m_parts.market);
        text->setColour(secondary);
        line->addWidget(text);
    }
    if (m_parts.dot) {
        auto* dot = new LineText(theme, 12, QFont::Normal, this);
        dot->setText(QStringLiteral("·"));
        dot->setElide(Qt::ElideNone);
        dot->setColour(secondary);
        line->addWidget(dot);
    }
    if (m_parts.source) {
        m_source = new PageCardsLink(
            theme, QStringLiteral("View Source"), 12, 11, QFont::Normal,
            [](const Look& look, bool hovered) { return look.ink(hovered ? 1.0 : 0.6); }, Qt::ElideNone, this);
        const QUrl url = *m_parts.source;
        connect(m_source, &QAbstractButton::clicked, this,
                [url, opener = std::move(opener)] { ConnectorLinks::open(url, opener); });
        line->addWidget(m_source);
    }
    line->addStretch(1);
    followLook(theme, this, [line](const Look& look) { line->setSpacing(look.px(6)); });
}

} // namespace pelmar

#include "private/moc_PageCards.cpp"
