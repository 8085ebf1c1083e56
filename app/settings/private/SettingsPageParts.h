#pragma once

namespace pelmar {

class AppStore;
class ChatBook;
class Clock;
class ComputerStore;
class ServiceLink;
class Sleeper;
class Theme;

// What a settings page that follows the store over time reads: the store
// (and the parts of it a page reads alone), the look, the clock it words
// times by and the sleeper its ticks wait on.
struct SettingsPageParts {
    AppStore& store;
    ServiceLink& service;
    ChatBook& chats;
    ComputerStore& computers;
    Theme& theme;
    Clock& clock;
    Sleeper& sleeper;
};

} // namespace pelmar
