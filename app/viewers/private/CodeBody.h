#pragma once

#include "app/ui/Look.h"
#include "app/viewers/private/CodeColours.h"

#include <QPlainTextEdit>

#include <optional>

namespace pelmar {

class LineNumbers;

// A source or plain-text file: read-only, selectable, never wrapped, every
// line 20 pt high, with line numbers at its left. The text shows at once in
// the ink; when the name maps to a highlight.js language the coloured runs
// replace it once they come (a result for an older text or appearance is
// dropped).
class CodeBody final : public QPlainTextEdit {
    Q_OBJECT

public:
    CodeBody(QString text, QString name, const Look& look, QWidget* parent = nullptr);
    ~CodeBody() override;

    // The code font (the monospaced system font, 12.5 pt) and the line
    // pitch every line of code keeps; the baseline sits so that the extra
    // height falls three quarters above.
    static QFont font(const Look& look);
    static constexpr qreal lineHeight = 20;
    // Lines of a text: 1 plus its line feeds (a CR LF pair is one; a lone
    // CR is none).
    static int lineCount(QStringView text);
    // The number column's width (points): max(digits × 7.6 + 28, 37).
    static qreal ruleThickness(int lines);

    // The same text and appearance keep the selection and scroll place.
    void setContent(const QString& text, const QString& name, const Look& look);
    void setLook(const Look& look);

    const QString& shownText() const { return m_text; }
    int lines() const { return m_lines; }
    LineNumbers* lineNumbers() const { return m_numbers; }
    // Coloured runs are applied (for tests).
    bool coloured() const { return m_runs.has_value(); }
    const std::optional<CodeColours::Runs>& runs() const { return m_runs; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class LineNumbers;
    friend class CodeBodyColours;
    void showText(bool colour);
    void placeNumbers();

    QString m_text;
    QString m_name;
    Look m_look;
    int m_lines = 1;
    std::optional<CodeColours::Runs> m_runs;
    // Grows with every text or appearance shown; late runs for an older
    // one are dropped.
    quint64 m_generation = 0;
    LineNumbers* m_numbers = nullptr;
    class CodeBodyColours* m_highlighter = nullptr;
};

// The number column of a code body: numbers for the visible lines only,
// right-aligned 12 pt from its edge, in the ink at 0.3 on the ground.
class LineNumbers final : public QWidget {
    Q_OBJECT

public:
    explicit LineNumbers(CodeBody* body);
    // Points, from the body's line count.
    qreal thickness() const;
    // The numbers painted last (for tests).
    QList<int> painted() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeBody* m_body;
    QList<int> m_painted;
};

} // namespace pelmar
