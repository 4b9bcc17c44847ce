#!/usr/bin/env bash
# Fetches the CPU emulator the image backend runs on, Unicorn 2.1 for i386, from Debian 13's
# archive into DEST (usually .deps/unicorn), without installing anything on the system.
#
# Debian 12 carries Unicorn 2.0.1, whose every guest store to RAM takes the emulator's slow path
# (a page collection allocated and freed, the page's translated code looked up). Debian 13's
# 2.1 build needs only libc6 >= 2.34, so its two packages are unpacked as they are. apt checks
# the archive's signature against the system's Debian keyring and each package against the
# signed index; a package that fails either check is never unpacked.
#
#   tools/fetch-emulator.sh DEST
set -euo pipefail

dest=${1:?usage: tools/fetch-emulator.sh DEST}
release=trixie
packages=(libunicorn2t64 libunicorn-dev)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
echo "deb [arch=i386 signed-by=$keyring] http://deb.debian.org/debian $release main" \
    >"$work/sources.list"
apt_options=(
    -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Dir::State::status=/dev/null
    -o APT::Architecture=i386 -o APT::Architectures::=i386 -o Debug::NoLocking=true
    -o APT::Sandbox::User="$(id -un)" -qq)

echo "Fetching Unicorn 2.1 (Debian $release, i386) into $dest" >&2
apt-get "${apt_options[@]}" update
(cd "$work/debs" && apt-get "${apt_options[@]}" download "${packages[@]}")

# Unpacked beside DEST and moved in whole, so that an interrupted fetch leaves no half a library.
rm -rf "$dest.new"
mkdir -p "$dest.new"
for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$dest.new"
done
rm -rf "$dest"
mv "$dest.new" "$dest"
