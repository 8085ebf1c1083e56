#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace pelmar {

// An optional the size of one pointer, its value (when it has one) on the
// heap: for members that are nearly always empty in values kept by the
// thousand, such as a bubble's quote or channel tag, where an inline
// optional would make every value larger for the few that have one. Reads
// like `std::optional`; copies copy the value.
template <typename T>
class RareOptional {
public:
    RareOptional() = default;
    RareOptional(std::nullopt_t) {}
    template <typename U = T>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, RareOptional>)
                 && (!std::is_same_v<std::decay_t<U>, std::nullopt_t>)
                 && (!std::is_same_v<std::decay_t<U>, std::optional<T>>)
    RareOptional(U&& value) : m_value(std::make_unique<T>(std::forward<U>(value)))
    {
    }
    RareOptional(const std::optional<T>& value) : m_value(value ? std::make_unique<T>(*value) : nullptr) {}
    RareOptional(std::optional<T>&& value) : m_value(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}

    RareOptional(const RareOptional& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    RareOptional(RareOptional&&) noexcept = default;
    RareOptional& operator=(const RareOptional& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    RareOptional& operator=(RareOptional&&) noexcept = default;
    ~RareOptional() = default;

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return bool(m_value); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T* operator->() { return m_value.get(); }
    const T& value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U>
    T value_or(U&& fallback) const
    {
        return m_value ? *m_value : T(std::forward<U>(fallback));
    }
    template <typename... Args>
    T& emplace(Args&&... args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() { m_value.reset(); }

    std::optional<T> toOptional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const RareOptional& a, const RareOptional& b)
    {
        return a.m_value && b.m_value ? *a.m_value == *b.m_value : !a.m_value && !b.m_value;
    }
    friend bool operator==(const RareOptional& a, std::nullopt_t) { return !a.m_value; }
    friend bool operator==(const RareOptional& a, const std::optional<T>& b)
    {
        return a.m_value && b ? *a.m_value == *b : !a.m_value && !b;
    }
    template <typename U>
        requires(!std::is_same_v<std::decay_t<U>, RareOptional> && !std::is_same_v<std::decay_t<U>, std::nullopt_t>
                 && !std::is_same_v<std::decay_t<U>, std::optional<T>>)
    friend bool operator==(const RareOptional& a, const U& b)
    {
        return a.m_value && *a.m_value == b;
    }

private:
    std::unique_ptr<T> m_value;
};

} // namespace pelmar
