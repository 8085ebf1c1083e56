#pragma once

#include <QColor>
#include <QFont>
#include <QtGlobal>

class QPainter;
class QRectF;

namespace pelmar {

// The palette every view draws with, built once per colour scheme and zoom
// and handed to the views (they keep a copy and repaint when the shell says
// the look changed). No view hard-codes a colour, a font size or a length:
// lengths are points, turned into pixels through `pt`, so a zoom step is one
// relayout; caches of laid-out text key on `generation`.
struct Look {
    // The dark scheme.
    bool dark = false;
    // The window's content zoom, 0.5 to 3.0.
    double scale = 1.0;
    // Grows with every change of scheme or zoom.
    quint64 generation = 0;

    // Colours equal in both schemes.
    QColor unread{16, 132, 254};
    QColor working{0, 201, 114};
    QColor signInButton{18, 18, 18};
    QColor signInLabel{252, 252, 252};
    QColor yoursText{252, 252, 252};
    QColor warn{241, 180, 103};
    QColor onWarn{31, 31, 31};

    // Text and symbols on a filled accent, a status disc, a prominent
    // button or a coloured card.
    QColor onAccent{255, 255, 255};
    // The status hues of pills, discs and marks (the working green is
    // `working`): failures and removals, attention and notices.
    QColor statusRed{255, 38, 60};
    QColor statusOrange{255, 152, 0};
    // The white plate behind a site's or an app's own icon.
    QColor iconPlate{255, 255, 255};
    // The blue glow around the first run's focused field.
    QColor focusGlow{10, 132, 255};

    // --- Text on cards and sheets

    // The cards' text in a chat: their titles and their quieter lines.
    QColor label() const { return pick(qRgb(245, 245, 247), qRgb(29, 29, 31)); }
    QColor secondaryLabel() const { return pick(qRgb(152, 152, 157), qRgb(134, 134, 139)); }
    // The fine print of the flight forms, a shade deeper than the
    // secondary label in the light scheme.
    QColor detailLabel() const { return pick(qRgb(152, 152, 157), qRgb(110, 110, 115)); }
    // Body text on a card panel and in an agent's bubble: the ink in the
    // dark scheme, the label's grey in the light one.
    QColor cardInk() const { return pick(qRgb(252, 252, 252), qRgb(29, 29, 31)); }
    // The text of a code block in a message.
    QColor codeInk() const { return dark ? QColor(214, 214, 221) : grey(20, 0.92); }
    // Symbols on the `accent` itself, which is light in the dark scheme.
    QColor onAccentInk() const { return pick(qRgb(20, 20, 20), qRgb(255, 255, 255)); }
    // The label of a prominent button on the accent fill.
    QColor onProminent() const { return dark ? QColor(11, 24, 40) : yoursText; }
    // Text on a button filled with the ink.
    QColor onInk() const { return pick(qRgb(0, 0, 0), qRgb(255, 255, 255)); }
    // Text on a capsule filled with the label's ink.
    QColor onLabel() const { return pick(qRgb(28, 28, 30), qRgb(251, 251, 253)); }
    // The secondary text of the first run's screens.
    QColor firstRunSecondary(double opacity = 1.0) const
    {
        return pick(qRgb(235, 235, 245), qRgb(60, 60, 67), opacity);
    }
    // The "+N" on the disc that stands for a group's further members.
    QColor overflowCount() const { return byScheme(194, 61); }
    // The label of a retry capsule under a computer's placeholder.
    QColor retryLabel() const { return dark ? grey(245) : label(); }
    // A flight's price.
    QColor price() const { return pick(qRgb(48, 209, 88), qRgb(36, 138, 61)); }
    // The red of a message that could not be sent.
    QColor sendFailed() const { return pick(qRgb(255, 69, 58), qRgb(255, 59, 48)); }
    // A brand's initials where its logo is missing.
    QColor monogramInk() const { return pick(qRgb(180, 180, 184), qRgb(110, 110, 115)); }
    // Initials on the glass of the sidebar's head (its symbols take
    // `symbolInk`).
    QColor headInitials() const { return dark ? highlight(qRound(0.86 * 255)) : shadow(qRound(0.72 * 255)); }

    // --- Surfaces, from the window's ground up

    // The panel of a card posted in a chat, with its drop shadow and its
    // hairline edge (both drawn in the light scheme only).
    QColor cardFill() const { return pick(qRgb(38, 38, 38), qRgb(233, 233, 235)); }
    static QColor cardDrop() { return shade(qRound(0.04 * 255)); }
    static QColor cardEdge() { return shade(qRound(0.07 * 255)); }
    // Sheets, settings blocks and floating panels.
    QColor sheetFill() const { return pick(qRgb(20, 20, 20), qRgb(255, 255, 255)); }
    // Search results and the trigger cards: a panel a step off the ground.
    QColor panelFill() const { return pick(qRgb(24, 24, 24), qRgb(252, 252, 252)); }
    // A raised control on a sheet or a head: a segment, a round button, a
    // brand tile.
    QColor raisedFill() const { return pick(qRgb(44, 44, 46), qRgb(255, 255, 255)); }
    // A raised block over a card (a checkout's, a process card's button).
    QColor elevatedFill() const { return pick(qRgb(58, 58, 60), qRgb(255, 255, 255)); }
    // A control's ground on a card panel (the travellers' card) and a tile
    // on a list (a routine's).
    QColor controlFill() const { return pick(qRgb(44, 44, 46), qRgb(233, 233, 235)); }
    QColor listTile() const { return pick(qRgb(44, 44, 46), qRgb(242, 242, 244)); }
    // A box set into a card (a purchase's summary).
    QColor insetFill() const { return pick(qRgb(40, 40, 42), qRgb(250, 250, 252)); }
    // A choosable row on a sheet (a day of the flight search).
    QColor optionFill() const { return pick(qRgb(38, 38, 38), qRgb(255, 255, 255)); }
    // The plate of a settings block, a feedback sheet's fields and a
    // plugin's row.
    QColor plateFill() const { return byScheme(38, 244); }
    // The strip of attachments over the composer.
    QColor attachmentFill() const { return byScheme(47, 252); }
    // A product's sheet in a checkout.
    QColor productFill() const { return pick(qRgb(30, 30, 30), qRgb(255, 255, 255)); }
    // The tile behind a computer's preview while its picture is missing.
    QColor previewTile() const { return byScheme(44, 242); }
    // A table's ground in the file viewer, and its header row and column.
    QColor tableFill() const { return pick(qRgb(26, 26, 26), qRgb(255, 255, 255)); }
    QColor tableHeaderFill() const { return byScheme(22, 238); }
    // The head of the file viewer's card, over its name and buttons.
    QColor viewerHeadFill() const { return byScheme(17, 247); }
    // The strip on the connect sheet that waits for the browser.
    QColor browserStripFill() const { return byScheme(36, 255); }
    // The disc behind a brand's or a plugin's mark.
    QColor markTile() const { return pick(qRgb(35, 35, 37), qRgb(255, 255, 255)); }

    // --- Fields and controls

    // A search field on a panel, a segmented control's track and its
    // sliding knob.
    QColor fieldFill() const { return dark ? highlight(13) : QColor(255, 255, 255); }
    QColor segmentTrack() const { return dark ? highlight(20) : QColor(241, 241, 241); }
    QColor segmentKnob() const { return dark ? highlight(41) : QColor(255, 255, 255); }
    // The chosen cell of a settings segmented control.
    QColor segmentChosen() const { return dark ? highlight(qRound(0.14 * 255)) : QColor(255, 255, 255); }
    // A text field on a connector's set-up or skill page.
    QColor inputFill() const { return dark ? grey(119, 0.173) : QColor(255, 255, 255); }
    // A form field's ground on a sheet (the travellers' details).
    QColor fieldGround() const { return pick(qRgb(38, 38, 38), qRgb(244, 244, 244)); }
    // The first run's text fields and the resting shadow under them.
    QColor entryFill() const { return pick(qRgb(28, 28, 30), qRgb(255, 255, 255)); }
    QColor fieldShadow() const { return shadow(dark ? 77 : 10); }
    // A switch's knob: white, a shade darker on an off track in the dark
    // scheme.
    QColor toggleKnob(bool on = true) const { return dark && !on ? QColor(210, 210, 210) : QColor(255, 255, 255); }
    // The pill behind a sidebar section's title and behind a plugin's
    // plain label.
    QColor titlePill() const { return dark ? QColor(37, 37, 39) : QColor(118, 118, 128, qRound(0.12 * 255)); }
    QColor pillFill() const { return dark ? QColor(43, 43, 45) : QColor(118, 118, 128, 31); }
    // A reaction pill on a message that the person has not added to.
    QColor pillPlain() const { return byScheme(21, 243); }

    // A capsule filled near the ink (a card's or a dialog's primary
    // button, a progress ring), a step darker under the pointer, and the
    // text and symbols on it.
    QColor solidFill(bool hot = false) const { return dark ? grey(hot ? 213 : 250) : grey(hot ? 47 : 7); }
    QColor onSolid() const { return byScheme(20, 252); }
    // A plugin's primary pill.
    QColor primaryPill(double opacity = 1.0) const { return pick(qRgb(1, 108, 236), qRgb(10, 108, 223), opacity); }
    // A plain capsule under the pointer (its resting fill is
    // `rowHighlight`).
    QColor washHover() const { return grey(119, dark ? 0.32 : 0.17); }
    // A quiet capsule at rest (the roster notice's button).
    QColor quietCapsule() const { return dark ? grey(56, 0.32) : grey(213, 0.25); }
    // The retry capsule under a computer's placeholder.
    QColor retryFill() const { return byScheme(58, 232); }
    // A plate group's plain (not primary) capsule.
    QColor plainCapsule() const { return grey(119, dark ? 0.24 : 0.12); }
    // The plus on the new chat's draft row.
    QColor draftPlus() const { return byScheme(183, 61); }
    // The side pane's tabs: an idle glyph, the sliding knob, the dividers
    // between tabs, and a hovered tile of its head.
    QColor tabGlyph() const { return pick(qRgb(174, 174, 178), qRgb(110, 110, 115)); }
    QColor tabKnob() const { return pick(qRgb(99, 99, 102), qRgb(255, 255, 255)); }
    QColor tabDivider() const { return pick(qRgb(72, 72, 74), qRgb(216, 216, 221)); }
    QColor tileHover() const { return pick(qRgb(58, 58, 60), qRgb(232, 232, 237)); }
    // The sidebar's chosen row and the ring around a row's badge.
    QColor pickedRow() const { return pick(qRgb(97, 136, 178), qRgb(55, 108, 163), dark ? 0.457 : 0.335); }
    QColor badgeRing() const { return byScheme(17, 247); }

    // --- Rows, tints and separators

    // A hovered or highlighted row, a picture's placeholder (at `opacity`
    // while it fades in or out).
    QColor rowHighlight(double opacity = 1.0) const { return grey(119, (dark ? 0.173 : 0.09) * opacity); }
    // A hovered row of a list on a sheet (saved credentials).
    QColor hoverFill() const { return pick(qRgb(47, 47, 47), qRgb(235, 235, 235)); }
    // A pressed or hovered row of a card (a flight offer), and the
    // disclosure chevron at its end.
    QColor pressedTint() const { return QColor(120, 120, 128, qRound((dark ? 0.24 : 0.1) * 255)); }
    QColor chevron() const { return pick(qRgb(72, 72, 74), qRgb(199, 199, 204)); }
    // The dividers between the rows of a card.
    QColor separator() const
    {
        return dark ? QColor(84, 84, 88, qRound(0.5 * 255)) : QColor(60, 60, 67, qRound(0.14 * 255));
    }
    // A status hue as the faint fill of its pill or banner, and that fill
    // under the pointer.
    QColor statusWash(const QColor& hue) const { return withAlpha(hue, dark ? 0.173 : 0.09); }
    QColor statusWashHover(const QColor& hue) const { return withAlpha(hue, dark ? 0.32 : 0.17); }
    // The wash behind a search jump's symbol.
    QColor jumpWash() const { return withAlpha(QColor(145, 89, 254), dark ? 0.173 : 0.09); }
    // The grounds of a failed and of a finished notice bar.
    QColor errorNoticeFill() const { return pick(qRgb(61, 34, 37), qRgb(243, 216, 219)); }
    QColor doneNoticeFill() const { return pick(qRgb(29, 54, 43), qRgb(212, 236, 226)); }
    // A neutral layer over either ground: white at `darkOpacity` in the
    // dark scheme, black at `lightOpacity` in the light one (discs, lines
    // and tints on cards).
    QColor overlay(double darkOpacity, double lightOpacity) const
    {
        return dark ? withAlpha(QColor(255, 255, 255), darkOpacity) : withAlpha(QColor(0, 0, 0), lightOpacity);
    }

    // --- Dimming layers and shadows

    // The layer that dims the window behind a sheet, the deeper one behind
    // the plugins panel, and the one behind the search panel.
    QColor sheetDim() const { return shadow(dark ? 110 : 56); }
    static QColor panelDim() { return shadow(128); }
    QColor searchDim() const { return QColor(20, 20, 20, qRound(255 * (dark ? 0.698 : 0.5))); }
    // The layer behind a computer's dialog.
    QColor computerDialogDim() const { return grey(20, dark ? 0.698 : 0.5); }
    // Near-black glass: the file viewer's backdrop and the capsule that
    // opens a computer's preview large.
    QColor darkGlass() const { return grey(20, dark ? 0.95 : 0.898); }
    // An example prompt's bubble over a connector's picture.
    QColor promptBubble() const { return dark ? shadow(128) : highlight(int(255 * 0.82)); }
    // The soft shadow under a dialog card (the consent and starter packs).
    QColor dialogShadow() const { return grey(0, dark ? 0.5 : 0.22); }
    // The brand tiles of the sidebar's head: their drop shadow and rim.
    QColor tileDrop() const { return shadow(qRound((dark ? 0.45 : 0.10) * 255)); }
    QColor tileRim() const { return dark ? highlight(qRound(0.10 * 255)) : shadow(qRound(0.08 * 255)); }

    // Translucent families at an 8-bit alpha: black for shadows and dimming
    // layers, white for lines, fills and symbols on dark glass, the cards'
    // blue-grey for soft shadows and hairlines over light grounds.
    static QColor shadow(int alpha) { return QColor(0, 0, 0, alpha); }
    static QColor highlight(int alpha) { return QColor(255, 255, 255, alpha); }
    static QColor shade(int alpha) { return QColor(20, 30, 60, alpha); }

    static Look make(bool dark, double scale = 1.0, quint64 generation = 0);

    // Role colours, each its dark or its light triple.
    QColor danger() const { return pick(qRgb(255, 86, 103), qRgb(194, 29, 46)); }
    QColor info() const { return pick(qRgb(69, 159, 254), qRgb(12, 100, 193)); }
    QColor accentFill() const { return pick(qRgb(31, 80, 135), qRgb(37, 90, 147)); }
    QColor accent() const { return pick(qRgb(140, 184, 232), qRgb(37, 90, 147)); }
    QColor accentHover() const { return pick(qRgb(169, 204, 240), qRgb(27, 74, 125)); }
    QColor systemBlue() const { return pick(qRgb(10, 132, 255), qRgb(0, 122, 255)); }
    QColor success() const { return pick(qRgb(56, 213, 145), qRgb(0, 153, 87)); }
    QColor green() const { return pick(qRgb(56, 213, 145), qRgb(0, 153, 87)); }
    QColor orange() const { return pick(qRgb(255, 136, 56), qRgb(194, 78, 0)); }
    QColor violet() const { return pick(qRgb(169, 126, 254), qRgb(110, 68, 193)); }
    QColor codeText() const { return pick(qRgb(255, 86, 103), qRgb(194, 29, 46)); }
    QColor toggleTint() const { return pick(qRgb(47, 109, 176), qRgb(37, 90, 147)); }
    // Actionable text: action rows, pills, add links.
    QColor action() const { return pick(qRgb(76, 155, 255), qRgb(10, 108, 223)); }
    // Warnings and attention (the hand-off card, the low-disk banner).
    QColor caution() const { return pick(qRgb(255, 175, 56), qRgb(194, 116, 0)); }
    // Failure lines under a computer's placeholder.
    QColor failure() const { return pick(qRgb(255, 138, 128), qRgb(138, 28, 28)); }
    // The keyboard focus indicator: a ring 2 points wide, 2 points outside
    // the focused control (or inside a painted row), in a blue that stands
    // out from both grounds and from the accent fills.
    QColor focusRing() const { return pick(qRgb(92, 169, 255), qRgb(0, 95, 204)); }
    static constexpr qreal focusRingWidth = 2;
    static constexpr qreal focusRingGap = 2;
    // Strokes the ring around `rect` (pixels) with rounded corners; the
    // ring stays inside `rect`.
    void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) const;

    // The window's two greys: ink (text, filled pills, outlines: 252 dark,
    // 20 light) and ground (the backdrop: 7 dark, 252 light).
    QColor ink(double opacity = 1.0) const { return byScheme(252, 20, opacity); }
    QColor ground(double opacity = 1.0) const { return byScheme(7, 252, opacity); }
    // The cards' neutral tint (default pill background, plain card button):
    // grey 119 at 0.14 dark, 0.063 light.
    QColor wash() const { return grey(119, dark ? 0.14 : 0.063); }
    // The neutral ink of symbols on glass: white at 0.86 in the dark scheme,
    // black at 0.78 in the light one.
    QColor symbolInk() const;

    // A colour given by its dark and its light triple.
    QColor pick(QRgb darkRgb, QRgb lightRgb, double opacity = 1.0) const;
    // An equal-channel grey by scheme (0–255 levels) at an opacity.
    QColor byScheme(int darkLevel, int lightLevel, double opacity = 1.0) const;
    static QColor grey(int level, double opacity = 1.0);
    static QColor withAlpha(QColor colour, double opacity);

    // The translucent fill that stands for the system's regular material
    // (panels, discs, bars) and the sidebar's backing.
    QColor material() const;
    QColor sidebarMaterial() const;
    // The sidebar's opaque ground: a near-ground grey (12 dark, 250 light)
    // over its material, which shows through at 0.07.
    QColor sidebarGround() const;

    // Points to pixels at the current zoom.
    qreal pt(qreal points) const { return points * scale; }
    int px(qreal points) const { return qRound(points * scale); }

    // The system font at a size in design points, at this zoom.
    QFont font(qreal points, QFont::Weight weight = QFont::Normal) const;
    QFont monoFont(qreal points, QFont::Weight weight = QFont::Normal) const;
    // The display face registered at start ("Suravaram"), or the system font
    // where it is missing.
    QFont displayFont(qreal points) const;

    bool operator==(const Look& other) const = default;
};

} // namespace pelmar
