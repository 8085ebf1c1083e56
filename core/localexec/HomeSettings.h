#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The settings of development tools that the agents' sandbox gives back to
// its empty home, each written anew from what is known to hold no secret:
// only settings on a list of those that hold none are read out of the
// person's file, each checked again for a password, a token or a URL's
// user part, and written out in a form of this code's own. Nothing of the
// person's file reaches the sandbox as it was written: a line the reader
// does not understand, or a key it does not know, is not there.
namespace pelmar::HomeSettings {

// Whether a name or value carries a credential: a URL with a user part
// (https://user:PASSWORD@host, https://TOKEN@host) or with a query or
// fragment (https://host/?token=...), or a mention of a token, a password,
// a secret, a credential, a cookie, an authorisation or a bearer.
bool holdsCredential(const QString& text);

// git's settings (~/.gitconfig, ~/.config/git/config, and what they
// include). Only the settings on git's list are kept: no credential helper
// (`credential.*`), no `url.*` whose URL has a user part, no extra HTTP
// header, no sign-in of another service (`github.token`, `sendemail.*`).
// `file` is where the settings show in the sandbox, so that an include's
// relative path is found from there; `home` is the home `~/` stands for.
// An include (`include.path`, `includeIf.<condition>.path`) is kept, as an
// absolute path, only when `keepInclude` takes that path (the sandbox then
// writes that file anew too). A file git itself would refuse gives nothing.
using IncludeFilter = std::function<bool(const QString& path)>;
QByteArray gitConfig(const QByteArray& bytes, const QString& file, const QString& home,
                     const IncludeFilter& keepInclude = {});

// npm's ~/.npmrc, read as npm reads it: lines end at any run of CR and LF,
// a quoted key or value is JSON (so "_\u0061uth" is "_auth"), a line
// without "=" sets its key to true, a section's lines are no settings of
// npm's own, and ${VAR} is put in from the environment (so a line that
// names one is dropped: what it stands for is not known here). A line is
// kept only when its key is on the list of npm's settings that hold no
// secret and its value has no user part or token; it is written out as a
// plain "key=value".
QByteArray npmrc(const QByteArray& bytes);

// Cargo's ~/.cargo/config.toml (or ~/.cargo/config): only the settings on
// Cargo's list (builds, targets, profiles, aliases, sources and registries
// by their index, the network's and HTTP's options), never a registry's
// token or credential provider, nor any URL with a user part. Written out
// as TOML of this code's own; a file that is no TOML gives nothing.
QByteArray cargoConfig(const QByteArray& bytes);

// rustup's ~/.cargo/env as rustup writes it: Cargo's programs on the PATH.
QByteArray cargoEnvironment();

} // namespace pelmar::HomeSettings
