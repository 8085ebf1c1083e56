#pragma once

#include "app/state/ViewerKeys.h"

class QUrl;

namespace pelmar {

class DocumentConverter;
class FileReads;
class Pictures;
class Theme;
class Viewers;
struct OverlayFlags;
struct ViewHooks;

// What the window's file and media viewers read: the store their files
// come through, the theme, what `Viewers` shows (a viewer closes by
// clearing it), the pictures service web pictures are fetched through, the
// overlay flags a pointer zoom counts itself into, the window's hooks (its
// ways of saving, its film players), the locks that hold their keys back,
// the converter that shows documents as they were made, and the window's
// way of opening a link, which drops the schemes a link may not have.
struct ViewerModels {
    FileReads& files;
    Theme& theme;
    Viewers& viewers;
    Pictures& pictures;
    OverlayFlags& flags;
    const ViewHooks& hooks;
    ViewerLocks locks;
    DocumentConverter& converter;
    bool (*openLink)(const QUrl& url);
};

} // namespace pelmar
