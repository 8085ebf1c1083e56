#pragma once

#include "core/base/LockedBox.h"

#include <QString>

#include <optional>

namespace pelmar {

// The signed-in person's name, kept by the session on the main thread and
// read by the call engine from its own threads, each time under the lock.
// No name while there is no account.
class PersonNameBox {
public:
    void set(std::optional<QString> name) { m_name.set(std::move(name)); }
    std::optional<QString> name() const { return m_name.get(); }

private:
    LockedBox<std::optional<QString>> m_name;
};

} // namespace pelmar
