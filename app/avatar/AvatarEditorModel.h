#pragma once

#include "core/agents/AgentDraft.h"
#include "core/agents/AvatarCrop.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <exception>

#include <qcorotask.h>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace pelmar {

class AgentEditing;
class AgentRoster;
struct VoiceChoice;

// The state and the operations of one avatar editor: which tab shows, the
// picture waiting to be cropped, the face, voice and picture changes sent
// through the store, and the errors they end in. It edits an existing
// agent or group (by id) or a new agent's draft. Decoding pictures and
// exporting the cropped PNG run on worker threads; everything else, and
// every property, lives on the GUI thread. Make it with `create`: the tasks
// it starts hold it until they end, so a generation finishing after the
// editor closed can still be saved.
class AvatarEditorModel final : public QObject, public std::enable_shared_from_this<AvatarEditorModel> {
    Q_OBJECT

public:
    enum class Tab { faces, generate, upload };

    // A picture waiting to be cropped and saved, at most 1024 pixels on its
    // longer side.
    struct Candidate {
        QImage image;
        AvatarCrop crop;
        // Where it came from ("cat.png · 1024×768"); none for generated ones.
        std::optional<QString> fileLine;

        // Zoom 1, centred.
        static Candidate of(QImage image, std::optional<QString> fileLine);
        // The crop square as a 256 × 256 PNG; none when it cannot be made.
        // Safe on any thread.
        std::optional<QByteArray> pngData() const;
    };

    static constexpr int exportSide = 256;

    static std::shared_ptr<AvatarEditorModel> create(QString agentId, bool isGroup);
    static std::shared_ptr<AvatarEditorModel> create(AgentDraft draft);
    ~AvatarEditorModel() override;

    const QString& agentId() const { return m_agentId; }
    bool isGroup() const { return m_isGroup; }
    Tab tab() const { return m_tab; }
    const QString& prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    const std::optional<Candidate>& candidate() const { return m_candidate; }
    // Moves the candidate's crop; nothing without a candidate.
    void setCrop(const AvatarCrop& crop);
    bool generating() const { return m_generating; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    void setError(const std::optional<QString>& error);
    const std::optional<QString>& gender() const { return m_gender; }
    void setGender(const std::optional<QString>& gender);
    bool dragOver() const { return m_dragOver; }
    void setDragOver(bool over);
    int generation() const { return m_generation; }
    bool closed() const { return m_closed; }
    // Only ever from false to true: the popover showing the model went.
    void setClosed();
    const std::optional<AgentDraft>& draft() const { return m_draft; }
    void setDraft(const AgentDraft& draft);
    // A picture is being decoded or reduced.
    bool loading() const { return m_loading > 0; }

    void select(Tab tab);
    void pickFace(const AgentFace& face, AgentEditing& edits, const AgentRoster& roster);
    void shuffleFace(const QString& gender, AgentEditing& edits, const AgentRoster& roster);
    void resetFace(AgentEditing& edits, const AgentRoster& roster);
    // A dropped file (checkSize: refused above 25 MB before reading) or a
    // chosen one.
    void loadFile(const QString& path, bool checkSize);
    // A decoded picture from elsewhere; `name` gives the file line.
    void takePicture(const QImage& image, const std::optional<QString>& name);
    // The clipboard's picture (a file, else image data), on the upload tab.
    void paste();
    void pasteFrom(const QMimeData* data);
    void generate(AgentEditing& edits);
    void restart();
    // Exports the crop and sets it as the picture (or the draft's), then
    // calls `close`.
    void save(AgentEditing& edits, std::function<void()> close);

    // The picture reduced to at most 1024 pixels on its longer side; a null
    // image for none.
    static QImage candidateImage(const QImage& image);
    // Bytes decoded with an allocation limit straight to the candidate's
    // size.
    static QImage decodeCandidate(const QByteArray& bytes);
    // What a failure shows: the service's message in plain words.
    static QString failureText(std::exception_ptr error);
    // "name · W×H".
    static QString fileLine(const QString& name, const QSize& size);

Q_SIGNALS:
    void tabChanged();
    void promptChanged();
    void candidateChanged();
    void generatingChanged();
    void savingChanged();
    void errorChanged();
    void genderChanged();
    void dragOverChanged();
    void generationChanged();
    void closedChanged();
    void draftChanged();
    void loadingChanged();

private:
    AvatarEditorModel(QString agentId, bool isGroup, std::optional<AgentDraft> draft);

    struct Decoded;
    void setCandidate(std::optional<Candidate> candidate);
    void setGenerating(bool generating);
    void setSaving(bool saving);
    void bumpGeneration();
    void beginLoading();
    void endLoading();
    // Decodes off the GUI thread, then hands the picture (with its name) in
    // unless a tab switch, a restart or a newer picture came first.
    void adopt(std::function<Decoded()> work, const QString& failure);
    void finishAdopt(int serial, int generation, Decoded decoded, const QString& failure);
    using DraftChange = std::function<void(AgentDraft&, const QList<Agent>&, const QList<VoiceChoice>&)>;
    void updateDraft(AgentEditing& edits, const AgentRoster& roster, DraftChange change);
    void generated(AgentEditing& edits, const QByteArray& bytes);

    friend struct AvatarEditorTasks;

    const QString m_agentId;
    const bool m_isGroup = false;
    Tab m_tab = Tab::faces;
    QString m_prompt;
    std::optional<Candidate> m_candidate;
    bool m_generating = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<QString> m_gender;
    bool m_dragOver = false;
    int m_generation = 0;
    bool m_closed = false;
    std::optional<AgentDraft> m_draft;
    int m_loading = 0;
    int m_adoptSerial = 0;
    bool m_exporting = false;
};

} // namespace pelmar
