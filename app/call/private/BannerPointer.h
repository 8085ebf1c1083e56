#pragma once

#include <QObject>

namespace pelmar {

// Whether the pointer rests on the call card: set by the banner window from
// the card's rectangle, read by the card to hold a failed call's dismissal.
class BannerPointer final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool inside() const { return m_inside; }
    void setInside(bool inside)
    {
        if (m_inside == inside)
            return;
        m_inside = inside;
        Q_EMIT insideChanged();
    }

Q_SIGNALS:
    void insideChanged();

private:
    bool m_inside = false;
};

} // namespace pelmar
