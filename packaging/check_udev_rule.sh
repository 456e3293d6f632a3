#!/usr/bin/env bash
# Checks the board's udev rule with udev's own rules parser. Usage: check_udev_rule.sh [RULE]
# Uses `udevadm verify` where udev has it (systemd 254 and later). Older udev (Debian 12 ships
# 252) lacks it; there `udevadm test` loads every rules file and reports each line it cannot
# parse, so the rule is put alone into a private view of /etc/udev/rules.d (a mount namespace,
# needs root, through sudo when not root) and any message of the parser about it fails the check.
set -euo pipefail
rule=$(realpath "${1:-$(dirname "$0")/udev/70-kvxq74-eval.rules}")
name=$(basename "$rule")

if udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rule"
    echo "udev rule $name: udevadm verify passed"
    exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$rule" "$scratch/$name"
device=/sys/class/tty/tty
[ -e "$device" ] || device=$(find /sys/class/tty -mindepth 1 -maxdepth 1 | head -n 1)
# The bind mount lives only in the namespace of this one command; making one needs root.
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
log=$("${as_root[@]}" unshare --mount sh -c 'mount --bind "$1" /etc/udev/rules.d && udevadm test --action=add "$2" 2>&1' \
    check "$scratch" "$device") || true

if ! grep -q "Reading rules file: /etc/udev/rules.d/$name" <<<"$log"; then
    echo "udev rule $name: udevadm test did not read it; no check done" >&2
    exit 1
fi
# The parser's own messages start with the file name and line; lines about applying rules to the
# test device start with the device's name instead.
problems=$(grep "^/etc/udev/rules.d/$name:" <<<"$log" || true)
if [ -n "$problems" ]; then
    echo "udev rule $name: udev's parser reports:" >&2
    echo "$problems" >&2
    exit 1
fi
echo "udev rule $name: parsed by udevadm test (udev $(udevadm --version)) without a complaint"
