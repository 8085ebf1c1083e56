#pragma once

#include "core/agents/AvatarCrop.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;

namespace pelmar {

class AgentEditing;
class AvatarEditorModel;
class EditorButton;
class Theme;
class ZoomStepButton;

// The 96-point circle in which the candidate is placed: the picture at
// the crop's preview frame, moved by dragging it (open hand over it,
// closed while dragging). Presses outside the circle are not its own.
class CropCircle final : public QWidget {
    Q_OBJECT

public:
    CropCircle(Theme& theme, std::shared_ptr<AvatarEditorModel> model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool dragging() const { return bool(m_dragStart); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool inCircle(const QPointF& point) const;

    Theme& m_theme;
    std::shared_ptr<AvatarEditorModel> m_model;
    std::optional<AvatarCrop> m_dragStart;
    QPointF m_pressAt;
};

// Where a candidate is cropped and saved: the circle, its caption, the
// zoom row (1 to 5, in steps of 0.5 by the buttons) and "Restart" with "Set
// avatar" (or "Saving…").
class CropView final : public QWidget {
    Q_OBJECT

public:
    CropView(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model, std::function<void()> close,
             QWidget* parent = nullptr);

    // The zoom after a step from `zoom`: not finite gives 1, else 1 to 5.
    static double steppedZoom(double zoom, double step);
    void stepZoom(double step);
    void setZoom(double zoom);

    CropCircle* circle() const { return m_circle; }
    QLabel* fileLine() const { return m_fileLine; }
    QSlider* slider() const { return m_slider; }
    ZoomStepButton* minusButton() const { return m_minus; }
    ZoomStepButton* plusButton() const { return m_plus; }
    EditorButton* restartButton() const { return m_restart; }
    EditorButton* saveButton() const { return m_save; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    Theme& m_theme;
    AgentEditing& m_edits;
    std::shared_ptr<AvatarEditorModel> m_model;
    std::function<void()> m_close;
    CropCircle* m_circle = nullptr;
    QLabel* m_fileLine = nullptr;
    QLabel* m_hint = nullptr;
    ZoomStepButton* m_minus = nullptr;
    QSlider* m_slider = nullptr;
    ZoomStepButton* m_plus = nullptr;
    EditorButton* m_restart = nullptr;
    EditorButton* m_save = nullptr;
    bool m_settingSlider = false;
};

// The drop zone for a picture file (the first dropped file only; 25 MB at
// most) with "Browse files", or the crop view once there is a candidate.
class UploadTab final : public QWidget {
    Q_OBJECT

public:
    UploadTab(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model, std::function<void()> close,
              QWidget* parent = nullptr);

    // The chooser's filter: the six picture extensions.
    static QString chooserFilter();
    void chooseFile();

    QWidget* dropZone() const { return m_zone; }
    EditorButton* browseButton() const { return m_browse; }
    CropView* cropView() const { return m_crop; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();

    Theme& m_theme;
    AgentEditing& m_edits;
    std::shared_ptr<AvatarEditorModel> m_model;
    std::function<void()> m_close;
    QWidget* m_zone = nullptr;
    EditorButton* m_browse = nullptr;
    CropView* m_crop = nullptr;
};

} // namespace pelmar
