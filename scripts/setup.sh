#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with; with --windows also
# the cross compiler and Wine that the Windows build and its tests need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-5compat-dev qt6-translations-l10n fonts-noto-cjk xvfb xauth
  openbox x11-utils xdotool dpkg-dev
  clang libclang-rt-14-dev
  help2man
)
# Only the tests use these: the checks Debian and the desktops apply to the package, its
# AppStream metadata and its MIME types.
test_packages=(lintian desktop-file-utils appstream libxml2-utils shared-mime-info)
packages+=("${test_packages[@]}")
# For the tests only: the handover document is printed by a real browser and the PDF read
# back (CTest label browser). The tool itself never starts a browser.
packages+=(chromium poppler-utils)
if [ "${1:-}" = "--windows" ]; then
  # locales: the zh_CN definition that the Chinese code page tests make a locale from;
  # nsis: makensis, which makes the installer.
  packages+=(mingw-w64 wine wine64 fonts-wine googletest unzip locales nsis)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
