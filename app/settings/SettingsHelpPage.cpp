#include "app/settings/private/SettingsHelpPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/state/FeedbackSheets.h"
#include "app/ui/Links.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/account/AccountMenu.h"

#include <QBoxLayout>

// The build's website; the build sets it for this file alone.
#ifndef PELMAR_WEBSITE
#define PELMAR_WEBSITE "https://pelmar.ai/"
#endif

namespace pelmar {

namespace SettingsWebPages {

std::optional<QUrl> page(const QString& root, const QString& path)
{
    const QUrl base(root.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != u"https" || base.host().isEmpty() || !base.userInfo().isEmpty() ||
        base.hasQuery() || base.hasFragment() || (!base.path().isEmpty() && base.path() != u"/"))
        return std::nullopt;
    QUrl url = base;
    url.setPath(u'/' + path);
    return url;
}

const std::optional<QUrl>& helpCenter()
{
    static const std::optional<QUrl> url = page(QStringLiteral(PELMAR_WEBSITE), QStringLiteral("docs"));
    return url;
}

const std::optional<QUrl>& privacy()
{
    static const std::optional<QUrl> url = page(QStringLiteral(PELMAR_WEBSITE), QStringLiteral("privacy"));
    return url;
}

const std::optional<QUrl>& terms()
{
    static const std::optional<QUrl> url = page(QStringLiteral(PELMAR_WEBSITE), QStringLiteral("terms"));
    return url;
}

bool open(const std::optional<QUrl>& url)
{
    if (!url)
        return false;
    return Links::open(*url);
}

} // namespace SettingsWebPages

namespace {

SettingsLinkRow* settingsHelpRow(Theme& theme, const QString& label, bool divided, bool external)
{
    auto* row = new SettingsLinkRow(theme, label);
    row->setDivided(divided);
    row->setExternal(external);
    return row;
}

} // namespace

SettingsHelpPage::SettingsHelpPage(Theme& theme, FeedbackSheets& feedback, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* first = new SettingsGroup(theme, std::nullopt, this);
    m_helpCenter = settingsHelpRow(theme, tr("Pelmar Help Center"), false, true);
    m_feedback = settingsHelpRow(theme, tr("Send feedback"), true, false);
    first->addRow(m_helpCenter);
    first->addRow(m_feedback);
    auto* second = new SettingsGroup(theme, std::nullopt, this);
    m_issue = settingsHelpRow(theme, tr("Report an issue"), false, false);
    m_issue->setTrailingSymbol(QStringLiteral("ladybug"));
    second->addRow(m_issue);
    column->addWidget(first);
    column->addWidget(second);
    column->addStretch(1);
    followLook(theme, this, [column](const Look& look) { column->setSpacing(look.px(22)); });

    FeedbackSheets& sheets = feedback;
    connect(m_helpCenter, &SettingsLinkRow::clicked, this, [] { SettingsWebPages::open(SettingsWebPages::helpCenter()); });
    // The sheets tell their watchers only of a change of sheet.
    connect(m_feedback, &SettingsLinkRow::clicked, this,
            [&sheets] { sheets.setShowing(FeedbackSheets::Kind::feedback); });
    connect(m_issue, &SettingsLinkRow::clicked, this, [&sheets] { sheets.setShowing(FeedbackSheets::Kind::issue); });
}

SettingsLegalPage::SettingsLegalPage(Theme& theme, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, std::nullopt, this);
    m_privacy = settingsHelpRow(theme, tr("Privacy Policy"), false, true);
    m_terms = settingsHelpRow(theme, tr("Terms of Service"), true, true);
    m_group->addRow(m_privacy);
    m_group->addRow(m_terms);
    m_group->setFooter(AboutPelmar::legalLine());
    column->addWidget(m_group);
    column->addStretch(1);
    connect(m_privacy, &SettingsLinkRow::clicked, this, [] { SettingsWebPages::open(SettingsWebPages::privacy()); });
    connect(m_terms, &SettingsLinkRow::clicked, this, [] { SettingsWebPages::open(SettingsWebPages::terms()); });
}

} // namespace pelmar

#include "private/moc_SettingsHelpPage.cpp"
