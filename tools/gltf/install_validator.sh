#!/bin/sh
# Installs the glTF validator pinned by package-lock.json into DEST/node_modules with
# npm's ordinary client, unless the lock file there already matches (so later test runs
# need no network).
#
# usage: install_validator.sh DEST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:?usage: install_validator.sh DEST}
mkdir -p "$dest"
if [ -f "$dest/node_modules/gltf-validator/package.json" ] \
   && cmp -s "$here/package-lock.json" "$dest/node_modules/.installed-lock.json"; then
    exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$dest/"
(cd "$dest" && npm ci --no-audit --no-fund) || {
    echo "install_validator.sh: npm could not install the glTF validator into $dest" >&2
    exit 1
}
cp "$here/package-lock.json" "$dest/node_modules/.installed-lock.json"
