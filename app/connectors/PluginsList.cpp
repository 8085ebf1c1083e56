/*
 * Turns the plugin model's state into a flat list of lines and shows them as a scrolling list, two
 * rows side by side. Functions of PluginLists build the lines; PluginsList then measures them,
 * works out the keyboard stops and places widgets for those near the view. Changes in the model,
 * the window or the store's apps ask for a rebuild on the next turn of the event loop, while a
 * resize measures and places again and a scroll only places. Widgets are recycled between lines,
 * so their content is set at each placing and lines are found by key.
 */
#include "app/connectors/private/PluginsList.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/NoticeBars.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"
#include "core/store/ServiceLink.h"
#include "core/store/StoreValues.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace {

// These are points, not pixels: they go through look.pt only when a line is measured or placed.
constexpr qreal pluginsListSectionGap = 8;
constexpr qreal pluginsListRowGap = 2;
constexpr qreal pluginsListRowHeight = 56;

// Appends a section: its heading (when titled) and its rows two by two.
void pluginsListSection(QList<ListLine>& lines, const QString& key, const std::optional<QString>& title,
                        const std::optional<PluginsModel::Page>& open, const QList<RowContent>& rows)
{
    // The list's first line has no gap, since the scroll area's top inset already leaves room
    // above it.
    const qreal gap = lines.isEmpty() ? 0 : pluginsListSectionGap;
    if (title) {
        ListLine heading;
        heading.kind = ListLine::Kind::heading;
        heading.key = QStringLiteral("heading:") + key;
        heading.text = *title;
        heading.open = open;
        heading.gap = gap;
        lines.append(heading);
    }
    // Five rows make three lines with keys ending in #0, #2 and #4, the last with a single cell.
    // The number is the index of the line's first row, not of the line.
    for (qsizetype i = 0; i < rows.size(); i += 2) {
        ListLine line;
        line.kind = ListLine::Kind::rows;
        line.key = key + u'#' + QString::number(i);
        line.cells.append(rows[i]);
        if (i + 1 < rows.size())
            line.cells.append(rows[i + 1]);
        // A heading already carries the section's gap, so the rows right under it add none. An
        // untitled section puts the gap on its first rows instead.
        line.gap = i == 0 ? (title ? 0 : gap) : pluginsListRowGap;
        lines.append(line);
    }
}

// topPad is room inside the line, above its text, and counts towards its height; gap is room
// outside it.
void pluginsListEmpty(QList<ListLine>& lines, const QString& key, const QString& text, qreal topPad)
{
    ListLine line;
    line.kind = ListLine::Kind::empty;
    line.key = QStringLiteral("empty:") + key;
    line.text = text;
    line.topPad = topPad;
    const bool followsHeading = !lines.isEmpty() && lines.last().kind == ListLine::Kind::heading;
    line.gap = lines.isEmpty() || followsHeading ? 0 : pluginsListSectionGap;
    lines.append(line);
}

QList<RowContent> pluginsListCatalogRows(const QList<PluginEntry>& entries, const CatalogFacts& facts,
                                         PluginsModel& model, const std::optional<QString>& agent)
{
    QList<RowContent> rows;
    rows.reserve(entries.size());
    for (const PluginEntry& entry : entries)
        rows.append(PluginRows::catalogRow(entry, facts, model, agent));
    return rows;
}

} // namespace

// --- Lines ---------------------------------------------------------------------------------------

QList<ListLine> PluginLists::marketplace(PluginsModel& model, const std::optional<QString>& agent)
{
    QList<ListLine> lines;
    const QList<PluginEntry> entries = model.marketplaceEntries();
    const QString query = model.query().trimmed();
    // With no entries the list is one text, chosen from the state of the catalog, from whether a
    // filter or category is set, and from the query.
    if (entries.isEmpty()) {
        const bool narrowed = !model.marketplaceFilter().isDefault() || model.category().has_value();
        pluginsListEmpty(lines, QStringLiteral("marketplace"),
                         Plugins::emptyText(model.catalogLoaded(), model.catalog().isEmpty(), narrowed, query), 18);
        return lines;
    }
    // Taken once here and shared by the rows of every section below.
    const CatalogFacts facts = CatalogFacts::of(model);
    // A query gives one flat section that is never cut and whose heading opens nothing. A query of
    // spaces is trimmed to nothing and goes on to the sections.
    if (!query.isEmpty()) {
        pluginsListSection(lines, QStringLiteral("results"), QStringLiteral("Results"), std::nullopt,
                           pluginsListCatalogRows(entries, facts, model, agent));
        return lines;
    }
    const bool chosen = model.category().has_value();
    for (const Plugins::Section& section : Plugins::sections(entries)) {
        QList<PluginEntry> shown = section.items;
        std::optional<PluginsModel::Page> open;
        // Only the overview cuts its sections. A section of exactly overviewLimit entries shows
        // whole and its heading opens nothing; with one entry more the list stops at the limit and
        // the heading opens the category's page.
        if (!chosen && shown.size() > overviewLimit) {
            shown = shown.first(overviewLimit);
            open = PluginsModel::Page{PluginsModel::Page::Kind::category, section.key};
        }
        pluginsListSection(lines, section.key, section.title, open,
                           pluginsListCatalogRows(shown, facts, model, agent));
    }
    return lines;
}

QList<ListLine> PluginLists::category(PluginsModel& model, const QString& key, const std::optional<QString>& agent)
{
    QList<ListLine> lines;
    // Starts from the whole catalog and applies the marketplace filter alone: neither the query
    // nor the chosen category is read for this page.
    QList<PluginEntry> passing = model.catalog();
    passing.removeIf([&model](const PluginEntry& entry) {
        return !PluginFilter::matchesEntry(entry, model.marketplaceFilter());
    });
    for (const Plugins::Section& section : Plugins::sections(passing)) {
        if (section.key != key)
            continue;
        pluginsListSection(lines, section.key, std::nullopt, std::nullopt,
                           pluginsListCatalogRows(section.items, CatalogFacts::of(model), model, agent));
        return lines;
    }
    // Reached when no section has this key, which happens for an unknown key and also when the
    // filter has removed the category's last entry.
    pluginsListEmpty(lines, QStringLiteral("category"), Plugins::emptyText(true, false, true, QString()), 0);
    return lines;
}

QList<ListLine> PluginLists::yours(PluginsModel& model, const std::optional<QString>& agent)
{
    QList<ListLine> lines;
    const QString query = model.query().trimmed();
    const PluginFilter& filter = model.yoursFilter();
    const bool defaultFilter = filter.isDefault();

    // Servers are made unique and searched before they become items. The items are checked against
    // the query again because the catalog and the plugins also go into them, and those have not
    // been through the server search.
    const QList<PluginServer> rows = Plugins::searchServers(Plugins::uniqueServers(model.servers()), query);
    QList<PluginItem> items = Plugins::items(rows, model.catalog(), model.plugins());
    items.removeIf([&](const PluginItem& item) {
        return !Plugins::itemMatchesQuery(item, query) || !PluginFilter::matchesItem(item, filter);
    });
    QList<AgentSkill> skills = Plugins::privateSkills(model.skills());
    const QString lowered = query.toLower();
    // A skill is searched by name alone, ignoring case. An empty query leaves the decision to the
    // filter.
    skills.removeIf([&](const AgentSkill& skill) {
        return (!lowered.isEmpty() && !skill.name.toLower().contains(lowered)) ||
               !PluginFilter::matchesSkill(skill, filter);
    });

    // Under the default filter both sections show even when empty, each with its own text. Under
    // another filter an empty section drops out, except that Private stays while no agent is
    // selected. With such a filter, an agent, no items and no skills, both are false and a single
    // text stands for the whole list.
    const bool installedShows = defaultFilter || !items.isEmpty();
    const bool privateShows = defaultFilter || !agent || !skills.isEmpty();
    // The banner goes in first, so the section after it is no longer the first line and gets its
    // gap.
    if (!model.authBlocked().isEmpty()) {
        ListLine banner;
        banner.kind = ListLine::Kind::banner;
        banner.key = QStringLiteral("banner");
        lines.append(banner);
    }
    if (!installedShows && !privateShows)
        pluginsListEmpty(lines, QStringLiteral("filters"), Plugins::emptyText(true, false, true, QString()), 0);
    if (installedShows) {
        QList<RowContent> rowsShown;
        for (qsizetype i = 0; i < items.size(); ++i) {
            RowContent row = PluginRows::installedRow(items[i], model);
            rowsShown.append(row);
        }
        if (rowsShown.isEmpty()) {
            // An empty row list still adds the heading, and the text that follows then sits right
            // under it without a gap.
            pluginsListSection(lines, QStringLiteral("installed"), QStringLiteral("Installed"), std::nullopt, {});
            pluginsListEmpty(lines, QStringLiteral("installed"), Plugins::yoursEmptyText(query), 0);
        } else {
            pluginsListSection(lines, QStringLiteral("installed"), QStringLiteral("Installed"), std::nullopt,
                               rowsShown);
        }
    }
    if (privateShows) {
        // Skills are listed only for a selected agent. Without one the heading stays and its text
        // is told that no agent is there, even if skills passed the filter.
        if (agent && !skills.isEmpty()) {
            QList<RowContent> rowsShown;
            for (const AgentSkill& skill : skills)
                rowsShown.append(PluginRows::skillRow(skill, model, agent));
            pluginsListSection(lines, QStringLiteral("private"), QStringLiteral("Private"), std::nullopt, rowsShown);
        } else {
            pluginsListSection(lines, QStringLiteral("private"), QStringLiteral("Private"), std::nullopt, {});
            pluginsListEmpty(lines, QStringLiteral("private"), Plugins::privateSkillsEmptyText(agent.has_value(), query),
                             0);
        }
    }
    return lines;
}

// --- SectionHeading ------------------------------------------------------------------------------

SectionHeading::SectionHeading(Theme& theme, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_shift(new QVariantAnimation(this))
{
    // Qt sends the hover events that slide the chevron only to widgets with this attribute.
    setAttribute(Qt::WA_Hover);
    // The keyboard focus stays with the list, which marks the heading through setLit.
    setFocusPolicy(Qt::NoFocus);
    m_shift->setDuration(150);
    m_shift->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_shift, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_offset = value.toDouble();
        update();
    });
}

// Runs at each placing, because one heading widget can serve different lines in turn; everything
// that depends on the line has to be set here.
void SectionHeading::set(const QString& title, bool opens)
{
    setText(title);
    m_opens = opens;
    setEnabled(opens);
    setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleDescription(opens ? QStringLiteral("Shows every app in ") + title : QString());
    update();
}

// The list calls this for every placed heading after each placing, scrolling included, so an
// unchanged state returns before it asks for a repaint.
void SectionHeading::setLit(bool lit, bool ring)
{
    if (lit == m_lit && ring == m_ring)
        return;
    m_lit = lit;
    m_ring = ring;
    update();
}

// The height is the same sum that lineHeight uses for a heading. paintEvent splits the 26 points
// into 20 above the words and 6 below, so the three have to change together.
QSize SectionHeading::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13, QFont::Medium));
    return {look.px(200), int(std::ceil(metrics.height() + look.pt(26)))};
}

bool SectionHeading::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        const qreal target = event->type() == QEvent::HoverEnter && m_opens ? m_theme.look().pt(2) : 0;
        m_shift->stop();
        if (m_theme.reduceMotion()) {
            m_offset = target;
        } else {
            // Starts from the chevron's present offset, so a pointer that leaves halfway through
            // the slide turns it back without a jump.
            m_shift->setStartValue(m_offset);
            m_shift->setEndValue(target);
            m_shift->start();
        }
        update();
    }
    return QAbstractButton::event(event);
}

void SectionHeading::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = look.font(13, QFont::Medium);
    painter.setFont(font);
    painter.setPen(m_opens && (underMouse() || m_lit) ? look.ink() : look.ink(0.6));
    const QRectF words(look.pt(12), look.pt(20), width() - look.pt(24), height() - look.pt(26));
    // The 20 points kept free after the words hold the chevron: a gap of 6, its own 9 and the 2 it
    // slides make 17.
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(words.width() - look.pt(20)));
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_ring) {
        // The ring starts 6 points left of the words and ends 26 past them, which leaves 9 beyond
        // the chevron at its furthest.
        const QRectF around(words.left() - look.pt(6), words.top() - look.pt(2),
                            QFontMetricsF(font).horizontalAdvance(shown) + look.pt(32), words.height() + look.pt(4));
        look.paintFocusRing(painter, around, look.pt(6));
    }
    if (!m_opens)
        return;
    const qreal chevron = look.pt(9);
    const qreal x = words.left() + QFontMetricsF(font).horizontalAdvance(shown) + look.pt(6) + m_offset;
    Icons::paint(painter, QRectF(x, words.center().y() - chevron / 2, chevron, chevron), u"chevron.right",
                 look.ink(0.4));
}

// --- PluginsList ---------------------------------------------------------------------------------

PluginsList::PluginsList(Theme& theme, AppStore& store, const ServiceLink& service, PluginsState& plugins,
                         WindowState& window, Source source, QString categoryKey, QWidget* parent)
    : QAbstractScrollArea(parent), m_theme(theme), m_store(store), m_plugins(plugins), m_window(window),
      m_source(source), m_categoryKey(std::move(categoryKey))
{
    AccessibleList::install();
    // A stop for Tab, not for the pointer: a click on a row opens it.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawOwnRing(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    PluginsModel& model = plugins.model();
    // The braced list deduces a single type, so the signals in it must share one signature; one
    // with other arguments needs its own connect. Several firing in the same turn still cause one
    // rebuild.
    for (auto signal : {&PluginsModel::tabChanged, &PluginsModel::queryChanged, &PluginsModel::marketplaceFilterChanged,
                        &PluginsModel::yoursFilterChanged, &PluginsModel::categoryChanged, &PluginsModel::catalogChanged,
                        &PluginsModel::catalogLoadedChanged, &PluginsModel::serversChanged,
                        &PluginsModel::pluginsChanged, &PluginsModel::skillsChanged, &PluginsModel::authBlockedChanged,
                        &PluginsModel::addingChanged, &PluginsModel::busyChanged, &PluginsModel::flowsChanged})
        connect(&model, signal, this, &PluginsList::scheduleRebuild);
    // Moves to the top at once, while the new tab's lines arrive with the queued rebuild.
    connect(&model, &PluginsModel::tabChanged, this, [this] { verticalScrollBar()->setValue(0); });
    connect(&window, &WindowState::selectedChanged, this, &PluginsList::scheduleRebuild);
    service.onChanged(this, [this](StoreChanges changes) {
        if (changes.testFlag(StoreChange::Apps))
            scheduleRebuild();
    });
    // A new look can change fonts and scale, so the kept text heights are dropped and the rebuild
    // runs at once instead of being queued.
    followLook(theme, this, [this](const Look&) {
        m_textHeights.clear();
        m_measuredWidth = -1;
        rebuild();
    });
}

PluginsList::~PluginsList() = default;

// However many calls come before the timer fires, they make one rebuild. A direct call to rebuild
// in between clears the flag, and the timer then finds nothing to do.
void PluginsList::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuild();
    });
}

// The order matters. measure creates the banner, which findStops lists only if it exists, and
// place comes last because it needs the heights and lights the stop that findStops settled on.
void PluginsList::rebuild()
{
    m_rebuildPending = false;
    PluginsModel& model = m_plugins.model();
    const std::optional<QString>& agent = m_window.selected();
    // A category page shows its own key whichever tab the model is on.
    if (m_source == Source::category)
        m_lines = PluginLists::category(model, m_categoryKey, agent);
    else if (model.tab() == PluginsModel::Tab::yours)
        m_lines = PluginLists::yours(model, agent);
    else
        m_lines = PluginLists::marketplace(model, agent);
    measure();
    findStops();
    place();
}

// Gives the height in pixels without the gap above the line. Headings and rows depend on the look
// alone; texts and the banner also depend on the width, so their heights are kept by key, text,
// width and look generation.
qreal PluginsList::lineHeight(const ListLine& line, int width)
{
    const Look& look = m_theme.look();
    switch (line.kind) {
    case ListLine::Kind::heading: {
        const QFontMetricsF metrics(look.font(13, QFont::Medium));
        return std::ceil(metrics.height() + look.pt(26));
    }
    case ListLine::Kind::rows:
        return look.pt(pluginsListRowHeight);
    case ListLine::Kind::empty:
    case ListLine::Kind::banner: {
        const QString key = line.key + u'|' + line.text;
        if (const std::optional<double> kept = m_textHeights.find(key, width, look.generation))
            return *kept;
        qreal height = 0;
        if (line.kind == ListLine::Kind::banner) {
            // Measuring comes before placing, so the banner may have to be created here; place
            // positions and shows it.
            if (!m_banner)
                m_banner = new GitHubBanner(m_theme, m_store, m_plugins, m_window, viewport());
            height = m_banner->heightForWidth(width);
        } else {
            // The probe needs the same font size, wrapping and line spacing as the text widgets
            // made in place, or the measured height would not fit them.
            LineText probe(m_theme, 12);
            probe.setWraps(true);
            probe.setLineSpacing(2);
            probe.setText(line.text);
            height = probe.heightForWidth(width - look.px(24)) + look.pt(12) + look.pt(line.topPad);
        }
        m_textHeights.put(key, height, width, look.generation);
        return height;
    }
    }
    return 0;
}

void PluginsList::measure()
{
    const Look& look = m_theme.look();
    // place and stopRect compute the same side inset. If one of them changes alone, the measured
    // heights or the lit entry's rectangle no longer match the widgets.
    const qreal side = look.pt(m_source == Source::category ? 12 : 10);
    const int width = std::max(0, int(viewport()->width() - 2 * side));
    m_measuredWidth = viewport()->width();
    m_heights.clear();
    m_heights.reserve(size_t(m_lines.size()));
    std::vector<double> spans;
    spans.reserve(size_t(m_lines.size()));
    for (const ListLine& line : m_lines) {
        const qreal height = lineHeight(line, width);
        m_heights.push_back(height);
        // A span includes the gap and m_heights does not, so place and stopRect add the gap to
        // rowTop to find the line itself.
        spans.push_back(look.pt(line.gap) + height);
    }
    m_scroll.setInsets(look.pt(4), look.pt(32));
    m_scroll.setView(viewport()->height());
    m_scroll.assign(std::move(spans));
    // setRange can clamp the value, which calls scrollContentsBy and so place. m_scroll and
    // m_heights must therefore describe the new lines before this point.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_scroll.contentHeight())) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(look.px(20));
}

// Prefers the widget that already shows this key, so a row keeps its widget while the list
// scrolls. Next comes a spare, and a new widget is made only when no spare is left.
PluginRow* PluginsList::takeRow(const QString& key)
{
    if (PluginRow* row = m_rows.take(key))
        return row;
    if (!m_spareRows.isEmpty())
        return m_spareRows.takeLast();
    auto* row = new PluginRow(m_theme, m_plugins.model(), viewport());
    // Connected once, at creation: connecting on each reuse would open the page several times for
    // one click.
    connect(row, &PluginRow::opened, this, &PluginsList::openPage);
    return row;
}

void PluginsList::openPage(const PluginsModel::Page& page)
{
    PluginsModel& model = m_plugins.model();
    QList<PluginsModel::Page> path = model.path();
    path.append(page);
    model.setPath(path);
}

// Gives the lines near the view their widgets. Those still needed move from the member maps into
// the local ones; whatever is left in the members has gone out of range and becomes spare.
void PluginsList::place()
{
    const Look& look = m_theme.look();
    const qreal side = look.pt(m_source == Source::category ? 12 : 10);
    const qreal width = viewport()->width() - 2 * side;
    const qreal columnGap = look.pt(12);
    // If the look leaves points unscaled, a marketplace viewport 520 wide gives a width of 500,
    // cells of 244 and a second column at 10 + 244 + 12 = 266. A very narrow viewport gives cells
    // of 0, not a negative width.
    const qreal cell = std::max<qreal>(0, (width - columnGap) / 2);
    const qreal top = verticalScrollBar()->value();
    // Half a view is kept ready above and below. A view 600 high scrolled to 1000 gets widgets for
    // lines between 700 and 1900.
    const qreal margin = viewport()->height() / 2.0;
    const qreal from = top - margin;
    const qreal to = top + viewport()->height() + margin;

    QHash<QString, PluginRow*> rows;
    QHash<QString, SectionHeading*> headings;
    QHash<QString, LineText*> texts;
    bool bannerShown = false;
    // The lines near the view, a pixel either side so that a line just
    // touching the margin still gets its widget.
    const RowSpan near = m_scroll.rows().meeting(from - m_scroll.topInset() - 1, to - m_scroll.topInset() + 1);
    for (qsizetype i = near.first; i < near.end; ++i) {
        const ListLine& line = m_lines[i];
        const qreal y = m_scroll.rowTop(i) + look.pt(line.gap);
        const qreal h = m_heights[size_t(i)];
        // The span counts the gap and the extra pixel, so a line that meets the range only through
        // those is dropped here.
        if (y + h < from || y > to)
            continue;
        const int vy = int(std::round(y - top));
        switch (line.kind) {
        case ListLine::Kind::rows:
            for (qsizetype c = 0; c < line.cells.size(); ++c) {
                const RowContent& content = line.cells[c];
                PluginRow* row = takeRow(content.key);
                row->set(content);
                row->setGeometry(QRect(int(side + c * (cell + columnGap)), vy, int(cell), int(std::round(h))));
                row->show();
                rows.insert(content.key, row);
            }
            break;
        case ListLine::Kind::heading: {
            SectionHeading* heading = m_headings.take(line.key);
            if (!heading && !m_spareHeadings.isEmpty())
                heading = m_spareHeadings.takeLast();
            if (!heading) {
                heading = new SectionHeading(m_theme, viewport());
                // By the time of a click the widget may serve another line, so the handler reads
                // the key from the property and looks for the page among the current lines.
                connect(heading, &QAbstractButton::clicked, this, [this, heading] {
                    const QString key = heading->property("section").toString();
                    for (const ListLine& shown : m_lines) {
                        if (shown.key == key && shown.open)
                            openPage(*shown.open);
                    }
                });
            }
            heading->setProperty("section", line.key);
            heading->set(line.text, line.open.has_value());
            heading->setGeometry(QRect(int(side), vy, int(width), int(std::round(h))));
            heading->show();
            headings.insert(line.key, heading);
            break;
        }
        case ListLine::Kind::empty: {
            LineText* text = m_texts.take(line.key);
            if (!text && !m_spareTexts.isEmpty())
                text = m_spareTexts.takeLast();
            if (!text) {
                text = new LineText(m_theme, 12, QFont::Normal, viewport());
                text->setWraps(true);
                text->setLineSpacing(2);
                text->setColour([](const Look& shown) { return shown.ink(0.6); });
            }
            text->setText(line.text);
            const int pad = look.px(6) + look.px(line.topPad);
            text->setGeometry(QRect(int(side + look.pt(12)), vy + pad, int(width - look.pt(24)),
                                    int(std::round(h)) - pad - look.px(6)));
            text->show();
            texts.insert(line.key, text);
            break;
        }
        case ListLine::Kind::banner:
            if (!m_banner)
                m_banner = new GitHubBanner(m_theme, m_store, m_plugins, m_window, viewport());
            m_banner->setGeometry(QRect(int(side), vy, int(width), int(std::round(h))));
            m_banner->show();
            bannerShown = true;
            break;
        }
    }
    // Placed last time but not taken this time. They are hidden and kept for reuse from the next
    // placing on.
    for (PluginRow* row : std::as_const(m_rows)) {
        row->hide();
        m_spareRows.append(row);
    }
    for (SectionHeading* heading : std::as_const(m_headings)) {
        heading->hide();
        m_spareHeadings.append(heading);
    }
    for (LineText* text : std::as_const(m_texts)) {
        text->hide();
        m_spareTexts.append(text);
    }
    m_rows = rows;
    m_headings = headings;
    m_texts = texts;
    // There is only one banner, so it is hidden and stays in m_banner instead of going to a pool.
    if (m_banner && !bannerShown)
        m_banner->hide();
    // A reused widget may still carry the highlight of its former line, so the lit state is set
    // again after every placing.
    showLit();
}

// Holds only the rows placed near the view, in no particular order, since they come from a hash.
QList<PluginRow*> PluginsList::rowWidgets() const
{
    return m_rows.values();
}

QList<SectionHeading*> PluginsList::headingWidgets() const
{
    return m_headings.values();
}

// Reads the lines and not the widgets, so texts scrolled out of range are included.
QStringList PluginsList::emptyTexts() const
{
    QStringList shown;
    for (const ListLine& line : m_lines) {
        if (line.kind == ListLine::Kind::empty)
            shown.append(line.text);
    }
    return shown;
}

// The lines do not depend on the size, so no rebuild is needed; wrapped texts and the banner do,
// so heights are taken again before placing.
void PluginsList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    measure();
    place();
}

// Positions come from the scroll bar's value, so the deltas are not needed.
void PluginsList::scrollContentsBy(int, int)
{
    place();
}

bool PluginsList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace pelmar

#include "private/moc_PluginsList.cpp"
