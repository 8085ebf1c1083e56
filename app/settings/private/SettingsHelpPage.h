#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace pelmar {

class FeedbackSheets;
class SettingsGroup;
class SettingsLinkRow;
class Theme;

// The maker's pages that the help and legal pages open: each a path under
// the website's root, built once. An address that is not https, or a root
// that carries more than a host, gives none, and nothing opens.
namespace SettingsWebPages {
std::optional<QUrl> page(const QString& root, const QString& path);
const std::optional<QUrl>& helpCenter(); // /docs
const std::optional<QUrl>& privacy();    // /privacy
const std::optional<QUrl>& terms();      // /terms
// Hands the address to the desktop's browser; the overlay stays as it is.
bool open(const std::optional<QUrl>& url);
} // namespace SettingsWebPages

// The help page: the help centre, feedback, and the issue report.
class SettingsHelpPage : public QWidget {
    Q_OBJECT

public:
    SettingsHelpPage(Theme& theme, FeedbackSheets& feedback, QWidget* parent = nullptr);

    SettingsLinkRow* helpCenterRow() const { return m_helpCenter; }
    SettingsLinkRow* feedbackRow() const { return m_feedback; }
    SettingsLinkRow* issueRow() const { return m_issue; }

private:
    SettingsLinkRow* m_helpCenter = nullptr;
    SettingsLinkRow* m_feedback = nullptr;
    SettingsLinkRow* m_issue = nullptr;
};

// The legal page: the privacy policy and the terms, over the legal notice.
class SettingsLegalPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsLegalPage(Theme& theme, QWidget* parent = nullptr);

    SettingsGroup* group() const { return m_group; }
    SettingsLinkRow* privacyRow() const { return m_privacy; }
    SettingsLinkRow* termsRow() const { return m_terms; }

private:
    SettingsGroup* m_group = nullptr;
    SettingsLinkRow* m_privacy = nullptr;
    SettingsLinkRow* m_terms = nullptr;
};

} // namespace pelmar
