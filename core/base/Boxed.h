#pragma once

#include <QHashFunctions>

#include <memory>
#include <utility>

namespace pelmar {

// An immutable value kept once on the heap and shared by its copies, so a
// large value (a purchase card with its flight, say) costs a row the size
// of a pointer. Copies are cheap; equality compares the values.
template <typename T>
class Boxed {
public:
    Boxed() : m_value(std::make_shared<const T>()) {}
    Boxed(T value) : m_value(std::make_shared<const T>(std::move(value))) {}

    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    const T& get() const { return *m_value; }

    bool operator==(const Boxed& other) const { return m_value == other.m_value || *m_value == *other.m_value; }

private:
    std::shared_ptr<const T> m_value;
};

template <typename T>
size_t qHash(const Boxed<T>& boxed, size_t seed = 0)
{
    return qHash(*boxed, seed);
}

} // namespace pelmar
