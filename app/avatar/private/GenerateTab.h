#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

namespace pelmar {

class AgentEditing;
class AvatarEditorModel;
class CropView;
class EditorButton;
class Theme;

// The grey disc that breathes between full and 0.55 opacity while a
// picture is made; under Reduce Motion it stands at 0.55.
class GeneratingDisc final : public QWidget {
    Q_OBJECT

public:
    GeneratingDisc(Theme& theme, QWidget* parent = nullptr);

    double discOpacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme& m_theme;
    QVariantAnimation* m_pulse = nullptr;
    double m_opacity = 1.0;
};

// A picture from a description: the description field (Ctrl+Return
// generates) and "Generate"; while generating the description on one line,
// the disc and "Generating…"; the crop view once a picture came.
class GenerateTab final : public QWidget {
    Q_OBJECT

public:
    GenerateTab(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model,
                std::function<void()> close, QWidget* parent = nullptr);

    // The description's words joined by single spaces.
    static QString oneLine(const QString& prompt);

    QPlainTextEdit* field() const { return m_field; }
    QLabel* placeholder() const { return m_placeholder; }
    EditorButton* generateButton() const { return m_generate; }
    EditorButton* generatingButton() const { return m_generatingButton; }
    QLabel* descriptionLine() const { return m_line; }
    GeneratingDisc* disc() const { return m_disc; }
    CropView* cropView() const { return m_crop; }
    QWidget* form() const { return m_form; }
    QWidget* progress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Theme& m_theme;
    AgentEditing& m_edits;
    std::shared_ptr<AvatarEditorModel> m_model;
    std::function<void()> m_close;
    QWidget* m_form = nullptr;
    QWidget* m_fieldBox = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QLabel* m_placeholder = nullptr;
    EditorButton* m_generate = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_line = nullptr;
    GeneratingDisc* m_disc = nullptr;
    EditorButton* m_generatingButton = nullptr;
    CropView* m_crop = nullptr;
};

} // namespace pelmar
