#!/bin/sh
# Runs a command on a private session bus with a Secret Service of its own: gnome-keyring, unlocked with a
# throwaway password, keeping its keyring in a temporary folder that goes with the run.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
mkdir -p "$dir/data/keyrings" "$dir/run" "$dir/config"
chmod 700 "$dir/run"
exec dbus-run-session -- sh -c 'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
