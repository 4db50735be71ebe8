#!/usr/bin/env bash
# Installs, through apt-get, what the build and the tests need and this machine lacks.
# Does nothing when all of it is present.
set -euo pipefail

needed=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd cmake    || needed+=(cmake)
have_cmd ninja    || needed+=(ninja-build)
have_cmd g++      || needed+=(g++)
have_cmd clang++  || needed+=(clang)
have_pkg libclang-rt-14-dev || have_pkg libclang-rt-dev || needed+=(libclang-rt-dev)
have_cmd mdir     || needed+=(mtools)
have_cmd mkfs.fat || needed+=(dosfstools)
# An image that even root may not write, for the tests of labels that cannot be written.
have_cmd chattr   || needed+=(e2fsprogs)
# gzip images (zlib), the other diskette image formats (libdsk), and dsktrans, which makes the
# tests' images of them.
have_pkg zlib1g-dev || needed+=(zlib1g-dev)
have_pkg libdsk4-dev || needed+=(libdsk4-dev)
have_cmd dsktrans || needed+=(libdsk-utils)
have_cmd gzip     || needed+=(gzip)
have_cmd tmux     || needed+=(tmux)
have_pkg libgtest-dev || needed+=(libgtest-dev)
have_pkg libgmock-dev || needed+=(libgmock-dev)
have_pkg libbenchmark-dev || needed+=(libbenchmark-dev)
have_cmd python3  || needed+=(python3)
have_cmd groff    || needed+=(groff-base)
[ -x /usr/bin/time ] || needed+=(time)
# Diskette image formats (libdsk, zlib), archives of images (libarchive), and what the tests make
# images and archives with.
have_pkg libdsk4-dev || needed+=(libdsk4-dev)
have_cmd dsktrans || needed+=(libdsk-utils)
have_pkg zlib1g-dev || needed+=(zlib1g-dev)
have_pkg libarchive-dev || needed+=(libarchive-dev)
have_cmd bsdtar || needed+=(libarchive-tools)
have_cmd zip || needed+=(zip)
# The collection index: SQLite, OpenSSL's libcrypto for the hashes (and the SHA-256 of images), libmagic for file types, the
# sqlite3 shell its tests and users query it with, and sleuthkit's fiwalk, which checks its hashes.
have_pkg libsqlite3-dev || needed+=(libsqlite3-dev)
have_cmd sqlite3 || needed+=(sqlite3)
have_pkg libssl-dev || needed+=(libssl-dev)
have_pkg libmagic-dev || needed+=(libmagic-dev)
have_cmd fiwalk || needed+=(sleuthkit)
# diskcat-identify reads the DAT files collectors hold with libxml2.
have_pkg libxml2-dev || needed+=(libxml2-dev)
# The HTML report's test in a real browser.
have_cmd chromium || needed+=(chromium)
have_cmd chromedriver || needed+=(chromium-driver)
have_pkg python3-selenium || needed+=(python3-selenium)

[ ${#needed[@]} -eq 0 ] && exit 0

echo "installing: ${needed[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${needed[@]}"
