#include "app/ui/IconTable.h"

#include <iterator>

namespace pelmar::Icons {

namespace {

// Keep sorted by symbol (plain UTF-16 order); IconsTest checks it, and that
// every file is bundled.
constexpr IconRow rows[] = {
    {u"archivebox", u"archive", false},
    {u"arrow.clockwise", u"rotate-cw", false},
    {u"arrow.down", u"arrow-down", false},
    {u"arrow.down.circle", u"circle-arrow-down", false},
    {u"arrow.down.left", u"arrow-down-left", false},
    {u"arrow.down.right.and.arrow.up.left", u"minimize-2", false},
    {u"arrow.down.to.line", u"arrow-down-to-line", false},
    {u"arrow.left.arrow.right", u"arrow-left-right", false},
    {u"arrow.triangle.branch", u"git-branch", false},
    {u"arrow.triangle.pull", u"git-pull-request", false},
    {u"arrow.up", u"arrow-up", false},
    {u"arrow.up.left.and.arrow.down.right", u"maximize-2", false},
    {u"arrow.up.right", u"arrow-up-right", false},
    {u"arrowshape.turn.up.left", u"reply", false},
    {u"arrowshape.turn.up.right", u"forward", false},
    {u"bell", u"bell", false},
    {u"bell.badge", u"bell-dot", false},
    {u"bubble.left", u"message-square", false},
    {u"bubble.left.and.bubble.right", u"messages-square", false},
    {u"chart.bar", u"chart-column", false},
    {u"checkmark", u"check", false},
    {u"checkmark.circle", u"circle-check", false},
    {u"checkmark.shield", u"shield-check", false},
    {u"chevron.down", u"chevron-down", false},
    {u"chevron.left", u"chevron-left", false},
    {u"chevron.right", u"chevron-right", false},
    {u"chevron.up", u"chevron-up", false},
    {u"chevron.up.chevron.down", u"chevrons-up-down", false},
    {u"circle", u"circle", false},
    {u"circle.fill", u"circle", true},
    {u"clock", u"clock", false},
    {u"command", u"command", false},
    {u"curlybraces", u"braces", false},
    {u"desktopcomputer", u"monitor", false},
    {u"display", u"monitor", false},
    {u"doc", u"file", false},
    {u"doc.fill", u"file", true},
    {u"doc.on.doc", u"copy", false},
    {u"doc.richtext", u"file-type", false},
    {u"doc.text", u"file-text", false},
    {u"ellipsis", u"ellipsis", false},
    {u"eye.slash", u"eye-off", false},
    {u"face.smiling", u"smile", false},
    {u"folder", u"folder", false},
    {u"folder.badge.plus", u"folder-plus", false},
    {u"gauge.with.needle", u"gauge", false},
    {u"gearshape", u"settings", false},
    {u"globe", u"globe", false},
    {u"hand.raised", u"hand", false},
    {u"hand.raised.fill", u"hand", true},
    {u"info.circle", u"info", false},
    {u"key", u"key", false},
    {u"ladybug", u"bug", false},
    {u"link", u"link", false},
    {u"list.bullet.rectangle", u"square-list", false},
    {u"lock", u"lock", false},
    {u"lock.fill", u"lock", true},
    {u"magnifyingglass", u"search", false},
    {u"mic", u"mic", false},
    {u"mic.fill", u"mic", false},
    {u"mic.slash.fill", u"mic-off", false},
    {u"minus", u"minus", false},
    {u"minus.magnifyingglass", u"zoom-out", false},
    {u"moon", u"moon", false},
    {u"music.note", u"music", false},
    {u"paperclip", u"paperclip", false},
    {u"pencil", u"pencil", false},
    {u"person.2", u"users", false},
    {u"person.2.fill", u"users", true},
    {u"person.3", u"users", false},
    {u"person.crop.circle", u"circle-user", false},
    {u"phone.down.fill", u"phone-off", false},
    {u"phone.fill", u"phone", true},
    {u"photo", u"image", false},
    {u"photo.on.rectangle", u"images", false},
    {u"pin", u"pin", false},
    {u"pin.slash", u"pin-off", false},
    {u"play.fill", u"play", true},
    {u"plus", u"plus", false},
    {u"plus.magnifyingglass", u"zoom-in", false},
    {u"plus.square.on.square", u"copy-plus", false},
    {u"powerplug", u"plug", false},
    {u"questionmark.circle", u"circle-help", false},
    {u"rectangle.portrait.and.arrow.right", u"log-out", false},
    {u"sparkles", u"sparkles", false},
    {u"square.and.pencil", u"square-pen", false},
    {u"square.stack.3d.up", u"layers", false},
    {u"stop.fill", u"square", true},
    {u"sun.max", u"sun", false},
    {u"tablecells", u"table", false},
    {u"terminal", u"terminal", false},
    {u"trash", u"trash", false},
    {u"video", u"video", false},
    {u"wallet.bifold", u"wallet", false},
    {u"xmark", u"x", false},
    {u"xmark.circle.fill", u"circle-x", false},
};

} // namespace

const IconRow* iconTable()
{
    return rows;
}

int iconTableSize()
{
    return int(std::size(rows));
}

} // namespace pelmar::Icons
