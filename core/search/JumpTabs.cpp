// The tabs of the palette: which rows each shows, moving between them,
// whether their searches have settled and what an empty tab says.

#include "core/search/Jump.h"

#include "core/common/L10n.h"

#include <iterator>

namespace pelmar::Jump {

namespace {

// Nothing is kept here: each call asks L10n again.
QString cached(const char* english)
{
    return L10n::string(english);
}

} // namespace

// Filters by the type each row holds and keeps the order of the rows.
QList<Row> inTab(const QList<Row>& rows, SearchTab tab)
{
    if (tab == SearchTab::All)
        return rows;
    QList<Row> kept;
    for (const Row& row : rows) {
        bool keep = false;
        switch (tab) {
        case SearchTab::All:
            keep = true;
            break;
        case SearchTab::Messages:
            keep = std::holds_alternative<MessageRow>(row.value);
            break;
        case SearchTab::Agents:
        // Both tabs draw on the same row type and split it by isGroup, so an agent row shows in
        // exactly one of them.
        case SearchTab::Groups:
            if (const auto* agent = std::get_if<AgentRow>(&row.value))
                keep = agent->agent().isGroup == (tab == SearchTab::Groups);
            break;
        case SearchTab::Files:
            keep = std::holds_alternative<FileRow>(row.value);
            break;
        case SearchTab::Links:
            keep = std::holds_alternative<LinkRow>(row.value);
            break;
        case SearchTab::Routines:
            keep = std::holds_alternative<RoutineRow>(row.value);
            break;
        case SearchTab::Actions:
            keep = std::holds_alternative<CommandRow>(row.value);
            break;
        }
        if (keep)
            kept.append(row);
    }
    return kept;
}

// The order of this list is the order stepTab moves through.
QList<SearchTab> tabs(bool globalSearch)
{
    if (globalSearch)
        return QList<SearchTab>(std::begin(SearchTabs::allCases), std::end(SearchTabs::allCases));
    return {SearchTab::All, SearchTab::Agents, SearchTab::Groups, SearchTab::Actions};
}

// Moves by any step, forwards or backwards, wrapping at both ends. A tab missing from the list, or
// an empty list, gives the tab back unchanged.
SearchTab stepTab(SearchTab tab, int step, const QList<SearchTab>& tabs)
{
    const qsizetype position = tabs.indexOf(tab);
    if (position < 0 || tabs.isEmpty())
        return tab;
    const qsizetype count = tabs.size();
    // The remainder of a negative number is negative in C++, hence the second addition: with 4
    // tabs, position 0 and step -1, -1 becomes 3, the last tab.
    return tabs[((position + step) % count + count) % count];
}

// Only the searches that feed the current tab are weighed; a failure elsewhere does not affect it.
// Without global search there is nothing to wait for.
Settled settled(SearchTab tab, bool globalSearch, bool hasQuery, Status messages, Status files, Status routines)
{
    if (!globalSearch)
        return Settled::Settled;
    QList<Status> collected;
    if (hasQuery && (tab == SearchTab::All || tab == SearchTab::Messages))
        collected.append(messages);
    // The Files tab lists its files even before anything is typed, so it waits without a query;
    // the All tab shows only agents and commands then, so it does not. Routines follow the same
    // rule.
    if (tab == SearchTab::Files || (hasQuery && tab == SearchTab::All))
        collected.append(files);
    if (tab == SearchTab::Routines || (hasQuery && tab == SearchTab::All))
        collected.append(routines);
    // Loading outranks failure: with messages failed and files still loading, the All tab is
    // pending, and turns unavailable only once no search is loading.
    if (collected.contains(Status::Loading))
        return Settled::Pending;
    if (collected.contains(Status::Failed))
        return Settled::Unavailable;
    return Settled::Settled;
}

EmptyState emptyText(SearchTab tab, bool unavailable)
{
    // A failed search takes precedence over the tab's own text, so it is not mistaken for an empty
    // list.
    if (unavailable)
        return {cached("Search unavailable"), cached("Try again in a moment."), true};
    switch (tab) {
    case SearchTab::Messages:
        return {cached("Search messages"), cached("Type to find messages across your chats."), true};
    case SearchTab::Groups:
        return {cached("No group chats yet"), std::nullopt, false};
    case SearchTab::Files:
        return {cached("No files yet"), std::nullopt, false};
    case SearchTab::Links:
        return {cached("No links in this chat yet"), std::nullopt, false};
    case SearchTab::Routines:
        return {cached("No routines yet"), std::nullopt, false};
    case SearchTab::Actions:
        return {cached("No actions"), std::nullopt, false};
    // These two leave the switch and share the text after it.
    case SearchTab::All:
    case SearchTab::Agents:
        break;
    }
    return {cached("No agents yet"), std::nullopt, false};
}

// Positions 0 to 8 give the digits 1 to 9; a negative index, or the tenth row onwards, has none.
std::optional<int> shortcutNumber(qsizetype index)
{
    if (index >= 0 && index <= 8)
        return int(index + 1);
    return std::nullopt;
}

} // namespace pelmar::Jump
