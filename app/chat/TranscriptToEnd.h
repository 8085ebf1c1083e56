#pragma once

#include "app/render/TranscriptRules.h"

#include <QAbstractButton>

namespace pelmar {

class Theme;

// The round "Jump to latest" button with the count of unseen messages.
class ToEndButton final : public QAbstractButton {
    Q_OBJECT

public:
    ToEndButton(Theme& theme, QWidget* parent);
    int count() const { return m_count; }
    void setCount(int count);
    QString accessibleValue() const;
    QSize sizeHint() const override;
    // Where its coming or going stands.
    void setLook(const Transcript::ToEndLook& look);
    const Transcript::ToEndLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    int m_count = 0;
    Transcript::ToEndLook m_look;
};

} // namespace pelmar
