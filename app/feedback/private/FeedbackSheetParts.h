#pragma once

#include "core/feedback/FeedbackReport.h"

#include <QAbstractButton>
#include <QImage>
#include <QLayout>
#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace pelmar {

class GlassDiscButton;
class Theme;
struct Look;

namespace FeedbackParts {
// The grey of tiles and unchosen chips.
QColor tileFill(const Look& look);
} // namespace FeedbackParts

// The message field: a plain multi-line editor 140 points high with its
// placeholder over it while empty. Text beyond 5000 characters, typed or
// pasted, is cut away.
class DesktopFeedbackEditor final : public QWidget {
    Q_OBJECT

public:
    DesktopFeedbackEditor(Theme& theme, const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QPlainTextEdit* field() const { return m_field; }
    bool placeholderShown() const;

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void place();

    Theme& m_theme;
    QPlainTextEdit* m_field;
    QLabel* m_placeholder;
    bool m_clamping = false;
};

// A topic the issue may be about: its symbol and title on a capsule, filled
// with the toggle tint while chosen.
class DesktopFeedbackChip final : public QAbstractButton {
    Q_OBJECT

public:
    DesktopFeedbackChip(Theme& theme, FeedbackTopic topic, QWidget* parent = nullptr);

    const FeedbackTopic& topic() const { return m_topic; }
    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;

private:
    Theme& m_theme;
    FeedbackTopic m_topic;
};

// Lays its items out in rows, left to right, wrapping when the next one
// would pass the width; one spacing between items and between rows. The
// first item of a row always goes in, even when wider than the row.
class DesktopFeedbackFlow final : public QLayout {
public:
    struct Row {
        QList<int> items;
        int width = 0;
        int height = 0;
        bool operator==(const Row&) const = default;
    };
    static QList<Row> rows(const QList<QSize>& sizes, int maxWidth, int spacing);

    explicit DesktopFeedbackFlow(QWidget* parent = nullptr);
    ~DesktopFeedbackFlow() override;

    void setFlowSpacing(int spacing);
    int flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> sizes() const;

    QList<QLayoutItem*> m_items;
    int m_spacing = 8;
};

// The tile that adds screenshots: a plus and "Add" in a dashed frame.
class DesktopFeedbackAddTile final : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesktopFeedbackAddTile(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// One screenshot of the report with its remove disc; bytes that are no
// picture show the grey fill.
class DesktopFeedbackShot final : public QWidget {
    Q_OBJECT

public:
    DesktopFeedbackShot(Theme& theme, const QByteArray& jpeg, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    GlassDiscButton* removeButton() const { return m_remove; }
    bool showsPicture() const { return !m_picture.isNull(); }

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QImage m_picture;
    GlassDiscButton* m_remove;
};

} // namespace pelmar
