#pragma once

#include <QString>

namespace pelmar {

// The website rule of stored credentials: a website as a person types it
// becomes the bare host that names the site.
namespace CredentialSite {

// The lower-case host without a trailing dot or a leading "www." (removed
// once), when the text names a host with at least one dot; otherwise the
// empty string. A missing scheme counts as https; text with white space
// inside names no host.
QString host(const QString& website);

} // namespace CredentialSite

} // namespace pelmar
