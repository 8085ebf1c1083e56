/*
 * Keeps a flag and a list of callbacks in one state that the copies of a token share, guarded by
 * its mutex. `cancel` and `onCancel` both decide under that mutex, so a callback is either stored
 * for `cancel` to run or run at once by `onCancel`, not lost between them. Callbacks run with the
 * mutex released and may therefore call back into the token.
 */
#include "core/base/CancelToken.h"

#include "core/base/Error.h"

#include <QList>

#include <mutex>

namespace pelmar {

struct CancelToken::State {
    std::mutex mutex;
    bool cancelled = false;
    // Ids start at 1 because 0 stands for "nothing registered", which `removeCallback` and `child`
    // rely on.
    CallbackId nextId = 1;
    QList<std::pair<CallbackId, std::function<void()>>> callbacks;
    // A child token unhooks itself from its parent when it goes away, so a
    // long-lived parent does not collect callbacks of finished children.
    std::weak_ptr<State> parent;
    CallbackId parentCallback = 0;

    ~State()
    {
        if (auto p = parent.lock()) {
            std::lock_guard lock(p->mutex);
            p->callbacks.removeIf([this](const auto& entry) { return entry.first == parentCallback; });
        }
    }
};

CancelToken::CancelToken() : d(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    decltype(State::callbacks) callbacks;
    {
        std::lock_guard lock(d->mutex);
        if (d->cancelled)
            return;
        d->cancelled = true;
        callbacks.swap(d->callbacks);
    }
    for (auto& [id, fn] : callbacks)
        fn();
}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(d->mutex);
    return d->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

CancelToken::CallbackId CancelToken::onCancel(std::function<void()> fn) const
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->cancelled) {
            const auto id = d->nextId++;
            d->callbacks.append({id, std::move(fn)});
            return id;
        }
    }
    fn();
    return 0;
}

void CancelToken::removeCallback(CallbackId id) const
{
    if (id == 0)
        return;
    std::lock_guard lock(d->mutex);
    // A callback that `cancel` has already taken out of the list is not found here and may still
    // run after this returns.
    d->callbacks.removeIf([id](const auto& entry) { return entry.first == id; });
}

CancelToken CancelToken::child() const
{
    CancelToken child;
    std::weak_ptr<State> weak = child.d;
    // The child is held weakly: a strong hold would let the parent keep the child's state alive,
    // and the destructor that removes this entry would not run.
    const auto id = onCancel([weak] {
        if (auto state = weak.lock()) {
            CancelToken token;
            token.d = state;
            token.cancel();
        }
    });
    // Id 0 means this token was already cancelled: the callback has run, the child is cancelled
    // too, and there is nothing to unhook.
    if (id != 0) {
        child.d->parent = d;
        child.d->parentCallback = id;
    }
    return child;
}

CancelCallback::CancelCallback(const CancelToken& token, std::function<void()> fn)
    : m_token(token), m_id(token.onCancel(std::move(fn)))
{
}

CancelCallback::~CancelCallback()
{
    m_token.removeCallback(m_id);
}

} // namespace pelmar
