#pragma once

namespace pelmar {

// What covers the window right now, kept in step by each overlay's owner so
// that the key handling can ask synchronously. One per window, made by the
// composition root; the owners write their own flag on every change of
// their open state and nothing else writes it.
struct OverlayFlags {
    // The About card (`AccountState.aboutOpen`).
    bool aboutIsOpen = false;
    // An agent computer view (`WindowState.computer`).
    bool computerIsOpen = false;
    // The settings overlay (`SettingsState.isOpen`).
    bool settingsOverlayIsOpen = false;
    // The connectors window (`PluginsState.isOpen`).
    bool pluginsWindowIsOpen = false;
    // A computer lifecycle dialog (`ComputerDialogLayer`).
    bool computerDialogShown = false;
    // The agent exchange view or the in-chat call view (`ChatControl`).
    bool chatOverlayShown = false;
    // The search and command palette (`SearchState.isOpen`).
    bool paletteShown = false;
    // The hidden agents sheet (`SidebarState.showsHidden`); it keeps the
    // keys while up.
    bool hiddenAgentsShown = false;
    // A products card's product sheet; it keeps the keys while up.
    bool productSheetShown = false;
    // The traveller sheet of a flight booking; it keeps the keys while up.
    bool travellersSheetShown = false;
    // Local-tool approval docks on screen (`LocalAskDock`); while any is,
    // the window leaves Escape to it.
    int localAskDocks = 0;

    // The settings overlay, the connectors window, the About card, a
    // computer view or a computer dialog covers the window.
    bool coveringOverlayOpen() const
    {
        return settingsOverlayIsOpen || pluginsWindowIsOpen || aboutIsOpen || computerIsOpen || computerDialogShown;
    }
};

} // namespace pelmar
