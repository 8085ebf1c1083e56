#pragma once

#include "app/ui/Look.h"
#include "app/ui/Controls.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace pelmar {

// The status view of a file body: a loading line alone, or a symbol, a
// title, a detail and a button, centred in the space it is given.
class ViewerState final : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        std::optional<QString> loading;
        std::optional<QString> symbol;
        std::optional<QString> title;
        std::optional<QString> detail;
        // Under the loading line, once the work has taken half a second, a
        // turning wheel that says it is going on (its end not known); work
        // done sooner shows none.
        bool busy = false;
    };
    static constexpr int busyDelayMs = 500;

    // `action` (optional) is placed under the text and owned from then on.
    ViewerState(const Look& look, Fields fields, QWidget* action = nullptr, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    // The busy wheel, when the fields ask for one (hidden for its first
    // half second).
    QWidget* busyIndicator() const { return m_busy; }
    QWidget* action() const { return m_action; }
    void setLook(const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    Fields m_fields;
    QLabel* m_loading = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_symbol = nullptr;
    QWidget* m_action = nullptr;
};

// The viewers' small symbol button: the symbol in the ink at 0.6 on a
// rounded square that shows a grey while the pointer is over it; the
// label is its tooltip and accessible name. Tool buttons are 20 pt with
// 11 pt symbols (corner 4); head buttons 24 pt with 12 pt symbols
// (corner 6).
class ToolButton final : public HandButton {
    Q_OBJECT

public:
    enum class Size { tool, head };

    ToolButton(const Look& look, QString symbol, QString label, Size size = Size::tool, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool hovered() const { return m_hovered; }
    void setLook(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look m_look;
    QString m_symbol;
    Size m_size;
    bool m_hovered = false;
};

} // namespace pelmar
