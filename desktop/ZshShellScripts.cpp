#include "desktop/ZshShell.h"

#include <QStringBuilder>

namespace pelmar::ZshShell {

const QString& dumpFunction()
{
    // The function that writes the shell's state: its folder, then its
    // exported variables, options and functions, each Base64 in a quoted
    // here-document so replaying never depends on their quoting, then its
    // aliases. The options are taken before the function's own local
    // emulation, which would otherwise reset many of them (noclobber,
    // extendedglob, globdots…) to zsh's defaults and lose them.
    static const QString text = QStringLiteral(R"zsh(function dump_zsh_state() {
  local __pelmar_caller_opts="$(builtin setopt 2>/dev/null)"
  emulate -L zsh -o errreturn -o pipefail
  set -u
  _log_timing() { :; }
  builtin zmodload -F zsh/parameter p:parameters p:options p:functions p:aliases p:galiases p:saliases 2>/dev/null || true
  _emit() {
    builtin print -r -- "$1"
  }
  _emit_encoded() {
    local content="$1"
    local var_name="$2"
    if [[ -n "$content" ]]; then
      builtin printf 'pelmar_snap_%s=$(command base64 -d <<'"'"'PELMAR_SNAP_EOF_%s'"'"'\n' "$var_name" "$var_name"
      command base64 <<<"$content" | command tr -d '\n'
      builtin printf '\nPELMAR_SNAP_EOF_%s\n' "$var_name"
      builtin printf ')\n'
      builtin printf 'eval "$pelmar_snap_%s"\n' "$var_name"
    fi
  }
  _emit "__PELMAR_ZSH_STATE_START__"
  _emit "$PWD"
  _emit "# zsh state dump generated on $(command date +'%Y-%m-%d %H:%M:%S %z')"
  local env_vars
  env_vars=$(builtin typeset -xp 2>/dev/null | command grep -viE '_proxy=|PELMAR_SANDBOX|SUDO_ASKPASS|PELMAR_ASKPASS|PELMAR_CONVERSATION_ID|PELMAR_AGENT_STORE' || true)
  _emit_encoded "$env_vars" "ENV_VARS_B64"
  local zsh_opts
  zsh_opts=$(builtin printf '%s' "$__pelmar_caller_opts" | command grep -vE '^(errreturn|nounset|pipefail)$' | command awk '{printf "builtin setopt %s 2>/dev/null || true\n", $0}' || true)
  _emit_encoded "$zsh_opts" "ZSH_OPTS_B64"
  local all_functions
  all_functions=$(builtin typeset -f 2>/dev/null || true)
  _emit_encoded "$all_functions" "FUNCTIONS_B64"
  {
    builtin alias -L 2>/dev/null || true
    builtin alias -gL 2>/dev/null || true
    builtin alias -sL 2>/dev/null || true
  }
  _emit "# end of zsh state dump"
  _emit "__PELMAR_ZSH_STATE_END__"
})zsh");
    return text;
}

const QString& initScript()
{
    static const QString text = []() -> QString {
        // zsh takes no command after a function's closing brace on the same
        // line without a separator: without the ";" the whole seed is a
        // parse error, and the person's startup files would never count.
        QString script = dumpFunction();
        script.chop(1);
        return script + QStringLiteral(R"zsh(}; builtin printf '__PELMAR_STATE_MARKER__\n'; dump_zsh_state)zsh");
    }();
    return text;
}

QString wrapper(bool keepStdin)
{
    static const QString head = QStringLiteral(R"zsh(builtin export PATH="/usr/bin:/bin:/usr/sbin:/sbin${PATH:+:$PATH}"; snap=$(command cat <&3); builtin set -- "${$(command cat <&5; builtin print -n .)%.}"; builtin unsetopt aliases 2>/dev/null; builtin unalias -m '*' 2>/dev/null || true; builtin eval "$snap" && { builtin unsetopt nounset 2>/dev/null || true; builtin eval "${__PELMAR_SANDBOX_ENV_RESTORE:-}" 2>/dev/null; builtin export PWD="$(builtin pwd)"; builtin setopt aliases 2>/dev/null; )zsh");
    static const QString tail = QStringLiteral(R"zsh(; }; COMMAND_EXIT_CODE=$?; dump_zsh_state >&4; builtin exit $COMMAND_EXIT_CODE)zsh");
    return head % QStringLiteral(R"zsh(builtin eval "$1")zsh") %
           (keepStdin ? QString() : QStringLiteral(" < /dev/null")) % tail;
}

} // namespace pelmar::ZshShell
