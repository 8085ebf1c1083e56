#pragma once

#include "app/render/TranscriptRow.h"

#include <QWidget>

class QLabel;

namespace pelmar {

class ChatBook;
class HandButton;
class ServiceLink;
class Theme;

// The note under a message that could not be sent: "Failed to send", with
// "Resend" and "Delete".
class FailedSendRow final : public QWidget {
    Q_OBJECT

public:
    FailedSendRow(ChatBook& chats, Theme& theme, QWidget* parent = nullptr);
    void bind(const QString& nonce, const QString& agentId);
    HandButton* resendButton() const { return m_resend; }
    HandButton* deleteButton() const { return m_delete; }
    QString words() const;

private:
    void restyle();

    ChatBook& m_chats;
    Theme& m_theme;
    QString m_nonce;
    QString m_agentId;
    QLabel* m_note = nullptr;
    HandButton* m_resend = nullptr;
    HandButton* m_delete = nullptr;
};

// The note under a message waiting in the outbox: "Waiting to send…" while
// connected, "Will send when reconnected" while not, with "Cancel".
class QueuedSendRow final : public QWidget {
    Q_OBJECT

public:
    QueuedSendRow(ChatBook& chats, const ServiceLink& service, Theme& theme, QWidget* parent = nullptr);
    void bind(const QString& nonce, const QString& agentId);
    HandButton* cancelButton() const { return m_cancel; }
    QString words() const;

private:
    void restyle();

    ChatBook& m_chats;
    const ServiceLink& m_service;
    Theme& m_theme;
    QString m_nonce;
    QString m_agentId;
    QLabel* m_note = nullptr;
    HandButton* m_cancel = nullptr;
};

// The transcript's kinds for `failedSend` and `queuedSend` rows.
class SendStateKind final : public RowKind {
public:
    explicit SendStateKind(bool failed) : m_failed(failed) {}
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    // The 12 pt line taken as 16 pt high.
    double guessPt(const ChatRow&, double) const override { return 4 + 16 + 4; }
    bool hasWidget() const override { return true; }
    QWidget* makeWidget(RowHost& host, QWidget* parent) const override;
    void bind(QWidget* widget, const RowInput& input) const override;

private:
    bool m_failed;
};

} // namespace pelmar
