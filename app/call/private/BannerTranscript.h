#pragma once

#include "app/ui/BannerLook.h"
#include "core/voice/CallLine.h"

#include <QList>
#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace pelmar {

// What the person and the agent said during the call, as bubbles in a short
// list (at most 259 pt, then it scrolls) that follows its foot while the
// reader is within 24 pt of it; scrolled further up, new lines leave it
// where it is. "What you both say shows up here." while nothing was said.
class BannerTranscript final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr double maxHeight = 259;
    static constexpr double footSlack = 24;
    static constexpr double bubbleWidth = 272.16;

    explicit BannerTranscript(QWidget* parent = nullptr);

    void setLook(const BannerLook& look);
    void setLines(const QList<CallLine>& lines);
    const QList<CallLine>& lines() const { return m_lines; }
    // The hint shows (no line yet).
    bool showsHint() const;
    bool nearFoot() const { return m_nearFoot; }

    QSize sizeHint() const override;

private:
    void refit();

    BannerLook m_look;
    QList<CallLine> m_lines;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_hint = nullptr;
    QList<QWidget*> m_rows;
    bool m_nearFoot = true;
    bool m_follow = false;
};

} // namespace pelmar
