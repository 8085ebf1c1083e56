#pragma once

#include <QWidget>

namespace pelmar {

class Spinner;
class Theme;

// What the centre shows while an agent is being created: the page with a
// spinner in its middle.
class CreatingScreen final : public QWidget {
    Q_OBJECT

public:
    explicit CreatingScreen(Theme& theme, QWidget* parent = nullptr);

    Spinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    Spinner* m_spinner = nullptr;
};

} // namespace pelmar
