#!/usr/bin/env bash
# Runs the README's shell blocks marked "<!-- readme-test -->" in order, as a user types them in
# a clone: in a scratch folder whose build/bin is the build's, with a runtime and a settings
# folder of its own and the window offscreen. Where the user's hands come in, it does what they
# would: after a program started with "&" it waits for that program to be ready (the simulated
# board's link made; the window holding the board's port, which it opens as Interface > Open
# does, through "Open the last port at start"), it closes the window as File > Exit does
# (SIGTERM) before the block after the window's, and waits for each job that "kill %N" ends.
# Then it checks that every example of the evalq74-cli manual page is a README command it ran.
# Usage: readme_examples.sh README.md BUILD_BIN_DIR EVALQ74_CLI_H2M
set -euo pipefail
readme=$1
bin=$2
h2m=$3

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/build" "$work/runtime" "$work/config/evalq74"
chmod 700 "$work/runtime"
ln -s "$bin" "$work/build/bin"

# The marked blocks as "KIND<US>LINE" lines (US: the unit separator, which no command holds),
# KIND "block" or "window" on a block's first line and "" after, each line without the
# indentation of its fence.
blocks=$(awk '
    /^ *<!-- readme-test(: window)? -->$/ { kind = ($0 ~ /window/) ? "window" : "block"; want = 1; next }
    want && /^ *```sh$/ { match($0, /^ */); indent = RLENGTH; inside = 1; want = 0; first = 1; next }
    inside && /^ *```$/ { inside = 0; next }
    inside { printf "%s\037%s\n", (first ? kind : ""), substr($0, indent + 1); first = 0 }
' "$readme")
[ -n "$blocks" ] || { echo "no block of $readme is marked <!-- readme-test -->" >&2; exit 1; }

# The script the blocks make, with the waits above between their lines.
script=$work/readme.sh
{
    cat <<'HEAD'
set -euo pipefail
trap 'echo "README command failed (status $?): $BASH_COMMAND" >&2' ERR
# Waits until cond holds, 10 s at most.
readme_until() {
    for _ in $(seq 200); do eval "$1" && return 0; sleep 0.05; done
    echo "README: not ready after 10 s: $1" >&2
    return 1
}
# Whether process $1 holds the port that $link leads to.
readme_holds_port() {
    local pty fd
    pty=$(readlink "$link") || return 1
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$pty" ] && return 0
    done
    return 1
}
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
readme_window=
HEAD
    previous_window=0
    while IFS=$'\037' read -r kind line; do
        if [ -n "$kind" ] && [ "$previous_window" = 1 ]; then
            # File > Exit: the window ends with status 0 and its settings written.
            echo 'kill -TERM "$readme_window"; wait "$readme_window"'
            echo 'grep -q "^last=" "$XDG_CONFIG_HOME/evalq74/evalq74.conf"'
            previous_window=0
        fi
        [ "$kind" = window ] && previous_window=1
        echo "$line"
        command=${line%%#*}
        command=${command%"${command##*[! ]}"}
        if [[ $command == *"&" ]]; then
            if [[ $command == *kvxq74-board-sim* ]]; then
                echo 'readme_until "[ -e \"\$link\" ] && kill -0 $!"'
            elif [[ $command == *evalq74\ * ]]; then
                echo 'readme_window=$!'
                echo 'readme_until "readme_holds_port $readme_window"'
            fi
        fi
        if [[ $command =~ ^kill\ (%[0-9]+)$ ]]; then
            echo "wait ${BASH_REMATCH[1]} || true"
        fi
    done <<<"$blocks"
    echo '[ -z "$readme_window" ] || ! kill -0 "$readme_window" 2>/dev/null'
} >"$script"

# The window opens the last port at start, as the user's Interface > Open would.
link_path="$work/runtime/kvxq74-sim-$(id -u)"
printf '[port]\nlast=%s\nopenLastAtStart=true\n' "$link_path" >"$work/config/evalq74/evalq74.conf"

(
    cd "$work"
    export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
    bash "$script"
)
echo "README: $(grep -c . <<<"$blocks") lines of $(grep -c $'^[a-z]' <<<"$blocks") blocks ran"

# Each example of the manual page is one of the README's commands (build/bin/ and comments aside).
readme_commands=$(cut -d $'\037' -f2 <<<"$blocks" | sed -e 's|build/bin/||' -e 's/ *#.*$//' -e 's/ *$//')
missing=0
while IFS= read -r example; do
    if ! grep -qxF -- "$example" <<<"$readme_commands"; then
        echo "evalq74-cli(1) example not run from the README: $example" >&2
        missing=1
    fi
done < <(sed -n '/^\[EXAMPLES\]/,/^\[/p' "$h2m" | grep '^\\fB' | sed -e 's/^\\fB//' -e 's/\\fR$//' -e 's/\\-/-/g')
exit $missing
