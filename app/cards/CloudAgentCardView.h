#pragma once

#include "app/kit/Card.h"
#include "core/transcript/ChatRow.h"
#include "core/transcript/CloudAgentInfo.h"

#include <optional>

class QHBoxLayout;

namespace pelmar {

class CardButton;
class CardShell;
class CardSymbol;
class CardText;
class CardTextButton;
class StatusPill;

// A cloud coding agent's run, live: its name, state, prompt, branch, pull
// request and the size of its change. While the card is bound and shown it
// asks the store about the run and asks again after `pollDelay` (5 s while
// the run goes on, 60 s while every read fails, never once it is over or
// the answer is no object); the last answer is kept per entry, so a
// recycled card shows it at once. The title, "PR #" and "View PR" open the
// pull request (only ever an https address).
class CloudAgentCardView : public CardOf<ChatRow::CloudAgent> {
    Q_OBJECT

public:
    struct State {
        std::optional<CloudAgentInfo> info;
    };

    CloudAgentCardView(RowHost& host, QWidget* parent);
    ~CloudAgentCardView() override;

    void bind(const QString& entryId, const QString& agentId, const ChatRow::CloudAgent& card,
              const Look& look) override;

    // Its lines are one line each: the shell's own height, whatever the width.
    int heightForWidth(int width) const override;

    // What the card shows: the last answer, else the placeholder.
    const CloudAgentInfo& shown() const;
    void openPullRequest();
    // Reads made by this card (tests).
    int reads() const { return m_reads; }
    bool isPolling() const { return m_polling; }

    CardTextButton* title() const { return m_title; }
    Spoken spoken() const override;
    StatusPill* pill() const { return m_pill; }
    CardText* prompt() const { return m_prompt; }
    QWidget* branchLine() const { return m_branchLine; }
    CardText* branch() const { return m_branch; }
    CardTextButton* pullRequestNumber() const { return m_number; }
    QWidget* changeLine() const { return m_changeLine; }
    CardText* filesText() const { return m_files; }
    CardButton* viewButton() const { return m_view; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startPolling();
    void stopPolling();
    void apply();
    std::optional<QUrl> pullRequestAddress() const;

    ChatRow::CloudAgent m_card;
    std::shared_ptr<State> m_state;
    quint64 m_run = 0;
    bool m_polling = false;
    int m_reads = 0;

    CardShell* m_shell = nullptr;
    CardTextButton* m_title = nullptr;
    StatusPill* m_pill = nullptr;
    CardText* m_prompt = nullptr;
    QWidget* m_branchLine = nullptr;
    CardSymbol* m_branchSymbol = nullptr;
    CardText* m_branch = nullptr;
    CardTextButton* m_number = nullptr;
    QWidget* m_changeLine = nullptr;
    CardSymbol* m_docSymbol = nullptr;
    CardText* m_files = nullptr;
    CardText* m_added = nullptr;
    CardText* m_removed = nullptr;
    QWidget* m_buttons = nullptr;
    CardButton* m_view = nullptr;
};

} // namespace pelmar
