#pragma once

#include "app/state/FeedbackSheets.h"
#include "core/feedback/FeedbackReport.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <exception>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace pelmar {

class AgentRoster;
class AppStore;
class DesktopFeedbackEditor;
class DesktopFeedbackAddTile;
class GlassDiscButton;
class ProminentButton;
class SettingsMenu;
class Theme;
struct DeviceFacts;

// The sheet through which the user sends feedback or reports an issue. The
// issue kind asks first whether diagnostics go with the report; both end
// on a page that thanks the user. It blocks the window under it; a press
// there closes it, as do its Close disc and Escape, except while a report
// is being sent.
class DesktopFeedbackSheet final : public QDialog {
    Q_OBJECT

public:
    using Kind = FeedbackSheets::Kind;
    enum class Page { question, feedback, issue, done };

    static constexpr qreal sheetWidth = 480;

    DesktopFeedbackSheet(AppStore& store, Theme& theme, Kind kind, QWidget* parent);
    ~DesktopFeedbackSheet() override;

    Kind kind() const { return m_kind; }
    Page page() const;
    const FeedbackReport& report() const { return m_report; }
    bool sending() const { return m_sending; }
    const std::optional<QString>& failure() const { return m_failure; }
    bool showsBack() const { return m_kind == Kind::issue && m_asked && !m_sent; }

    void chooseDiagnostics(bool include);
    void goBack();
    void submit();
    void closeUnlessSending();
    void toggleTopic(const QString& id);
    // Adds the pictures of these files, as many as there is room for.
    void addScreenshots(const QStringList& paths);
    // Files dropped on the screenshots row: whether the drop is taken.
    bool takeDrop(const QList<QUrl>& urls);
    void removeScreenshot(qsizetype index);
    void pickScreenshots();
    void setAgent(const std::optional<FeedbackAgent>& agent);

    // For tests and the gallery.
    GlassDiscButton* closeButton() const { return m_close; }
    GlassDiscButton* backButton() const { return m_back; }
    ProminentButton* primaryButton() const { return m_primary; }
    QWidget* secondaryButton() const { return m_secondary; }
    DesktopFeedbackEditor* editor() const { return m_editor; }
    SettingsMenu* agentMenu() const { return m_agentMenu; }
    QWidget* screenshotsRow() const { return m_shotsRow; }
    DesktopFeedbackAddTile* addTile() const { return m_addTile; }
    QLabel* titleLabel() const { return m_title; }
    QStringList pageTexts() const;
    // How many picture reads are under way.
    int readingScreenshots() const { return m_reading; }

    void reject() override;
    // Ends a running page change at once (tests and the gallery).
    void settle();

Q_SIGNALS:
    void screenshotsChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend struct DesktopFeedbackSheetSend;

    void rebuild(bool eased = false);
    void fitHeight();
    void placeHeaderDiscs();
    void buildQuestion(QVBoxLayout* column);
    void buildFeedback(QVBoxLayout* column);
    void buildIssue(QVBoxLayout* column);
    void buildDone(QVBoxLayout* column);
    void rebuildShots();
    void refreshPrimary();
    void refreshSendable();
    void primaryPressed();
    void startSend(FeedbackReport copy, DeviceFacts facts, std::optional<QString> diagnostics);
    void finishSend(std::exception_ptr failure);
    // The roster the agent choices are read from.
    const AgentRoster& roster() const;

    AppStore& m_store;
    Theme& m_theme;
    Kind m_kind;
    FeedbackReport m_report;
    bool m_asked = false;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_failure;
    int m_reading = 0;

    QLabel* m_title = nullptr;
    GlassDiscButton* m_close = nullptr;
    GlassDiscButton* m_back = nullptr;
    QWidget* m_page = nullptr;
    ProminentButton* m_primary = nullptr;
    QWidget* m_secondary = nullptr;
    DesktopFeedbackEditor* m_editor = nullptr;
    SettingsMenu* m_agentMenu = nullptr;
    QWidget* m_shotsRow = nullptr;
    DesktopFeedbackAddTile* m_addTile = nullptr;
    // How the header's discs stand: with Back or without; none before the first page.
    std::optional<bool> m_discsWithBack;
    QVariantAnimation* m_ease = nullptr;
    int m_easeFrom = 0;
    int m_easeTo = 0;
};

// Shows the sheet of the kind `sheets` holds over `host`'s window (sending
// through the store, in the theme), and clears the kind when the sheet
// closes.
void presentFeedbackSheets(FeedbackSheets& sheets, AppStore& store, Theme& theme, QWidget* host);

} // namespace pelmar
