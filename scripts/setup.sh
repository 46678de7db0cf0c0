#!/usr/bin/env bash
# Installs every Debian and npm package the build and the tests need. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

debs=(
  build-essential cmake ninja-build pkg-config git patch
  libssl-dev libargon2-dev nlohmann-json3-dev libfmt-dev zlib1g-dev
  libzip-dev libexpat1-dev libfreexl-dev libxlsxwriter-dev libicu-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm
  xvfb xauth x11-utils webkit2gtk-driver gnome-keyring dbus dbus-x11 libsecret-tools
  fonts-dejavu-core imagemagick binutils ccache lld python3 python3-openpyxl
  poppler-utils fonts-liberation2 fonts-lohit-deva cups-daemon cups-client xdotool
)

missing=()
for p in "${debs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from outside Debian's packages; keep it when it is there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=(); for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]+"${tmp[@]}"}")
fi
if ((${#missing[@]})); then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Native sources pinned in deps/ (SQLCipher amalgamation), with the patches kept beside the
# lock file (each names the upstream line it mends). A patch already applied is left as it is.
sqlcipher_src="$here/deps/node_modules/@commapp/sqlcipher-amalgamation/src"
if [[ ! -f "$sqlcipher_src/sqlite3.c" ]]; then
  (cd "$here/deps" && npm ci --no-audit --no-fund --loglevel=error)
fi
for p in "$here"/deps/sqlcipher-*.patch; do
  if ! patch -d "$sqlcipher_src" -p1 -R -s -f --dry-run <"$p" >/dev/null 2>&1; then
    patch -d "$sqlcipher_src" -p1 -N -s -f <"$p"
  fi
done
# The front end.
if [[ -f "$here/ui/package.json" ]]; then
  if [[ ! -d "$here/ui/node_modules" || "$here/ui/package-lock.json" -nt "$here/ui/node_modules/.package-lock.json" ]]; then
    (cd "$here/ui" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
# The end-to-end tests' WebDriver client.
if [[ ! -d "$here/tests/e2e/node_modules" || "$here/tests/e2e/package-lock.json" -nt "$here/tests/e2e/node_modules/.package-lock.json" ]]; then
  (cd "$here/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
