#pragma once

namespace pelmar {

// One key command of the recipient field: the arrows, Tab (and a typed
// comma), Backspace, Return, Escape, and Ctrl with a digit 1…9.
struct ToFieldCommand {
    enum class Kind { shortcut, up, down, tab, backspace, enter, escape };
    Kind kind = Kind::enter;
    // The digit of a shortcut; 0 otherwise.
    int number = 0;

    static ToFieldCommand of(Kind kind) { return {kind, 0}; }
    static ToFieldCommand shortcut(int n) { return {Kind::shortcut, n}; }
    bool operator==(const ToFieldCommand&) const = default;
};

} // namespace pelmar
