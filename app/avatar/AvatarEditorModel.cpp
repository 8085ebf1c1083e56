/*
 * Runs one avatar editor, from a chosen, pasted or generated picture to a cropped PNG set on an
 * agent or put in a draft. Picture work goes to a worker thread and its result is queued back to
 * the GUI thread, where the state changes and signals are sent. Nothing in flight is cancelled: a
 * job remembers the generation number (and, for adopted pictures, a serial) and its result is
 * dropped if that has moved on. Store calls run as detached coroutines that share ownership of the
 * model but hold AgentEditing and AgentRoster as plain pointers, so those two must outlive the
 * tasks.
 */
#include "app/avatar/AvatarEditorModel.h"

#include "app/state/Pictures.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFace.h"
#include "core/agents/AvatarEditorWords.h"
#include "core/agents/PlainWords.h"
#include "core/agents/VoiceChoice.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AgentEditing.h"
#include "core/store/AgentRoster.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QThreadPool>
#include <QUrl>

#include <cmath>

namespace pelmar {

namespace {

// One decode may ask for at most this many megabytes: a picture of no size
// limit (chosen or pasted) is refused rather than exhausting memory.
constexpr int avatarModelAllocationMB = 256;

// Runs `work` on a worker thread and `then` with its result on the GUI
// thread.
template <typename Work, typename Then>
void avatarModelOffThread(Work work, Then then)
{
    // `work` must not touch the model, because it runs while the GUI thread goes on; callers
    // capture copies of what it needs. `then` is queued to the application object, which lives on
    // the GUI thread, so it may use the model freely.
    QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then)]() mutable {
        auto result = std::make_shared<std::invoke_result_t<Work>>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [result, then = std::move(then)]() mutable { then(std::move(*result)); },
            Qt::QueuedConnection);
    });
}

QImage avatarModelDecode(QIODevice* device)
{
    Pictures::Decoding decoding;
    // A photo the person picked is scaled down as it is read, so its pixels
    // are bounded by the allocation limit alone.
    decoding.maxPixels = 0;
    decoding.allocationMB = avatarModelAllocationMB;
    // Gives the decoder the candidate's size for the picture's own size, so a large photo need not
    // be held in full where the format can scale while reading.
    decoding.size = [](QSize size) {
        const AvatarCrop::Size fitted = AvatarCrop::fittedSize(size.width(), size.height());
        return QSize(int(fitted.width), int(fitted.height));
    };
    // The second reduction covers a picture that comes back larger than asked. A failed decode
    // becomes a null image, which candidateImage passes through.
    return AvatarEditorModel::candidateImage(Pictures::decode(device, decoding).value_or(QImage()));
}

QString avatarModelFallback()
{
    return QCoreApplication::translate("AvatarEditorModel",
                                       "Couldn’t change the avatar. Try again in a little while.");
}

} // namespace

// What a worker hands back to finishAdopt. `unreadable` means the file could not be opened,
// `undecodable` that no picture came out of the data. The workers fill it by position, so the
// order of the fields matters.
struct AvatarEditorModel::Decoded {
    enum class Failure { none, unreadable, undecodable };
    QImage image;
    std::optional<QString> name;
    Failure failure = Failure::none;
};

// --- Candidate -------------------------------------------------------------------------

AvatarEditorModel::Candidate AvatarEditorModel::Candidate::of(QImage image, std::optional<QString> fileLine)
{
    // The crop is built first because it needs the size, which is gone once the image is moved on
    // the next line.
    const AvatarCrop crop(image.width(), image.height());
    return Candidate{std::move(image), crop, std::move(fileLine)};
}

std::optional<QByteArray> AvatarEditorModel::Candidate::pngData() const
{
    if (image.isNull())
        return std::nullopt;
    const AvatarCrop::Rect square = crop.cropRect();
    // Written as a negation so that NaN is refused too; the width is a divisor below, so zero and
    // infinity must not get through either.
    if (!(square.width > 0) || !std::isfinite(square.width))
        return std::nullopt;
    QImage out(exportSide, exportSide, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    {
        // The inner block ends the painter before `out` is saved.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales the whole picture so that the crop square covers the output. For a 1024 × 768
        // picture with a square of 768 at x = 128, the scale is 256 / 768 = 1/3: the picture is
        // drawn about 341 × 256 from x = -42.7, and the sides fall outside.
        const double scale = exportSide / square.width;
        painter.drawImage(QRectF(-square.x * scale, -square.y * scale, image.width() * scale, image.height() * scale),
                          image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

// --- Tasks -----------------------------------------------------------------------------

struct AvatarEditorTasks {
    enum class FaceOp { pick, shuffle, reset };

    // The caller has already set the saving flag and cleared the error. `face` must hold a value
    // for `pick`; the other operations ignore it. Success and failure both reach the last line,
    // which lets the next change start.
    static QCoro::Task<> face(std::shared_ptr<AvatarEditorModel> self, AgentEditing* edits, FaceOp op,
                              std::optional<AgentFace> face, QString gender)
    {
        try {
            switch (op) {
            case FaceOp::pick:
                co_await edits->setAgentFace(self->m_agentId, *face);
                break;
            case FaceOp::shuffle:
                co_await edits->nextAgentFace(self->m_agentId, gender);
                break;
            case FaceOp::reset:
                co_await edits->restoreDefaultFace(self->m_agentId);
                break;
            }
        } catch (...) {
            self->setError(AvatarEditorModel::failureText(std::current_exception()));
        }
        self->setSaving(false);
    }

    static QCoro::Task<> draft(std::shared_ptr<AvatarEditorModel> self, AgentEditing* edits,
                               const AgentRoster* roster, AvatarEditorModel::DraftChange change)
    {
        const QList<VoiceChoice> voices = co_await edits->loadVoiceChoices();
        // The draft is looked at only after the voices have loaded, so changes made to it during
        // the wait are kept. From the copy to setDraft nothing suspends, so no other change can
        // slip in between.
        if (!self->m_draft)
            co_return;
        AgentDraft copy = *self->m_draft;
        change(copy, roster->agents(), voices);
        self->setDraft(copy);
    }

    static QCoro::Task<> generate(std::shared_ptr<AvatarEditorModel> self, AgentEditing* edits, QString prompt,
                                  int remembered)
    {
        QByteArray bytes;
        try {
            bytes = co_await edits->generateAvatarPicture(prompt);
        } catch (...) {
            // `remembered` is the generation at the start. After a tab switch, select has already
            // cleared the flag and the error, and a newer request may be using them, so a stale
            // failure leaves both alone.
            if (self->m_generation == remembered) {
                self->setGenerating(false);
                self->setError(AvatarEditorModel::failureText(std::current_exception()));
            }
            co_return;
        }
        if (self->m_generation != remembered)
            co_return;
        self->setGenerating(false);
        self->generated(*edits, bytes);
    }

    // After the editor closed: the picture is set as it is, failures unseen.
    static QCoro::Task<> saveQuietly(AgentEditing* edits, QString agentId, QByteArray png)
    {
        try {
            co_await edits->setAgentAvatarBytes(agentId, png);
        } catch (...) {
        }
    }

    // Only success calls `close`. After a failure the editor stays open with its error and its
    // candidate, and saving can be tried again.
    static QCoro::Task<> save(std::shared_ptr<AvatarEditorModel> self, AgentEditing* edits, QByteArray png,
                              std::function<void()> close)
    {
        try {
            co_await edits->setAgentAvatarBytes(self->m_agentId, png);
        } catch (...) {
            self->setError(AvatarEditorModel::failureText(std::current_exception()));
            self->setSaving(false);
            co_return;
        }
        self->setSaving(false);
        if (close)
            close();
    }
};

// --- The model -------------------------------------------------------------------------

std::shared_ptr<AvatarEditorModel> AvatarEditorModel::create(QString agentId, bool isGroup)
{
    // The deleter uses deleteLater, so the last reference may be dropped inside one of the model's
    // own signals or tasks: the object goes later, from the event loop.
    return std::shared_ptr<AvatarEditorModel>(new AvatarEditorModel(std::move(agentId), isGroup, std::nullopt),
                                              [](AvatarEditorModel* model) { model->deleteLater(); });
}

std::shared_ptr<AvatarEditorModel> AvatarEditorModel::create(AgentDraft draft)
{
    // A draft has no agent id yet. From here on it is the presence of m_draft, not the empty id,
    // that sends changes to the draft instead of the store.
    return std::shared_ptr<AvatarEditorModel>(new AvatarEditorModel(QString(), false, std::move(draft)),
                                              [](AvatarEditorModel* model) { model->deleteLater(); });
}

// Groups start on the upload tab, agents and drafts on the faces.
AvatarEditorModel::AvatarEditorModel(QString agentId, bool isGroup, std::optional<AgentDraft> draft)
    : m_agentId(std::move(agentId)), m_isGroup(isGroup), m_tab(isGroup ? Tab::upload : Tab::faces),
      m_draft(std::move(draft))
{
}

AvatarEditorModel::~AvatarEditorModel() = default;

void AvatarEditorModel::setPrompt(const QString& prompt)
{
    // Like the other setters that compare first, this stays silent when the value is unchanged.
    // Setting the candidate or its crop signals even for an equal value.
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
}

void AvatarEditorModel::setCrop(const AvatarCrop& crop)
{
    if (!m_candidate)
        return;
    m_candidate->crop = crop;
    Q_EMIT candidateChanged();
}

void AvatarEditorModel::setCandidate(std::optional<Candidate> candidate)
{
    m_candidate = std::move(candidate);
    Q_EMIT candidateChanged();
}

void AvatarEditorModel::setGenerating(bool generating)
{
    if (m_generating == generating)
        return;
    m_generating = generating;
    Q_EMIT generatingChanged();
}

void AvatarEditorModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void AvatarEditorModel::setError(const std::optional<QString>& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void AvatarEditorModel::setGender(const std::optional<QString>& gender)
{
    if (m_gender == gender)
        return;
    m_gender = gender;
    Q_EMIT genderChanged();
}

void AvatarEditorModel::setDragOver(bool over)
{
    if (m_dragOver == over)
        return;
    m_dragOver = over;
    Q_EMIT dragOverChanged();
}

void AvatarEditorModel::setClosed()
{
    // Closing stops nothing by itself. `generated` reads the flag when its picture is ready, to
    // choose between showing it and saving it at once.
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closedChanged();
}

void AvatarEditorModel::setDraft(const AgentDraft& draft)
{
    if (m_draft && *m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void AvatarEditorModel::bumpGeneration()
{
    // The number is the token by which late results are recognised: generate, adopt and generated
    // each remember it and compare it when they finish.
    ++m_generation;
    Q_EMIT generationChanged();
}

void AvatarEditorModel::beginLoading()
{
    // A counter, since decodes and exports can overlap. Two overlapping jobs go 0, 1, 2, 1, 0 and
    // signal only at the first and last step. Each call needs exactly one endLoading, or the
    // editor would show loading forever.
    if (m_loading++ == 0)
        Q_EMIT loadingChanged();
}

void AvatarEditorModel::endLoading()
{
    if (--m_loading == 0)
        Q_EMIT loadingChanged();
}

void AvatarEditorModel::select(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    // Raising the generation makes pictures still being decoded or generated stale, so they can't
    // appear on the new tab. That is also why the generating flag is cleared here: the stale task
    // won't do it.
    bumpGeneration();
    setCandidate(std::nullopt);
    setGenerating(false);
    setError(std::nullopt);
}

void AvatarEditorModel::pickFace(const AgentFace& face, AgentEditing& edits, const AgentRoster& roster)
{
    // A draft is changed locally once the voices are loaded, so it needs no saving flag. The
    // lambda holds its own copy of the face because it runs after this method has returned.
    if (m_draft) {
        updateDraft(edits, roster,
                    [face](AgentDraft& draft, const QList<Agent>& roster, const QList<VoiceChoice>& voices) {
                        draft.pickFace(face, roster, voices);
                    });
        return;
    }
    // One store change at a time: a pick during a running save is ignored, not queued.
    if (m_saving)
        return;
    setSaving(true);
    setError(std::nullopt);
    runDetached(AvatarEditorTasks::face(shared_from_this(), &edits, AvatarEditorTasks::FaceOp::pick, face, {}));
}

void AvatarEditorModel::shuffleFace(const QString& gender, AgentEditing& edits, const AgentRoster& roster)
{
    if (m_draft) {
        updateDraft(edits, roster,
                    [gender](AgentDraft& draft, const QList<Agent>& roster, const QList<VoiceChoice>& voices) {
                        // The draft chooses the next face itself, from the roster and voices as
                        // they are when the change runs.
                        draft.shuffleFace(gender, roster, voices);
                    });
        return;
    }
    if (m_saving)
        return;
    setSaving(true);
    setError(std::nullopt);
    runDetached(AvatarEditorTasks::face(shared_from_this(), &edits, AvatarEditorTasks::FaceOp::shuffle, std::nullopt,
                                        gender));
}

void AvatarEditorModel::resetFace(AgentEditing& edits, const AgentRoster& roster)
{
    // The gender goes back to none even if a running save makes the rest of the reset return
    // early.
    setGender(std::nullopt);
    if (m_draft) {
        updateDraft(edits, roster,
                    [](AgentDraft& draft, const QList<Agent>& roster, const QList<VoiceChoice>& voices) {
                        draft.resetFace(roster, voices);
                    });
        return;
    }
    if (m_saving)
        return;
    setSaving(true);
    setError(std::nullopt);
    runDetached(
        AvatarEditorTasks::face(shared_from_this(), &edits, AvatarEditorTasks::FaceOp::reset, std::nullopt, {}));
}

void AvatarEditorModel::updateDraft(AgentEditing& edits, const AgentRoster& roster, DraftChange change)
{
    // Only the addresses of `edits` and `roster` are kept, and both are used after the voices have
    // loaded.
    runDetached(AvatarEditorTasks::draft(shared_from_this(), &edits, &roster, std::move(change)));
}

QImage AvatarEditorModel::candidateImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const AvatarCrop::Size fitted = AvatarCrop::fittedSize(image.width(), image.height());
    const QSize target(int(fitted.width), int(fitted.height));
    // A picture that already fits is returned as it is. Otherwise the target has the right
    // proportions, so the aspect ratio need not be kept again: 4000 × 3000 becomes 1024 × 768.
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage AvatarEditorModel::decodeCandidate(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // QBuffer wants a pointer to a byte array it may change, hence the local copy. The method uses
    // no model state, so the workers can call it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return avatarModelDecode(&buffer);
}

QString AvatarEditorModel::fileLine(const QString& name, const QSize& size)
{
    return name + QStringLiteral(" · ") + QString::number(size.width()) + QStringLiteral("×")
        + QString::number(size.height());
}

QString AvatarEditorModel::failureText(std::exception_ptr error)
{
    QString text;
    // Handlers are tried from top to bottom, so the broad std::exception comes after the
    // application's own types. A null pointer or an exception of an unknown type leaves the text
    // empty, and the fallback sentence is passed along for such cases.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const GatewayError& failure) {
        text = failure.message();
    } catch (const Error& failure) {
        text = failure.description();
    } catch (const std::exception& failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return PlainWords::forError(text, avatarModelFallback());
}

void AvatarEditorModel::adopt(std::function<Decoded()> work, const QString& failure)
{
    // The newest picture wins: if two files are dropped quickly, the first has serial 1 and the
    // second 2, and the first is discarded even if it finishes last.
    const int serial = ++m_adoptSerial;
    const int generation = m_generation;
    beginLoading();
    // Held weakly, unlike in generated and save: a picture still being decoded is of no use once
    // the model has gone.
    std::weak_ptr<AvatarEditorModel> weak = weak_from_this();
    avatarModelOffThread(std::move(work), [weak, serial, generation, failure](Decoded decoded) {
        if (std::shared_ptr<AvatarEditorModel> self = weak.lock())
            self->finishAdopt(serial, generation, std::move(decoded), failure);
    });
}

void AvatarEditorModel::finishAdopt(int serial, int generation, Decoded decoded, const QString& failure)
{
    // Comes before the check for staleness, because a dropped result must be counted off as well.
    endLoading();
    // A tab switch, a restart or a newer picture since: this one is stale.
    if (serial != m_adoptSerial || generation != m_generation)
        return;
    switch (decoded.failure) {
    case Decoded::Failure::unreadable:
        setError(AvatarEditorWords::unreadableFile());
        return;
    case Decoded::Failure::undecodable:
        // An empty `failure` means that the caller wants no message, as pasting does. A file that
        // can't be opened is reported regardless.
        if (!failure.isEmpty())
            setError(failure);
        return;
    case Decoded::Failure::none:
        break;
    }
    // Reached when a worker reported no failure but the reduced picture is null, as takePicture
    // can if scaling fails.
    if (decoded.image.isNull()) {
        if (!failure.isEmpty())
            setError(failure);
        return;
    }
    std::optional<QString> line;
    // The size is that of the reduced picture, not of the file: a 4000 × 3000 cat.png reads
    // "cat.png · 1024×768". It has to be read before the image is moved into the candidate.
    if (decoded.name)
        line = fileLine(*decoded.name, decoded.image.size());
    setCandidate(Candidate::of(std::move(decoded.image), std::move(line)));
}

void AvatarEditorModel::loadFile(const QString& path, bool checkSize)
{
    setError(std::nullopt);
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : 0;
    // The check uses the size on disk, before anything is read. A file that isn't there counts as
    // 0 bytes; without the check it shows up as unreadable when the worker tries to open it.
    if (checkSize) {
        if (std::optional<QString> problem = AvatarCrop::sizeProblem(size)) {
            setError(*problem);
            return;
        }
    }
    const QString name = info.fileName();
    adopt(
        [path, name] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return Decoded{{}, {}, Decoded::Failure::unreadable};
            QImage image = avatarModelDecode(&file);
            if (image.isNull())
                return Decoded{{}, {}, Decoded::Failure::undecodable};
            return Decoded{std::move(image), name, Decoded::Failure::none};
        },
        checkSize ? AvatarEditorWords::undecodableImage() : AvatarEditorWords::notAnImage());
}

void AvatarEditorModel::takePicture(const QImage& image, const std::optional<QString>& name)
{
    // The reduction runs on the worker because smooth scaling of a large picture would hold up the
    // GUI thread.
    adopt(
        [image, name] {
            QImage reduced = candidateImage(image);
            return Decoded{std::move(reduced), name,
                           image.isNull() ? Decoded::Failure::undecodable : Decoded::Failure::none};
        },
        AvatarEditorWords::undecodableImage());
}

void AvatarEditorModel::paste()
{
    // The tab is switched before the picture is taken in. The other way round, select would raise
    // the generation and make the paste stale at once.
    if (m_tab != Tab::upload)
        select(Tab::upload);
    if (const QClipboard* clipboard = QGuiApplication::clipboard())
        pasteFrom(clipboard->mimeData());
}

void AvatarEditorModel::pasteFrom(const QMimeData* data)
{
    if (!data)
        return;
    QString filePath;
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        // Every URL has to be a local file, but only the first is used. The test for an empty list
        // is needed because all_of is true for one.
        if (!urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
            filePath = urls.first().toLocalFile();
    }
    // The raw bytes of an image format when there are some, so that they are
    // decoded under the allocation limit; else the image Qt made.
    QByteArray bytes;
    for (const QString& format : data->formats()) {
        if (format.startsWith(u"image/")) {
            bytes = data->data(format);
            if (!bytes.isEmpty())
                break;
        }
    }
    QImage made;
    // The clipboard data is read here, on the GUI thread, and the worker gets copies, as the
    // QMimeData belongs to the caller and may change or go.
    if (bytes.isEmpty() && data->hasImage())
        made = qvariant_cast<QImage>(data->imageData());
    if (filePath.isEmpty() && bytes.isEmpty() && made.isNull())
        return;
    const QString pasted = AvatarEditorWords::pastedImage();
    // Nothing usable shows no error: pasting is a guess at what was copied.
    adopt(
        [filePath, bytes, made, pasted] {
            // Sources in order of preference: the file, the raw bytes, the ready image. A file
            // that can't be opened or decoded falls through to the others, so a copied document
            // that comes with a preview still gives a picture.
            if (!filePath.isEmpty()) {
                QFile file(filePath);
                if (file.open(QIODevice::ReadOnly)) {
                    QImage image = avatarModelDecode(&file);
                    if (!image.isNull())
                        return Decoded{std::move(image), QFileInfo(filePath).fileName(), Decoded::Failure::none};
                }
            }
            QImage image = bytes.isEmpty() ? candidateImage(made) : decodeCandidate(bytes);
            if (image.isNull())
                return Decoded{{}, {}, Decoded::Failure::undecodable};
            return Decoded{std::move(image), pasted, Decoded::Failure::none};
        },
        QString());
}

void AvatarEditorModel::generate(AgentEditing& edits)
{
    const QString trimmed = m_prompt.trimmed();
    // A blank prompt and a second request during a running one are both ignored.
    if (trimmed.isEmpty() || m_generating)
        return;
    setGenerating(true);
    setError(std::nullopt);
    runDetached(AvatarEditorTasks::generate(shared_from_this(), &edits, trimmed, m_generation));
}

void AvatarEditorModel::generated(AgentEditing& edits, const QByteArray& bytes)
{
    const int generation = m_generation;
    beginLoading();
    // Held strongly, so that a model whose editor has closed lives until the picture is set.
    std::shared_ptr<AvatarEditorModel> self = shared_from_this();
    AgentEditing* editsPtr = &edits;
    avatarModelOffThread([bytes] { return decodeCandidate(bytes); }, [self, editsPtr, generation](QImage image) {
        self->endLoading();
        // The generation is checked again because the tab may have changed while the bytes were
        // being decoded.
        if (self->m_generation != generation)
            return;
        if (image.isNull()) {
            self->setError(AvatarEditorWords::noGeneratedPicture());
            return;
        }
        Candidate candidate = Candidate::of(std::move(image), std::nullopt);
        if (!self->m_closed) {
            self->setCandidate(std::move(candidate));
            return;
        }
        // The editor went while the picture was made: it is set as it is,
        // the centred square, with nothing shown.
        avatarModelOffThread([candidate] { return candidate.pngData(); },
                             [self, editsPtr](std::optional<QByteArray> png) {
                                 if (!png)
                                     return;
                                 if (self->m_draft) {
                                     // The draft is copied now, not when the export began, so that
                                     // later changes to it survive. Only the picture is replaced.
                                     AgentDraft draft = *self->m_draft;
                                     draft.picture = *png;
                                     self->setDraft(draft);
                                     return;
                                 }
                                 runDetached(AvatarEditorTasks::saveQuietly(editsPtr, self->m_agentId, *png));
                             });
    });
}

void AvatarEditorModel::restart()
{
    // Also discards a picture still on its way in. The tab and the prompt stay as they are.
    bumpGeneration();
    setCandidate(std::nullopt);
    setError(std::nullopt);
}

void AvatarEditorModel::save(AgentEditing& edits, std::function<void()> close)
{
    // Two flags guard against a second save: m_exporting while the PNG is made, m_saving while the
    // store call runs.
    if (!m_candidate || m_saving || m_exporting)
        return;
    m_exporting = true;
    std::shared_ptr<AvatarEditorModel> self = shared_from_this();
    AgentEditing* editsPtr = &edits;
    // A copy, so that moving the crop during the export doesn't alter the picture being saved.
    const Candidate candidate = *m_candidate;
    beginLoading();
    avatarModelOffThread([candidate] { return candidate.pngData(); },
                         [self, editsPtr, close = std::move(close)](std::optional<QByteArray> png) {
                             self->endLoading();
                             self->m_exporting = false;
                             if (!png) {
                                 self->setError(AvatarEditorWords::exportFailed());
                                 return;
                             }
                             // A draft has nothing to send: the PNG goes into it, the candidate is
                             // dropped and the editor closes at once. For an existing agent or
                             // group, closing waits for the store.
                             if (self->m_draft) {
                                 AgentDraft draft = *self->m_draft;
                                 draft.picture = *png;
                                 self->setDraft(draft);
                                 self->setCandidate(std::nullopt);
                                 if (close)
                                     close();
                                 return;
                             }
                             self->setSaving(true);
                             self->setError(std::nullopt);
                             runDetached(AvatarEditorTasks::save(self, editsPtr, *png, close));
                         });
}

} // namespace pelmar

#include "moc_AvatarEditorModel.cpp"
